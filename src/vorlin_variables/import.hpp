// Design-token import: a DTCG file merged into a store, all or nothing. Top-level groups become
// collections (modes from the program's extension data), tokens become variables with a value per mode,
// references become aliases, and a "Styles" group becomes paint, text and effect styles.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vorlin_variables/css_color.hpp"
#include "vorlin_variables/store.hpp"
#include "vorlin_variables/token_json.hpp"

namespace vorlin_variables::import {

using model::Color;
using store::Variables;
using tokens::Json;

// What an import did. Tokens and styles it could not take are listed in `skipped`, in file order.
struct ImportSummary {
    std::vector<std::string> skipped;
    std::uint64_t collections_created = 0;
    std::uint64_t modes_added = 0;
    std::uint64_t variables_created = 0;
    std::uint64_t variables_updated = 0;
    std::uint64_t styles = 0;
    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

// Why an import changed nothing: not a token file (the reader's message, or "the root is not an
// object"), a refusal of the store, or a reference that names no variable or forms a cycle.
class ImportError {
public:
    enum class Kind : std::uint8_t { NotTokens = 0, Store = 1, Reference = 2 };

    static ImportError not_tokens(std::string text) { return ImportError(Kind::NotTokens, std::move(text)); }
    static ImportError store(error::VariableError error) { return ImportError(std::move(error)); }
    static ImportError reference(std::string text) { return ImportError(Kind::Reference, std::move(text)); }

    Kind kind() const { return kind_; }
    // The store's refusal, for `Store`.
    const error::VariableError* store_error() const { return std::get_if<error::VariableError>(&detail_); }
    // For `NotTokens` the reader's text, for `Store` the store's message, for `Reference` the sentence
    // "The reference {…} names no variable" or "… forms a cycle".
    std::string to_string() const;

    friend bool operator==(const ImportError&, const ImportError&) = default;

private:
    ImportError(Kind kind, std::string text) : kind_(kind), detail_(std::move(text)) {}
    explicit ImportError(error::VariableError error) : kind_(Kind::Store), detail_(std::move(error)) {}

    Kind kind_;
    std::variant<std::string, error::VariableError> detail_;
};

template <class T>
using ImportResult = std::expected<T, ImportError>;

// Reads the file and merges it into the store; on failure the store is exactly as it was.
ImportResult<ImportSummary> import(Variables& store, std::string_view text);

// Value readers of token values; nothing when the value does not read.
std::optional<Color> read_color(const Json& value);
// Pixels: numbers, "16px", "1.5rem" and "2em" (16 pixels to the em), {"value": 2, "unit": "em"}.
std::optional<double> read_dimension(const Json& value);
// Numbers and the names thin to black ("Semi Bold", "extra-bold").
std::optional<double> read_font_weight(const Json& value);
// Milliseconds: numbers, "200ms", "0.2s", {"value": 200}.
std::optional<double> read_duration(const Json& value);

// "#rgb", "#rgba", "#rrggbb" and "#rrggbbaa".
std::optional<Color> parse_hex_color(std::string_view text);

// A colour text: hexadecimal, a CSS notation, or color-mix whose arguments are read the same way
// (nesting at most 128 levels deep). Whether the colour was mapped into sRGB is not kept.
std::optional<Color> resolve_token_color(std::string_view text);

// The names of a reference "{Group.name}" (each trimmed), or none when the value is not one.
std::optional<std::vector<std::string>> parse_reference(const Json& value);

// The variable a reference names: a collection named by the leading names joined with "." (longest
// first) holding a variable named by the rest joined with "/".
std::optional<model::Id> find_variable(const Variables& store, const std::vector<std::string>& names);

}  // namespace vorlin_variables::import
