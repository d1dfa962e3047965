// Renumbering pages whose node ids clash with an earlier page's.
#include "vorlin_document/unique_ids.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace vorlin_document::unique_ids {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeId;
using vorlin_scene::scene::Node;
using vorlin_scene::scene::Scene;

constexpr std::uint64_t all_ones = std::numeric_limits<std::uint64_t>::max();

std::set<NodeId> node_ids(const paged::LoadedPage& page) {
    if (page.decoded) {
        std::set<NodeId> ids;
        for (const Node& node : page.decoded->scene.nodes()) ids.insert(node.id());
        return ids;
    }
    const auto& listed = page.stored->summary.ids;
    return std::set<NodeId>(listed.begin(), listed.end());
}

// Node ids, named ids and every id the components refer to.
std::set<NodeId> page_id_set(const names::Document& document) {
    std::set<NodeId> ids = document.components.referenced_ids();
    for (const Node& node : document.scene.nodes()) ids.insert(node.id());
    for (const auto& [id, name] : document.names) ids.insert(id);
    return ids;
}

std::uint64_t below(std::uint64_t next_id) { return next_id == 0 ? 0 : next_id - 1; }

std::uint64_t ceiling(const paged::LoadedPage& page) {
    if (page.decoded) {
        const auto ids = page_id_set(*page.decoded);
        const std::uint64_t largest = ids.empty() ? 0 : *ids.rbegin();
        return std::max(largest, below(page.decoded->scene.next_id()));
    }
    const auto& summary = page.stored->summary;
    return std::max(summary.max_used, below(summary.next_id));
}

template <class Map>
Map rekeyed(const Map& map, const std::map<NodeId, NodeId>& ids) {
    Map out;
    for (const auto& [id, value] : map) {
        const auto found = ids.find(id);
        out.insert_or_assign(found == ids.end() ? id : found->second, value);
    }
    return out;
}

Result<void> renumber(names::Document& document, const std::map<NodeId, NodeId>& ids) {
    const auto map = [&](NodeId id) {
        const auto found = ids.find(id);
        return found == ids.end() ? id : found->second;
    };
    std::vector<Node> nodes;
    nodes.reserve(document.scene.node_count());
    for (const Node& node : document.scene.nodes()) {
        auto spec = node.spec();
        spec.id = map(spec.id);
        if (spec.parent) spec.parent = map(*spec.parent);
        auto made = Node::create(spec);
        if (!made) return std::unexpected(made.error());
        nodes.push_back(std::move(*made));
    }
    auto rebuilt = Scene::build(nodes, document.scene.single_precision(), nullptr, document.scene.tables(), false);
    if (!rebuilt) return std::unexpected(rebuilt.error());
    document.scene = std::move(*rebuilt);
    document.names = rekeyed(document.names, ids);
    document.exports = rekeyed(document.exports, ids);
    document.components = document.components.renumbered(map);
    return {};
}

Result<void> make_unique(std::vector<paged::LoadedPage>& pages) {
    std::uint64_t top = 0;
    for (const auto& page : pages) top = std::max(top, ceiling(page));
    if (top == all_ones) return vorlin_foundation::fail(ErrorKind::Capacity);
    std::uint64_t fresh = top + 1;

    std::set<NodeId> seen;
    for (auto& page : pages) {
        const std::set<NodeId> ids = node_ids(page);
        const bool clashes = std::any_of(ids.begin(), ids.end(), [&](NodeId id) { return seen.contains(id); });
        if (!clashes) {
            seen.insert(ids.begin(), ids.end());
            continue;
        }
        if (!page.decoded) {
            auto decoded = page_summary::StoredPage::decode(*page.stored);
            if (!decoded) return std::unexpected(decoded.error());
            page.decoded = std::move(decoded->document);
            page.stored.reset();
        }
        std::map<NodeId, NodeId> map;
        for (const NodeId id : page_id_set(*page.decoded)) {
            if (fresh == all_ones) return vorlin_foundation::fail(ErrorKind::Capacity);
            map.emplace(id, fresh++);
        }
        if (auto renumbered = renumber(*page.decoded, map); !renumbered) return renumbered;
        for (const Node& node : page.decoded->scene.nodes()) seen.insert(node.id());
    }
    return {};
}

}  // namespace

Result<void> unique_page_ids(std::vector<paged::LoadedPage>& pages) { return make_unique(pages); }

Result<void> unique_loaded_ids(std::vector<paged::LoadedPage>& pages) {
    std::vector<NodeId> all;
    for (const auto& page : pages) {
        const auto ids = node_ids(page);
        all.insert(all.end(), ids.begin(), ids.end());
    }
    std::sort(all.begin(), all.end());
    if (std::adjacent_find(all.begin(), all.end()) == all.end()) return {};
    return make_unique(pages);
}

}  // namespace vorlin_document::unique_ids
