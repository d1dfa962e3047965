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
    // Document model
    {"VORLIN_EDIT_TRACE", "print edit-trace lines: each edit's, open's and plan's phases", AnyValue, OncePerProcess},
    {"VORLIN_THREADS_CHECK", "check the threads an edit refit against refitting all", AnyValue, OncePerProcess},
    {"VORLIN_WRAP_PARENTS_CHECK", "check the kept wrapping layers against a walk", AnyValue, OncePerProcess},
    {"VORLIN_TEXT_PARALLEL_CHECK", "check texts laid out across threads against one by one", AnyValue,
     OncePerProcess},
    {"VORLIN_PAGE_STORIES_CHECK", "check the kept page links against a walk", AnyValue, OncePerProcess},
    {"VORLIN_PAGE_LAZY", "0 opens documents whole instead of keeping hidden pages encoded", OnUnlessZero, EachUse},
    {"VORLIN_PAGE_LAZY_CHECK", "check hidden pages kept as read against decoding them", AnyValue, OncePerProcess},
    {"VORLIN_PAGE_CACHE_CHECK", "check reused page encodings against a fresh encoding", AnyValue, EachUse},
    {"VORLIN_PAGE_KEEP_CHECK", "check a page shown again with its kept plan against planning it afresh", AnyValue,
     OncePerProcess},
    {"VORLIN_DIRTY_CHECK", "check kept unsaved-content answers against comparing everything", PresentNotZero,
     OncePerProcess},
    {"VORLIN_PLAN_REUSE", "0 plans every item instead of reusing plans", OnUnlessZero, OncePerProcess},
    {"VORLIN_COMPONENTS_SCOPED", "0 mirrors every instance on a settle, not only those an edit reached",
     OnUnlessZero, OncePerProcess},
    {"VORLIN_TEXT_DEFER", "defer text layout until a text is first drawn", OnUnlessZero, OncePerProcess},
    {"VORLIN_VARIABLES_SCOPED", "0 resolves every binding on a settle, not only those an edit reached",
     OnUnlessZero, OncePerProcess},
    // Version history
    {"VORLIN_HISTORY_LAZY_CHECK", "check compressed history blobs against their keys when a document opens",
     AnyValue, EachUse},
};

constexpr std::size_t registry_size = std::size(registry);

struct Cached {
    std::once_flag once;
    std::optional<std::string> value;
};

std::array<Cached, registry_size>& cache() {
    // Never destroyed: detached worker threads may still read a switch while the process exits.
    static auto* entries = new std::array<Cached, registry_size>();
    return *entries;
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
    switch (row.sense) {
        case OnUnlessZero: return on_unless_zero(value);
        case AnyValue: return set_to_anything(value);
        case PresentNotZero: return set_but_not_zero(value);
    }
    return false;
}

void set_lookup(Lookup lookup) { current_lookup.store(lookup, std::memory_order_release); }

}  // namespace vorlin_foundation::env
