// Kinds of operation fields that have readers of their own: the arguments of an agent tool call
// and the JSON texts of behaviour operations (both held as one JSON text), and a page id (a
// number or a decimal text). Their readers are not built yet and fail with
// "decoding {Name} is not supported yet".
#pragma once

#include <cstdint>
#include <string>

#include "vorlin_json/record/kinds.hpp"

namespace vorlin_control::session {

namespace detail {
vorlin_json::record::Status read_unbuilt(const vorlin_json::record::Kind& kind, vorlin_json::value::Value& in,
                                         void* out, vorlin_json::record::ReadMode mode);
vorlin_json::value::Value schema_unbuilt(const vorlin_json::record::Kind& kind,
                                         vorlin_json::schema::SchemaContext& context);
}  // namespace detail

namespace kinds {

using vorlin_json::record::Kind;
using vorlin_json::record::KindTag;

struct agent_args {
    using type = std::string;
    static constexpr Kind kind{KindTag::custom, "AgentArgs", &detail::read_unbuilt,
                               &vorlin_json::record::detail::write_string, &detail::schema_unbuilt};
};

struct json_text {
    using type = std::string;
    static constexpr Kind kind{KindTag::custom, "JsonText", &detail::read_unbuilt,
                               &vorlin_json::record::detail::write_string, &detail::schema_unbuilt};
};

struct page_id {
    using type = std::uint64_t;
    static constexpr Kind kind{KindTag::custom,
                               "Id",
                               &detail::read_unbuilt,
                               &vorlin_json::record::detail::write_unsigned,
                               &detail::schema_unbuilt,
                               nullptr,
                               nullptr,
                               sizeof(std::uint64_t),
                               UINT64_MAX};
};

}  // namespace kinds

}  // namespace vorlin_control::session
