// The layer names of the page showing, with the list of layers renamed since an epoch began, so
// that readers can tell which names changed; and the rules a layer name follows.
//
// Owned by the model, used on its thread. The epoch counter is process-wide and atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_scene/node.hpp"

namespace vorlin_shell::model::layer_names {

using vorlin_scene::node::NodeId;

namespace fresh {
// The next epoch; every taker adds one. Trivially destructible: threads may read it at exit.
inline std::atomic<std::uint64_t> NEXT{1};
inline std::uint64_t take() { return NEXT.fetch_add(1); }
}  // namespace fresh

// `changed` starts afresh (with a new epoch) past this many entries.
inline constexpr std::size_t changed_limit = 4096;
// The most Unicode scalar values a name holds.
inline constexpr std::size_t max_name_chars = 256;

struct Names {
    std::vector<NodeId> changed;
    std::map<NodeId, std::string> names;
    std::uint64_t epoch = 0;  // changes whenever `changed` starts afresh

    // Used when pasting: notes the change and sets the name; the previous name of the layer.
    std::optional<std::string> insert(NodeId id, std::string name);
    // Sets (a value) or removes (none) the name of a layer, noting the change.
    void write(NodeId id, std::optional<std::string> name);
    // Replaces the names wholesale with a new epoch.
    void adopt(std::map<NodeId, std::string> map);

private:
    void note(NodeId id);
};

// The name as stored: trimmed of Unicode white space, none for an empty name; or the reason it is
// refused ("Layer names are a single line", "Layer names are at most 256 characters").
std::expected<std::optional<std::string>, std::string> clean_name(std::string_view name);

}  // namespace vorlin_shell::model::layer_names
