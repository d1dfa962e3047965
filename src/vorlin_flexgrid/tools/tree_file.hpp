// Reading layout trees from files (JSON, gzipped or plain: a `root` node with CSS `style`
// declarations and `children`) into a LayoutTree, for the benchmark and the tree tools. Built on
// vorlin_json and zlib, which the layout library itself does not use.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_flexgrid/css_style.hpp"
#include "vorlin_flexgrid/tree.hpp"
#include "vorlin_foundation/hash.hpp"
#include "vorlin_json/reader.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_flexgrid::tree_file {

// The file's bytes, inflated when it is gzipped (zlib reads plain files through unchanged).
inline std::expected<std::string, std::string> read_bytes(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return std::unexpected("cannot open " + path);
    std::string out;
    char buffer[1 << 16];
    for (;;) {
        int n = gzread(file, buffer, sizeof buffer);
        if (n < 0) {
            gzclose(file);
            return std::unexpected("cannot inflate " + path);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    gzclose(file);
    return out;
}

struct LoadedTree {
    LayoutTree tree;
    NodeId root;
    std::vector<NodeId> nodes;  // in document order (depth first, children in order)
};

namespace detail {

// What the head of one node's object holds: its style, and where its first child starts (or where
// the object ends, for a node without children).
struct NodeHead {
    Style style;
    bool has_children = false;
    std::size_t next = 0;
};

inline std::string where(std::size_t offset) { return " at byte " + std::to_string(offset); }

// Reads the node object at `pos` up to its first child: `style`, then `children`, which must come
// last when not empty; other members (a case's `expect`) are skipped. A reader of its own per
// node, so that the file's nesting (two levels per tree level, 2,000 for a tree 1,000 deep) is not
// bounded by one reader's nesting limit.
inline std::expected<NodeHead, std::string> read_head(std::string_view text, std::size_t pos, bool is_root) {
    using vorlin_json::reader::Reader;
    NodeHead head;
    head.style.position = is_root ? Position::Absolute : Position::Relative;
    Reader r(text.substr(pos));
    if (!r.begin_object()) return std::unexpected("a node is not an object" + where(pos));
    for (;;) {
        auto key = r.next_key();
        if (!key) return std::unexpected(key.error().message + where(pos + r.offset()));
        if (!*key) break;
        if (**key == "children") {
            if (!r.begin_array()) return std::unexpected("children is not an array" + where(pos + r.offset()));
            auto more = r.next_element();
            if (!more) return std::unexpected(more.error().message + where(pos + r.offset()));
            if (*more) {
                (void)r.peek();
                head.has_children = true;
                head.next = pos + r.offset();
                return head;
            }
            continue;
        }
        auto value = r.read_value();
        if (!value) return std::unexpected(value.error().message + where(pos + r.offset()));
        if (**key != "style") continue;
        if (!value->is_object()) return std::unexpected("style is not an object" + where(pos + r.offset()));
        for (const vorlin_json::value::Member& member : *value->as_object()) {
            const std::string* text_value = member.value.as_string();
            if (!text_value || !css_style::apply_declaration(head.style, member.key, *text_value))
                return std::unexpected("cannot read " + member.key + where(pos + r.offset()));
        }
    }
    head.next = pos + r.offset();
    return head;
}

// The first character after `pos` that is not whitespace, and its offset.
inline std::pair<char, std::size_t> next_mark(std::string_view text, std::size_t pos) {
    vorlin_json::reader::Reader r(text.substr(pos));
    auto c = r.peek();
    return {c ? *c : '\0', pos + r.offset()};
}

}  // namespace detail

// Builds the tree of the file's `root` node, the base style applied: display flex, relative
// positions, the root absolutely positioned.
inline std::expected<LoadedTree, std::string> load(const std::string& path) {
    auto bytes = read_bytes(path);
    if (!bytes) return std::unexpected(bytes.error());
    std::string_view text = *bytes;

    // The document's members up to `root`, read with one reader; the root's subtree node by node.
    vorlin_json::reader::Reader top(text);
    if (!top.begin_object()) return std::unexpected(path + ": not a JSON object");
    std::size_t root_pos = 0;
    for (;;) {
        auto key = top.next_key();
        if (!key || !*key) return std::unexpected(path + ": no root");
        if (**key == "root") {
            (void)top.peek();
            root_pos = top.offset();
            break;
        }
        if (!top.read_value()) return std::unexpected(path + ": not valid JSON");
    }

    LoadedTree out;
    struct Open {
        NodeId id;
        std::vector<NodeId> children;
    };
    std::vector<Open> open;  // the nodes whose children are being read, outermost first
    std::size_t pos = root_pos;
    for (;;) {
        auto head = detail::read_head(text, pos, open.empty());
        if (!head) return std::unexpected(path + ": " + head.error());
        NodeId id = out.tree.new_node(std::move(head->style));
        out.nodes.push_back(id);
        if (open.empty()) out.root = id;
        if (head->has_children) {
            open.push_back({id, {}});
            pos = head->next;
            continue;
        }
        pos = head->next;
        // Close every node whose last child this was; stop at the next sibling.
        for (;;) {
            if (open.empty()) return out;
            open.back().children.push_back(id);
            auto [mark, at] = detail::next_mark(text, pos);
            if (mark == ',') {
                pos = detail::next_mark(text, at + 1).second;
                break;
            }
            if (mark != ']') return std::unexpected(path + ": expected , or ]" + detail::where(at));
            auto [close, close_at] = detail::next_mark(text, at + 1);
            if (close != '}') return std::unexpected(path + ": children must be a node's last member" + detail::where(close_at));
            Open done = std::move(open.back());
            open.pop_back();
            if (!out.tree.set_children(done.id, done.children)) return std::unexpected(path + ": children refused");
            id = done.id;
            pos = close_at + 1;
        }
    }
}

// A hash of every node's unrounded and rounded box, bit for bit, in document order.
inline std::uint64_t boxes_hash(const LayoutTree& tree, const std::vector<NodeId>& nodes) {
    vorlin_foundation::hash::Hasher h;
    auto add = [&](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h.add_u64(bits);
    };
    for (NodeId id : nodes) {
        for (const Layout& l : {tree.unrounded_layout(id), tree.layout(id)}) {
            add(l.x);
            add(l.y);
            add(l.width);
            add(l.height);
        }
    }
    return h.finish();
}

}  // namespace vorlin_flexgrid::tree_file
