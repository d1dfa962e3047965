// The three break arrays of a paragraph and the hyphen shaped per run.
#include "vorlin_text/layout/breaks.hpp"

#include <algorithm>
#include <cmath>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/layout/hyphenation.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text::layout {

namespace utf8 = vorlin_foundation::utf8;

namespace {

constexpr std::u32string_view opening_punctuation = U"（［｛〈《「『【〔〖〘〝‘“([{";
constexpr std::u32string_view closing_punctuation = U"、。，．：；！？）］｝〉》」』】〕〗〙〟’”…‥ー々ゝゞヽヾ)]},.!?:;";
constexpr char32_t soft_hyphen = 0xAD;

bool opens(char32_t c) { return opening_punctuation.find(c) != std::u32string_view::npos; }
bool closes(char32_t c) { return closing_punctuation.find(c) != std::u32string_view::npos; }

// Words: maximal runs of clusters that are not white space, as [start, end) cluster indices.
template <class F>
void for_each_word(std::span<const Cluster> clusters, F&& f) {
    std::size_t k = 0;
    const std::size_t n = clusters.size();
    while (k < n) {
        if (clusters[k].whitespace) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < n && !clusters[end].whitespace) ++end;
        f(k, end);
        k = end;
    }
}

// Whether every character of content[start, end) passes `test`.
template <class F>
bool all_chars(std::string_view content, std::size_t start, std::size_t end, F&& test) {
    for (std::size_t at = start; at < end;) {
        const auto c = utf8::next_scalar(content, at);
        if (!c || !test(*c)) return false;
    }
    return true;
}

}  // namespace

std::vector<bool> hard_hyphen_breaks(std::span<const Cluster> clusters) {
    const std::size_t n = clusters.size();
    std::vector<bool> out(n, false);
    bool seen = false;  // a cluster other than white space or a hyphen since the last white space
    for (std::size_t k = 0; k < n; ++k) {
        const Cluster& c = clusters[k];
        if (c.whitespace) {
            seen = false;
        } else if (c.hyphen) {
            out[k] = k + 1 < n && seen && !clusters[k + 1].whitespace && !clusters[k + 1].hyphen;
        } else {
            seen = true;
        }
    }
    return out;
}

std::vector<bool> inner_word_breaks(std::span<const Cluster> clusters) {
    std::vector<bool> out(clusters.size(), false);
    for_each_word(clusters, [&](std::size_t start, std::size_t end) {
        if (end - start < 2) return;
        bool address = false;
        for (std::size_t k = start; k + 2 < end && !address; ++k) {
            address = clusters[k].first_char == U':' && clusters[k + 1].first_char == U'/' &&
                      clusters[k + 2].first_char == U'/';
        }
        for (std::size_t k = start; k + 1 < end; ++k) {
            const char32_t p = clusters[k].first_char;
            const char32_t n = clusters[k + 1].first_char;
            bool brk = (is_cjk(p) || is_cjk(n)) && !opens(p) && !closes(n);
            if (address && k != start && (p == U'/' || p == U'?' || p == U'=' || p == U'&') && n != U'/') brk = true;
            out[k] = brk;
        }
    });
    return out;
}

const shaping::ShapedText* shaped_hyphen(const shaping::TextShaper& shaper, std::span<const StyleSpan> runs,
                                         std::size_t run, HyphenCache& cache) {
    if (const auto found = cache.find(run); found != cache.end()) return &found->second;
    if (run >= runs.size()) return nullptr;
    const runs::RunStyle& style = runs[run].style;
    shaping::ShapeRequest request;
    request.text = "-";
    request.features = style.features;
    request.family = style.family;
    request.size = style.size;
    request.weight = style.weight;
    request.italic = style.italic;
    auto shaped = shaper.shape(request);
    if (!shaped || !tiles_with_finite_values(*shaped, 1)) return nullptr;
    return &cache.emplace(run, std::move(*shaped)).first->second;
}

HyphenationPoints hyphenation_points(const shaping::TextShaper& shaper, std::string_view content,
                                     std::span<const Cluster> clusters, std::span<const StyleSpan> runs,
                                     const style::TextFlow& flow, HyphenCache& cache) {
    HyphenationPoints out(clusters.size());
    const hyphenation::PatternSet* set =
        flow.hyphenate ? hyphenation::pattern_set(flow.language ? std::optional<std::string_view>(*flow.language)
                                                                : std::nullopt)
                       : nullptr;
    const auto letters = [&](std::size_t k) {
        return all_chars(content, clusters[k].text.start, clusters[k].text.end, hyphenation::is_letter);
    };
    std::vector<std::size_t> points;
    for_each_word(clusters, [&](std::size_t start, std::size_t end) {
        // The core: from the first cluster of letters to the last; quotes and brackets stay outside.
        std::size_t first = start;
        while (first < end && !letters(first)) ++first;
        if (first == end) return;
        std::size_t last = end - 1;
        while (!letters(last)) --last;
        const std::size_t core_start = clusters[first].text.start;
        const std::size_t core_end = clusters[last].text.end;
        const std::string_view core = content.substr(core_start, core_end - core_start);
        points.clear();
        if (core.find("\u00AD") != std::string_view::npos) {
            bool usable = true;
            for (std::size_t at = 0; at < core.size() && usable;) {
                const auto c = utf8::next_scalar(core, at);
                if (!c || !(*c == soft_hyphen || hyphenation::is_letter(*c))) {
                    usable = false;
                } else if (*c == soft_hyphen) {
                    points.push_back(core_start + at);
                }
            }
            if (!usable) return;
        } else {
            if (set == nullptr) return;
            std::size_t chars = 0;
            for (std::size_t at = 0; at < core.size();) {
                const auto c = utf8::next_scalar(core, at);
                if (!c || !hyphenation::is_letter(*c)) return;
                ++chars;
            }
            if (chars < hyphenation::min_word_chars(*set)) return;
            const hyphenation::Points found = hyphenation::word_points(*set, core);
            for (const std::uint32_t p : *found) points.push_back(core_start + p);
        }
        // Each point becomes the entry of the cluster of the word that ends exactly there.
        std::size_t k = first;
        for (const std::size_t point : points) {
            while (k < end && clusters[k].text.end < point) ++k;
            if (k == end) break;
            if (clusters[k].text.end != point) continue;
            if (const shaping::ShapedText* hyphen = shaped_hyphen(shaper, runs, clusters[k].run, cache)) {
                double width = 0.0;
                for (const auto& c : hyphen->clusters) width += c.advance;
                out[k] = width;
            }
        }
    });
    return out;
}

}  // namespace vorlin_text::layout
