// Shaping items, cluster widths and flags, and the bidirectional levels of a piece.
#include "vorlin_text/layout/clusters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "vorlin_text/case.hpp"
#include "vorlin_text/detail/characters.hpp"
#include "vorlin_text/layout/unicode.hpp"

namespace vorlin_text::layout {

namespace utf8 = vorlin_foundation::utf8;

using error::TextErrorKind;
using runs::LetterSpacing;
using shaping::ShapedText;
using shaping::ShapeRequest;

namespace {

// The character at `at`, U+FFFD for a malformed byte, with `at` moved past it.
char32_t decode_at(std::string_view text, std::size_t& at) {
    return utf8::next_or_replacement(text, at, utf8::Replacement::each_byte);
}

// Spans that agree in all of these are shaped in one call.
bool same_shaping(const RunStyle& a, const RunStyle& b) {
    return a.family == b.family && a.weight == b.weight && a.italic == b.italic && a.size == b.size &&
           a.case_ == b.case_ && a.features == b.features;
}

double letter_spacing_of(const RunStyle& style) {
    return style.letter_spacing.kind == LetterSpacing::Kind::Pixels ? style.letter_spacing.value
                                                                     : style.letter_spacing.value * style.size / 100.0;
}

bool equal_background(const std::optional<runs::RunBackground>& a, const std::optional<runs::RunBackground>& b) {
    return a && b && *a == *b;
}

// A run's background opens at its first cluster unless the run before it continues an equal
// background, and closes at its last cluster unless the run after it does.
bool background_opens(std::span<const StyleSpan> runs, std::size_t run) {
    if (run == 0) return true;
    const StyleSpan& before = runs[run - 1];
    return before.range.end != runs[run].range.start ||
           !equal_background(before.style.background, runs[run].style.background);
}

bool background_closes(std::span<const StyleSpan> runs, std::size_t run) {
    if (run + 1 >= runs.size()) return true;
    const StyleSpan& after = runs[run + 1];
    return after.range.start != runs[run].range.end ||
           !equal_background(after.style.background, runs[run].style.background);
}

TextResult<ShapedText> checked_shape(const TextShaper& shaper, const ShapeRequest& request) {
    TextResult<ShapedText> shaped = shaper.shape(request);
    if (!shaped) return shaped;
    if (shaped->validate(request.text.size())) return error::fail(TextErrorKind::InvalidShaping);
    return shaped;
}

void note_first(FirstShaping& first, const ShapedText& shaped) {
    if (first.metrics) return;
    first.metrics = shaped.metrics;
    first.family = shaped.family;
}

// The style of an empty piece: that of the separator ending it, or of the content's last character.
RunStyle empty_piece_style(const TextValue& text, std::size_t start) {
    if (text.content.empty()) return text.style_of_char(0);
    if (start < text.content.size()) return text.style_of_char(start);
    return text.style_of_char(utf8::previous_boundary(text.content, text.content.size()));
}

// What `copy_shown_text` found.
enum class ShownText : std::uint8_t { Malformed, Ascii, Unicode };

// Copies `text` into `out` with tabs as spaces, as the character-by-character path would shape it
// without a case transform. Malformed (and `out` unspecified) when the text is not well-formed
// UTF-8, whose malformed bytes that path replaces.
ShownText copy_shown_text(std::string_view text, std::string& out) {
    out.assign(text.data(), text.size());
    bool ascii = true;
    std::size_t at = 0;
    while (at < out.size()) {
        // Eight ASCII bytes without a tab at a time.
        if (at + 8 <= out.size()) {
            std::uint64_t word;
            std::memcpy(&word, out.data() + at, 8);
            const std::uint64_t tabs = word ^ 0x0909090909090909ull;
            const bool has_tab = ((tabs - 0x0101010101010101ull) & ~tabs & 0x8080808080808080ull) != 0;
            if (!(word & 0x8080808080808080ull) && !has_tab) {
                at += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(out[at]);
        if (byte < 0x80) {
            if (byte == '\t') out[at] = ' ';
            ++at;
            continue;
        }
        ascii = false;
        if (!utf8::next_scalar(text, at)) return ShownText::Malformed;
    }
    return ascii ? ShownText::Ascii : ShownText::Unicode;
}

// Cluster flags of ASCII characters: the white space among them is tab to carriage return and
// the space; none of them is cursive.
constexpr std::uint8_t ascii_white_space = 1;
constexpr std::uint8_t ascii_space = 2;
constexpr std::uint8_t ascii_hyphen = 4;
constexpr std::uint8_t ascii_tab = 8;
constexpr std::array<std::uint8_t, 128> ascii_classes = [] {
    std::array<std::uint8_t, 128> classes{};
    for (char c = 0x09; c <= 0x0D; ++c) classes[static_cast<std::size_t>(c)] = ascii_white_space;
    classes['\t'] |= ascii_tab;
    classes[' '] = ascii_white_space | ascii_space;
    classes['-'] = ascii_hyphen;
    return classes;
}();

// A cluster of c characters holding t tabs is as wide as (1 + 3t/c) times its shaped advance.
double tab_widened(double advance, std::size_t tabs, std::size_t chars) {
    return advance * (1.0 + 3.0 * static_cast<double>(tabs) / static_cast<double>(chars));
}

// What the clusters of one run share within one item.
struct RunFacts {
    double letter_spacing = 0.0;  // for clusters without cursive characters
    double padding = 0.0;         // the background's first padding when positive, else 0
    bool opens = false;           // the run opens its background stretch
    bool closes = false;          // the run closes it
    LineMetrics metrics;
};

}  // namespace

LineMetrics line_metrics(const LineHeight& line_height, double size, const FontMetrics& metrics) {
    LineMetrics out;
    switch (line_height.kind) {
        case LineHeight::Kind::Auto:
            out.line_height = std::round(metrics.ascent + metrics.descent + metrics.leading);
            break;
        case LineHeight::Kind::Pixels:
            out.line_height = line_height.value;
            break;
        case LineHeight::Kind::Percent:
            out.line_height = size * line_height.value / 100.0;
            break;
    }
    out.above = metrics.ascent + 0.5 * (out.line_height - metrics.ascent - metrics.descent);
    out.below = out.line_height - out.above;
    return out;
}

namespace {

RunFacts run_facts(std::span<const StyleSpan> runs, std::size_t run, const FontMetrics& metrics) {
    const RunStyle& style = runs[run].style;
    RunFacts facts;
    facts.letter_spacing = letter_spacing_of(style);
    if (style.background && style.background->padding[0] > 0.0) {
        facts.padding = style.background->padding[0];
        facts.opens = background_opens(runs, run);
        facts.closes = background_closes(runs, run);
    }
    facts.metrics = line_metrics(style.line_height, style.size, metrics);
    return facts;
}

// Starts a stretch of equal line metrics at cluster `index` unless the cluster before it has these.
void note_metrics(Paragraph& paragraph, std::size_t index, const LineMetrics& m) {
    if (index > 0) {
        const Cluster& before = paragraph.clusters[index - 1];
        if (before.line_height == m.line_height && before.above == m.above && before.below == m.below) return;
    }
    paragraph.metric_stretches.push_back(index);
}

// One shaped item and where its clusters go.
struct ItemFrame {
    std::span<const StyleSpan> runs;
    std::size_t first_run = 0;  // the item's spans
    std::size_t last_run = 0;
    std::size_t start = 0;      // the item's bytes in the content
    std::size_t end = 0;
    std::size_t glyph_base = 0;  // the item's first glyph in the paragraph
    std::uint32_t item = 0;
};

// The clusters of an item of ASCII text shaped as it is, whose spans pad no background: every
// byte is a character, shaped at its own offset. The same values as the general path, in fewer
// steps.
void append_ascii_clusters(std::string_view content, const ShapedText& shaped, const ItemFrame& frame,
                           Paragraph& paragraph) {
    const auto* const text = reinterpret_cast<const unsigned char*>(content.data());
    const std::size_t shaped_length = frame.end - frame.start;
    std::size_t cluster_run = frame.first_run;
    RunFacts facts = run_facts(frame.runs, cluster_run, shaped.metrics);
    std::size_t run_end = frame.runs[cluster_run].range.end;
    note_metrics(paragraph, paragraph.clusters.size(), facts.metrics);
    paragraph.clusters.reserve(paragraph.clusters.size() + shaped.clusters.size());
    for (const shaping::ShapedCluster& sc : shaped.clusters) {
        const std::size_t start = frame.start + sc.text_start;
        const std::size_t end = sc.text_end >= shaped_length ? frame.end : frame.start + sc.text_end;
        if (cluster_run < frame.last_run && run_end <= start) {
            while (cluster_run < frame.last_run && frame.runs[cluster_run].range.end <= start) ++cluster_run;
            run_end = frame.runs[cluster_run].range.end;
            facts = run_facts(frame.runs, cluster_run, shaped.metrics);
            note_metrics(paragraph, paragraph.clusters.size(), facts.metrics);
        }
        double advance = sc.advance;
        bool whitespace = true;
        bool spaces = true;
        bool hyphen = false;
        if (end - start == 1) {
            const std::uint8_t classes = ascii_classes[text[start]];
            whitespace = (classes & ascii_white_space) != 0;
            spaces = (classes & ascii_space) != 0;
            hyphen = (classes & ascii_hyphen) != 0;
            if (classes & ascii_tab) advance = tab_widened(advance, 1, 1);
        } else {
            std::size_t tabs = 0;
            for (std::size_t at = start; at < end; ++at) {
                const std::uint8_t classes = ascii_classes[text[at]];
                tabs += (classes & ascii_tab) != 0 ? 1 : 0;
                whitespace = whitespace && (classes & ascii_white_space) != 0;
                spaces = spaces && (classes & ascii_space) != 0;
            }
            if (tabs > 0) advance = tab_widened(advance, tabs, end - start);
        }
        const double no_padding = 0.0;
        paragraph.clusters.emplace_back(
            IndexRange{frame.glyph_base + sc.glyph_start, frame.glyph_base + sc.glyph_end}, ByteRange{start, end},
            advance + facts.letter_spacing + no_padding + no_padding, facts.letter_spacing, cluster_run,
            facts.metrics.line_height, facts.metrics.above, facts.metrics.below, frame.item, char32_t{text[start]},
            whitespace, spaces, hyphen);
    }
}

// Cursive and white-space tests with the common two-byte characters answered inline: the
// cursive ranges below U+0800 are U+0600 to U+077F and U+07C0 to U+07FF, and the white space
// there is U+0085 and U+00A0.
bool cursive_char(char32_t c) {
    if (c < 0x0600) return false;
    if (c < 0x0800) return c < 0x0780 || c >= 0x07C0;
    return is_cursive(c);
}

bool white_space_char(char32_t c) {
    if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    if (c < 0x0800) return c == 0x85 || c == 0xA0;
    return is_white_space(c);
}

// The clusters of an item of well-formed text shaped as it is, whose spans pad no background: a
// shaped offset is the same offset from the item's start (an offset inside a character standing
// for the character's start). The same values as the general path, in fewer steps.
void append_plain_clusters(std::string_view content, const ShapedText& shaped, const ItemFrame& frame,
                           Paragraph& paragraph) {
    const auto* const text = reinterpret_cast<const unsigned char*>(content.data());
    const std::size_t shaped_length = frame.end - frame.start;
    const auto offset_of = [&](std::size_t k) {
        if (k >= shaped_length) return frame.end;
        std::size_t at = frame.start + k;
        while ((text[at] & 0xC0) == 0x80) --at;
        return at;
    };
    std::size_t cluster_run = frame.first_run;
    RunFacts facts = run_facts(frame.runs, cluster_run, shaped.metrics);
    std::size_t run_end = frame.runs[cluster_run].range.end;
    note_metrics(paragraph, paragraph.clusters.size(), facts.metrics);
    paragraph.clusters.reserve(paragraph.clusters.size() + shaped.clusters.size());
    std::size_t start = offset_of(shaped.clusters.empty() ? 0 : shaped.clusters.front().text_start);
    for (const shaping::ShapedCluster& sc : shaped.clusters) {
        const std::size_t end = offset_of(sc.text_end);
        if (cluster_run < frame.last_run && run_end <= start) {
            while (cluster_run < frame.last_run && frame.runs[cluster_run].range.end <= start) ++cluster_run;
            run_end = frame.runs[cluster_run].range.end;
            facts = run_facts(frame.runs, cluster_run, shaped.metrics);
            note_metrics(paragraph, paragraph.clusters.size(), facts.metrics);
        }
        std::size_t chars = 0;
        std::size_t tabs = 0;
        bool cursive = false;
        bool whitespace = true;
        bool spaces = true;
        char32_t first_char = U' ';
        for (std::size_t at = start; at < end;) {
            const char32_t ch = decode_at(content, at);
            if (chars == 0) first_char = ch;
            ++chars;
            tabs += ch == U'\t' ? 1 : 0;
            cursive = cursive || cursive_char(ch);
            whitespace = whitespace && white_space_char(ch) && ch != 0xA0;
            spaces = spaces && ch == U' ';
        }
        const std::size_t length = end - start;
        const bool hyphen = (length == 1 && text[start] == '-') ||
                            (length == 3 && text[start] == 0xE2 && text[start + 1] == 0x80 && text[start + 2] == 0x90);
        const double letter_spacing = cursive ? 0.0 : facts.letter_spacing;
        double advance = sc.advance;
        if (tabs > 0) advance = tab_widened(advance, tabs, chars);
        const double no_padding = 0.0;
        paragraph.clusters.emplace_back(
            IndexRange{frame.glyph_base + sc.glyph_start, frame.glyph_base + sc.glyph_end}, ByteRange{start, end},
            advance + letter_spacing + no_padding + no_padding, letter_spacing, cluster_run,
            facts.metrics.line_height, facts.metrics.above, facts.metrics.below, frame.item, first_char, whitespace,
            spaces, hyphen);
        start = end;
    }
}

}  // namespace

std::uint8_t Paragraph::level_at(std::size_t offset) const {
    if (!levels || offset < start || offset - start >= levels->size()) return base_level;
    return (*levels)[offset - start];
}

TextResult<ShapedText> shape_plain(const TextShaper& shaper, std::string_view text, const RunStyle& style) {
    ShapeRequest request;
    request.text = text;
    request.family = style.family;
    request.size = style.size;
    request.weight = style.weight;
    request.italic = style.italic;
    return checked_shape(shaper, request);
}

TextResult<Paragraph> shape_piece(PieceContext& context, std::size_t start, std::size_t end, bool soft) {
    const std::string_view content = context.text.content;
    Paragraph paragraph;
    paragraph.start = start;
    paragraph.end = end;
    paragraph.soft = soft;

    if (start == end) {
        const RunStyle style = empty_piece_style(context.text, start);
        auto shaped = shape_plain(context.shaper, {}, style);
        if (!shaped) return std::unexpected(shaped.error());
        note_first(context.first, *shaped);
        const LineMetrics m = line_metrics(style.line_height, style.size, shaped->metrics);
        paragraph.line_height = m.line_height;
        paragraph.above = m.above;
        paragraph.below = m.below;
        return paragraph;
    }

    const std::span<const StyleSpan> runs = context.runs;
    // The first span that reaches into the piece.
    std::size_t first_run = static_cast<std::size_t>(
        std::partition_point(runs.begin(), runs.end(), [&](const StyleSpan& s) { return s.range.end <= start; }) -
        runs.begin());

    std::string& shaped_text = context.shaped_text;
    std::vector<std::size_t>& content_of = context.content_of;  // shaped byte -> content offset of its source
    std::optional<char32_t> previous;     // carried across items, not across pieces
    // The previous item kept its characters as they are: `previous` is its last character, read
    // when an item that transforms case needs it.
    bool previous_pending = false;
    bool all_ascii = true;  // every item held only ASCII: the piece is then left to right

    // A run that ends with the separator after the piece closes its background at the piece's end.
    const std::size_t separator_end =
        end >= content.size() ? end : end + (content[end] == '\n' ? 1 : std::string_view("\u2028").size());

    std::size_t run = first_run;
    while (run < runs.size() && runs[run].range.start < end) {
        // One shaping item: consecutive spans that shape alike and do not meet at the capital's end.
        std::size_t last_run = run;
        while (last_run + 1 < runs.size() && runs[last_run + 1].range.start < end &&
               same_shaping(runs[last_run + 1].style, runs[run].style) &&
               !(context.cap_end && runs[last_run + 1].range.start == *context.cap_end)) {
            ++last_run;
        }
        const std::size_t item_start = std::max(runs[run].range.start, start);
        const std::size_t item_end = std::min(runs[last_run].range.end, end);
        const RunStyle& style = runs[run].style;

        // Without a case transform, well-formed text is shaped byte for byte (tabs as spaces), and
        // every shaped offset maps to the same offset from the item's start.
        const ShownText shown_text = style.case_ == runs::TextCase::Original
                                         ? copy_shown_text(content.substr(item_start, item_end - item_start), shaped_text)
                                         : ShownText::Malformed;
        const bool identity = shown_text != ShownText::Malformed;
        all_ascii = all_ascii && shown_text == ShownText::Ascii;
        if (identity) {
            previous_pending = true;
        } else {
            if (previous_pending) {
                std::size_t at = utf8::previous_boundary(content, item_start);
                previous = decode_at(content, at);
                previous_pending = false;
            }
            shaped_text.clear();
            content_of.clear();
            for (std::size_t at = item_start; at < item_end;) {
                const std::size_t char_start = at;
                const char32_t c = decode_at(content, at);
                const char32_t shown = c == U'\t' ? U' ' : case_::transform_char(c, previous, style.case_);
                previous = c;
                if (shown < 0x80) {
                    shaped_text.push_back(static_cast<char>(shown));
                    content_of.push_back(char_start);
                } else {
                    const std::size_t before = shaped_text.size();
                    utf8::append(shaped_text, shown);
                    content_of.insert(content_of.end(), shaped_text.size() - before, char_start);
                }
            }
            content_of.push_back(item_end);
        }

        ShapeRequest request;
        request.text = shaped_text;
        request.features = style.features;
        request.family = style.family;
        request.size = style.size;
        request.weight = style.weight;
        request.italic = style.italic;
        auto shaped = checked_shape(context.shaper, request);
        if (!shaped) return std::unexpected(shaped.error());
        note_first(context.first, *shaped);

        const auto item = static_cast<std::uint32_t>(paragraph.item_metrics.size());
        const std::size_t glyph_base = paragraph.glyphs.size();
        if (paragraph.glyphs.empty()) {
            paragraph.glyphs = std::move(shaped->glyphs);
        } else {
            paragraph.glyphs.insert(paragraph.glyphs.end(), shaped->glyphs.begin(), shaped->glyphs.end());
        }
        paragraph.item_metrics.push_back(shaped->metrics);
        const bool padded = std::any_of(runs.begin() + static_cast<std::ptrdiff_t>(run),
                                        runs.begin() + static_cast<std::ptrdiff_t>(last_run) + 1, [](const StyleSpan& span) {
                                            return span.style.background && span.style.background->padding[0] > 0.0;
                                        });
        if (identity && !padded) {
            const ItemFrame frame{runs, run, last_run, item_start, item_end, glyph_base, item};
            if (shown_text == ShownText::Ascii) {
                append_ascii_clusters(content, *shaped, frame, paragraph);
            } else {
                append_plain_clusters(content, *shaped, frame, paragraph);
            }
            run = last_run + 1;
            continue;
        }
        paragraph.clusters.reserve(paragraph.clusters.size() + shaped->clusters.size());
        // A shaped offset of an item kept as it is, in the content: an offset inside a character
        // stands for the character's start, as in the table of the other path.
        const std::size_t shaped_length = item_end - item_start;
        const auto item_offset = [&](std::size_t k) {
            if (k >= shaped_length) return item_end;
            std::size_t at = item_start + k;
            while ((static_cast<unsigned char>(content[at]) & 0xC0) == 0x80) --at;
            return at;
        };
        // What depends only on the run (and the item) is worked out when the run changes.
        std::size_t cluster_run = run;
        RunFacts facts = run_facts(runs, cluster_run, shaped->metrics);
        bool new_facts = true;
        for (const shaping::ShapedCluster& sc : shaped->clusters) {
            Cluster c;
            c.item = item;
            c.text = identity ? ByteRange{item_offset(sc.text_start), item_offset(sc.text_end)}
                              : ByteRange{content_of[sc.text_start], content_of[sc.text_end]};
            if (cluster_run < last_run && runs[cluster_run].range.end <= c.text.start) {
                while (cluster_run < last_run && runs[cluster_run].range.end <= c.text.start) ++cluster_run;
                facts = run_facts(runs, cluster_run, shaped->metrics);
                new_facts = true;
            }
            c.run = cluster_run;

            std::size_t chars = 0;
            std::size_t tabs = 0;
            bool cursive = false;
            const auto lead = static_cast<unsigned char>(content[c.text.start]);
            if (c.text.end - c.text.start == 1 && lead < 0x80) {
                // One ASCII character: none of them is cursive, and the white space among them
                // is tab to carriage return and the space.
                chars = 1;
                tabs = lead == '\t' ? 1 : 0;
                c.first_char = lead;
                c.whitespace = lead == ' ' || (lead >= 0x09 && lead <= 0x0D);
                c.spaces = lead == ' ';
                c.hyphen = lead == '-';
            } else {
                bool whitespace = true;
                bool spaces = true;
                for (std::size_t at = c.text.start; at < c.text.end;) {
                    const char32_t ch = decode_at(content, at);
                    if (chars == 0) c.first_char = ch;
                    ++chars;
                    tabs += ch == U'\t' ? 1 : 0;
                    cursive = cursive || is_cursive(ch);
                    whitespace = whitespace && is_white_space(ch) && ch != 0xA0;
                    spaces = spaces && ch == U' ';
                }
                const std::string_view own = content.substr(c.text.start, c.text.end - c.text.start);
                c.whitespace = whitespace;
                c.spaces = spaces;
                c.hyphen = own == "-" || own == "\u2010";
            }

            c.letter_spacing = cursive ? 0.0 : facts.letter_spacing;
            double advance = sc.advance;
            if (tabs > 0) advance = tab_widened(advance, tabs, chars);

            double pad_left = 0.0;
            double pad_right = 0.0;
            if (facts.padding > 0.0) {
                const double p = facts.padding;
                const ByteRange span = runs[cluster_run].range;
                if (c.text.start <= span.start && facts.opens) pad_left = p;
                const bool last_of_run = c.text.end >= span.end || (c.text.end == end && span.end <= separator_end);
                if (last_of_run && facts.closes) pad_right = p;
            }
            c.advance = advance + c.letter_spacing + pad_left + pad_right;

            c.line_height = facts.metrics.line_height;
            c.above = facts.metrics.above;
            c.below = facts.metrics.below;

            c.glyphs = {glyph_base + sc.glyph_start, glyph_base + sc.glyph_end};
            if (pad_left != 0.0) {
                for (std::size_t g = c.glyphs.start; g < c.glyphs.end; ++g) paragraph.glyphs[g].x += pad_left;
            }
            if (new_facts) {
                note_metrics(paragraph, paragraph.clusters.size(), facts.metrics);
                new_facts = false;
            }
            paragraph.clusters.push_back(c);
        }
        run = last_run + 1;
    }

    if (all_ascii) return paragraph;
    if (auto levels = piece_levels(content.substr(start, end - start))) {
        paragraph.levels = std::move(levels->levels);
        paragraph.base_level = levels->base_level;
    }
    return paragraph;
}

}  // namespace vorlin_text::layout
