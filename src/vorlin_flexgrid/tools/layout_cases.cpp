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
#include "vorlin_json/reader.hpp"
#include "vorlin_json/value.hpp"

namespace {

using vorlin_json::value::Member;
using vorlin_json::value::Value;

using vorlin_flexgrid::Layout;
using vorlin_flexgrid::LayoutTree;
using vorlin_flexgrid::NodeId;
using vorlin_flexgrid::Style;

struct CaseNode {
    NodeId id;
    std::string path;  // "root", "root/0/2"
    Layout expect;
};

std::optional<Layout> read_expect(const Value& node) {
    const Value* e = node.find("expect");
    if (!e || !e->is_object()) return std::nullopt;
    Layout l;
    const char* keys[] = {"x", "y", "width", "height"};
    float* fields[] = {&l.x, &l.y, &l.width, &l.height};
    for (int i = 0; i < 4; ++i) {
        auto v = e->find(keys[i]) ? e->find(keys[i])->as_f64() : std::nullopt;
        if (!v) return std::nullopt;
        *fields[i] = static_cast<float>(*v);
    }
    return l;
}

// Builds the node and its subtree. The base style every case was written against: display flex,
// position relative (the root absolute), border-box sizing, zero borders, margins and padding.
std::optional<std::string> build(LayoutTree& tree, const Value& node, bool is_root, const std::string& path,
                                 std::vector<CaseNode>& out, NodeId& id) {
    Style style;
    style.position = is_root ? vorlin_flexgrid::Position::Absolute : vorlin_flexgrid::Position::Relative;
    const Value* decls = node.find("style");
    if (decls && decls->is_object()) {
        for (const Member& member : *decls->as_object()) {
            const std::string* value = member.value.as_string();
            if (!value) return fmt::format("{}: {} is not a string", path, member.key);
            if (!vorlin_flexgrid::css_style::apply_declaration(style, member.key, *value))
                return fmt::format("{}: cannot read {}: {}", path, member.key, *value);
        }
    }
    auto expect = read_expect(node);
    if (!expect) return fmt::format("{}: no expected box", path);
    id = tree.new_node(std::move(style));
    out.push_back({id, path, *expect});
    std::vector<NodeId> children;
    if (const Value* kids = node.find("children"); kids && kids->is_array()) {
        for (std::size_t i = 0; i < kids->as_array()->size(); ++i) {
            NodeId child;
            if (auto err = build(tree, (*kids->as_array())[i], false, fmt::format("{}/{}", path, i), out, child)) return err;
            children.push_back(child);
        }
    }
    if (!tree.set_children(id, children)) return fmt::format("{}: children refused", path);
    return std::nullopt;
}

// Empty when the case passes, else what differs.
std::string run_case(const Value& doc) {
    const Value* root = doc.find("root");
    if (!root || !root->is_object()) return "no root";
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
        auto doc = vorlin_json::reader::parse(text);
        std::string result = doc ? run_case(*doc) : "not valid JSON: " + doc.error().to_string();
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
