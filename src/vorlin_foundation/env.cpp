// The switch registry and its readers.
#include "vorlin_foundation/env.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "vorlin_foundation/error.hpp"

namespace vorlin_foundation::env {

namespace {

using enum Sense;
using enum Reading;

// Every switch read anywhere in the libraries gets a row here, so one listing can show them all.
constexpr Switch registry[] = {
    // Scene
    {"VORLIN_SCENE_PATCH", "0 rebuilds the scene's index whole instead of patching it", OnUnlessZero, OncePerProcess},
    {"VORLIN_SCENE_PATCH_CHECK", "check scene patches against a rebuild", AnyValue, OncePerProcess},
    {"VORLIN_SPLICE_CHECK", "check scene splices against a rebuild", AnyValue, OncePerProcess},
    {"VORLIN_SPLICE_WRAP", "set: experimental adjacent subtree wrapping; default off", AnyValue, EachUse},
    {"VORLIN_SPLICE_COPY", "set: experimental compact copy planning and direct insertion; default off", AnyValue,
     EachUse},
    {"VORLIN_RETAIN_INDEX_LEAVES", "set: experimental surviving spatial-index reuse; default off", AnyValue, EachUse},
    {"VORLIN_JOURNAL_CHECK", "check the scene journal against a rebuild", AnyValue, OncePerProcess},
    // Auto layout
    {"VORLIN_ARRANGE_SCOPED", "0 arranges every flow on a settle, not only those an edit reached", OnUnlessZero,
     OncePerProcess},
    {"VORLIN_ARRANGE_CHECK", "check incremental arrangement against a full one", AnyValue, EachUse},
    {"VORLIN_REUSE_LAYOUT", "set: experimental equivalent layout-solution reuse; default off", AnyValue,
     OncePerProcess},
    {"VORLIN_LAYOUT_CHECK", "check the layout solve against a fresh one", AnyValue, OncePerProcess},
    // Text layout
    {"VORLIN_TEXT_BREAKS", "greedy: justified text breaks first-fit instead of by the total-fit method", AnyValue,
     OncePerProcess},
    // Components
    {"VORLIN_COMPONENTS_CHECK", "check incremental component updates against a rebuild", AnyValue, EachUse},
};

constexpr std::size_t registry_size = std::size(registry);

struct Cached {
    std::once_flag once;
    std::optional<std::string> value;
};

std::array<Cached, registry_size>& cache() {
    static std::array<Cached, registry_size> entries;
    return entries;
}

std::optional<std::string> process_environment(std::string_view name) {
    const std::string key(name);
    if (const char* v = std::getenv(key.c_str())) return std::string(v);
    return std::nullopt;
}

std::atomic<Lookup> current_lookup{nullptr};

std::optional<std::string> look_up(std::string_view name) {
    const Lookup lookup = current_lookup.load(std::memory_order_acquire);
    return lookup ? lookup(name) : process_environment(name);
}

std::size_t index_of(std::string_view name) {
    for (std::size_t i = 0; i < registry_size; ++i) {
        if (registry[i].name == name) return i;
    }
    fatal(std::string("environment switch not registered: ") + std::string(name));
}

}  // namespace

std::span<const Switch> switches() { return registry; }

const Switch* find_switch(std::string_view name) {
    for (const auto& row : registry) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::optional<std::string> read_once(std::string_view name) {
    Cached& entry = cache()[index_of(name)];
    std::call_once(entry.once, [&] { entry.value = look_up(name); });
    return entry.value;
}

std::optional<std::string> read_each_time(std::string_view name) {
    (void)index_of(name);
    return look_up(name);
}

bool enabled(std::string_view name) {
    const Switch& row = registry[index_of(name)];
    const auto value = row.reading == OncePerProcess ? read_once(name) : read_each_time(name);
    return row.sense == OnUnlessZero ? on_unless_zero(value) : set_to_anything(value);
}

void set_lookup(Lookup lookup) { current_lookup.store(lookup, std::memory_order_release); }

}  // namespace vorlin_foundation::env
