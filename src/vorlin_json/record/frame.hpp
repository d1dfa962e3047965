// The frame of a tagged request: the tag (an operation's name) read from the key of an object or
// the first element of an array, the rest buffered as the body of the tagged record. Read from a
// JSON value, or from text while the text is read, so that frame errors carry their position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/messages.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_json::record {

enum class Repeats : std::uint8_t {
    refuse,    // a repeated key reaches the decoders, which refuse it
    collapse,  // before decoding, each repeated key keeps its first place and takes its last value
};

// Where a request comes from; the roads differ only in these two bits.
struct Road {
    std::string_view name;
    // Read from text: frame and syntax errors carry their position, and only whitespace may
    // follow the request once it decoded.
    bool from_text = false;
    Repeats repeats = Repeats::refuse;
};

inline constexpr Road host_text{"host text", true, Repeats::refuse};
inline constexpr Road host_value{"host value", false, Repeats::refuse};
inline constexpr Road cli_text{"cli text", true, Repeats::refuse};
inline constexpr Road cli_value{"cli value", false, Repeats::collapse};

// The tagged type a frame reads: its tag key and how it describes itself.
struct TaggedType {
    std::string_view tag_key;           // "op"
    std::string_view self_description;  // "internally tagged enum Command"
    // The tag's position among the type's variants, or the unknown-variant error.
    Decoded<std::size_t> (*match)(std::string_view tag);
};

struct Tagged {
    std::size_t variant = 0;
    Body body;
};

// The frame of a request given as a JSON value (consumed): an object whose tag key may stand
// anywhere, or an array whose first element is the tag. Deeper nesting than the JSON reader
// allows fails as the reader would.
Decoded<Tagged> read_tagged(value::Value request, const TaggedType& type, const Road& road);

// The frame of a request read from text by `reader`, which stands before the request; errors of
// the frame and of the JSON syntax carry the position. The caller decodes the body, then calls
// finish_text.
Decoded<Tagged> read_tagged_text(reader::Reader& reader, const TaggedType& type, const Road& road);
// Only whitespace may follow the request, else the reader's trailing-characters error.
Status finish_text(reader::Reader& reader);

// A syntax error of the reader as a positioned decoding error.
DecodeError positioned(const reader::ParseError& error);

// Each repeated key of every object keeps the place of its first member and takes the value of
// its last. Iterative: nesting costs no stack.
void collapse_repeated_keys(value::Value& v);

// Whether the value nests containers as deep as the reader refuses (the outermost counting as
// the first), looked at without recursion.
bool nests_too_deep(const value::Value& v, std::size_t limit = reader::default_nesting_limit);

}  // namespace vorlin_json::record
