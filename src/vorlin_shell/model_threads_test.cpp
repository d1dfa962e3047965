// Two models built and edited on two threads at once: they share only process-wide counters and
// copy-on-write tables, so the run is clean under the thread sanitizer.
#include <gtest/gtest.h>

#include <thread>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/model_testing.hpp"

namespace {

using namespace vorlin_shell::model;
using namespace vorlin_shell::model::testing;

void edit(Model& m, std::uint64_t& epoch) {
    epoch = m.saved.stamp;
    for (int i = 0; i < 40; ++i) {
        m.pointer_down({at(m, 50 + i % 5, 50)});
        m.pointer_drag({at(m, 70 + i % 5, 60)});
        m.up();
        (void)m.rename_layer(2, "n" + std::to_string(i));
        for (int n = 0; n < 5000 / 40; ++n) m.names.write(100 + n, "x");  // past the changed-list limit
        (void)m.rename_page(1, "P" + std::to_string(i));
        if (i % 3 == 0) m.undo_move();
        if (i % 6 == 0) m.redo();
    }
}

TEST(ModelThreads, TwoModelsEditedOnTwoThreadsAtOnce) {
    const Scene shared = page();  // both models start from copies of one scene
    std::uint64_t epochs[2] = {};
    std::optional<Model> models[2];
    std::thread workers[2];
    for (int t = 0; t < 2; ++t) {
        workers[t] = std::thread([&, t] {
            models[t].emplace(model(shared));
            edit(*models[t], epochs[t]);
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_NE(epochs[0], epochs[1]);
    EXPECT_NE(models[0]->names.epoch, models[1]->names.epoch);
    EXPECT_EQ(models[0]->page_name_of(1), models[1]->page_name_of(1));
    EXPECT_EQ(models[0]->layer_name(2), models[1]->layer_name(2));
}

}  // namespace
