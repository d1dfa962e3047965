// Small builders of the JSON views the analyses write: lists of strings, string pairs as objects,
// optional texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::detail {

inline json::Json strings_json(const std::vector<std::string>& values) {
    std::vector<json::Json> out;
    out.reserve(values.size());
    for (const std::string& v : values) out.emplace_back(v);
    return json::Json::array(std::move(out));
}

// One string member per pair, in order, repeated keys included.
inline json::Json pairs_json(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<json::Member> out;
    out.reserve(pairs.size());
    for (const auto& [k, v] : pairs) out.emplace_back(k, json::Json(v));
    return json::Json::object(std::move(out));
}

// The text, or null.
inline json::Json optional_json(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(); }

}  // namespace vorlin_behavior::detail
