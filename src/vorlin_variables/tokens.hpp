// Design-token export: the whole store as one DTCG document, with the program's own extension data for
// what the format has no place for (every mode, the modes of a collection, automatic line heights and
// layer blurs); and the reference text of a variable.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vorlin_variables/store.hpp"
#include "vorlin_variables/token_json.hpp"

namespace vorlin_variables::tokens {

// The program's own key inside "$extensions", which export writes and import reads first.
inline constexpr std::string_view extension_key = "app.orrel.tokens";
// Keys that earlier builds wrote under the program's earlier names; import reads them after its own.
inline constexpr std::array<std::string_view, 2> older_extension_keys = {"app.vorlin.tokens", "dev.vorlin.variables"};

// "{Collection.group.name}" for the variable, or none when it or its collection is missing.
std::optional<std::string> reference(const store::Variables& store, model::Id variable);

// The store as a token document: a group per collection (values of `mode` where a collection has a
// mode of that name, else of its first mode), then the styles under "Styles" or the first "Styles (n)"
// that no collection uses. Never stops: a variable or style whose name runs into a member of another
// token ("a" beside "a/$type/x") is left out. (`export` itself is a keyword.)
Json export_tokens(const store::Variables& store, std::optional<std::string_view> mode);

}  // namespace vorlin_variables::tokens
