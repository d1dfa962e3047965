// Layer sources: lookups in the page's scene, then in the other pages' scene; labels; the
// subtree walk.
#include "vorlin_scene/components/sources.hpp"

#include <string_view>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_scene::components::sources {

const Scene* Sources::holder(NodeId id) const {
    if (scene_->find(id) != nullptr) return scene_;
    if (other_ != nullptr && other_->find(id) != nullptr) return other_;
    return nullptr;
}

bool Sources::is_foreign(NodeId id) const {
    return scene_->find(id) == nullptr && other_ != nullptr && other_->find(id) != nullptr;
}

const Node* Sources::find(NodeId id) const {
    if (const Node* n = scene_->find(id)) return n;
    return other_ != nullptr ? other_->find(id) : nullptr;
}

std::optional<Node> Sources::node(NodeId id) const {
    if (const Node* n = find(id)) return *n;
    return std::nullopt;
}

std::shared_ptr<const PaintRecord> Sources::node_paint(NodeId id) const {
    const Scene* h = holder(id);
    return h != nullptr ? h->node_paint(id) : nullptr;
}

std::span<const NodeId> Sources::children(NodeId id) const {
    const Scene* h = holder(id);
    return h != nullptr ? h->children(id) : std::span<const NodeId>{};
}

std::string Sources::label(NodeId id) const {
    if (names_ != nullptr && *names_) {
        if (auto name = (*names_)(id)) return std::move(*name);
    }
    const Scene* h = holder(id);
    if (h == nullptr) return {};
    if (const auto text = h->node_text(id)) {
        const std::string_view content = text->content;
        std::size_t start = 0;
        while (start <= content.size()) {
            const std::size_t end = std::min(content.find('\n', start), content.size());
            const std::string_view line = vorlin_foundation::utf8::trim(content.substr(start, end - start));
            if (!line.empty()) return std::string(line);
            start = end + 1;
        }
    }
    return std::string(h->find(id)->kind().label());
}

}  // namespace vorlin_scene::components::sources

namespace vorlin_scene::components {

std::vector<NodeId> subtree(const Sources& sources, NodeId root) {
    std::vector<NodeId> result;
    std::vector<NodeId> stack{root};
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const scene::Scene* holder = sources.holder(id);
        if (holder == nullptr || result.size() >= max_subtree_ids) continue;
        result.push_back(id);
        const auto children = holder->children(id);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return result;
}

}  // namespace vorlin_scene::components
