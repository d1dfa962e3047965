// Named text styles: validation, ids, name order and re-applying definitions to a text value.
#include "vorlin_text/library.hpp"

#include <algorithm>
#include <limits>

#include "vorlin_text/detail/characters.hpp"

namespace vorlin_text::library {

using error::TextErrorKind;
using runs::RunStyle;
using runs::StyleSpan;

namespace {

constexpr std::size_t max_name_chars = 128;

}  // namespace

bool is_style_name(std::string_view name) { return detail::is_plain_name(name, max_name_chars); }

TextStyle TextStyleDefinition::text_style() const {
    TextStyle style;
    style.family = family;
    style.weight = weight;
    style.size = size;
    style.line_height = line_height;
    style.letter_spacing = letter_spacing;
    style.italic = italic;
    style.decoration = decoration;
    style.case_ = case_;
    style.paragraph_spacing = paragraph_spacing;
    style.flow = flow ? *flow : TextFlow::standard();
    style.align = style::TextAlign::Left;
    style.sizing = style::TextSizing::AutoWidth;
    style.truncate = false;
    style.max_lines.reset();
    style.fractional = false;
    style.style_id.reset();
    return style;
}

std::optional<TextError> TextStyleDefinition::validate() const {
    if (!is_style_name(name)) return TextErrorKind::InvalidStyleName;
    return text_style().validate();
}

RunStyleEdit TextStyleDefinition::edit(std::uint64_t id) const {
    RunStyleEdit edit;
    edit.family = family;
    edit.weight = weight;
    edit.italic = italic;
    edit.size = size;
    edit.line_height = line_height;
    edit.letter_spacing = letter_spacing;
    edit.decoration = decoration;
    edit.case_ = case_;
    edit.style_id = runs::OptionalEdit<std::uint64_t>::set(id);
    return edit;
}

const TextStyleDefinition* TextStyleLibrary::get(std::uint64_t id) const {
    auto found = styles.find(id);
    return found == styles.end() ? nullptr : &found->second;
}

std::vector<std::pair<std::uint64_t, const TextStyleDefinition*>> TextStyleLibrary::iter() const {
    std::vector<std::pair<std::uint64_t, const TextStyleDefinition*>> out;
    out.reserve(styles.size());
    for (const auto& [id, definition] : styles) out.emplace_back(id, &definition);
    // The map already orders by id, so a stable sort by name bytes leaves equal names by id.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second->name < b.second->name; });
    return out;
}

std::optional<std::uint64_t> TextStyleLibrary::find(std::string_view name) const {
    // The map walks ids in ascending order, so the first match is the smallest id: the same answer as
    // the first match in name order.
    for (const auto& [id, definition] : styles) {
        if (definition.name == name) return id;
    }
    return std::nullopt;
}

TextResult<std::uint64_t> TextStyleLibrary::insert(TextStyleDefinition definition) {
    if (auto failure = definition.validate()) return error::fail(std::move(*failure));
    if (styles.size() >= max_definitions) return error::fail(TextErrorKind::InvalidRuns);
    // A stale `next` (a damaged or hand-edited document) must not overwrite a user's style: skip the
    // ids in use. `next` at the largest id means no id is left, so no id is ever given twice and
    // `next` never wraps.
    constexpr std::uint64_t no_id_left = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t id = next;
    while (id != no_id_left && styles.contains(id)) ++id;
    if (id == no_id_left) return error::fail(TextErrorKind::InvalidRuns);
    styles.emplace(id, std::move(definition));
    next = id + 1;
    return id;
}

TextResult<TextStyleDefinition> TextStyleLibrary::remove(std::uint64_t id) {
    auto found = styles.find(id);
    if (found == styles.end()) return error::fail(TextError::unknown_style(id));
    TextStyleDefinition definition = std::move(found->second);
    styles.erase(found);
    return definition;
}

TextResult<TextValue> TextStyleLibrary::apply(const TextValue& value) const {
    auto resolve = [this](const RunStyle& run) -> RunStyle {
        if (!run.style_id) return run;
        if (const auto* definition = get(*run.style_id)) return definition->edit(*run.style_id).apply(run);
        RunStyle detached = run;
        detached.style_id.reset();
        return detached;
    };

    const auto& paragraph = value.style;
    TextStyle new_style = paragraph.with_run_style(resolve(paragraph.run_style()));
    if (paragraph.style_id) {
        if (const auto* definition = get(*paragraph.style_id)) {
            new_style.paragraph_spacing = definition->paragraph_spacing;
            if (definition->flow) new_style.flow = *definition->flow;
        }
    }

    std::vector<StyleSpan> new_spans;
    new_spans.reserve(value.spans.size());
    for (const auto& span : value.spans) new_spans.push_back(StyleSpan{span.range, resolve(span.style)});

    auto rebuilt = TextValue::create(value.content, std::move(new_style), std::move(new_spans));
    if (!rebuilt) return rebuilt;
    if (*rebuilt == value) return value;
    return rebuilt;
}

}  // namespace vorlin_text::library
