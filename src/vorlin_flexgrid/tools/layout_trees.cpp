// Lays out tree files (see tree_file.hpp) in a max-content space, for comparing engines and for
// counting the instructions of one layout call under callgrind.
//
// Usage: layout_trees hash FILE...      prints each tree's node count and the hash of its boxes
//        layout_trees layout FILE       one warm-up layout of a copy, then one measured layout
//        layout_trees relayout FILE     the one-leaf relayout (root/0/0/0/0/0 at 20px, then 10px)
// The measured call is `measured_layout`: callgrind --collect-atstart=no
// --toggle-collect='*measured_layout*' counts only it. Exit status 2 when a file cannot be read.
#include <fmt/core.h>

#include <cstdio>
#include <string>

#include "vorlin_flexgrid/tools/tree_file.hpp"

namespace {

using namespace vorlin_flexgrid;

constexpr Size<AvailableSpace> max_content{AvailableSpace::max_content(), AvailableSpace::max_content()};

[[gnu::noipa]] bool warm_up_layout(LayoutTree& tree, NodeId root) {
    return tree.compute_layout(root, max_content).has_value();
}

[[gnu::noipa]] bool measured_layout(LayoutTree& tree, NodeId root) {
    return tree.compute_layout(root, max_content).has_value();
}

// root/0/0/0/0/0, or the deepest first child above it.
NodeId first_leaf(const LayoutTree& tree, NodeId root) {
    NodeId n = root;
    for (int level = 0; level < 5 && !tree.children(n).empty(); ++level)
        n = tree.children(n)[0];
    return n;
}

void set_width(LayoutTree& tree, NodeId node, float width) {
    Style s = *tree.style(node);
    s.size.width = Dimension::points(width);
    (void)tree.set_style(node, s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: layout_trees hash FILE... | layout FILE | relayout FILE\n");
        return 2;
    }
    std::string mode = argv[1];
    if (mode == "hash") {
        for (int i = 2; i < argc; ++i) {
            auto t = tree_file::load(argv[i]);
            if (!t) {
                std::fprintf(stderr, "%s\n", t.error().c_str());
                return 2;
            }
            bool ok = measured_layout(t->tree, t->root);
            fmt::print("{} nodes={} {} {:016x}\n", argv[i], t->nodes.size(), ok ? "ok" : "failed",
                       tree_file::boxes_hash(t->tree, t->nodes));
        }
        return 0;
    }
    auto t = tree_file::load(argv[2]);
    if (!t) {
        std::fprintf(stderr, "%s\n", t.error().c_str());
        return 2;
    }
    bool ok = true;
    if (mode == "layout") {
        auto warm = tree_file::load(argv[2]);
        ok = warm && warm_up_layout(warm->tree, warm->root) && measured_layout(t->tree, t->root);
    } else if (mode == "relayout") {
        NodeId leaf = first_leaf(t->tree, t->root);
        ok = warm_up_layout(t->tree, t->root);
        for (int i = 0; i < 4 && ok; ++i) {
            set_width(t->tree, leaf, i % 2 == 0 ? 20.0f : 10.0f);
            ok = warm_up_layout(t->tree, t->root);
        }
        set_width(t->tree, leaf, 20.0f);
        ok = ok && measured_layout(t->tree, t->root);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    fmt::print("{} nodes={} {} {:016x}\n", argv[2], t->nodes.size(), ok ? "ok" : "failed",
               tree_file::boxes_hash(t->tree, t->nodes));
    return ok ? 0 : 1;
}
