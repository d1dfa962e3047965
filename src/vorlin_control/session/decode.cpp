// Decoding control requests: the operation table's name index and the two roads into the frame.
#include "vorlin_control/session/decode.hpp"

#include <array>
#include <cstring>

#include "vorlin_control/session/decoders.hpp"
#include "vorlin_control/session/op_table.hpp"
#include "vorlin_json/reader.hpp"

namespace vorlin_control::session {

namespace {

using Decoder = Decoded<Command> (*)(Body);

constexpr Decoder decoders[] = {
#define OP(position, name, Variant, decoder) &decoder,
#include "vorlin_control/session/op_names.def"
#undef OP
};

constexpr std::string_view table_names[] = {
#define OP(position, name, Variant, decoder) name,
#include "vorlin_control/session/op_names.def"
#undef OP
};

constexpr std::size_t longest_name = 20;

// The positions of the names of each length, so that a name is compared only with names as long.
struct NameIndex {
    std::array<std::uint8_t, op_count> positions{};
    std::array<std::uint8_t, longest_name + 2> first{};  // first[n]..first[n+1]: the names of length n
};

constexpr NameIndex name_index = [] {
    NameIndex index;
    std::size_t at = 0;
    for (std::size_t length = 0; length <= longest_name; ++length) {
        index.first[length] = static_cast<std::uint8_t>(at);
        for (std::size_t p = 0; p < op_count; ++p) {
            if (table_names[p].size() == length) index.positions[at++] = static_cast<std::uint8_t>(p);
        }
    }
    index.first[longest_name + 1] = static_cast<std::uint8_t>(at);
    return index;
}();
static_assert(name_index.first[longest_name + 1] == op_count, "every op name is at most 20 bytes long");

Decoded<std::size_t> match_tag(std::string_view name) { return match_op_name(name); }

constexpr vorlin_json::record::TaggedType command_type{"op", "internally tagged enum Command", &match_tag};

}  // namespace

Decoded<std::size_t> match_op_name(std::string_view name) {
    if (name.size() <= longest_name) {
        for (std::size_t i = name_index.first[name.size()]; i < name_index.first[name.size() + 1]; ++i) {
            const std::size_t p = name_index.positions[i];
            if (std::memcmp(table_names[p].data(), name.data(), name.size()) == 0) return p;
        }
    }
    return vorlin_json::record::unknown_variant(name, table_names);
}

Decoded<Command> decode_body(Op op, Body body) {
    Command command(op);
    if (auto s = vorlin_json::record::decode_record(op_type(op), std::move(body), command.fields()); !s) {
        return std::unexpected(std::move(s.error()));
    }
    return command;
}

Decoded<Command> decode_command(vorlin_json::value::Value request, const Road& road) {
    Decoded<vorlin_json::record::Tagged> tagged = vorlin_json::record::read_tagged(std::move(request), command_type, road);
    if (!tagged) return std::unexpected(std::move(tagged.error()));
    return decoders[tagged->variant](std::move(tagged->body));
}

Decoded<Command> decode_command_text(std::string_view text, const Road& road) {
    vorlin_json::reader::Reader reader(text);
    Decoded<vorlin_json::record::Tagged> tagged = vorlin_json::record::read_tagged_text(reader, command_type, road);
    if (!tagged) return std::unexpected(std::move(tagged.error()));
    Decoded<Command> command = decoders[tagged->variant](std::move(tagged->body));
    if (!command) return command;
    if (auto end = vorlin_json::record::finish_text(reader); !end) return std::unexpected(std::move(end.error()));
    return command;
}

}  // namespace vorlin_control::session
