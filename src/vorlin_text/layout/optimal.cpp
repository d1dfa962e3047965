// The total-fit breaker: passes of increasing tolerance over break candidates, with prefix sums of
// widths, stretch and shrink so every line measure is a subtraction.
#include "vorlin_text/layout/optimal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>

#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text::layout::optimal {

namespace {

constexpr double epsilon = 1e-6;
constexpr double flagged_demerits = 2500.0;
constexpr double double_hyphen_demerits = 10000.0;
constexpr double last_after_hyphen_demerits = 5000.0;
constexpr double fitness_jump_demerits = 10000.0;

struct Candidate {
    std::size_t position = 0;
    bool flagged = false;
    double hyphen_width = 0.0;
};

struct PrefixSums {
    std::vector<double> width;
    std::vector<double> stretch;
    std::vector<double> shrink;
};

PrefixSums prefix_sums(std::span<const Cluster> clusters) {
    const std::size_t n = clusters.size();
    PrefixSums sums;
    sums.width.assign(n + 1, 0.0);
    sums.stretch.assign(n + 1, 0.0);
    sums.shrink.assign(n + 1, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const Cluster& c = clusters[k];
        double stretch = 0.0;
        double shrink = 0.0;
        if (c.spaces) {
            stretch = 0.5 * c.advance;
            shrink = c.advance / 3.0;
        } else if (is_cjk(c.first_char) && k + 1 < n && !clusters[k + 1].whitespace) {
            stretch = 0.25 * c.advance;
        }
        sums.width[k + 1] = sums.width[k] + c.advance;
        sums.stretch[k + 1] = sums.stretch[k] + stretch;
        sums.shrink[k + 1] = sums.shrink[k] + shrink;
    }
    return sums;
}

bool at(const std::vector<bool>& array, std::size_t i) { return i < array.size() && array[i]; }

std::vector<Candidate> candidates(std::span<const Cluster> clusters, const BreakArrays& arrays,
                                  const HyphenationPoints* hyphens) {
    const std::size_t n = clusters.size();
    std::vector<Candidate> out;
    for (std::size_t p = 1; p < n; ++p) {
        if (clusters[p - 1].whitespace && !clusters[p].whitespace) {
            out.push_back({p, false, 0.0});
        } else if (at(arrays.hard_hyphen, p - 1)) {
            out.push_back({p, true, 0.0});
        } else if (at(arrays.inner_word, p - 1)) {
            out.push_back({p, false, 0.0});
        } else if (hyphens != nullptr && p - 1 < hyphens->size() && (*hyphens)[p - 1]) {
            out.push_back({p, true, *(*hyphens)[p - 1]});
        }
    }
    out.push_back({n, false, 0.0});
    return out;
}

// Line widths asked once per line and kept for every pass of one piece.
class KnownWidths {
public:
    explicit KnownWidths(const LineWidths& widths) : widths_(widths) {}
    std::optional<double> operator()(std::size_t line) {
        if (line >= known_.size()) known_.resize(line + 1);
        if (!known_[line]) known_[line] = widths_(line);
        return *known_[line];
    }

private:
    const LineWidths& widths_;
    std::vector<std::optional<std::optional<double>>> known_;
};

struct Proposal {
    double total = 0.0;
    std::size_t previous = 0;
    std::size_t line = 0;
};

std::optional<Breaks> run_pass(std::span<const Cluster> clusters, const PrefixSums& sums,
                                                const std::vector<Candidate>& list, KnownWidths& widths,
                                                std::size_t equal_from, double tolerance) {
    const std::size_t n = clusters.size();
    std::vector<Node> nodes;
    nodes.push_back(Node{});
    std::vector<std::size_t> active{0};
    std::vector<std::size_t> still_active;

    for (const Candidate& candidate : list) {
        const std::size_t p = candidate.position;
        const bool is_end = p == n;
        std::array<std::optional<Proposal>, 4> slots;
        still_active.clear();
        for (const std::size_t index : active) {
            const Node& a = nodes[index];
            const std::optional<double> width = widths(a.line);
            if (!width) return std::nullopt;
            std::size_t e = p;
            while (e > a.position && clusters[e - 1].whitespace) --e;
            const double letter_spacing = e > a.position ? clusters[e - 1].letter_spacing : 0.0;
            const double natural = candidate.hyphen_width + sums.width[e] - sums.width[a.position] - letter_spacing;
            double ratio = 0.0;
            if (natural > *width + epsilon) {
                const double shrink = sums.shrink[e] - sums.shrink[a.position];
                if (is_end || !(shrink > 0.0)) continue;
                ratio = (*width - natural) / shrink;
                if (ratio < -1.0) continue;
            } else if (!is_end && natural < *width - epsilon) {
                const double stretch = sums.stretch[e] - sums.stretch[a.position];
                ratio = stretch > 0.0 ? (*width - natural) / stretch : std::numeric_limits<double>::infinity();
            }
            still_active.push_back(index);
            if (!(ratio <= tolerance)) continue;

            double demerits = line_demerits(ratio);
            if (candidate.flagged) {
                demerits += flagged_demerits;
                if (a.flagged) demerits += double_hyphen_demerits;
            }
            if (is_end && a.flagged) demerits += last_after_hyphen_demerits;
            const std::uint8_t fitness = ratio < -0.5 ? 0 : ratio <= 0.5 ? 1 : ratio <= 1.0 ? 2 : 3;
            if (std::abs(static_cast<int>(fitness) - static_cast<int>(a.fitness)) > 1) demerits += fitness_jump_demerits;
            const double total = a.demerits + demerits;
            std::optional<Proposal>& slot = slots[fitness];
            if (!slot || total < slot->total) slot = Proposal{total, index, a.line + 1};
        }
        active.swap(still_active);

        for (std::uint8_t fitness = 0; fitness < 4; ++fitness) {
            if (!slots[fitness]) continue;
            const Proposal& proposal = *slots[fitness];
            Node node;
            node.previous = proposal.previous;
            node.position = p;
            node.line = proposal.line;
            node.demerits = proposal.total;
            node.flagged = candidate.flagged;
            node.hyphenated = candidate.hyphen_width > 0.0;
            node.fitness = fitness;
            const std::size_t index = nodes.size();
            nodes.push_back(node);
            if (is_end) continue;
            auto same = std::find_if(active.begin(), active.end(), [&](std::size_t other) {
                const Node& o = nodes[other];
                return o.position == p && o.fitness == fitness &&
                       (o.line == node.line || (o.line >= equal_from && node.line >= equal_from));
            });
            if (same == active.end()) {
                active.push_back(index);
            } else if (node.demerits < nodes[*same].demerits) {
                *same = index;
            }
        }
        if (!is_end && active.empty()) return std::nullopt;
    }

    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].position != n || i == 0) continue;
        if (!best || std::strong_order(nodes[i].demerits, nodes[*best].demerits) < 0) best = i;
    }
    if (!best) return std::nullopt;
    Breaks breaks;
    breaks.demerits = nodes[*best].demerits;
    std::vector<BrokenLine>& lines = breaks.lines;
    for (std::size_t at = *best; nodes[at].previous;) {
        const Node& node = nodes[at];
        const std::size_t before = *node.previous;
        lines.push_back({nodes[before].position, node.position, node.hyphenated});
        at = before;
    }
    std::reverse(lines.begin(), lines.end());
    return breaks;
}

}  // namespace

double line_demerits(double ratio) {
    const double r = std::min(std::abs(ratio), 10.0);
    const double base = 10.0 + 100.0 * r * r * r;
    return base * base;
}

std::optional<Breaks> break_lines(std::span<const Cluster> clusters, const BreakArrays& arrays,
                                                   const HyphenationSource& hyphenation, const LineWidths& widths) {
    const PrefixSums sums = prefix_sums(clusters);
    const std::size_t equal_from = equal_width_index(widths);
    KnownWidths known(widths);
    const HyphenationPoints* hyphens = nullptr;
    for (const Pass& pass : passes) {
        if (pass.hyphenate && hyphens == nullptr && hyphenation) hyphens = &hyphenation();
        const std::vector<Candidate> list = candidates(clusters, arrays, pass.hyphenate ? hyphens : nullptr);
        if (auto breaks = run_pass(clusters, sums, list, known, equal_from, pass.tolerance)) return breaks;
    }
    return std::nullopt;
}

}  // namespace vorlin_text::layout::optimal
