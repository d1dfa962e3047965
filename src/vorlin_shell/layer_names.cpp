// Name table bookkeeping and the name rules.
#include "vorlin_shell/layer_names.hpp"

#include <fmt/format.h>

#include <utility>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_shell::model::layer_names {

void Names::note(NodeId id) {
    if (changed.size() >= changed_limit) {
        epoch = fresh::take();
        changed.clear();
    }
    changed.push_back(id);
}

std::optional<std::string> Names::insert(NodeId id, std::string name) {
    note(id);
    auto [it, inserted] = names.try_emplace(id, std::move(name));
    if (inserted) return std::nullopt;
    // try_emplace left the argument alone when the key was present.
    std::string previous = std::exchange(it->second, std::move(name));
    return previous;
}

void Names::write(NodeId id, std::optional<std::string> name) {
    note(id);
    if (name) {
        names.insert_or_assign(id, std::move(*name));
    } else {
        names.erase(id);
    }
}

void Names::adopt(std::map<NodeId, std::string> map) {
    epoch = fresh::take();
    changed.clear();
    names = std::move(map);
}

std::expected<std::optional<std::string>, std::string> clean_name(std::string_view name) {
    const std::string_view trimmed = vorlin_foundation::utf8::trim(name);
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < trimmed.size()) {
        const char32_t c = vorlin_foundation::utf8::next_or_replacement(trimmed, at, vorlin_foundation::utf8::Replacement::maximal_subpart);
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return std::unexpected(std::string("Layer names are a single line"));
        ++count;
    }
    if (count > max_name_chars) return std::unexpected(fmt::format("Layer names are at most {} characters", max_name_chars));
    if (trimmed.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::string(trimmed));
}

}  // namespace vorlin_shell::model::layer_names
