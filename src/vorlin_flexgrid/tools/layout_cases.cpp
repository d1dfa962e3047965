// The layout conformance runner: lays out every case of a folder (a tree of boxes with CSS styles and
// the border boxes a browser measured) and reports each box that differs by more than 0.1.
//
// Usage: layout_cases DIR [NAME-SUBSTRING]
// Prints one line per failing case and closes with "N passed, M failed". Exit status 0 when every case
// passed, 1 when some failed, 2 when the folder cannot be read.
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_flexgrid/css_style.hpp"
#include "vorlin_flexgrid/tree.hpp"

namespace {

// The smallest JSON reading these case files need; local to this tool.
struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::vector<std::pair<std::string, Json>> object;  // in file order

    const Json* find(std::string_view key) const {
        for (const auto& [k, v] : object)
            if (k == key) return &v;
        return nullptr;
    }
};

class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<Json> read_document() {
        auto v = read_value();
        skip_space();
        if (!v || pos_ != text_.size()) return std::nullopt;
        return v;
    }

private:
    void skip_space() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }
    bool eat(char c) {
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<std::string> read_string() {
        if (!eat('"')) return std::nullopt;
        std::string out;
        while (pos_ < text_.size()) {
            char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= text_.size()) return std::nullopt;
            char e = text_[pos_++];
            switch (e) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    if (pos_ + 4 > text_.size()) return std::nullopt;
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        char h = text_[pos_++];
                        code <<= 4;
                        if (h >= '0' && h <= '9')
                            code |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f')
                            code |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F')
                            code |= static_cast<unsigned>(h - 'A' + 10);
                        else
                            return std::nullopt;
                    }
                    // Case files are ASCII; anything else is kept as a placeholder.
                    out.push_back(code < 0x80 ? static_cast<char>(code) : '?');
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<Json> read_value() {
        skip_space();
        if (pos_ >= text_.size()) return std::nullopt;
        Json v;
        char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = Json::Kind::Object;
            if (eat('}')) return v;
            do {
                auto key = read_string();
                if (!key || !eat(':')) return std::nullopt;
                auto value = read_value();
                if (!value) return std::nullopt;
                v.object.emplace_back(std::move(*key), std::move(*value));
            } while (eat(','));
            if (!eat('}')) return std::nullopt;
        } else if (c == '[') {
            ++pos_;
            v.kind = Json::Kind::Array;
            if (eat(']')) return v;
            do {
                auto value = read_value();
                if (!value) return std::nullopt;
                v.array.push_back(std::move(*value));
            } while (eat(','));
            if (!eat(']')) return std::nullopt;
        } else if (c == '"') {
            auto s = read_string();
            if (!s) return std::nullopt;
            v.kind = Json::Kind::String;
            v.string = std::move(*s);
        } else if (literal("true")) {
            v.kind = Json::Kind::Bool;
            v.boolean = true;
        } else if (literal("false")) {
            v.kind = Json::Kind::Bool;
        } else if (literal("null")) {
            v.kind = Json::Kind::Null;
        } else {
            std::size_t start = pos_;
            while (pos_ < text_.size() &&
                   (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '-' || text_[pos_] == '+' ||
                    text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'))
                ++pos_;
            if (start == pos_) return std::nullopt;
            std::string digits(text_.substr(start, pos_ - start));
            char* end = nullptr;
            v.number = std::strtod(digits.c_str(), &end);
            if (end != digits.c_str() + digits.size()) return std::nullopt;
            v.kind = Json::Kind::Number;
        }
        return v;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

using vorlin_flexgrid::Layout;
using vorlin_flexgrid::LayoutTree;
using vorlin_flexgrid::NodeId;
using vorlin_flexgrid::Style;

struct CaseNode {
    NodeId id;
    std::string path;  // "root", "root/0/2"
    Layout expect;
};

std::optional<Layout> read_expect(const Json& node) {
    const Json* e = node.find("expect");
    if (!e || e->kind != Json::Kind::Object) return std::nullopt;
    Layout l;
    const char* keys[] = {"x", "y", "width", "height"};
    float* fields[] = {&l.x, &l.y, &l.width, &l.height};
    for (int i = 0; i < 4; ++i) {
        const Json* v = e->find(keys[i]);
        if (!v || v->kind != Json::Kind::Number) return std::nullopt;
        *fields[i] = static_cast<float>(v->number);
    }
    return l;
}

// Builds the node and its subtree. The base style every case was written against: display flex,
// position relative (the root absolute), border-box sizing, zero borders, margins and padding.
std::optional<std::string> build(LayoutTree& tree, const Json& node, bool is_root, const std::string& path,
                                 std::vector<CaseNode>& out, NodeId& id) {
    Style style;
    style.position = is_root ? vorlin_flexgrid::Position::Absolute : vorlin_flexgrid::Position::Relative;
    const Json* decls = node.find("style");
    if (decls && decls->kind == Json::Kind::Object) {
        for (const auto& [property, value] : decls->object) {
            if (value.kind != Json::Kind::String) return fmt::format("{}: {} is not a string", path, property);
            if (!vorlin_flexgrid::css_style::apply_declaration(style, property, value.string))
                return fmt::format("{}: cannot read {}: {}", path, property, value.string);
        }
    }
    auto expect = read_expect(node);
    if (!expect) return fmt::format("{}: no expected box", path);
    id = tree.new_node(std::move(style));
    out.push_back({id, path, *expect});
    std::vector<NodeId> children;
    if (const Json* kids = node.find("children"); kids && kids->kind == Json::Kind::Array) {
        for (std::size_t i = 0; i < kids->array.size(); ++i) {
            NodeId child;
            if (auto err = build(tree, kids->array[i], false, fmt::format("{}/{}", path, i), out, child)) return err;
            children.push_back(child);
        }
    }
    if (!tree.set_children(id, children)) return fmt::format("{}: children refused", path);
    return std::nullopt;
}

// Empty when the case passes, else what differs.
std::string run_case(const Json& doc) {
    const Json* root = doc.find("root");
    if (!root || root->kind != Json::Kind::Object) return "no root";
    LayoutTree tree;
    std::vector<CaseNode> nodes;
    NodeId root_id;
    if (auto err = build(tree, *root, true, "root", nodes, root_id)) return *err;
    using vorlin_flexgrid::AvailableSpace;
    if (!tree.compute_layout(root_id, {AvailableSpace::max_content(), AvailableSpace::max_content()}))
        return "layout failed";
    constexpr float tolerance = 0.1f;
    std::string diff;
    for (const CaseNode& n : nodes) {
        Layout got = tree.unrounded_layout(n.id);
        const Layout& want = n.expect;
        bool same = std::abs(got.x - want.x) <= tolerance && std::abs(got.y - want.y) <= tolerance &&
                    std::abs(got.width - want.width) <= tolerance && std::abs(got.height - want.height) <= tolerance;
        if (same) continue;
        if (!diff.empty()) diff += "; ";
        diff += fmt::format("{} got ({:g}, {:g}, {:g}x{:g}) want ({:g}, {:g}, {:g}x{:g})", n.path, got.x, got.y,
                            got.width, got.height, want.x, want.y, want.width, want.height);
    }
    return diff;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: layout_cases DIR [NAME-SUBSTRING]\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    if (std::filesystem::is_directory(dir / "cases")) dir /= "cases";
    std::string filter = argc > 2 ? argv[2] : "";
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        std::fprintf(stderr, "cannot read %s: %s\n", dir.c_str(), ec.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());
    std::size_t passed = 0, failed = 0;
    for (const auto& file : files) {
        std::string name = file.stem().string();
        if (!filter.empty() && name.find(filter) == std::string::npos) continue;
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string text = buffer.str();
        auto doc = JsonReader(text).read_document();
        std::string result = doc ? run_case(*doc) : "not valid JSON";
        if (result.empty()) {
            ++passed;
        } else {
            ++failed;
            fmt::print("FAIL {}: {}\n", name, result);
        }
    }
    fmt::print("{} passed, {} failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
