// The model's variables operations: which layers they act on and their refusals, bindings and
// modes as single undo steps, the messages of changes that change nothing, following after a store
// change (and when it fails), token import and export, the token queries of a layer and of the
// selection, and the name parsers.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "vorlin_editing/structure_edit.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"
#include "vorlin_shell/text_testing.hpp"
#include "vorlin_shell/variables.hpp"
#include "vorlin_variables/resolve.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_foundation::ErrorKind;
using vorlin_scene::node::NodeId;
using vorlin_shell::timeline::Stamped;
using vorlin_variables::model::GradientStop;
using vorlin_variables::model::Id;
using vorlin_variables::model::NamedField;
using vorlin_variables::model::PaintList;
using vorlin_variables::model::PaintStyle;
using vorlin_variables::model::StopPart;
using vorlin_variables::model::StyleSlot;
using vorlin_variables::model::Value;
using vorlin_variables::model::ValueType;
namespace vars = vorlin_shell::model::variables;

constexpr std::uint32_t red = 0xFF0000FFu;  // the colour make_node gives
constexpr std::uint32_t blue = 0xFFFF0000u;
constexpr std::uint32_t green = 0xFF00FF00u;

using Ids = std::optional<std::vector<NodeId>>;

// Rectangles 1 to 3 of the test page; a collection "Tokens" with modes Light and Dark holding the
// colour "brand" (blue, green in Dark) and the number "radius" (8); a second collection "Size".
struct Tokens {
    Model m = model();
    Id tokens = 0, light = 0, dark = 0, brand = 0, radius = 0, size = 0, compact = 0, roomy = 0;
    int parked = 0;  // how often the hidden pages were asked to follow

    Tokens() {
        std::tie(tokens, light) = must(m.variables.create_collection("Tokens"));
        must(m.variables.rename_mode(tokens, light, "Light"));
        dark = must(m.variables.add_mode(tokens, "Dark"));
        brand = must(m.variables.create_variable(tokens, "brand", ValueType::Color, Value::color(blue)));
        must(m.variables.set_value(brand, dark, Value::color(green)));
        radius = must(m.variables.create_variable(tokens, "radius", ValueType::Number, Value::number(8)));
        std::tie(size, compact) = must(m.variables.create_collection("Size"));
        must(m.variables.rename_mode(size, compact, "Compact"));
        roomy = must(m.variables.add_mode(size, "Roomy"));
        m.services.follow_parked_pages = [this](Model&) { ++parked; };
    }

    std::size_t steps() const { return m.timeline.undo.size(); }
    std::optional<Id> bound(NodeId layer, vorlin_variables::model::Field field) const {
        const auto* b = m.variables.node(m.page_id, layer);
        if (!b) return std::nullopt;
        auto it = b->fields.find(field);
        if (it == b->fields.end()) return std::nullopt;
        return it->second;
    }
};

// ---- Targets and refusals ------------------------------------------------------------------------

TEST(VariableOperations, TargetRefusalsChangeNothing) {
    struct Case {
        const char* name;
        Ids ids;
        std::vector<NodeId> selection;
        const char* message;
    };
    const Case cases[] = {
        {"nothing selected", std::nullopt, {}, "Select a layer or pass ids"},
        {"an empty list", std::vector<NodeId>{}, {1}, "Select a layer or pass ids"},
        {"an unknown id in the middle", std::vector<NodeId>{1, 42, 2}, {}, "Unknown node 42"},
        {"an unknown last id", std::vector<NodeId>{1, 2, 7}, {}, "Unknown node 7"},
        {"an unknown selected id", std::nullopt, {1, 99}, "Unknown node 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tokens t;
        t.m.editor.replace_selection(c.selection);
        t.m.status = "before";
        const Variables before = t.m.variables;
        const auto revision = t.m.scene.revision();

        auto bound = t.m.bind_variable(c.ids, NamedField::Fill, t.brand);
        ASSERT_FALSE(bound);
        EXPECT_EQ(bound.error(), c.message);
        auto unbound = t.m.unbind_variable(c.ids, NamedField::Fill);
        ASSERT_FALSE(unbound);
        EXPECT_EQ(unbound.error(), c.message);
        auto moded = t.m.set_layer_mode(c.ids, t.tokens, t.dark);
        ASSERT_FALSE(moded);
        EXPECT_EQ(moded.error(), c.message);

        EXPECT_TRUE(vars::same_variables(t.m.variables, before));
        EXPECT_EQ(t.m.variables.next_id(), before.next_id());
        EXPECT_EQ(t.m.scene.revision(), revision);
        EXPECT_EQ(t.steps(), 0u);
        EXPECT_EQ(t.m.status, "before");
        EXPECT_EQ(t.parked, 0);
    }
}

TEST(VariableOperations, AGestureInProgressRefusesAndLeavesTheStoreAlone) {
    Tokens t;
    t.m.pointer_down({at(t.m, 50, 50)});
    ASSERT_NE(t.m.editor.gesture().kind(), vorlin_editing::editor::Gesture::Kind::Idle);
    t.m.status = "before";
    auto bound = t.m.bind_variable(std::vector<NodeId>{1}, NamedField::Fill, t.brand);
    ASSERT_FALSE(bound);
    EXPECT_EQ(bound.error(), "Finish the current gesture first");
    EXPECT_EQ(t.bound(1, NamedField::Fill), std::nullopt);
    EXPECT_EQ(t.m.status, "before");
}

TEST(VariableOperations, AStoreRefusalReturnsItsTextAndBindsNoLayer) {
    Tokens t;
    t.m.status = "before";
    // A number cannot drive a colour.
    auto mismatched = t.m.bind_variable(std::vector<NodeId>{1, 2}, NamedField::Fill, t.radius);
    ASSERT_FALSE(mismatched);
    EXPECT_EQ(mismatched.error(),
              vorlin_variables::error::VariableError::type_mismatch(ValueType::Color, ValueType::Number).to_string());
    auto missing = t.m.bind_variable(std::vector<NodeId>{1}, NamedField::Fill, 4242);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), vorlin_variables::error::VariableError::unknown_variable(4242).to_string());
    auto unknown_mode = t.m.set_layer_mode(std::vector<NodeId>{1}, t.tokens, t.compact);
    ASSERT_FALSE(unknown_mode);
    EXPECT_EQ(unknown_mode.error(), vorlin_variables::error::VariableError::unknown_mode(t.compact).to_string());
    EXPECT_EQ(t.m.status, "before");
    EXPECT_EQ(t.steps(), 0u);
}

TEST(VariableOperations, ARefusedSecondTargetBindsNothing) {
    Tokens t;
    // Layer 1 already has bindings; the store is then filled to what it can hold, so a layer it
    // does not know yet is refused.
    ASSERT_TRUE(t.m.bind_variable(std::vector<NodeId>{1}, NamedField::CornerRadius, t.radius));
    const std::size_t steps = t.steps();
    {
        auto& pages = t.m.variables.pages_mut();
        auto& filler = pages[99];
        vorlin_variables::model::NodeBindings one;
        one.fields.emplace(NamedField::CornerRadius, t.radius);
        const std::uint64_t room = vorlin_variables::store::capacity - t.m.variables.size();
        for (NodeId id = 1; id <= room; ++id) filler.insert(id, one);
    }
    ASSERT_EQ(t.m.variables.size(), vorlin_variables::store::capacity);
    const Variables before = t.m.variables;
    t.m.status = "before";
    auto bound = t.m.bind_variable(std::vector<NodeId>{1, 2}, NamedField::Fill, t.brand);
    ASSERT_FALSE(bound);
    EXPECT_EQ(bound.error(), vorlin_variables::error::VariableError(vorlin_variables::error::VariableErrorKind::Full)
                                 .to_string());
    EXPECT_EQ(t.bound(1, NamedField::Fill), std::nullopt);
    EXPECT_EQ(t.bound(2, NamedField::Fill), std::nullopt);
    EXPECT_TRUE(vars::same_variables(t.m.variables, before));
    EXPECT_EQ(t.steps(), steps);
    EXPECT_EQ(t.m.status, "before");
}

// ---- Binding, unbinding and modes as steps ------------------------------------------------------

TEST(VariableOperations, BindingIsOneStepAndBindingAgainOnlySaysSo) {
    Tokens t;
    t.m.editor.replace_selection({1, 2});
    const auto generation = t.m.variables_generation;
    t.m.placement_mark = true;
    t.m.redraw = t.m.replan = false;
    ASSERT_TRUE(t.m.bind_variable(std::nullopt, NamedField::Fill, t.brand));
    EXPECT_EQ(t.m.status, "Bound fill to Tokens/brand");
    EXPECT_FALSE(t.m.placement_mark);  // the next placement edit is a step of its own
    EXPECT_TRUE(t.m.redraw);
    EXPECT_TRUE(t.m.replan);
    EXPECT_EQ(t.bound(1, NamedField::Fill), t.brand);
    EXPECT_EQ(t.bound(2, NamedField::Fill), t.brand);
    EXPECT_EQ(t.bound(3, NamedField::Fill), std::nullopt);
    ASSERT_EQ(t.steps(), 1u);
    EXPECT_EQ(t.m.timeline.undo.back().kind(), Stamped::Kind::ModelChange);
    EXPECT_EQ(t.m.variables_generation, generation + 1);
    EXPECT_EQ(t.parked, 1);

    t.m.status = "elsewhere";
    t.m.placement_mark = true;
    t.m.redraw = t.m.replan = false;
    const Variables before = t.m.variables;
    ASSERT_TRUE(t.m.bind_variable(std::vector<NodeId>{2, 1, 2}, NamedField::Fill, t.brand));
    EXPECT_EQ(t.m.status, "Bound fill to Tokens/brand");
    EXPECT_TRUE(t.m.placement_mark);
    EXPECT_FALSE(t.m.redraw);
    EXPECT_EQ(t.steps(), 1u);
    EXPECT_EQ(t.m.variables_generation, generation + 1);
    EXPECT_EQ(t.parked, 1);
    EXPECT_TRUE(vars::same_variables(t.m.variables, before));

    t.m.undo_move();
    EXPECT_EQ(t.m.status, "Change undone");
    EXPECT_EQ(t.bound(1, NamedField::Fill), std::nullopt);
    EXPECT_EQ(t.bound(2, NamedField::Fill), std::nullopt);
    t.m.redo();
    EXPECT_EQ(t.bound(1, NamedField::Fill), t.brand);
}

TEST(VariableOperations, AChangeAfterAnEditIsAStepOfItsOwn) {
    Tokens t;
    t.m.editor.replace_selection({3});
    ASSERT_TRUE(t.m.nudge(10, 0));
    ASSERT_EQ(t.m.editor.undo_stack().size(), 1u);
    ASSERT_TRUE(t.m.bind_variable(std::vector<NodeId>{1}, NamedField::Fill, t.brand));
    ASSERT_EQ(t.steps(), 2u);
    EXPECT_EQ(t.m.timeline.undo.back().kind(), Stamped::Kind::ModelChange);
    // One undo takes back the binding alone, the next the move.
    t.m.undo_move();
    EXPECT_EQ(t.bound(1, NamedField::Fill), std::nullopt);
    EXPECT_EQ(t.m.scene.get(3)->rect.min().x, 410);
    t.m.undo_move();
    EXPECT_EQ(t.m.scene.get(3)->rect.min().x, 400);
}

TEST(VariableOperations, AGradientStopFieldIsNamedByItsPath) {
    Tokens t;
    const vorlin_variables::model::Field stop(GradientStop{PaintList::Fills, 0, 1, StopPart::Color});
    ASSERT_TRUE(t.m.bind_variable(std::vector<NodeId>{3}, stop, t.brand));
    EXPECT_EQ(t.m.status, "Bound fills.0.stops.1.color to Tokens/brand");
}

TEST(VariableOperations, UnbindingTellsWhetherAnyLayerHadTheBinding) {
    Tokens t;
    t.m.status = "before";
    auto none = t.m.unbind_variable(std::vector<NodeId>{1, 2}, NamedField::Fill);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(t.m.status, "Nothing was bound");
    EXPECT_EQ(t.steps(), 0u);
    EXPECT_EQ(t.parked, 0);

    ASSERT_TRUE(t.m.bind_variable(std::vector<NodeId>{2}, NamedField::Fill, t.brand));
    auto some = t.m.unbind_variable(std::vector<NodeId>{1, 2}, NamedField::Fill);
    ASSERT_TRUE(some);
    EXPECT_TRUE(*some);
    EXPECT_EQ(t.m.status, "Variable detached");
    EXPECT_EQ(t.bound(2, NamedField::Fill), std::nullopt);
    EXPECT_EQ(t.steps(), 2u);
    t.m.undo_move();
    EXPECT_EQ(t.bound(2, NamedField::Fill), t.brand);
}

TEST(VariableOperations, ModesAreChosenAndClearedAsSteps) {
    Tokens t;
    ASSERT_TRUE(t.m.set_layer_mode(std::vector<NodeId>{1}, t.tokens, std::nullopt));
    EXPECT_EQ(t.m.status, "Mode follows the parent");
    EXPECT_EQ(t.steps(), 0u);

    ASSERT_TRUE(t.m.set_layer_mode(std::vector<NodeId>{1}, t.tokens, t.dark));
    EXPECT_EQ(t.m.status, "Tokens mode: Dark");
    EXPECT_EQ(t.steps(), 1u);
    EXPECT_EQ(t.m.modes_for(1), (std::map<Id, Id>{{t.tokens, t.dark}}));
    EXPECT_EQ(t.m.variable_value_for(1, t.brand), Value::color(green));
    EXPECT_EQ(t.m.variable_value_for(std::nullopt, t.brand), Value::color(blue));
    EXPECT_EQ(t.m.variable_value_for(2, t.brand), Value::color(blue));
    EXPECT_EQ(t.m.variable_value_for(1, 4242), std::nullopt);

    ASSERT_TRUE(t.m.set_layer_mode(std::vector<NodeId>{1}, t.tokens, std::nullopt));
    EXPECT_EQ(t.m.status, "Mode follows the parent");
    EXPECT_EQ(t.steps(), 2u);
    EXPECT_TRUE(t.m.modes_for(1).empty());
    t.m.undo_move();
    EXPECT_EQ(t.m.modes_for(1), (std::map<Id, Id>{{t.tokens, t.dark}}));
}

// ---- Following after a store change -------------------------------------------------------------

// A follow that paints every layer bound to "fill" with the colour its variable resolves to.
Result<bool> paint_bound_fills(Model& m, Variables& store, FollowContext&, const std::optional<std::set<NodeId>>&) {
    std::vector<Node> painted;
    for (const Node& n : m.scene.nodes()) {
        const auto* b = store.node(m.page_id, n.id());
        if (!b) continue;
        auto it = b->fields.find(NamedField::Fill);
        if (it == b->fields.end()) continue;
        const auto value = vorlin_variables::resolve::resolve_variable(store, it->second, m.modes_for(n.id()));
        if (!value || !value->if_color() || *value->if_color() == n.color()) continue;
        auto spec = n.spec();
        spec.color = *value->if_color();
        painted.push_back(*Node::create(spec));
    }
    if (painted.empty()) return false;
    if (auto applied = m.scene.apply_nodes(painted); !applied) return std::unexpected(applied.error());
    return true;
}

TEST(VariableFollowing, LayersFollowInTheSameStepAndOneUndoTakesBothBack) {
    Tokens t;
    t.m.services.follow = paint_bound_fills;
    ASSERT_TRUE(t.m.bind_variable(std::vector<NodeId>{1, 2}, NamedField::Fill, t.brand));
    EXPECT_EQ(t.m.status, "Bound fill to Tokens/brand");
    EXPECT_EQ(t.m.scene.find(1)->color(), blue);
    EXPECT_EQ(t.m.scene.find(2)->color(), blue);
    EXPECT_EQ(t.m.editor.undo_stack().size(), 1u);
    ASSERT_EQ(t.steps(), 1u);
    EXPECT_EQ(t.m.timeline.undo.back().kind(), Stamped::Kind::EditorStep);
    EXPECT_EQ(t.m.followed_revision, t.m.editor.step_count());

    // A mode change reaches the layer through the same following.
    ASSERT_TRUE(t.m.set_layer_mode(std::vector<NodeId>{2}, t.tokens, t.dark));
    EXPECT_EQ(t.m.scene.find(2)->color(), green);
    EXPECT_EQ(t.m.editor.undo_stack().size(), 2u);

    t.m.undo_move();
    EXPECT_EQ(t.m.scene.find(2)->color(), blue);
    EXPECT_TRUE(t.m.modes_for(2).empty());
    t.m.undo_move();
    EXPECT_EQ(t.m.scene.find(1)->color(), red);
    EXPECT_EQ(t.m.scene.find(2)->color(), red);
    EXPECT_EQ(t.bound(1, NamedField::Fill), std::nullopt);
    EXPECT_EQ(t.bound(2, NamedField::Fill), std::nullopt);
}

TEST(VariableFollowing, AFailedFollowKeepsTheStoreChangeAndSaysSo) {
    Tokens t;
    bool asked = false;
    t.m.services.follow = [&](Model& m, Variables&, FollowContext&,
                              const std::optional<std::set<NodeId>>&) -> Result<bool> {
        asked = true;
        (void)m.scene.move_by(3, {50, 50});
        return vorlin_foundation::fail(ErrorKind::Capacity);
    };
    auto bound = t.m.bind_variable(std::vector<NodeId>{1}, NamedField::Fill, t.brand);
    ASSERT_TRUE(bound);
    EXPECT_TRUE(asked);
    EXPECT_EQ(t.m.status, "Layers could not follow their tokens: VORLIN_Capacity");
    EXPECT_EQ(t.bound(1, NamedField::Fill), t.brand);       // the store change stays
    EXPECT_EQ(t.m.scene.get(3)->rect.min().x, 400);          // the following's own change does not
    EXPECT_EQ(t.m.editor.expected_revision(), t.m.scene.revision().value);
    EXPECT_EQ(t.m.editor.undo_stack().size(), 0u);
    EXPECT_EQ(t.parked, 1);  // hidden pages still follow
    ASSERT_EQ(t.steps(), 1u);  // and the change is recorded
    EXPECT_EQ(t.m.followed_revision, t.m.editor.step_count());
    t.m.undo_move();
    EXPECT_EQ(t.bound(1, NamedField::Fill), std::nullopt);

    // The import's own message does not replace the failure either.
    Tokens u;
    u.m.services.follow = t.m.services.follow;
    auto imported = u.m.import_tokens(R"({"More": {"gap": {"$type": "number", "$value": 4}}})");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->variables_created, 1u);
    EXPECT_EQ(u.m.status, "Layers could not follow their tokens: VORLIN_Capacity");
    EXPECT_TRUE(u.m.variables.collection_named("More"));
}

TEST(VariableFollowing, AStaleEditorIsNotFollowedAndTheChangeStays) {
    Tokens t;
    bool asked = false;
    t.m.services.follow = [&](Model&, Variables&, FollowContext&, const std::optional<std::set<NodeId>>&) -> Result<bool> {
        asked = true;
        return false;
    };
    ASSERT_TRUE(t.m.scene.move_by(3, {5, 5}));  // outside the editor
    ASSERT_TRUE(t.m.bind_variable(std::vector<NodeId>{1}, NamedField::Fill, t.brand));
    EXPECT_FALSE(asked);
    EXPECT_EQ(t.m.status, "Layers could not follow their tokens: VORLIN_StaleRevision");
    EXPECT_EQ(t.bound(1, NamedField::Fill), t.brand);
    EXPECT_EQ(t.steps(), 1u);
    EXPECT_EQ(t.parked, 1);
}

// ---- Tokens in and out ---------------------------------------------------------------------------

TEST(VariableTokens, ExportedTokensImportedAgainGiveTheSameStore) {
    Tokens t;
    const Id alias = must(t.m.variables.create_variable(t.tokens, "accent", ValueType::Color, std::nullopt));
    must(t.m.variables.set_value(alias, t.light, vorlin_variables::model::Alias{t.brand}));
    must(t.m.variables.set_value(alias, t.dark, vorlin_variables::model::Alias{t.brand}));
    must(t.m.variables.create_variable(t.size, "label", ValueType::String, Value::string("Hello")));
    must(t.m.variables.create_variable(t.size, "shown", ValueType::Boolean, Value::boolean(false)));
    // A paint style that follows a variable is written as a reference; its own colour is the
    // variable's.
    must(t.m.variables.create_style("Primary", PaintStyle{blue, t.brand}));
    const std::string file = t.m.export_tokens(std::nullopt);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), '\n');
    EXPECT_NE(file.find("\n  "), std::string::npos);  // indented

    // Into the store it came from: nothing changes, no step, the message still counts what it met.
    const Variables before = t.m.variables;
    auto again = t.m.import_tokens(file);
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(vars::same_variables(t.m.variables, before));
    EXPECT_EQ(t.steps(), 0u);
    EXPECT_EQ(t.parked, 0);
    EXPECT_EQ(again->variables_created, 0u);
    EXPECT_EQ(t.m.status, fmt::format("Imported {} variables (0 new) and {} styles", again->variables_updated,
                                      again->styles));

    // Into empty documents: the first import and the import of its export are the same store.
    Model first = model();
    auto one = first.import_tokens(file);
    ASSERT_TRUE(one) << one.error();
    EXPECT_EQ(one->collections_created, 2u);
    EXPECT_EQ(one->variables_created, 5u);
    EXPECT_EQ(first.status, fmt::format("Imported 5 variables (5 new) and {} styles", one->styles));
    ASSERT_EQ(first.timeline.undo.size(), 1u);
    Model second = model();
    ASSERT_TRUE(second.import_tokens(first.export_tokens(std::nullopt)));
    EXPECT_TRUE(vars::same_variables(first.variables, second.variables));
    EXPECT_EQ(first.export_tokens(std::nullopt), second.export_tokens(std::nullopt));

    first.undo_move();
    EXPECT_TRUE(first.variables.collections().empty());
}

TEST(VariableTokens, ExportPicksTheNamedMode) {
    Tokens t;
    const std::string light = t.m.export_tokens(std::nullopt);
    const std::string dark = t.m.export_tokens("Dark");
    EXPECT_NE(light, dark);
    EXPECT_EQ(t.m.export_tokens("Light"), light);
}

TEST(VariableTokens, ImportFailuresChangeNothing) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"not JSON", "{", "Not a design tokens file: "},
        {"not an object", "[1, 2]", "Not a design tokens file: the root is not an object"},
        {"a reference to nothing", R"({"C": {"a": {"$type": "color", "$value": "{C.missing}"}}})", "The reference "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tokens t;
        t.m.status = "before";
        const Variables before = t.m.variables;
        auto imported = t.m.import_tokens(c.text);
        ASSERT_FALSE(imported);
        EXPECT_EQ(imported.error().rfind(c.message, 0), 0u) << imported.error();
        EXPECT_TRUE(vars::same_variables(t.m.variables, before));
        EXPECT_EQ(t.m.status, "before");
        EXPECT_EQ(t.steps(), 0u);
    }
}

TEST(VariableTokens, AnImportReadsTheFileBeforeRefusingAGesture) {
    Tokens t;
    t.m.pointer_down({at(t.m, 50, 50)});
    ASSERT_NE(t.m.editor.gesture().kind(), vorlin_editing::editor::Gesture::Kind::Idle);
    auto broken = t.m.import_tokens("[]");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), "Not a design tokens file: the root is not an object");

    const Variables before = t.m.variables;
    auto good = t.m.import_tokens(R"({"More": {"gap": {"$type": "number", "$value": 4}}})");
    ASSERT_FALSE(good);
    EXPECT_EQ(good.error(), "Finish the current gesture first");
    EXPECT_TRUE(vars::same_variables(t.m.variables, before));
    EXPECT_EQ(t.steps(), 0u);
}

// ---- Queries -------------------------------------------------------------------------------------

// A group 10 holding frame 11 holding rectangle 12, beside the test page's rectangles.
Model nested() {
    return model(page({make_node(10, std::nullopt, NodeKind::Group, rect(0, 300, 100, 400)),
                       make_node(11, 10, NodeKind::Frame, rect(0, 300, 100, 400)),
                       make_node(12, 11, NodeKind::Rectangle, rect(10, 310, 50, 350))}));
}

TEST(VariableQueries, TheNearestExplicitModeWins) {
    Tokens t;
    t.m = nested();
    std::tie(t.tokens, t.light) = must(t.m.variables.create_collection("Tokens"));
    t.dark = must(t.m.variables.add_mode(t.tokens, "Dark"));
    std::tie(t.size, t.compact) = must(t.m.variables.create_collection("Size"));
    t.roomy = must(t.m.variables.add_mode(t.size, "Roomy"));
    must(t.m.variables.set_node_mode(t.m.page_id, 10, t.tokens, t.light));
    must(t.m.variables.set_node_mode(t.m.page_id, 10, t.size, t.roomy));
    must(t.m.variables.set_node_mode(t.m.page_id, 11, t.tokens, t.dark));

    EXPECT_EQ(t.m.modes_for(12), (std::map<Id, Id>{{t.tokens, t.dark}, {t.size, t.roomy}}));
    EXPECT_EQ(t.m.modes_for(11), (std::map<Id, Id>{{t.tokens, t.dark}, {t.size, t.roomy}}));
    EXPECT_EQ(t.m.modes_for(10), (std::map<Id, Id>{{t.tokens, t.light}, {t.size, t.roomy}}));
    EXPECT_TRUE(t.m.modes_for(1).empty());
    EXPECT_TRUE(t.m.modes_for(4242).empty());

    const auto tokens = t.m.node_tokens(12);
    EXPECT_EQ(tokens.layer, 12u);
    EXPECT_TRUE(tokens.bindings.empty());
    ASSERT_EQ(tokens.modes.size(), 2u);
    EXPECT_EQ(tokens.modes[0], (vars::ModeRow{"Tokens", "Dark", t.tokens, t.dark, false}));
    EXPECT_EQ(tokens.modes[1], (vars::ModeRow{"Size", "Roomy", t.size, t.roomy, false}));
    EXPECT_TRUE(t.m.node_tokens(11).modes[0].set_here);
    const auto plain = t.m.node_tokens(1);
    EXPECT_EQ(plain.modes[0], (vars::ModeRow{"Tokens", "Mode 1", t.tokens, t.light, false}));
}

TEST(VariableQueries, NodeTokensListBindingsAndStylesInOrder) {
    Tokens t;
    const Id style = must(t.m.variables.create_style("Primary", PaintStyle{red, std::nullopt}));
    const vorlin_variables::model::Field stop(GradientStop{PaintList::Strokes, 0, 0, StopPart::Position});
    must(t.m.variables.bind(t.m.page_id, 1, stop, t.radius));
    must(t.m.variables.bind(t.m.page_id, 1, NamedField::CornerRadius, t.radius));
    must(t.m.variables.apply_style(t.m.page_id, 1, StyleSlot::Stroke, style));
    must(t.m.variables.bind(t.m.page_id, 1, NamedField::Fill, t.brand));
    must(t.m.variables.set_node_mode(t.m.page_id, 1, t.tokens, t.dark));

    const auto tokens = t.m.node_tokens(1);
    ASSERT_EQ(tokens.bindings.size(), 3u);
    EXPECT_EQ(tokens.bindings[0], (vars::BindingRow{"Tokens/brand", "brand", Value::color(green), t.brand,
                                                    NamedField::Fill}));
    EXPECT_EQ(tokens.bindings[1].field, vorlin_variables::model::Field(NamedField::CornerRadius));
    EXPECT_EQ(tokens.bindings[2].field, stop);
    EXPECT_EQ(tokens.bindings[2].value, Value::number(8));
    ASSERT_EQ(tokens.styles.size(), 1u);
    EXPECT_EQ(tokens.styles[0], (vars::StyleRow{"Primary", style, StyleSlot::Stroke}));
    EXPECT_EQ(tokens.modes[0], (vars::ModeRow{"Tokens", "Dark", t.tokens, t.dark, true}));
    EXPECT_EQ(tokens.modes[1], (vars::ModeRow{"Size", "Compact", t.size, t.compact, false}));

    // A variable that is gone keeps its row without a path, name or value.
    t.m.variables.delete_variables({t.radius});
    must(t.m.variables.bind(t.m.page_id, 2, NamedField::Fill, t.brand));
    t.m.variables.pages_mut()[t.m.page_id].insert(3, [&] {
        vorlin_variables::model::NodeBindings b;
        b.fields.emplace(NamedField::Fill, 777);
        return b;
    }());
    const auto gone = t.m.node_tokens(3);
    ASSERT_EQ(gone.bindings.size(), 1u);
    EXPECT_EQ(gone.bindings[0], (vars::BindingRow{std::nullopt, "", std::nullopt, 777, NamedField::Fill}));
}

TEST(VariableQueries, SelectionBindingAgreesOrGivesNoAnswer) {
    Tokens t;
    const Id other = must(t.m.variables.create_variable(t.tokens, "other", ValueType::Color, std::nullopt));
    must(t.m.variables.bind(t.m.page_id, 1, NamedField::Fill, t.brand));
    must(t.m.variables.bind(t.m.page_id, 2, NamedField::Fill, t.brand));
    must(t.m.variables.bind(t.m.page_id, 3, NamedField::Fill, other));
    struct Case {
        std::vector<NodeId> selection;
        std::optional<vars::SelectionBinding> answer;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{1, 2}, vars::SelectionBinding{t.brand}},
        {{1}, vars::SelectionBinding{t.brand}},
        {{1, 2, 3}, std::nullopt},
    };
    for (const auto& c : cases) {
        t.m.editor.replace_selection(c.selection);
        EXPECT_EQ(t.m.selection_binding(NamedField::Fill), c.answer) << c.selection.size();
    }
    // None bound, and some bound beside some not.
    t.m.editor.replace_selection({1, 2});
    EXPECT_EQ(t.m.selection_binding(NamedField::CornerRadius), vars::SelectionBinding{std::nullopt});
    ASSERT_TRUE(t.m.variables.unbind(t.m.page_id, 3, NamedField::Fill));
    t.m.editor.replace_selection({1, 2, 3});
    EXPECT_EQ(t.m.selection_binding(NamedField::Fill), std::nullopt);
}

// A rectangle with a fully transparent colour, no image and one linear gradient fill of three
// stops; a stroked ellipse with a gradient as its third stroke paint; a group, a frame, a plain
// rectangle and a text.
Model painted() {
    using vorlin_paint::gradient::Gradient;
    using vorlin_paint::gradient::GradientKind;
    using vorlin_scene::paints::Paint;
    using vorlin_scene::paints::PaintRecord;
    using Affine = vorlin_foundation::affine::Affine;
    const auto gradient = [](std::size_t stops) {
        Gradient g{GradientKind::Linear, {}, Affine::identity()};
        for (std::size_t i = 0; i < stops; ++i) {
            g.stops.push_back({static_cast<float>(i) / static_cast<float>(stops - 1), {255, 0, 0, 255}});
        }
        return Paint{g};
    };
    text::testing::Page p;
    PaintRecord fills;
    fills.fills.push_back(gradient(3));
    p.nodes.push_back(make_node(1, std::nullopt, NodeKind::Rectangle, rect(0, 0, 100, 100), Affine::identity(),
                                p.painted(fills), 0x00FFFFFFu));
    PaintRecord strokes;
    strokes.strokes.push_back(Paint::solid(0, 0, 255));
    strokes.strokes.push_back(gradient(2));
    vorlin_scene::node::NodeProperties stroked;
    stroked.style.stroke = vorlin_scene::style::Stroke{};
    p.shape(2, std::nullopt, NodeKind::Ellipse, rect(200, 0, 300, 100), Affine::identity(), p.painted(strokes, stroked));
    p.shape(3, std::nullopt, NodeKind::Group, rect(400, 0, 500, 100));
    p.shape(4, 3, NodeKind::Rectangle, rect(400, 0, 500, 100));
    p.shape(5, std::nullopt, NodeKind::Frame, rect(600, 0, 700, 100));
    p.shape(6, std::nullopt, NodeKind::Rectangle, rect(800, 0, 900, 100));
    p.text(7, std::nullopt, text::testing::value("Hello"), rect(0, 200, 100, 220));
    return model(p.build());
}

std::vector<std::string> names(const std::vector<vorlin_variables::model::Field>& fields) {
    std::vector<std::string> out;
    for (const auto& f : fields) out.push_back(f.name());
    return out;
}

TEST(VariableQueries, BindableFieldsByKindAndGradientStops) {
    Model m = painted();
    using V = std::vector<std::string>;
    const V rectangle = {"fill",   "stroke_color", "shadow_color", "corner_radius", "stroke_weight",
                         "width",  "height",       "visible",      "opacity"};
    struct Case {
        NodeId layer;
        V fields;
    };
    V gradient_rectangle = rectangle;
    for (const char* f : {"fills.0.stops.0.color", "fills.0.stops.0.position", "fills.0.stops.1.color",
                          "fills.0.stops.1.position", "fills.0.stops.2.color", "fills.0.stops.2.position"}) {
        gradient_rectangle.push_back(f);
    }
    const Case cases[] = {
        {1, gradient_rectangle},
        {2, {"fill", "stroke_color", "shadow_color", "stroke_weight", "width", "height", "visible", "opacity",
             // paint 0 of the strokes is the solid stroke colour, paint 1 the record's solid
             "strokes.2.stops.0.color", "strokes.2.stops.0.position", "strokes.2.stops.1.color",
             "strokes.2.stops.1.position"}},
        {3, {"width", "height", "visible", "opacity"}},
        {5, {"fill", "stroke_color", "shadow_color", "corner_radius", "stroke_weight", "width", "height", "gap",
             "padding_top", "padding_right", "padding_bottom", "padding_left", "visible", "opacity", "line_gap"}},
        {6, rectangle},
        {7, {"fill", "shadow_color", "font_size", "text_content", "font_family", "visible", "opacity",
             "letter_spacing"}},
        {4242, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(names(m.bindable_fields(c.layer)), c.fields);
    }
}

// ---- Parsers and store equality ------------------------------------------------------------------

TEST(VariableParsers, NamesAndTheirRefusals) {
    EXPECT_EQ(vars::parse_slot("fill"), StyleSlot::Fill);
    EXPECT_EQ(vars::parse_slot("effect"), StyleSlot::Effect);
    EXPECT_EQ(vars::parse_slot("Fill"), std::unexpected(std::string("Unknown style slot Fill; use fill, stroke, text or effect")));
    EXPECT_EQ(vars::parse_slot(" text"), std::unexpected(std::string("Unknown style slot  text; use fill, stroke, text or effect")));
    EXPECT_EQ(vars::parse_type("boolean"), ValueType::Boolean);
    EXPECT_EQ(vars::parse_type("color"), ValueType::Color);
    EXPECT_EQ(vars::parse_type("colour"), std::unexpected(std::string("type must be color, number, string or boolean")));

    const std::string tail =
        "; use fill, stroke_color, shadow_color, corner_radius, stroke_weight, width, height, gap, padding_top, "
        "padding_right, padding_bottom, padding_left, font_size, text_content, font_family, visible, opacity, "
        "letter_spacing, line_gap, or a gradient stop as fills.PAINT.stops.STOP.color (or .position, or strokes.\u2026)";
    struct Case {
        const char* text;
        std::optional<std::string> name;  // none: refused
    };
    const Case cases[] = {
        {"fill", "fill"},
        {"line_gap", "line_gap"},
        {"fills.0.stops.1.color", "fills.0.stops.1.color"},
        {"strokes.255.stops.255.position", "strokes.255.stops.255.position"},
        {"fills.0.stops.256.color", std::nullopt},
        {"fills.256.stops.0.color", std::nullopt},
        {"Fill", std::nullopt},
        {"fills.0.stops.1.Color", std::nullopt},
        {"fills.-1.stops.1.color", std::nullopt},
        {"fills.0.stop.1.color", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = vars::parse_field(c.text);
        if (c.name) {
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->name(), *c.name);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error(), std::string("Unknown field ") + c.text + tail);
        }
    }
}

TEST(VariableParsers, SameVariablesSeesEveryPartAndTheIdCounter) {
    Tokens t;
    const Variables before = t.m.variables;
    EXPECT_TRUE(vars::same_variables(before, t.m.variables));

    Variables renamed = before;
    must(renamed.rename_variable(t.brand, "primary"));
    EXPECT_FALSE(vars::same_variables(before, renamed));

    Variables bound = before;
    must(bound.bind(1, 1, NamedField::Fill, t.brand));
    EXPECT_FALSE(vars::same_variables(before, bound));

    // Made and removed again: the content is back but the id counter moved.
    Variables churned = before;
    const Id made = must(churned.create_variable(t.tokens, "brief", ValueType::Number, std::nullopt));
    must(churned.delete_variable(made));
    EXPECT_EQ(churned.variables(), before.variables());
    EXPECT_FALSE(vars::same_variables(before, churned));

    // Equal content in maps that are not shared.
    Variables rebuilt = before;
    rebuilt.variables_mut();
    EXPECT_FALSE(rebuilt.shares_variables(before));
    EXPECT_TRUE(vars::same_variables(before, rebuilt));
}

}  // namespace
