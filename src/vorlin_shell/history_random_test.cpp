// A seeded random run over the timeline: structure edits, renames, page changes, steps carrying a
// components or a variables change, export settings, undo and redo, with the components self-check
// on. Undoing everything and redoing it all gives back each state, table by table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_scene/scene_testing.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;
using vorlin_scene::node::NodeId;

constexpr int steps = 1000;

struct State {
    Scene scene;
    std::map<NodeId, std::string> names;
    Components components;
    Variables variables;
    std::string page_name;
    vorlin_shell::timeline::ExportSettingsMap export_settings;
};

State take(const Model& m) {
    return {m.scene, m.names.names, m.components, m.variables, std::string(*m.page_name_of(m.page_id)), m.export_settings};
}

// The first table in which the states differ, or none.
std::optional<std::string> difference(const State& a, const State& b) {
    if (auto scene = vorlin_scene::scene::testing::table_difference(a.scene, b.scene)) return "scene: " + *scene;
    if (a.names != b.names) return "names";
    if (!ComponentsDelta::between(a.components, b.components).is_empty()) return "components";
    if (!(a.variables == b.variables)) return "variables";
    if (a.page_name != b.page_name) return "page name";
    if (a.export_settings != b.export_settings) return "export settings";
    return std::nullopt;
}

class Steps {
public:
    explicit Steps(std::uint64_t seed) : rng_(seed) {}

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    NodeId any_layer(const Model& m) {
        const auto roots = m.scene.roots();
        return roots.empty() ? 1 : roots[pick(roots.size())];
    }

    void step(Model& m, int i) {
        switch (pick(10)) {
            case 0: {  // move a layer as one recorded edit
                const NodeId id = any_layer(m);
                const auto mark = m.scene.snapshot();
                ASSERT_TRUE(m.scene.move_by(id, {static_cast<double>(pick(41)) - 20, static_cast<double>(pick(41)) - 20}));
                m.editor.record_structure(m.scene, mark, m.editor.selection(), m.editor.scope());
                m.scene_changed();
                return;
            }
            case 1: m.add_ellipse(); return;
            case 2: {  // delete an added layer
                const NodeId id = any_layer(m);
                if (id <= 3) return;
                m.select_layer(id, false);
                ASSERT_TRUE(m.editor.delete_selection(m.scene));
                m.scene_changed();
                return;
            }
            case 3: {
                const NodeId id = any_layer(m);
                ASSERT_TRUE(m.rename_layer(id, pick(5) == 0 ? std::string() : "layer " + std::to_string(i)));
                return;
            }
            case 4: ASSERT_TRUE(m.rename_page(1, "Page " + std::to_string(i))); return;
            case 5: {  // a components change, in the latest step or a step of its own
                m.sync_timeline();
                Components after = m.components;
                after.mains_mut()[1 + pick(3)] = vorlin_scene::components::MainComponent{{{"n", std::to_string(i)}}};
                vorlin_shell::timeline::ModelChanges changes;
                changes.components = std::make_shared<const ComponentsDelta>(ComponentsDelta::between(m.components, after));
                m.components = std::move(after);
                if (pick(2) == 0) {
                    vorlin_shell::timeline::fold_into_last_step(m.timeline, std::move(changes), m.editor.selection());
                } else {
                    m.timeline.redo.clear();
                    m.timeline.page_redo.clear();
                    m.timeline.undo.push_back(vorlin_shell::timeline::Stamped{
                        vorlin_shell::timeline::ModelChangeStep{std::move(changes), m.editor.selection(), {}},
                        m.timeline.stamp});
                }
                m.refresh_components();
                return;
            }
            case 6: {  // a variables change, in the latest step or a step of its own
                const Variables before = m.variables;
                ASSERT_TRUE(m.variables.create_collection("Tokens " + std::to_string(i)));
                const auto delta = VariablesDelta::between(before, m.variables);
                m.record_delta(delta, pick(2) == 0 && m.editor.step_count() > 0
                                          ? std::optional<std::uint64_t>(m.editor.step_count() - 1)
                                          : std::nullopt);
                return;
            }
            case 7: {
                using vorlin_document::exports::ExportConstraint;
                const NodeId id = 1 + pick(3);
                std::vector<vorlin_shell::timeline::ExportSetting> list;
                if (pick(3) != 0) {
                    list.push_back({vorlin_document::exports::ExportFormat::Png,
                                    ExportConstraint::of_scale(static_cast<float>(1 + pick(3))), "", true});
                }
                auto held = m.export_settings.find(id);
                vorlin_shell::timeline::ExportSide before{
                    {id, held == m.export_settings.end() ? std::vector<vorlin_shell::timeline::ExportSetting>{}
                                                         : held->second}};
                ASSERT_TRUE(m.set_export_settings({std::move(before), {{id, std::move(list)}}}));
                return;
            }
            case 8: m.undo_move(); return;
            default: m.redo(); return;
        }
    }

private:
    std::mt19937_64 rng_;
};

bool nothing_to_undo(const Model& m) {
    return m.timeline.undo.empty() && m.timeline.page_steps.empty();
}

TEST(HistoryRandom, UndoingAllAndRedoingAllGivesBackEachState) {
    ::setenv("VORLIN_COMPONENTS_CHECK", "1", 1);
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 20261218})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        Steps run(seed.value);
        Model m = model();
        for (int i = 0; i < steps; ++i) {
            SCOPED_TRACE(::testing::Message() << "step " << i);
            ASSERT_NO_FATAL_FAILURE(run.step(m, i));
        }
        m.sync_timeline();
        std::vector<State> states{take(m)};
        while (!nothing_to_undo(m)) {
            ASSERT_LT(states.size(), 4u * steps) << "undo does not come to an end";
            m.undo_move();
            states.push_back(take(m));
        }
        for (std::size_t k = states.size() - 1; k-- > 0;) {
            SCOPED_TRACE(::testing::Message() << "redo back to state " << k);
            m.redo();
            const auto differs = difference(take(m), states[k]);
            ASSERT_EQ(differs, std::nullopt);
        }
    }
    ::unsetenv("VORLIN_COMPONENTS_CHECK");
}

}  // namespace
