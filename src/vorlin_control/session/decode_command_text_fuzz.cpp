// Fuzz target of request decoding: any bytes give a Command or one error that fits a template of
// the decoders or the JSON reader, never a crash; positions only on frame and syntax errors; a
// request that reads as JSON decodes to the same outcome on the value road; and every Command
// decoded is encoded by both encoders to the same text, which decodes back to it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "vorlin_control/session/decode.hpp"
#include "vorlin_control/session/encode.hpp"
#include "vorlin_control/testing/random_command.hpp"
#include "vorlin_control/transport/encode_text.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"

namespace {

using vorlin_control::session::Command;
using vorlin_control::session::Decoded;

void require(bool condition, std::string_view what, std::string_view message) {
    if (condition) return;
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(what.size()), what.data(), static_cast<int>(message.size()),
                 message.data());
    __builtin_trap();
}

bool starts(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool reader_template(std::string_view m);

// The behaviour JSON reader's messages, for JSON texts given as strings.
bool behaviour_template(std::string_view m) {
    for (std::string_view p : {"Unexpected end of text", "Expected , or ]", "Expected , or }", "Expected :",
                               "Expected a key", "Unexpected character", "Expected digits", "Expected digits after .",
                               "Expected exponent digits", "Invalid number", "Unterminated string", "Bad escape",
                               "Invalid \\u escape", "Short \\u escape", "Invalid UTF-8", "Control character in a string",
                               "Unexpected text after the value", "Nesting is too deep"}) {
        if (m == p) return true;
    }
    return false;
}

// The decoders' templates.
bool decoder_template(std::string_view m) {
    // Agent arguments given as a string: the JSON reader's message with its place in the text.
    if (const std::size_t at = m.rfind(" at line 1 column "); at != std::string_view::npos && reader_template(m.substr(0, at))) {
        return true;
    }
    if (const std::size_t at = m.rfind(" at byte "); at != std::string_view::npos && behaviour_template(m.substr(0, at))) {
        return true;
    }
    if (starts(m, "page id \"") && m.ends_with("\" is not a number")) return true;
    for (std::string_view p : {"missing field `", "duplicate field `", "unknown field `", "unknown variant `",
                               "data did not match any variant of untagged enum ", "decoding "}) {
        if (starts(m, p)) return true;
    }
    if (starts(m, "invalid type: ") || starts(m, "invalid value: ") || starts(m, "invalid length ")) {
        return m.find(", expected ") != std::string_view::npos;
    }
    return false;
}

// The JSON reader's syntax messages.
bool reader_template(std::string_view m) {
    for (std::string_view p : {"EOF while parsing a value", "EOF while parsing a list", "EOF while parsing an object",
                               "EOF while parsing a string", "trailing characters", "trailing comma", "expected value",
                               "expected `:`", "expected `,` or `]`", "expected `,` or `}`", "key must be a string",
                               "invalid escape", "invalid number", "number out of range", "expected ident",
                               "invalid unicode code point", "control character (\\u0000-\\u001F) found while parsing a string",
                               "unexpected end of hex escape", "lone leading surrogate in hex escape",
                               "recursion limit exceeded"}) {
        if (m == p) return true;
    }
    return false;
}

// The frame's own messages, which carry a position on the text road.
bool frame_template(std::string_view m) {
    return m == "missing field `op`" || m == "duplicate field `op`" || starts(m, "unknown variant `") ||
           (starts(m, "invalid type: ") &&
            (m.ends_with(", expected variant identifier") || m.ends_with(", expected internally tagged enum Command")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Decoded<Command> decoded = vorlin_control::session::decode_command_text(text);
    if (!decoded) {
        const auto& e = decoded.error();
        if (e.has_position()) {
            require(reader_template(e.message) || frame_template(e.message), "positioned message fits no template",
                    e.message);
        } else {
            require(decoder_template(e.message), "message fits no template", e.message);
        }
        require(e.message.size() < 8192, "message too long", e.message.substr(0, 200));
    }
    auto parsed = vorlin_json::reader::parse(text);
    if (!parsed) return 0;
    Decoded<Command> from_value = vorlin_control::session::decode_command(std::move(*parsed));
    if (decoded) {
        require(from_value.has_value() && *from_value == *decoded, "roads disagree", text);
        std::string encoded;
        require(vorlin_control::transport::encode_command_text(*decoded, encoded).has_value(), "encoding failed", text);
        auto value = vorlin_control::session::encode_command_value(*decoded);
        require(value.has_value() && vorlin_json::writer::to_compact(*value) == encoded, "encoders disagree", encoded);
        Decoded<Command> again = vorlin_control::session::decode_command_text(encoded);
        require(again.has_value() && *again == *decoded, "re-encoded request differs", encoded);
    } else {
        require(!from_value && from_value.error().message == decoded.error().message, "roads disagree",
                decoded.error().message);
    }
    return 0;
}
