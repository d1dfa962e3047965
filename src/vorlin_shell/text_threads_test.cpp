// Layout questions from many threads on one shared model: kept layouts, every-line layouts and
// first baselines through the shared memo, while nothing changes the model.
#include <gtest/gtest.h>

#include <thread>

#include "vorlin_shell/text_testing.hpp"

namespace vorlin_shell::model::text {
namespace {

using namespace testing;

constexpr int thread_count = 8;
constexpr NodeId first_text = 100;
constexpr NodeId texts = 40;

Page many_texts() {
    Page p;
    p.shape(1, std::nullopt, NodeKind::Rectangle, rect(0, 0, 50, 400), Affine::identity(), p.painted(wrapping(4)));
    p.shape(2, std::nullopt, NodeKind::Ellipse, rect(300, 0, 360, 60), Affine::identity(),
            p.painted(wrapping(2, vorlin_scene::paints::WrapAround::Outline)));
    for (NodeId i = 0; i < texts; ++i) {
        const auto sizing = i % 3 == 0 ? TextSizing::AutoWidth : (i % 3 == 1 ? TextSizing::AutoHeight : TextSizing::Fixed);
        p.text(first_text + i, std::nullopt, value("Text number " + std::to_string(i) + " flows around its neighbours", sizing),
               rect(0, 10.0 * i, 200 + i, 10.0 * i + 30));
    }
    return p;
}

TEST(TextThreads, SharedModelAnswersAlikeOnEveryThread) {
    const Model m = text_model(many_texts());
    // The answers of one thread alone, laid out before any sharing.
    std::vector<std::optional<double>> baselines;
    Measurer alone(m.text_services()->shaper);
    for (NodeId i = 0; i < texts; ++i) baselines.push_back(alone.first(m.scene, first_text + i));

    Measurer shared(m.text_services()->shaper, m.text_state.kept->memo);
    std::vector<std::vector<const vorlin_text::layout::TextLayout*>> seen(thread_count);
    std::vector<int> failures(thread_count, 0);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < thread_count; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 3; ++round) {
                    for (NodeId k = 0; k < texts; ++k) {
                        const NodeId i = (k + t * 5) % texts;
                        const NodeId id = first_text + i;
                        auto laid = m.lay_out_text(id);
                        auto every = m.every_line_layout(id);
                        const auto baseline = shared.first(m.scene, id);
                        if (!laid || !every || baseline != baselines[i]) ++failures[t];
                        if (round == 2 && laid) seen[t].push_back(laid->second.get());
                    }
                }
            });
        }
    }
    for (int t = 0; t < thread_count; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    // Every thread ends up with the kept layouts: the same shared objects, whatever the order.
    std::vector<const vorlin_text::layout::TextLayout*> kept;
    for (NodeId i = 0; i < texts; ++i) kept.push_back(m.lay_out_text(first_text + i)->second.get());
    for (int t = 0; t < thread_count; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t(texts));
        for (NodeId k = 0; k < texts; ++k) EXPECT_EQ(seen[t][k], kept[(k + t * 5) % texts]);
    }
}

}  // namespace
}  // namespace vorlin_shell::model::text
