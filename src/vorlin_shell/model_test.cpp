// The model's edit cycle and its operations: outcomes, presses through to one undo step, selection,
// insertion, renames with their timeline steps, extensions and the saved mark.
#include "vorlin_shell/model.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_foundation::ErrorKind;
using vorlin_shell::timeline::Stamped;

TEST(ApplyOutcome, EachOutcomeDoesItsPartAndNoMore) {
    Model m = model();
    m.status = "before";
    m.redraw = m.replan = false;  // a new model asks for its first frame
    m.apply_outcome(DragOutcome::Unchanged);
    EXPECT_EQ(m.status, "before");
    EXPECT_FALSE(m.redraw);
    EXPECT_FALSE(m.replan);

    m.apply_outcome(DragOutcome::Selected);
    EXPECT_TRUE(m.redraw && m.replan);
    EXPECT_EQ(m.status, "before");

    m.apply_outcome(vorlin_foundation::fail(ErrorKind::MissingId));
    EXPECT_EQ(m.status, "VORLIN_MissingId");

    const Camera before = m.camera;
    m.apply_outcome(DragOutcome::Pan(10, -20));
    EXPECT_DOUBLE_EQ(m.camera.center.x, before.center.x - 10);
    EXPECT_DOUBLE_EQ(m.camera.center.y, before.center.y + 20);
}

TEST(ApplyOutcome, PanUnderARoundingPolicyLandsOnWholeUnits) {
    Model m = model();
    m.navigation.policy.snap = vorlin_foundation::camera::CameraSnap::logical();
    m.apply_outcome(DragOutcome::Pan(10.4, 0.3));
    EXPECT_EQ(m.navigation.offset.x, std::round(m.navigation.offset.x));
    EXPECT_EQ(m.navigation.offset.y, std::round(m.navigation.offset.y));
}

TEST(Pointer, PressSelectsAndTheReleaseRecordsOneUndoStep) {
    Model m = model();
    m.pointer_down({at(m, 50, 50)});
    EXPECT_EQ(m.status, "1 selected");
    EXPECT_EQ(m.editor.selection(), std::vector<vorlin_scene::node::NodeId>{1});
    m.pointer_drag({at(m, 60, 70)});
    m.pointer_drag({at(m, 80, 90)});  // each drag step counts from the press
    EXPECT_TRUE(m.editor.undo_stack().empty());  // nothing enters the history during a gesture
    m.up();
    EXPECT_EQ(m.editor.undo_stack().size(), 1u);
    EXPECT_EQ(m.timeline.undo.size(), 1u);
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 30);

    m.undo_move();
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 0);
    EXPECT_EQ(m.scene.get(1)->rect.min().y, 0);
    EXPECT_TRUE(m.timeline.undo.empty());
    EXPECT_EQ(m.timeline.redo.size(), 1u);
    m.redo();
    EXPECT_EQ(m.scene.get(1)->rect.min().x, 30);
}

TEST(Pointer, PressOnEmptySpaceStartsABoxSelect) {
    Model m = model();
    m.pointer_down({at(m, 150, 50)});
    EXPECT_EQ(m.status, "Box select · Shift toggles · Cmd/Ctrl reaches group contents");
}

TEST(Pointer, AStaleOrFailedPressLeavesTheEditorAsItWas) {
    Model m = model();
    m.pointer_down({at(m, 50, 50)});
    m.up();
    ASSERT_TRUE(m.scene.move_by(2, {5, 5}));  // a commit outside the editor
    const auto selection = m.editor.selection();
    const auto gesture = m.editor.gesture();
    m.pointer_down({at(m, 250, 50)});
    EXPECT_EQ(m.status, "VORLIN_StaleRevision");
    EXPECT_EQ(m.editor.selection(), selection);
    EXPECT_EQ(m.editor.gesture(), gesture);

    Model f = model();
    f.pointer_down({at(f, 50, 50)});
    f.up();
    const auto steps = f.editor.step_count();
    f.pointer_down({{std::nan(""), 0}});  // the editor refuses the press
    EXPECT_EQ(f.status, "VORLIN_NonFinite");
    EXPECT_EQ(f.editor.selection(), std::vector<vorlin_scene::node::NodeId>{1});
    EXPECT_EQ(f.editor.gesture().kind(), vorlin_editing::editor::Gesture::Kind::Idle);
    EXPECT_EQ(f.editor.step_count(), steps);
}

TEST(Selection, SelectAllLeavesOutHiddenAndLockedLayersAndStaysInTheScope) {
    Model m = model(page({make_node(4, std::nullopt, NodeKind::Rectangle, rect(0, 200, 10, 210), {},
                                    vorlin_scene::scene::testing::hidden()),
                          make_node(5, std::nullopt, NodeKind::Rectangle, rect(0, 300, 10, 310), {},
                                    vorlin_scene::scene::testing::locked()),
                          make_node(6, std::nullopt, NodeKind::Group, rect(0, 400, 50, 450)),
                          make_node(7, 6, NodeKind::Rectangle, rect(0, 400, 10, 410)),
                          make_node(8, 6, NodeKind::Rectangle, rect(20, 400, 50, 450))}));
    m.select_all();
    EXPECT_EQ(m.editor.selection(), (std::vector<vorlin_scene::node::NodeId>{1, 2, 3, 6}));
    vorlin_editing::editor::EditorAccess::scope(m.editor) = 6;
    m.select_all();
    EXPECT_EQ(m.editor.selection(), (std::vector<vorlin_scene::node::NodeId>{7, 8}));
}

TEST(Selection, SelectLayerTogglesAndRefusesUnknownIds) {
    Model m = model();
    m.select_layer(2, false);
    m.select_layer(3, true);
    EXPECT_EQ(m.editor.selection(), (std::vector<vorlin_scene::node::NodeId>{2, 3}));
    m.select_layer(2, true);
    EXPECT_EQ(m.editor.selection(), (std::vector<vorlin_scene::node::NodeId>{3}));
    m.select_layer(42, false);
    EXPECT_EQ(m.status, "Layer does not exist");
    EXPECT_EQ(m.editor.selection(), (std::vector<vorlin_scene::node::NodeId>{3}));
}

TEST(Insertion, AddEllipseCentresOnTheCameraOrRefusesFarCentres) {
    Model m = model();
    m.camera = view(0, 0);
    m.add_ellipse();
    ASSERT_EQ(m.editor.selection().size(), 1u);
    const auto* ellipse = m.scene.find(m.editor.selection().front());
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->kind(), NodeKind::Ellipse);
    EXPECT_EQ(m.scene.get(ellipse->id())->rect, rect(-60, -40, 60, 40));
    EXPECT_EQ(ellipse->color(), 0xFFD9D9D9u);

    const auto count = m.scene.node_count();
    m.camera.center = {1e12, 0};
    m.add_ellipse();
    EXPECT_EQ(m.status, "VORLIN_CoordinateRange");
    EXPECT_EQ(m.scene.node_count(), count);
}

TEST(Names, RenameRulesAndMessages) {
    Model m = model();
    std::string two_byte_256;
    for (int i = 0; i < 256; ++i) two_byte_256 += "é";
    struct Case { const char* name; vorlin_scene::node::NodeId id; std::string text; std::string error; };
    const Case cases[] = {
        {"unknown id", 42, "x", "Unknown node 42"},
        {"tab", 1, "a\tb", "Layer names are a single line"},
        {"next line", 1, "a\u0085b", "Layer names are a single line"},
        {"257 characters", 1, two_byte_256 + "e", "Layer names are at most 256 characters"},
        {"256 two-byte letters", 1, two_byte_256, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto renamed = m.rename_layer(c.id, c.text);
        if (c.error.empty()) {
            EXPECT_TRUE(renamed);
        } else {
            ASSERT_FALSE(renamed);
            EXPECT_EQ(renamed.error(), c.error);
        }
    }
    ASSERT_TRUE(m.rename_layer(2, "  Card \t"));
    EXPECT_EQ(m.layer_name(2), "Card");
    EXPECT_EQ(m.status, "Layer renamed");
}

TEST(Names, RenamingToTheSameNameOrBlankOnAnUnnamedLayerRecordsNothing) {
    Model m = model();
    ASSERT_TRUE(m.rename_layer(1, "Box"));
    const auto steps = m.timeline.undo.size();
    m.status = "quiet";
    ASSERT_TRUE(m.rename_layer(1, " Box "));
    ASSERT_TRUE(m.rename_layer(2, "   "));
    EXPECT_EQ(m.timeline.undo.size(), steps);
    EXPECT_EQ(m.status, "quiet");

    ASSERT_TRUE(m.rename_layer(1, ""));
    EXPECT_EQ(m.layer_name(1), std::nullopt);
    m.undo_move();
    EXPECT_EQ(m.layer_name(1), "Box");
    EXPECT_EQ(m.status, "Rename undone");
    m.redo();
    EXPECT_EQ(m.layer_name(1), std::nullopt);
    EXPECT_EQ(m.status, "Rename redone");
}

TEST(Names, ThreeHundredRenamesKeepTheLastTwoHundredFiftySix) {
    for (const bool unlimited : {false, true}) {
        SCOPED_TRACE(unlimited);
        Model m = model();
        m.pointer_down({at(m, 250, 50)});
        m.pointer_drag({at(m, 260, 60)});
        m.up();  // an editor step before the renames
        m.timeline.unlimited = unlimited;
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(m.rename_layer(1, "n" + std::to_string(i)));
        const auto renames = std::count_if(m.timeline.undo.begin(), m.timeline.undo.end(),
                                           [](const Stamped& s) { return s.kind() == Stamped::Kind::Rename; });
        EXPECT_EQ(renames, unlimited ? 300 : 256);
        if (unlimited) continue;
        for (int i = 0; i < 256; ++i) m.undo_move();
        EXPECT_EQ(m.layer_name(1), "n43");
        EXPECT_EQ(m.scene.get(2)->rect.min().x, 210);
        m.undo_move();  // the 257th undo reaches the step made before the renames
        EXPECT_EQ(m.scene.get(2)->rect.min().x, 200);
    }
}

TEST(Names, RenameUndoSelectsOnlyLayersThatRemain) {
    Model m = model();
    m.select_layer(2, false);
    m.select_layer(3, true);
    ASSERT_TRUE(m.rename_layer(1, "A"));
    m.select_layer(1, false);
    ASSERT_TRUE(m.scene.remove_many(std::vector<vorlin_scene::node::NodeId>{3}));
    m.editor.adopt_scene(m.scene);
    m.undo_move();
    EXPECT_EQ(m.editor.selection(), (std::vector<vorlin_scene::node::NodeId>{2}));
    // The redo comes back to the selection current when the rename was undone.
    m.redo();
    EXPECT_EQ(m.editor.selection(), (std::vector<vorlin_scene::node::NodeId>{1}));
}

TEST(Names, FourThousandNinetySevenChangesStartANewEpoch) {
    layer_names::Names names;
    const auto first = names.epoch;
    for (int i = 0; i < 4096; ++i) names.insert(1, "x");
    EXPECT_EQ(names.changed.size(), 4096u);
    EXPECT_EQ(names.insert(1, "y"), std::optional<std::string>("x"));
    EXPECT_NE(names.epoch, first);
    EXPECT_EQ(names.changed.size(), 1u);
}

TEST(UndoStep, NamesFoldedIntoAnEditorStepComeBackFirstChangeWrittenLast) {
    Model m = model();
    m.names.write(1, "a0");
    m.pointer_down({at(m, 50, 50)});
    m.pointer_drag({at(m, 60, 60)});
    m.up();
    vorlin_shell::timeline::ModelChanges changes;
    changes.renames = {{{}, {}, std::string("a0"), std::string("a1"), 1},
                       {{}, {}, std::nullopt, std::string("b1"), 2},
                       {{}, {}, std::string("a1"), std::string("a2"), 1}};
    m.names.write(1, "a2");
    m.names.write(2, "b1");
    vorlin_shell::timeline::fold_into_last_step(m.timeline, changes, {});
    auto undone = m.undo_step();
    ASSERT_TRUE(undone);
    EXPECT_TRUE(*undone);
    EXPECT_EQ(m.layer_name(1), "a0");
    EXPECT_EQ(m.layer_name(2), std::nullopt);
    EXPECT_EQ(m.timeline.redo.size(), 1u);
}

TEST(UndoStep, AnUndoTheEditorRefusesLeavesTheTimelineAlone) {
    Model m = model();
    m.timeline.undo.push_back(Stamped::editor_step(1));
    m.timeline.editor_entries = 1;
    m.timeline.last_editor_count = 0;
    m.names.write(1, "kept");
    auto undone = m.undo_step();
    ASSERT_TRUE(undone);
    EXPECT_FALSE(*undone);
    EXPECT_EQ(m.layer_name(1), "kept");
    EXPECT_TRUE(m.timeline.redo.empty());
}

TEST(ExportSettings, ASideReplacesOrRemovesAndIsIdempotent) {
    using namespace vorlin_shell::timeline;
    using vorlin_document::exports::ExportConstraint;
    using vorlin_document::exports::ExportFormat;
    const auto setting = [](ExportFormat format, float scale, std::string suffix) {
        return ExportSetting{format, ExportConstraint::of_scale(scale), std::move(suffix), true};
    };
    const ExportSetting png = setting(ExportFormat::Png, 1, "");
    const ExportSetting png2 = setting(ExportFormat::Png, 2, "@2x");
    const ExportSetting svg = setting(ExportFormat::Svg, 1, "");
    const ExportSetting pdf = setting(ExportFormat::Pdf, 1, "");
    ExportSettingsMap map{{1, {png}}, {2, {svg}}};
    const ExportSettingsChange change{{{1, {png}}}, {{1, {png2}}, {2, {}}, {3, {pdf}}}};
    apply_export_side(change, map, false);
    const ExportSettingsMap expected{{1, {png2}}, {3, {pdf}}};
    EXPECT_EQ(map, expected);
    apply_export_side(change, map, false);
    EXPECT_EQ(map, expected);
}

TEST(Extensions, KeysAreCheckedAndNoneRemoves) {
    Model m = model();
    EXPECT_TRUE(m.set_extension("org.example_v-2", "on"));
    EXPECT_EQ(m.extension("org.example_v-2"), "on");
    for (const std::string& key : {std::string("has space"), std::string(), std::string(65, 'k')}) {
        auto set = m.set_extension(key, "x");
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(), "\"" + key + "\" is not an extension name (letters, digits, - _ . up to 64)");
    }
    EXPECT_TRUE(m.set_extension(std::string(64, 'k'), "x"));
    EXPECT_TRUE(m.set_extension("org.example_v-2", std::nullopt));
    EXPECT_EQ(m.extension("org.example_v-2"), std::nullopt);
}

TEST(SavedMark, MarkSavedClearsUnsavedContentAndARenameSetsIt) {
    Model m = model();
    ASSERT_TRUE(m.rename_layer(1, "A"));
    EXPECT_TRUE(m.content_unsaved());
    m.mark_saved();
    EXPECT_FALSE(m.content_unsaved());
    ASSERT_TRUE(m.rename_layer(1, "B"));
    EXPECT_TRUE(m.content_unsaved());
    m.mark_saved();
    ASSERT_TRUE(m.set_extension("k", "v"));
    EXPECT_TRUE(m.content_unsaved());
}

TEST(Camera, AnimationTargetsAndCameraResultsGoThroughTheNavigation) {
    Model m = model();
    m.animate_with(view(0, 0, 2), vorlin_navigation::animation::Easing::Smooth, false, 0.0, 0.25);
    EXPECT_TRUE(m.redraw);
    ASSERT_TRUE(m.animation.target);
    EXPECT_EQ(m.animation.target->zoom, 2);
    m.animate_with(view(100, 100, 3), vorlin_navigation::animation::Easing::Smooth, true, 0.0, 0.0);
    EXPECT_EQ(m.status, "VORLIN_InvalidTime");

    m.camera_result(vorlin_foundation::fail(ErrorKind::InvalidZoom));
    EXPECT_EQ(m.status, "VORLIN_InvalidZoom");
    m.camera_result(view(10, 20));
    EXPECT_EQ(m.camera.center.x, 10);
    EXPECT_FALSE(m.animation.animation);
}

}  // namespace
