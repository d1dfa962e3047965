// Where a line may end inside a word: after a written hyphen, between two clusters of East Asian
// text or a web address, and at hyphenation points with the width of the inserted hyphen. One
// entry per cluster of a paragraph; entry k speaks of the position after cluster k.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vorlin_text/layout/breaking.hpp"
#include "vorlin_text/layout/clusters.hpp"
#include "vorlin_text/style.hpp"

namespace vorlin_text::layout {

// The "-" shaped in each run's style, filled on first need and kept for one layout. Only accepted
// shapings are kept.
using HyphenCache = std::map<std::size_t, shaping::ShapedText>;

// A line may end after a hyphen cluster that follows a cluster other than white space or a hyphen
// within its word, when a cluster that is neither follows it: 'well-known', not '-5', 'a- b' nor the
// first hyphen of 'a--b'.
std::vector<bool> hard_hyphen_breaks(std::span<const Cluster> clusters);

// Between two clusters of one word when either starts with a CJK character, unless the first opens
// or the second closes punctuation; and in a word holding "://", after '/', '?', '=' or '&' not
// followed by '/', except after the word's first cluster.
std::vector<bool> inner_word_breaks(std::span<const Cluster> clusters);

// The "-" of run `run` from the cache, shaped in the run's style (family, weight, italic, size,
// features) on a miss. Null when shaping fails or the result does not tile "-" with finite values.
const shaping::ShapedText* shaped_hyphen(const shaping::TextShaper& shaper, std::span<const StyleSpan> runs,
                                         std::size_t run, HyphenCache& cache);

// Hyphenation points of a paragraph: soft hyphens always; the language's patterns when the flow
// hyphenates. A point inside a cluster, or whose hyphen cannot be shaped, is left out.
HyphenationPoints hyphenation_points(const shaping::TextShaper& shaper, std::string_view content,
                                     std::span<const Cluster> clusters, std::span<const StyleSpan> runs,
                                     const style::TextFlow& flow, HyphenCache& cache);

}  // namespace vorlin_text::layout
