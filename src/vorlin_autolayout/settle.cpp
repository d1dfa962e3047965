// Settling the flows after a change: sizing release, reordering, scoped or full arrangement, the
// self-check, and the undoing of applied steps when a later one fails.
#include "vorlin_autolayout/settle.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <variant>

#include <fmt/core.h>

#include "vorlin_autolayout/arrange.hpp"
#include "vorlin_foundation/env.hpp"

namespace vorlin_autolayout::settle {
namespace {

using order::transformed_box;
using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_layout::auto_layout::Sizing;
using vorlin_scene::node::Node;

constexpr double size_tolerance = 0.001;
// The self-check's message lists at most this many ids.
constexpr std::size_t listed_ids = 8;

// The steps a settle applied, so that a failure of a later step can put the scene back: node values
// as they were before each application, and each reorder's former place.
class AppliedSteps {
public:
    explicit AppliedSteps(Scene& scene) : scene_(scene) {}

    // The scene's present values of the nodes about to be replaced.
    void before_applying(std::span<const Node> replacing) {
        std::vector<Node> previous;
        previous.reserve(replacing.size());
        for (const Node& node : replacing) {
            if (const Node* present = scene_.find(node.id())) previous.push_back(*present);
        }
        steps_.emplace_back(std::move(previous));
    }
    void reordered(NodeId id, std::size_t former_index) { steps_.emplace_back(Reorder{id, former_index}); }

    // Undoes every recorded step, newest first. The undo only writes values and orders the scene
    // held a moment ago; should one still fail, the rest are undone all the same.
    void undo() {
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            if (const auto* nodes = std::get_if<std::vector<Node>>(&*it)) {
                (void)scene_.apply_nodes(*nodes);
            } else {
                const auto& r = std::get<Reorder>(*it);
                (void)scene_.reorder(r.id, r.index);
            }
        }
        steps_.clear();
    }

private:
    struct Reorder {
        NodeId id;
        std::size_t index;
    };
    Scene& scene_;
    std::vector<std::variant<std::vector<Node>, Reorder>> steps_;
};

std::size_t index_among_siblings(const Scene& scene, NodeId id) {
    const Node* node = scene.find(id);
    const auto siblings = node->parent() ? scene.children(*node->parent()) : scene.roots();
    return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), id) - siblings.begin());
}

// Hugging or filling nodes whose size the change altered without touching their flow settings,
// rebuilt from their present values with that axis fixed.
Result<std::vector<Node>> released_sizings(const Scene& scene, const SceneDelta& change) {
    std::unordered_map<NodeId, const Node*> before;
    before.reserve(change.before.size());
    for (const auto& record : change.before) before.emplace(record.node.id(), &record.node);
    std::vector<Node> rebuilt;
    for (const auto& record : change.after) {
        const Node& after = record.node;
        const auto found = before.find(after.id());
        if (found == before.end()) continue;
        const Node& prior = *found->second;
        if (after.kind().is_text()) continue;
        if (prior.properties().flow != after.properties().flow ||
            !(prior.properties().flow_item == after.properties().flow_item)) {
            continue;
        }
        auto old_box = transformed_box(prior.transform(), prior.local_bounds());
        if (!old_box) return std::unexpected(old_box.error());
        auto new_box = transformed_box(after.transform(), after.local_bounds());
        if (!new_box) return std::unexpected(new_box.error());
        auto item = after.properties().flow_item;
        bool released = false;
        const auto release = [&](Sizing& sizing, double old_extent, double new_extent) {
            if ((sizing == Sizing::Hug || sizing == Sizing::Fill) && std::abs(new_extent - old_extent) > size_tolerance) {
                sizing = Sizing::Fixed;
                released = true;
            }
        };
        release(item.sizing.width, old_box->width(), new_box->width());
        release(item.sizing.height, old_box->height(), new_box->height());
        if (!released) continue;
        const Node* present = scene.find(after.id());
        if (present == nullptr) continue;
        auto spec = present->spec();
        spec.properties.flow_item = item;
        auto node = Node::create(spec);
        if (!node) return std::unexpected(node.error());
        rebuilt.push_back(*node);
    }
    return rebuilt;
}

std::string id_list(std::span<const Node> nodes) {
    std::string text = "[";
    for (std::size_t i = 0; i < nodes.size() && i < listed_ids; ++i) {
        if (i > 0) text += ", ";
        text += fmt::format("{}", nodes[i].id());
    }
    return text + "]";
}

Result<bool> settle_steps(Scene& scene, const SettleRequest& request, AppliedSteps& applied) {
    bool changed = false;
    const SceneDelta& change = request.change;

    std::vector<NodeId> rebuilt_ids;
    if (request.release_sizing) {
        auto rebuilt = released_sizings(scene, change);
        if (!rebuilt) return std::unexpected(rebuilt.error());
        if (!rebuilt->empty()) {
            applied.before_applying(*rebuilt);
            if (auto done = scene.apply_nodes(*rebuilt); !done) return std::unexpected(done.error());
            for (const Node& node : *rebuilt) rebuilt_ids.push_back(node.id());
            changed = true;
        }
    }

    for (const NodeId id : request.reorder_ids) {
        auto position = order::flow_index(scene, id);
        if (!position) return std::unexpected(position.error());
        if (!*position) continue;
        const std::size_t former = index_among_siblings(scene, id);
        auto moved = scene.reorder(id, **position);
        if (!moved) return std::unexpected(moved.error());
        if (*moved) {
            applied.reordered(id, former);
            changed = true;
        }
    }

    const bool scoped = vorlin_foundation::env::enabled("VORLIN_ARRANGE_SCOPED");
    std::vector<NodeId> around;
    bool whole_scene = !scoped;
    if (request.roots) {
        around = *request.roots;
    } else if (change.empty()) {
        whole_scene = true;
    } else {
        for (const auto& record : change.after) around.push_back(record.node.id());
        for (const auto& record : change.before) {
            if (record.node.parent()) around.push_back(*record.node.parent());
        }
        for (const auto& record : change.before) around.push_back(record.node.id());
    }
    around.insert(around.end(), rebuilt_ids.begin(), rebuilt_ids.end());
    around.insert(around.end(), request.reorder_ids.begin(), request.reorder_ids.end());
    auto arranged = whole_scene ? arrange::arrange(scene, request.baselines)
                                : arrange::arrange_around(scene, around, request.baselines);
    if (!arranged) return std::unexpected(arranged.error());
    if (!arranged->empty()) {
        applied.before_applying(*arranged);
        if (auto done = scene.apply_nodes(*arranged); !done) return std::unexpected(done.error());
        changed = true;
    }

    if (vorlin_foundation::env::enabled("VORLIN_ARRANGE_CHECK")) {
        auto left = arrange::arrange(scene, request.baselines);
        if (!left) return std::unexpected(left.error());
        if (!left->empty()) {
            vorlin_foundation::fatal(
                fmt::format("scoped arrangement left {} nodes unarranged: {}", left->size(), id_list(*left)));
        }
    }
    return changed;
}

}  // namespace

Result<bool> settle(Scene& scene, const SettleRequest& request) {
    AppliedSteps applied(scene);
    auto changed = settle_steps(scene, request, applied);
    // A failed settle leaves no half-arranged scene behind the error it reports.
    if (!changed) applied.undo();
    return changed;
}

}  // namespace vorlin_autolayout::settle
