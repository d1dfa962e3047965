// The readers of operation field kinds that are not built yet.
#include "vorlin_control/session/op_kinds.hpp"

#include <fmt/core.h>

namespace vorlin_control::session::detail {

vorlin_json::record::Status read_unbuilt(const vorlin_json::record::Kind& kind, vorlin_json::value::Value&, void*,
                                         vorlin_json::record::ReadMode) {
    return vorlin_json::record::fail(fmt::format("decoding {} is not supported yet", kind.expected));
}

vorlin_json::value::Value schema_unbuilt(const vorlin_json::record::Kind&, vorlin_json::schema::SchemaContext&) {
    return true;
}

}  // namespace vorlin_control::session::detail
