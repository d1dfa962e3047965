// Label matching of two layer trees with memoised parent counterparts.
#include "vorlin_scene/components/matching.hpp"

#include <string_view>
#include <unordered_map>

namespace vorlin_scene::components::matching {

namespace {

struct PairHash {
    std::size_t operator()(const std::pair<NodeId, std::string_view>& p) const {
        return std::hash<NodeId>{}(p.first) * 1'000'003u ^ std::hash<std::string_view>{}(p.second);
    }
    std::size_t operator()(const std::pair<NodeId, int>& p) const {
        return std::hash<NodeId>{}(p.first) * 1'000'003u ^ std::hash<int>{}(p.second);
    }
};

std::string_view label_in(const MatchTree& t, NodeId id) {
    const auto it = t.labels.find(id);
    return it == t.labels.end() ? std::string_view() : std::string_view(it->second);
}

// One matching of `a` against `b`. Parent counterparts do not depend on the given-out layers, so
// they are kept: by layer alone when the lookup can climb to the root within the depth limit (the
// depth then changes nothing), else by layer and depth. Walks go up iteratively, so trees of any
// depth are safe.
class Matcher {
public:
    Matcher(const MatchTree& a, const MatchTree& b) : a_(a), b_(b) {
        const auto index_children = [&](NodeId parent, const std::vector<NodeId>& kids, int level) {
            std::unordered_map<std::string_view, std::size_t> seen;
            for (const NodeId c : kids) {
                rank_[c] = seen[label_in(a_, c)]++;
                level_[c] = level;
            }
            (void)parent;
        };
        if (const auto top = a_.children.find(a_.root); top != a_.children.end()) index_children(a_.root, top->second, 1);
        for (const NodeId x : a_.order) {
            const auto kids = a_.children.find(x);
            const auto at = level_.find(x);
            if (kids != a_.children.end() && at != level_.end()) index_children(x, kids->second, at->second + 1);
        }
        for (const auto& [parent, kids] : b_.children) {
            for (const NodeId c : kids) candidates_[{parent, label_in(b_, c)}].push_back(c);
        }
        for (const NodeId y : b_.order) by_label_[label_in(b_, y)].push_back(y);
    }

    std::optional<NodeId> match(NodeId x, const std::set<NodeId>* given, int depth) {
        if (depth > max_match_depth) return std::nullopt;
        const auto up = a_.parent.find(x);
        if (up == a_.parent.end()) return std::nullopt;
        const std::optional<NodeId> cp = up->second == a_.root ? std::optional<NodeId>(b_.root)
                                                                : counterpart(up->second, depth + 1);
        return step(x, cp, given);
    }

private:
    // The answer for `x` once its parent's counterpart `cp` is known.
    std::optional<NodeId> step(NodeId x, std::optional<NodeId> cp, const std::set<NodeId>* given) {
        const std::string_view name = label_in(a_, x);
        if (cp) {
            const auto kids = b_.children.find(*cp);
            if (kids != b_.children.end() && !kids->second.empty()) {
                const auto list = candidates_.find({*cp, name});
                const std::size_t rank = rank_.at(x);
                if (list == candidates_.end() || rank >= list->second.size()) return std::nullopt;
                const NodeId answer = list->second[rank];
                if (given != nullptr && given->contains(answer)) return std::nullopt;
                return answer;
            }
        }
        return fallback(name, given);
    }

    std::optional<NodeId> fallback(std::string_view name, const std::set<NodeId>* given) {
        const auto list = by_label_.find(name);
        if (list == by_label_.end()) return std::nullopt;
        if (given == nullptr) return list->second.front();
        // The given-out set only grows while one matcher is in use, so skipped layers stay skipped.
        std::size_t& next = cursor_[name];
        while (next < list->second.size() && given->contains(list->second[next])) ++next;
        if (next == list->second.size()) return std::nullopt;
        return list->second[next];
    }

    bool full_budget(NodeId x, int depth) const {
        const auto level = level_.find(x);
        return level != level_.end() && max_match_depth - depth >= level->second - 1;
    }

    // The counterpart of `x` looked up at `depth` without given-out layers.
    std::optional<NodeId> counterpart(NodeId x, int depth) {
        struct Pending {
            NodeId layer;
            int depth;
        };
        std::vector<Pending> chain;
        std::optional<NodeId> below;  // the counterpart of the parent of chain.back()
        for (;;) {
            if (depth > max_match_depth) {
                below = std::nullopt;
                break;
            }
            if (const auto known = lookup(x, depth)) {
                below = *known;
                break;
            }
            const auto up = a_.parent.find(x);
            if (up == a_.parent.end()) {
                below = std::nullopt;
                break;
            }
            chain.push_back({x, depth});
            if (up->second == a_.root) {
                // chain.back()'s parent is the root: its counterpart is b's root.
                const Pending top = chain.back();
                chain.pop_back();
                below = step(top.layer, b_.root, nullptr);
                remember(top.layer, top.depth, below);
                break;
            }
            x = up->second;
            ++depth;
        }
        while (!chain.empty()) {
            const Pending p = chain.back();
            chain.pop_back();
            below = step(p.layer, below, nullptr);
            remember(p.layer, p.depth, below);
        }
        return below;
    }

    std::optional<std::optional<NodeId>> lookup(NodeId x, int depth) const {
        if (full_budget(x, depth)) {
            if (const auto it = full_.find(x); it != full_.end()) return it->second;
        } else if (const auto it = partial_.find({x, depth}); it != partial_.end()) {
            return it->second;
        }
        return std::nullopt;
    }

    void remember(NodeId x, int depth, std::optional<NodeId> value) {
        if (full_budget(x, depth))
            full_.emplace(x, value);
        else
            partial_.emplace(std::pair<NodeId, int>{x, depth}, value);
    }

    const MatchTree& a_;
    const MatchTree& b_;
    std::unordered_map<NodeId, std::size_t> rank_;
    std::unordered_map<NodeId, int> level_;
    std::unordered_map<std::pair<NodeId, std::string_view>, std::vector<NodeId>, PairHash> candidates_;
    std::unordered_map<std::string_view, std::vector<NodeId>> by_label_;
    std::unordered_map<std::string_view, std::size_t> cursor_;
    std::unordered_map<NodeId, std::optional<NodeId>> full_;
    std::unordered_map<std::pair<NodeId, int>, std::optional<NodeId>, PairHash> partial_;
};

}  // namespace

MatchTree tree_of(NodeId root, const std::function<std::span<const NodeId>(NodeId)>& children,
                  const std::function<std::string(NodeId)>& label) {
    MatchTree tree;
    tree.root = root;
    std::vector<NodeId> stack;
    const auto take_children = [&](NodeId parent) {
        const auto kids = children(parent);
        tree.children[parent].assign(kids.begin(), kids.end());
        for (const NodeId c : kids) tree.parent[c] = parent;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    };
    take_children(root);
    while (!stack.empty()) {
        const NodeId x = stack.back();
        stack.pop_back();
        if (tree.children.contains(x) || tree.order.size() >= max_tree_layers) continue;
        tree.order.push_back(x);
        tree.labels[x] = label(x);
        take_children(x);
    }
    return tree;
}

std::optional<NodeId> match_layer(const MatchTree& a, const MatchTree& b, NodeId layer, const std::set<NodeId>* given,
                                  int depth) {
    Matcher matcher(a, b);
    return matcher.match(layer, given, depth);
}

std::map<NodeId, NodeId> match_layers(const MatchTree& a, const MatchTree& b, const std::set<NodeId>& layers) {
    std::map<NodeId, NodeId> out;
    if (layers.empty()) return out;
    Matcher matcher(a, b);
    std::set<NodeId> given;
    for (const NodeId x : a.order) {
        if (!layers.contains(x)) continue;
        if (const auto y = matcher.match(x, &given, 0)) {
            given.insert(*y);
            out.emplace(x, *y);
        }
    }
    return out;
}

}  // namespace vorlin_scene::components::matching
