// The named text styles of a document and how a text value follows them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_text/error.hpp"
#include "vorlin_text/runs.hpp"
#include "vorlin_text/style.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_text::library {

using error::TextError;
using error::TextResult;
using runs::FontWeight;
using runs::LetterSpacing;
using runs::LineHeight;
using runs::RunStyleEdit;
using runs::TextCase;
using runs::TextDecoration;
using style::TextFlow;
using style::TextStyle;
using value::TextValue;

inline constexpr std::size_t max_definitions = 4096;

// Not empty, unchanged by trimming Unicode white space, at most 128 code points, no control
// characters; inner spaces pass.
bool is_style_name(std::string_view name);

// One named text style.
struct TextStyleDefinition {
    std::string name;
    std::string family;
    FontWeight weight = 400;
    bool italic = false;
    double size = 12.0;
    LineHeight line_height;
    LetterSpacing letter_spacing;
    TextDecoration decoration = TextDecoration::None;
    TextCase case_ = TextCase::Original;
    double paragraph_spacing = 0.0;
    std::optional<TextFlow> flow;  // absent: the standard flow

    // InvalidStyleName, or the first failure of the paragraph style it stands for.
    std::optional<TextError> validate() const;
    // The paragraph style it stands for (left aligned, AutoWidth, no limits, no style id).
    TextStyle text_style() const;
    // The edit that makes a run follow this definition under `id`.
    RunStyleEdit edit(std::uint64_t id) const;

    friend bool operator==(const TextStyleDefinition&, const TextStyleDefinition&) = default;
};

// All of a document's named styles, keyed by id. A plain value owned by the document; not shared
// between threads while it is changed.
struct TextStyleLibrary {
    std::map<std::uint64_t, TextStyleDefinition> styles;
    std::uint64_t next = 1;

    const TextStyleDefinition* get(std::uint64_t id) const;
    // The smallest id among definitions with exactly this name (bytes, case and spaces matter).
    std::optional<std::uint64_t> find(std::string_view name) const;
    // (id, definition) pairs sorted by name bytes, then by id; built anew on each call.
    std::vector<std::pair<std::uint64_t, const TextStyleDefinition*>> iter() const;
    // Validates, then stores the definition under a fresh id and returns it. Never replaces a stored
    // definition: when `next` is already in use it moves past the ids in use.
    TextResult<std::uint64_t> insert(TextStyleDefinition definition);
    TextResult<TextStyleDefinition> remove(std::uint64_t id);
    // `value` brought up to date with the library; neither is changed.
    TextResult<TextValue> apply(const TextValue& value) const;

    friend bool operator==(const TextStyleLibrary&, const TextStyleLibrary&) = default;
};

}  // namespace vorlin_text::library
