// The request text writer: the encoding walk into a sink that appends compact JSON text.
#include "vorlin_control/transport/encode_text.hpp"

#include <cstring>

#include "vorlin_control/session/encode_walk.hpp"
#include "vorlin_json/writer.hpp"

namespace vorlin_control::transport {

namespace {

namespace writer = vorlin_json::writer;

// Commas go before every entry and item but the first: `first_` says whether the innermost
// container is still empty, and a key's value never takes one.
class TextSink {
public:
    explicit TextSink(std::string& out) : out_(out) {}

    void begin_object() { open('{'); }
    void begin_array() { open('['); }
    void end_object() { close('}'); }
    void end_array() { close(']'); }
    void key(std::string_view key) {
        separate();
        writer::write_string(out_, key);
        out_ += ':';
        after_key_ = true;
    }
    // A declared key is a plain name (checked where the walk hands it over), so it needs no escape.
    void field_key(std::string_view key) {
        separate();
        // Written from the old end: g++ 12's resize_and_overwrite may hand over more room than asked.
        const std::size_t at = out_.size();
        const std::size_t n = key.size();
        out_.resize_and_overwrite(at + n + 3, [&](char* p, std::size_t) {
            p[at] = '"';
            std::memcpy(p + at + 1, key.data(), n);
            p[at + n + 1] = '"';
            p[at + n + 2] = ':';
            return at + n + 3;
        });
        after_key_ = true;
    }
    void null() {
        separate();
        out_ += "null";
    }
    void boolean(bool b) {
        separate();
        out_ += b ? "true" : "false";
    }
    void unsigned_integer(std::uint64_t v) {
        separate();
        writer::write_u64(out_, v);
    }
    void number(double v) {
        separate();
        writer::write_f64(out_, v);
    }
    void string(std::string_view text) {
        separate();
        writer::write_string(out_, text);
    }
    void json(const vorlin_json::value::Value& v) {
        separate();
        writer::write_compact(out_, v);
    }

private:
    void separate() {
        if (after_key_) {
            after_key_ = false;
        } else if (!first_) {
            out_ += ',';
        }
        first_ = false;
    }
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_ = true;
    }
    void close(char bracket) {
        out_ += bracket;
        first_ = false;
    }

    std::string& out_;
    bool first_ = true;
    bool after_key_ = false;
};

}  // namespace

std::expected<void, std::string> encode_command_text(const session::Command& command, std::string& out) {
    TextSink sink(out);
    return session::walk::write_command(command, sink);
}

std::expected<void, std::string> encode_kind_text(const vorlin_json::record::Kind& kind, const void* in,
                                                  std::string& out) {
    TextSink sink(out);
    return session::walk::write_kind(kind, in, sink);
}

}  // namespace vorlin_control::transport
