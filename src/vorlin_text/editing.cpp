// Editing commands: caret stops, word and line positions, replacements and their checks.
#include "vorlin_text/editing.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/detail/characters.hpp"
#include "vorlin_text/detail/layout_lines.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_text::editing {

namespace utf8 = vorlin_foundation::utf8;

using error::TextErrorKind;

namespace {

using Kind = TextEdit::Kind;

char32_t char_at(std::string_view text, std::size_t at) {
    return utf8::next_or_replacement(text, at, utf8::Replacement::each_byte);
}

std::size_t char_end(std::string_view text, std::size_t at) {
    utf8::next_or_replacement(text, at, utf8::Replacement::each_byte);
    return at;
}

// The caret stops and lines of a layout made from this very content.
struct Positions {
    std::string_view content;
    const layout::TextLayout* layout;  // null when there is none or it does not fit the content

    std::size_t previous_stop(std::size_t p) const {
        if (layout) {
            const auto& b = layout->boundaries;
            const auto it = std::lower_bound(b.begin(), b.end(), p);
            return it == b.begin() ? 0 : *(it - 1);
        }
        return utf8::previous_boundary(content, p);
    }

    std::size_t next_stop(std::size_t p) const {
        if (layout) {
            const auto& b = layout->boundaries;
            const auto it = std::upper_bound(b.begin(), b.end(), p);
            return it == b.end() ? content.size() : *it;
        }
        return p < content.size() ? char_end(content, p) : p;
    }

    std::size_t previous_word_start(std::size_t p) const {
        while (p > 0) {
            const std::size_t before = utf8::previous_boundary(content, p);
            if (char_class(char_at(content, before)) != CharClass::WhiteSpace) break;
            p = before;
        }
        if (p == 0) return 0;
        const CharClass kind = char_class(char_at(content, utf8::previous_boundary(content, p)));
        while (p > 0) {
            const std::size_t before = utf8::previous_boundary(content, p);
            if (char_class(char_at(content, before)) != kind) break;
            p = before;
        }
        return p;
    }

    std::size_t next_word_end(std::size_t p) const {
        const std::size_t n = content.size();
        while (p < n && char_class(char_at(content, p)) == CharClass::WhiteSpace) p = char_end(content, p);
        if (p == n) return n;
        const CharClass kind = char_class(char_at(content, p));
        while (p < n && char_class(char_at(content, p)) == kind) p = char_end(content, p);
        return p;
    }

    std::size_t line_start(std::size_t p) const {
        if (layout) {
            if (layout->lines.empty()) return 0;
            return layout->lines[detail::line_of_offset(*layout, p)].text.start;
        }
        const std::size_t feed = content.substr(0, p).rfind('\n');
        return feed == std::string_view::npos ? 0 : feed + 1;
    }

    std::size_t line_end(std::size_t p) const {
        if (layout) {
            if (layout->lines.empty()) return std::max(p, layout->content_len);
            return std::max(p, detail::line_end_offset(*layout, detail::line_of_offset(*layout, p)));
        }
        const std::size_t feed = content.find('\n', p);
        return feed == std::string_view::npos ? content.size() : feed;
    }
};

// The start of the line holding `p` and the end of it (its line feed, or the content's end).
std::size_t plain_line_start(std::string_view content, std::size_t p) {
    const std::size_t feed = content.substr(0, p).rfind('\n');
    return feed == std::string_view::npos ? 0 : feed + 1;
}

std::size_t plain_line_end(std::string_view content, std::size_t p) {
    const std::size_t feed = content.find('\n', p);
    return feed == std::string_view::npos ? content.size() : feed;
}

// The content checks of a result: length, then control characters other than tab and line feed.
std::optional<error::TextError> check_content(std::string_view text) {
    if (text.size() > value::max_content_bytes) return error::TextError(TextErrorKind::ContentTooLong);
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            ++at;
            continue;
        }
        const char32_t c = utf8::next_or_replacement(text, at, utf8::Replacement::each_byte);
        if (detail::is_control(c) && c != U'\t' && c != U'\n') return error::TextError(TextErrorKind::ControlCharacter);
    }
    return std::nullopt;
}

error::TextResult<EditOutcome> replace(std::string_view content, std::size_t start, std::size_t end,
                                       std::string_view inserted) {
    std::string out;
    out.reserve(content.size() - (end - start) + inserted.size());
    out.append(content.substr(0, start));
    out.append(inserted);
    out.append(content.substr(end));
    if (auto fault = check_content(out)) return std::unexpected(*fault);
    EditOutcome outcome;
    outcome.anchor = outcome.focus = start + inserted.size();
    if (out != content) outcome.text = std::move(out);
    return outcome;
}

EditOutcome moved(std::size_t anchor, std::size_t position, bool extend, std::optional<double> preferred_x = {}) {
    return EditOutcome{preferred_x, std::nullopt, extend ? anchor : position, position};
}

error::TextResult<EditOutcome> move(const Positions& at, std::size_t anchor, std::size_t focus,
                                    std::optional<double> preferred_x, const TextEdit& edit) {
    const std::string_view content = at.content;
    const std::size_t s = std::min(anchor, focus);
    const std::size_t e = std::max(anchor, focus);
    const bool collapsed = anchor == focus;
    switch (edit.motion) {
        case CaretMotion::Left:
            return moved(anchor, collapsed || edit.extend ? at.previous_stop(focus) : s, edit.extend);
        case CaretMotion::Right:
            return moved(anchor, collapsed || edit.extend ? at.next_stop(focus) : e, edit.extend);
        case CaretMotion::WordLeft:
            return moved(anchor, at.previous_word_start(focus), edit.extend);
        case CaretMotion::WordRight:
            return moved(anchor, at.next_word_end(focus), edit.extend);
        case CaretMotion::LineStart:
            return moved(anchor, at.line_start(focus), edit.extend);
        case CaretMotion::LineEnd:
            return moved(anchor, at.line_end(focus), edit.extend);
        case CaretMotion::Up:
        case CaretMotion::Down: {
            const bool up = edit.motion == CaretMotion::Up;
            if (at.layout && !at.layout->lines.empty()) {
                const layout::TextLayout& l = *at.layout;
                const layout::Caret caret = l.caret(focus);
                const double x = preferred_x ? *preferred_x : caret.x;
                std::size_t position = 0;
                if (up) {
                    position = caret.line > 0 ? l.offset_on_line(caret.line - 1, x) : 0;
                } else {
                    position = caret.line + 1 < l.lines.size() ? l.offset_on_line(caret.line + 1, x) : content.size();
                }
                return moved(anchor, position, edit.extend, x);
            }
            if (at.layout) {
                // A layout without lines: no line to move to.
                return moved(anchor, up ? 0 : content.size(), edit.extend);
            }
            const std::size_t start = plain_line_start(content, focus);
            std::size_t position = 0;
            if (up) {
                position = start == 0 ? 0 : plain_line_start(content, start - 1);
            } else {
                const std::size_t end = plain_line_end(content, focus);
                position = end == content.size() ? content.size() : plain_line_end(content, end + 1);
            }
            return moved(anchor, position, edit.extend);
        }
        case CaretMotion::DocumentStart:
            return moved(anchor, 0, edit.extend);
        case CaretMotion::DocumentEnd:
            return moved(anchor, content.size(), edit.extend);
    }
    return moved(anchor, focus, edit.extend);
}

error::TextResult<EditOutcome> indent(std::string_view content, std::size_t anchor, std::size_t focus, bool in) {
    const std::size_t s = std::min(anchor, focus);
    const std::size_t e = std::max(anchor, focus);
    std::vector<std::size_t> starts = {plain_line_start(content, s)};
    for (std::size_t feed = content.find('\n', s); feed != std::string_view::npos && feed + 1 < e;
         feed = content.find('\n', feed + 1)) {
        starts.push_back(feed + 1);
    }
    std::string out;
    out.reserve(content.size() + (in ? starts.size() : 0));
    std::size_t copied = 0;
    std::vector<std::size_t> changed;  // offsets in the old content where a tab went in or came out
    for (const std::size_t start : starts) {
        if (!in && !(start < content.size() && content[start] == '\t')) continue;
        out.append(content.substr(copied, start - copied));
        if (in) {
            out.push_back('\t');
            copied = start;
        } else {
            copied = start + 1;
        }
        changed.push_back(start);
    }
    out.append(content.substr(copied));
    if (auto fault = check_content(out)) return std::unexpected(*fault);
    const auto shift = [&](std::size_t offset) {
        const auto count = static_cast<std::size_t>(std::count_if(changed.begin(), changed.end(), [&](std::size_t at) {
            return in ? at <= offset : at < offset;
        }));
        return in ? offset + count : offset - count;
    };
    EditOutcome outcome;
    outcome.anchor = shift(anchor);
    outcome.focus = shift(focus);
    if (!changed.empty()) outcome.text = std::move(out);
    return outcome;
}

}  // namespace

CharClass char_class(char32_t c) {
    if (utf8::is_white_space(c)) return CharClass::WhiteSpace;
    if (c < 0x80) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '_';
        return word ? CharClass::Word : CharClass::Other;
    }
    if (c == 0x2019) return CharClass::Word;
    const auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return CharClass::Word;
    const int8_t category = u_charType(u);
    if (category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER) {
        return CharClass::Word;
    }
    return CharClass::Other;
}

std::pair<std::size_t, std::size_t> word_range_at(std::string_view content, std::size_t offset) {
    std::optional<CharClass> kind;
    if (offset < content.size() && content[offset] != '\n') {
        kind = char_class(char_at(content, offset));
    } else if (offset > 0) {
        const std::size_t before = utf8::previous_boundary(content, offset);
        if (content[before] != '\n') kind = char_class(char_at(content, before));
    }
    if (!kind) return {offset, offset};
    std::size_t start = offset;
    while (start > 0) {
        const std::size_t before = utf8::previous_boundary(content, start);
        if (content[before] == '\n' || char_class(char_at(content, before)) != *kind) break;
        start = before;
    }
    std::size_t end = offset;
    while (end < content.size() && content[end] != '\n' && char_class(char_at(content, end)) == *kind) {
        end = char_end(content, end);
    }
    return {start, end};
}

error::TextResult<EditOutcome> apply_edit(std::string_view content, std::size_t anchor, std::size_t focus,
                                          std::optional<double> preferred_x, const TextEdit& edit,
                                          const layout::TextLayout* layout) {
    if (!utf8::is_boundary(content, anchor) || !utf8::is_boundary(content, focus)) {
        return error::fail(TextErrorKind::InvalidOffset);
    }
    const Positions at{content, layout && layout->content_len == content.size() ? layout : nullptr};
    const std::size_t s = std::min(anchor, focus);
    const std::size_t e = std::max(anchor, focus);
    const auto delete_to = [&](std::size_t q) {
        if (s != e) return replace(content, s, e, {});
        return replace(content, std::min(q, focus), std::max(q, focus), {});
    };
    switch (edit.kind) {
        case Kind::Insert:
        case Kind::InsertText:
            return replace(content, s, e, value::normalize_input(edit.text));
        case Kind::DeleteBackward:
            return delete_to(at.previous_stop(focus));
        case Kind::DeleteWordBackward:
            return delete_to(at.previous_word_start(focus));
        case Kind::DeleteToLineStart:
            return delete_to(at.line_start(focus));
        case Kind::DeleteForward:
            return delete_to(at.next_stop(focus));
        case Kind::DeleteWordForward:
            return delete_to(at.next_word_end(focus));
        case Kind::Move:
            return move(at, anchor, focus, preferred_x, edit);
        case Kind::SelectAll:
            return EditOutcome{std::nullopt, std::nullopt, 0, content.size()};
        case Kind::SelectWord: {
            if (!utf8::is_boundary(content, edit.offset)) return error::fail(TextErrorKind::InvalidOffset);
            const auto [start, end] = word_range_at(content, edit.offset);
            return EditOutcome{std::nullopt, std::nullopt, start, end};
        }
        case Kind::Indent:
            return indent(content, anchor, focus, true);
        case Kind::Outdent:
            return indent(content, anchor, focus, false);
    }
    return EditOutcome{std::nullopt, std::nullopt, anchor, focus};
}

}  // namespace vorlin_text::editing
