// Matching the layers of two layer trees by their labels, level by level, for moving an
// instance's per-layer data onto another component. Trees use the same `MatchTree` shape as the
// pairing of variant layers (`pair_variant_layers`); here `order` lists the layers below the root
// and the root carries no label. The two matchers stay apart: this one falls back to the first
// like-labelled layer anywhere when a layer's parent has no counterpart.
//
// Pure functions over the trees; any thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vorlin_scene/components/properties.hpp"

namespace vorlin_scene::components::matching {

// Counterpart lookups go at most this many parent levels up; the ancestor beyond answers nothing.
inline constexpr int max_match_depth = 256;
// The most layers a tree lists.
inline constexpr std::size_t max_tree_layers = 2'000'001;

// A tree of `root`: `children` of a layer (empty for a leaf), `label` of a layer below the root.
// Layers are listed once each, in pre-order with children in child order, at most 2,000,001.
MatchTree tree_of(NodeId root, const std::function<std::span<const NodeId>(NodeId)>& children,
                  const std::function<std::string(NodeId)>& label);

// The layer of `b` that corresponds to `layer` of `a`: the child of its parent's counterpart with
// the same label and rank among like-labelled siblings (none when that one is in `given`, or
// there are too few); when the parent has no counterpart or it has no children, the first layer
// of `b` with the label that is not in `given`. `depth` counts the levels already climbed; past
// 256 nothing answers.
std::optional<NodeId> match_layer(const MatchTree& a, const MatchTree& b, NodeId layer,
                                  const std::set<NodeId>* given, int depth);

// Counterparts of the `layers` of `a`, in `a`'s order, each layer of `b` given at most once.
// Parent counterparts are computed once per layer and depth, so the whole costs about linear
// time in the trees' sizes.
std::map<NodeId, NodeId> match_layers(const MatchTree& a, const MatchTree& b, const std::set<NodeId>& layers);

}  // namespace vorlin_scene::components::matching
