// Node kinds, optional ids, node validation and its order, equality and the debug texts.
#include "vorlin_scene/node.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vorlin_scene::node {
namespace {

using vorlin_foundation::ErrorKind;
using vorlin_layout::auto_layout::CrossAlign;
using vorlin_layout::auto_layout::FlowDirection;
using vorlin_layout::auto_layout::Inset;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

NodeSpec rectangle(NodeId id) {
    NodeSpec spec;
    spec.id = id;
    spec.local_bounds = {0.0, 0.0, 100.0, 50.0};
    spec.color = 0xFF00'00FFu;
    return spec;
}

Node made(const NodeSpec& spec) {
    auto node = Node::create(spec);
    if (!node) {
        ADD_FAILURE() << node.error().debug_string();
        return *Node::create(rectangle(1));
    }
    return *node;
}

TEST(NodeKind, DiscriminantsNamesAndPayloads) {
    struct Case {
        NodeKind kind;
        std::uint8_t code;
        std::string_view name;
        std::string_view label;
        std::string debug;
        bool holds_children;
    };
    const Case cases[] = {
        {NodeKind::Rectangle, 0, "Rectangle", "Rectangle", "Rectangle", false},
        {NodeKind::Group, 1, "Group", "Group", "Group", true},
        {NodeKind::Frame, 2, "Frame", "Frame", "Frame", true},
        {NodeKind::Ellipse, 3, "Ellipse", "Ellipse", "Ellipse", false},
        {NodeKind::Text(7), 4, "Text", "Text", "Text(7)", false},
        {NodeKind::Path(0), 5, "Path", "Vector", "Path(0)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kind.code(), c.code);
        EXPECT_EQ(c.kind.name(), c.name);
        EXPECT_EQ(c.kind.label(), c.label);
        EXPECT_EQ(c.kind.debug_string(), c.debug);
        EXPECT_EQ(c.kind.can_have_children(), c.holds_children);
        // The stored form reads back to the same kind; for plain kinds the id is ignored.
        const std::uint64_t payload = c.kind.text_id().value_or(c.kind.path_id().value_or(99));
        EXPECT_EQ(NodeKind::from_code(c.code, payload), c.kind);
    }
    EXPECT_EQ(NodeKind::from_code(6, 0), std::nullopt);
    EXPECT_EQ(NodeKind(), NodeKind::Rectangle);
    EXPECT_EQ(NodeKind::Text(3).text_id(), 3u);
    EXPECT_EQ(NodeKind::Text(3).path_id(), std::nullopt);
    EXPECT_EQ(NodeKind::Path(4).path_id(), 4u);
}

TEST(NodeKind, EqualityIncludesTheCarriedId) {
    EXPECT_EQ(NodeKind::Text(1), NodeKind::Text(1));
    EXPECT_NE(NodeKind::Text(1), NodeKind::Text(2));
    EXPECT_NE(NodeKind::Text(1), NodeKind::Path(1));
    EXPECT_NE(NodeKind::Rectangle, NodeKind::Frame);
}

TEST(OptionalId, ReadsLikeAnOptional) {
    OptionalNodeId parent;
    EXPECT_FALSE(parent);
    EXPECT_EQ(parent.to_optional(), std::nullopt);
    parent = 42;
    EXPECT_TRUE(parent);
    EXPECT_EQ(*parent, 42u);
    EXPECT_EQ(parent, OptionalNodeId(42));
    EXPECT_NE(parent, OptionalNodeId());
    parent = std::optional<std::uint64_t>();
    EXPECT_FALSE(parent.has_value());
    EXPECT_EQ(parent.value_or(5), 5u);

    // Paint ids may be 0: only the reserved top word means none.
    OptionalPaintId paint = 0;
    EXPECT_TRUE(paint.has_value());
    EXPECT_EQ(*paint, 0u);
    EXPECT_FALSE(OptionalPaintId().has_value());
}

TEST(NodeCreate, RefusesInTheDocumentedOrder) {
    struct Case {
        const char* name;
        void (*edit)(NodeSpec&);
        ErrorKind error;
    };
    const Case cases[] = {
        {"NaN bound", [](NodeSpec& s) { s.local_bounds.max_x = nan; }, ErrorKind::NonFinite},
        {"infinite bound", [](NodeSpec& s) { s.local_bounds.min_y = -inf; }, ErrorKind::NonFinite},
        {"maximum below minimum", [](NodeSpec& s) { s.local_bounds.max_y = -1.0; }, ErrorKind::InvalidRect},
        {"bound beyond 1e12", [](NodeSpec& s) { s.local_bounds.max_x = 1.5e12; }, ErrorKind::CoordinateRange},
        {"inverted and out of range", [](NodeSpec& s) { s.local_bounds = {2e12, 0, -2e12, 1}; },
         ErrorKind::InvalidRect},
        {"bound NaN before a bad transform",
         [](NodeSpec& s) {
             s.local_bounds.min_x = nan;
             s.transform.xx = inf;
         },
         ErrorKind::NonFinite},
        {"transform not finite", [](NodeSpec& s) { s.transform.tx = nan; }, ErrorKind::NonFinite},
        {"zero determinant", [](NodeSpec& s) { s.transform = Affine::scale(0.0, 1.0); }, ErrorKind::SingularTransform},
        {"overflowing determinant", [](NodeSpec& s) { s.transform = Affine::scale(1e200, 1e200); },
         ErrorKind::SingularTransform},
        {"transform before ids",
         [](NodeSpec& s) {
             s.transform = Affine::scale(1.0, 0.0);
             s.id = 0;
         },
         ErrorKind::SingularTransform},
        {"id 0", [](NodeSpec& s) { s.id = 0; }, ErrorKind::InvalidDocument},
        {"id 2^64-1", [](NodeSpec& s) { s.id = no_id_left; }, ErrorKind::InvalidDocument},
        {"parent 2^64-1", [](NodeSpec& s) { s.parent = no_id_left; }, ErrorKind::InvalidDocument},
        {"own parent", [](NodeSpec& s) { s.parent = s.id; }, ErrorKind::HierarchyCycle},
        {"own parent before a bad style",
         [](NodeSpec& s) {
             s.parent = s.id;
             s.properties.style.corner_radius = -1.0f;
         },
         ErrorKind::HierarchyCycle},
        {"constraint byte 5",
         [](NodeSpec& s) { s.properties.constraints.vertical = static_cast<Constraint>(5); }, ErrorKind::InvalidRect},
        {"mask mode byte 3", [](NodeSpec& s) { s.properties.mask.mode = static_cast<MaskMode>(3); },
         ErrorKind::InvalidRect},
        {"style NaN", [](NodeSpec& s) { s.properties.style.corner_radius = std::nanf(""); }, ErrorKind::NonFinite},
        {"style out of range", [](NodeSpec& s) { s.properties.style.corner_radius = 20'000.0f; },
         ErrorKind::InvalidRect},
        {"style before image",
         [](NodeSpec& s) {
             s.kind = NodeKind::Group;
             s.properties.image = ImageFill{};
             s.properties.style.corner_radius = -1.0f;
         },
         ErrorKind::InvalidRect},
        {"image on a group",
         [](NodeSpec& s) {
             s.kind = NodeKind::Group;
             s.properties.image = ImageFill{};
         },
         ErrorKind::UnsupportedBehavior},
        {"image on a text",
         [](NodeSpec& s) {
             s.kind = NodeKind::Text(0);
             s.properties.image = ImageFill{};
         },
         ErrorKind::UnsupportedBehavior},
        {"image on a path",
         [](NodeSpec& s) {
             s.kind = NodeKind::Path(3);
             s.properties.image = ImageFill{};
         },
         ErrorKind::UnsupportedBehavior},
        {"invalid image on a rectangle",
         [](NodeSpec& s) {
             ImageFill fill;
             fill.opacity = 2.0f;
             s.properties.image = fill;
         },
         ErrorKind::InvalidRect},
        {"clipping group", [](NodeSpec& s) {
             s.kind = NodeKind::Group;
             s.properties.clip_children = true;
         },
         ErrorKind::UnsupportedBehavior},
        {"image kind before its values",
         [](NodeSpec& s) {
             s.kind = NodeKind::Group;
             s.properties.clip_children = true;
             ImageFill fill;
             fill.tile_scale = std::nanf("");
             s.properties.image = fill;
         },
         ErrorKind::UnsupportedBehavior},
        {"clipping group before flow",
         [](NodeSpec& s) {
             s.kind = NodeKind::Group;
             s.properties.clip_children = true;
             s.properties.flow_item.grow = -5.0f;
         },
         ErrorKind::UnsupportedBehavior},
        {"flow layout out of range",
         [](NodeSpec& s) {
             FlowLayout flow;
             flow.line_gap = -1.0f;
             s.properties.flow = flow;
         },
         ErrorKind::InvalidRect},
        {"flow layout before flow item",
         [](NodeSpec& s) {
             FlowLayout flow;
             flow.gap = std::nanf("");
             s.properties.flow = flow;
             s.properties.flow_item.grow = -5.0f;
         },
         ErrorKind::NonFinite},
        {"flow item minimum above maximum",
         [](NodeSpec& s) {
             s.properties.flow_item.min.width = 20.0f;
             s.properties.flow_item.max.width = 10.0f;
         },
         ErrorKind::InvalidRect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeSpec spec = rectangle(9);
        spec.parent = 3;
        c.edit(spec);
        auto node = Node::create(spec);
        ASSERT_FALSE(node.has_value());
        EXPECT_EQ(node.error(), c.error) << node.error().debug_string();
    }
}

TEST(NodeCreate, AcceptsTheEdgesOfEveryRange) {
    struct Case {
        const char* name;
        void (*edit)(NodeSpec&);
    };
    const Case cases[] = {
        {"empty box", [](NodeSpec& s) { s.local_bounds = {5, 5, 5, 5}; }},
        {"corners at 1e12", [](NodeSpec& s) { s.local_bounds = {-1e12, -1e12, 1e12, 1e12}; }},
        {"mirroring transform", [](NodeSpec& s) { s.transform = Affine::scale(-1.0, 1.0); }},
        {"rotated shear", [](NodeSpec& s) { s.transform = {0.0, 1.0, 5.0, -1.0, 0.5, 7.0}; }},
        {"largest id", [](NodeSpec& s) { s.id = no_id_left - 1; }},
        {"no parent", [](NodeSpec& s) { s.parent.reset(); }},
        {"text id 0", [](NodeSpec& s) { s.kind = NodeKind::Text(0); }},
        {"image on a frame",
         [](NodeSpec& s) {
             s.kind = NodeKind::Frame;
             s.properties.image = ImageFill{};
         }},
        {"image on an ellipse",
         [](NodeSpec& s) {
             s.kind = NodeKind::Ellipse;
             s.properties.image = ImageFill{};
         }},
        {"clipping frame",
         [](NodeSpec& s) {
             s.kind = NodeKind::Frame;
             s.properties.clip_children = true;
         }},
        {"group without clipping", [](NodeSpec& s) { s.kind = NodeKind::Group; }},
        {"paint id 0", [](NodeSpec& s) { s.properties.paint = 0; }},
        {"every constraint and mask at its top", [](NodeSpec& s) {
             s.properties.constraints = {Constraint::Scale, Constraint::Scale};
             s.properties.mask = {true, MaskMode::Luminance};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeSpec spec = rectangle(9);
        spec.parent = 3;
        c.edit(spec);
        auto node = Node::create(spec);
        ASSERT_TRUE(node.has_value()) << node.error().debug_string();
        EXPECT_EQ(node->spec(), spec);
    }
}

TEST(NodeCreate, KeepsTheValidatedFlowValues) {
    NodeSpec spec = rectangle(4);
    spec.kind = NodeKind::Frame;
    FlowLayout flow;
    flow.direction = FlowDirection::Vertical;
    flow.wrap = true;  // cannot apply to a vertical flow
    spec.properties.flow = flow;
    Inset inset;
    inset.top = 4.0f;
    spec.properties.flow_item.inset = inset;

    const Node node = made(spec);
    ASSERT_TRUE(node.properties().flow.has_value());
    EXPECT_FALSE(node.properties().flow->wrap);
    EXPECT_TRUE(node.properties().flow_item.absolute);
    EXPECT_NE(node.spec(), spec);
}

TEST(NodeCreate, AccessorsReadTheDescription) {
    NodeSpec spec = rectangle(12);
    spec.parent = 2;
    spec.kind = NodeKind::Path(6);
    spec.transform = Affine::translate(3.0, 4.0);
    spec.properties.hidden = true;
    spec.properties.paint = 17;
    const Node node = made(spec);
    EXPECT_EQ(node.id(), 12u);
    EXPECT_EQ(node.parent(), OptionalNodeId(2));
    EXPECT_EQ(node.kind(), NodeKind::Path(6));
    EXPECT_EQ(node.local_bounds(), (Rect{0.0, 0.0, 100.0, 50.0}));
    EXPECT_EQ(node.transform(), Affine::translate(3.0, 4.0));
    EXPECT_EQ(node.color(), 0xFF00'00FFu);
    EXPECT_TRUE(node.properties().hidden);
    EXPECT_EQ(node.properties().paint, OptionalPaintId(17));
}

TEST(NodeEquality, ComparesEveryFieldExactly) {
    const NodeSpec base = rectangle(5);
    struct Case {
        const char* name;
        void (*edit)(NodeSpec&);
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](NodeSpec&) {}, true},
        {"negative zero bound", [](NodeSpec& s) { s.local_bounds.min_x = -0.0; }, true},
        {"bound one ulp off", [](NodeSpec& s) { s.local_bounds.max_x = std::nextafter(100.0, 200.0); }, false},
        {"parent", [](NodeSpec& s) { s.parent = 8; }, false},
        {"kind", [](NodeSpec& s) { s.kind = NodeKind::Ellipse; }, false},
        {"transform", [](NodeSpec& s) { s.transform.ty = 1e-300; }, false},
        {"colour", [](NodeSpec& s) { s.color ^= 1u; }, false},
        {"locked", [](NodeSpec& s) { s.properties.locked = true; }, false},
        {"constraints", [](NodeSpec& s) { s.properties.constraints.horizontal = Constraint::End; }, false},
        {"mask", [](NodeSpec& s) { s.properties.mask.enabled = true; }, false},
        {"style", [](NodeSpec& s) { s.properties.style.corner_radius = 2.0f; }, false},
        {"flow present", [](NodeSpec& s) { s.properties.flow = FlowLayout{}; }, false},
        {"flow item", [](NodeSpec& s) { s.properties.flow_item.align_self = CrossAlign::End; }, false},
        // Normalised item equality: a grow of 1 is the grow in effect for 0.
        {"flow item grow 1", [](NodeSpec& s) { s.properties.flow_item.grow = 1.0f; }, true},
        {"image", [](NodeSpec& s) { s.properties.image = ImageFill{}; }, false},
        {"paint", [](NodeSpec& s) { s.properties.paint = 0; }, false},
    };
    const Node a = made(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeSpec spec = base;
        c.edit(spec);
        EXPECT_EQ(spec == base, c.equal);
        EXPECT_EQ(made(spec) == a, c.equal);
    }
    NodeSpec with_nan = base;
    with_nan.local_bounds.min_x = nan;
    EXPECT_NE(with_nan, with_nan);
}

TEST(NodeDebug, ListsTheFieldsInOrder) {
    NodeSpec spec = rectangle(3);
    spec.parent = 1;
    spec.kind = NodeKind::Text(8);
    spec.local_bounds = {0.1, 0.0, 10.0, 2.5};
    spec.properties.paint = 4;
    const Node node = made(spec);
    const std::string text = node.debug_string();
    const std::string_view head = "Node { id: 3, parent: Some(1), kind: Text(8), local_bounds: Rect { min_x: 0.1, ";
    EXPECT_EQ(text.substr(0, head.size()), head) << text;

    std::size_t last = 0;
    for (std::string_view field : {"id:", "parent:", "kind:", "local_bounds:", "transform:", "color:", "properties:",
                                   "hidden:", "locked:", "clip_children:", "constraints:", "mask:", "style:", "flow:",
                                   "flow_item:", "image:", "paint: Some(4)"}) {
        const std::size_t at = text.find(field, last);
        ASSERT_NE(at, std::string::npos) << field << " in " << text;
        last = at;
    }
    EXPECT_EQ(spec.debug_string().substr(std::string_view("NodeSpec").size()),
              text.substr(std::string_view("Node").size()));

    // Values that differ in the last bit print differently; the same value prints the same.
    NodeSpec nearby = spec;
    nearby.local_bounds.min_x = std::nextafter(0.1, 1.0);
    EXPECT_NE(made(nearby).debug_string(), text);
    EXPECT_EQ(made(spec).debug_string(), text);
}

TEST(NodeDebug, PropertiesShowOptionalParts) {
    NodeProperties props;
    const std::string plain = props.debug_string();
    EXPECT_NE(plain.find("flow: None"), std::string::npos) << plain;
    EXPECT_NE(plain.find("image: None"), std::string::npos) << plain;
    EXPECT_NE(plain.find("paint: None"), std::string::npos) << plain;
    props.flow = FlowLayout{};
    props.image = ImageFill{};
    const std::string full = props.debug_string();
    EXPECT_NE(full.find("flow: Some("), std::string::npos) << full;
    EXPECT_NE(full.find("image: Some(ImageFill {"), std::string::npos) << full;
}

TEST(NodeProperties, DefaultsAreThePlainNode) {
    const NodeProperties props;
    EXPECT_FALSE(props.hidden);
    EXPECT_FALSE(props.locked);
    EXPECT_FALSE(props.clip_children);
    EXPECT_EQ(props.constraints, (Constraints{Constraint::Start, Constraint::Start}));
    EXPECT_EQ(props.mask, (MaskProperties{false, MaskMode::Alpha}));
    EXPECT_EQ(props.style, NodeStyle{});
    EXPECT_FALSE(props.flow.has_value());
    EXPECT_TRUE(props.flow_item.is_default());
    EXPECT_FALSE(props.image.has_value());
    EXPECT_FALSE(props.paint.has_value());
}

TEST(ForestParent, NamesOneOfThreePlaces) {
    EXPECT_EQ(ForestParent().kind(), ForestParent::Kind::Top);
    EXPECT_EQ(ForestParent::existing(40).kind(), ForestParent::Kind::Existing);
    EXPECT_EQ(ForestParent::existing(40).id(), 40u);
    EXPECT_EQ(ForestParent::earlier(2).index(), 2u);
    EXPECT_NE(ForestParent::existing(2), ForestParent::earlier(2));
    EXPECT_DEATH((void)ForestParent::top().id(), "existing node");
}

TEST(NodeRecord, StaysSmallAndPlain) {
    // 2,000,000 nodes per scene: the record's size is part of its contract.
    EXPECT_LE(sizeof(Node), 320u);
    EXPECT_TRUE(std::is_trivially_copyable_v<Node>);
    EXPECT_TRUE(std::is_trivially_copyable_v<NodeSpec>);
}

}  // namespace
}  // namespace vorlin_scene::node
