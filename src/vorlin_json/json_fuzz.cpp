// Fuzz target of the JSON reader: any bytes give a value or an error, never a crash; the tree
// parser and the pull reader agree; and what was read writes back to text that reads the same.
// Built apart from the normal build: clang++ -fsanitize=fuzzer,address,undefined.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vorlin_json/reader.hpp"
#include "vorlin_json/writer.hpp"

namespace {

using vorlin_json::reader::ParseOptions;
using vorlin_json::reader::ParseResult;
using vorlin_json::reader::Reader;
using vorlin_json::value::Array;
using vorlin_json::value::Object;
using vorlin_json::value::Value;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

ParseResult<Value> walk(Reader& r) {
    std::optional<char> c = r.peek();
    if (c == '{') {
        if (auto b = r.begin_object(); !b) return std::unexpected(b.error());
        Object o;
        while (true) {
            auto key = r.next_key();
            if (!key) return std::unexpected(key.error());
            if (!*key) return Value(std::move(o));
            auto v = walk(r);
            if (!v) return v;
            o.push_back(std::move(**key), std::move(*v));
        }
    }
    if (c == '[') {
        if (auto b = r.begin_array(); !b) return std::unexpected(b.error());
        Array a;
        while (true) {
            auto more = r.next_element();
            if (!more) return std::unexpected(more.error());
            if (!*more) return Value(std::move(a));
            auto v = walk(r);
            if (!v) return v;
            a.push_back(std::move(*v));
        }
    }
    return r.read_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseResult<Value> tree = vorlin_json::reader::parse(text);

    Reader reader(text);
    ParseResult<Value> pulled = walk(reader);
    if (pulled) {
        if (auto end = reader.finish(); !end) pulled = std::unexpected(end.error());
    }
    require(tree.has_value() == pulled.has_value());
    if (!tree) {
        require(tree.error() == pulled.error());
        require(tree.error().offset <= size);
        require(!tree.error().to_string().empty());
        return 0;
    }
    require(*tree == *pulled);

    // Merging repeated keys changes values, never whether the text reads.
    ParseOptions merge;
    merge.merge_repeated_keys = true;
    require(vorlin_json::reader::parse(text, merge).has_value());

    std::string compact = vorlin_json::writer::to_compact(*tree);
    ParseResult<Value> back = vorlin_json::reader::parse(compact);
    require(back && *back == *tree);
    require(vorlin_json::writer::to_compact(*back) == compact);
    ParseResult<Value> pretty = vorlin_json::reader::parse(vorlin_json::writer::to_pretty(*tree));
    require(pretty && *pretty == *tree);
    return 0;
}
