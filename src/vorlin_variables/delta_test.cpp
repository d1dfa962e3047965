// The variables delta: between, then, apply with repair as the fallback, reach, and seeded runs of
// random operations undone and redone.
#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"
#include "vorlin_variables/codec.hpp"
#include "vorlin_variables/delta.hpp"
#include "vorlin_variables/detail/random_edits.hpp"
#include "vorlin_variables/detail/sample_stores.hpp"
#include "vorlin_variables/detail/test_support.hpp"

namespace {

using namespace vorlin_variables;
using delta::Reach;
using delta::VariablesDelta;
using detail::message;
using model::Id;
using model::NamedField;
using model::NodeBindings;
using model::PaintStyle;
using model::StyleSlot;
using model::Value;
using model::ValueType;
using store::Variables;

// The same content with nothing shared and no history: what a reopened document holds.
Variables unshared(const Variables& store) {
    auto copy = codec::decode(codec::encode(store));
    EXPECT_TRUE(copy.has_value());
    return copy.value_or(Variables{});
}

TEST(Delta, BetweenRecordsOnlyWhatDiffers) {
    const Variables sample = detail::sample_store(true);
    EXPECT_TRUE(VariablesDelta::between(sample, sample).empty());
    EXPECT_TRUE(VariablesDelta::between(sample, unshared(sample)).empty());

    Variables later = sample;
    later.set_next_id(sample.next_id() + 5);
    const auto ids_only = VariablesDelta::between(sample, later);
    EXPECT_FALSE(ids_only.empty());
    EXPECT_TRUE(ids_only.variables().empty() && ids_only.nodes().empty());

    Variables renamed = sample;
    ASSERT_TRUE(renamed.rename_variable(8, "spacing/lg"));
    const auto rename = VariablesDelta::between(sample, renamed);
    ASSERT_EQ(rename.variables().size(), 1u);
    EXPECT_TRUE(rename.collections().empty() && rename.styles().empty() && rename.nodes().empty());
    const auto& change = rename.variables().at(8);
    EXPECT_EQ(change.before->name, "spacing/md");
    EXPECT_EQ(change.after->name, "spacing/lg");
    EXPECT_EQ(change.before->values, change.after->values);
    EXPECT_TRUE(sample.shares_styles(renamed) && sample.shares_collections(renamed));
    EXPECT_EQ(rename, VariablesDelta::between(unshared(sample), unshared(renamed))) << "the shortcut sees what a full walk sees";

    Variables grown = sample;
    const Id created = grown.create_collection("New")->first;
    ASSERT_TRUE(grown.delete_style(15));
    ASSERT_TRUE(grown.bind(77, 3, NamedField::Width, 8));
    ASSERT_TRUE(grown.bind(77, 300, NamedField::Height, 8));
    const auto growth = VariablesDelta::between(sample, grown);
    EXPECT_FALSE(growth.collections().at(created).before.has_value());
    EXPECT_FALSE(growth.styles().at(15).after.has_value());
    EXPECT_FALSE(growth.nodes().at({77, 3}).before.has_value());
    EXPECT_FALSE(growth.nodes().at({77, 300}).before.has_value());
    EXPECT_EQ(growth.nodes().at({1, 70}).before->styles.size(), 3u);
    EXPECT_EQ(growth.nodes().at({1, 70}).after->styles.size(), 2u) << "the deleted style left the node's slot";
}

TEST(Delta, ThenFoldsEntriesByKey) {
    const Variables start = detail::sample_store(false);
    Variables middle = start;
    ASSERT_TRUE(middle.rename_variable(8, "spacing/lg"));
    ASSERT_TRUE(middle.rename_style(12, "Brand fill"));
    Variables end = middle;
    ASSERT_TRUE(end.rename_variable(8, "spacing/md"));
    ASSERT_TRUE(end.bind(1, 10, NamedField::Height, 8));
    const auto a = VariablesDelta::between(start, middle);
    const auto b = VariablesDelta::between(middle, end);
    const auto folded = a.then(b);
    EXPECT_EQ(folded.next_id_before(), start.next_id());
    EXPECT_EQ(folded.variables().at(8).before, folded.variables().at(8).after) << "undone rename stays, with equal sides";
    EXPECT_EQ(folded.styles().at(12), a.styles().at(12)) << "a key only the first holds";
    EXPECT_EQ(folded.nodes().at({1, 10}), b.nodes().at({1, 10})) << "a key only the later holds";

    // A fold with its own undo changes nothing in either direction.
    const auto undo = VariablesDelta::between(middle, start);
    const auto round = a.then(undo);
    for (bool backward : {true, false}) {
        Variables s = start;
        ASSERT_TRUE(round.apply(s, backward));
        EXPECT_EQ(VariablesDelta::between(start, s).variables().size(), 0u);
        EXPECT_EQ(s.collections(), start.collections());
        EXPECT_EQ(s.variables(), start.variables());
        EXPECT_EQ(s.styles(), start.styles());
        EXPECT_GE(s.next_id(), start.next_id());
    }
}

TEST(Delta, UndoKeepsTheNextId) {
    Variables store = detail::sample_store(false);
    const Variables before = store;
    const Id created = *store.create_variable(1, "new", ValueType::Number, {});
    const auto step = VariablesDelta::between(before, store);
    ASSERT_TRUE(step.apply(store, true));
    EXPECT_EQ(store.variable(created), nullptr);
    EXPECT_EQ(store.next_id(), created + 1);
    EXPECT_GT(*store.create_variable(1, "new", ValueType::Number, {}), created);
}

TEST(Delta, BindingsOnlyDeltasCheckNodesAndRepair) {
    Variables store = detail::sample_store(false);
    const Variables before = store;
    ASSERT_TRUE(store.bind(1, 500, NamedField::Opacity, 11));
    const auto bound = VariablesDelta::between(before, store);
    ASSERT_TRUE(bound.collections().empty() && bound.variables().empty());

    // Undo, delete the variable, then redo: the restored binding names nothing and is dropped.
    ASSERT_TRUE(bound.apply(store, true));
    ASSERT_TRUE(store.delete_variable(11));
    Variables redone = store;
    ASSERT_TRUE(bound.apply(redone, false));
    EXPECT_EQ(redone.node(1, 500), nullptr);
    EXPECT_TRUE(redone.validate());

    // A restored binding that would take the store past its limit, with nothing the repair removes.
    Variables small;
    auto [c, m] = *small.create_collection("C");
    const Id v = *small.create_variable(c, "v", ValueType::Number, {});
    const Variables empty_pages = small;
    ASSERT_TRUE(small.bind(1, 1, NamedField::Width, v));
    const auto add_node = VariablesDelta::between(empty_pages, small);
    Variables full = empty_pages;
    model::Collection filler{"Filler", {}};
    filler.modes.reserve(store::capacity);
    for (Id id = 100; full.size() + filler.modes.size() + 1 < store::capacity; ++id) {
        filler.modes.push_back(model::Mode{id, "m" + std::to_string(id)});
    }
    full.set_next_id(100 + store::capacity);
    full.collections_mut()[99] = std::move(filler);
    ASSERT_EQ(full.size(), store::capacity);
    const Variables kept = full;
    EXPECT_EQ(message(add_node.apply(full, false)), "The variable store is full");
    EXPECT_EQ(full, kept);
}

TEST(Delta, ReachNamesTouchedNodesOfOnePage) {
    Variables store = detail::sample_store(false);
    const Variables before = store;
    ASSERT_TRUE(store.bind(1, 10, NamedField::Height, 8));
    ASSERT_TRUE(store.set_node_mode(1, 70, 1, 2));
    ASSERT_TRUE(store.set_node_mode(9, 6, 4, 5));
    const auto nodes = VariablesDelta::between(before, store);
    EXPECT_EQ(nodes.reach(1), (Reach{{10, 70}, {70}}));
    EXPECT_EQ(nodes.reach(9), (Reach{{6}, {6}}));
    EXPECT_EQ(nodes.reach(2), Reach{});
    ASSERT_TRUE(store.rename_style(12, "Other"));
    EXPECT_EQ(VariablesDelta::between(before, store).reach(2), std::nullopt);
}

// Each step's delta undoes and redoes it exactly, agrees with a full comparison, and folds; every
// store validates and survives the chunk; the next id never goes back.
TEST(Delta, RandomOperationsUndoAndRedo) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        detail::RandomEdits edits(seed.value);
        Variables store;
        const Variables initial = store;
        VariablesDelta folded = VariablesDelta::between(initial, store);
        std::vector<VariablesDelta> history;
        Id highest = store.next_id();
        Variables plain_before = unshared(store);
        int changes = 0;
        for (int step = 0; step < 1000; ++step) {
            SCOPED_TRACE(step);
            const Variables before = store;
            if (!history.empty() && edits.below(10) == 0) {
                // Undo the latest step through its delta, as the model does.
                ASSERT_TRUE(history.back().apply(store, true));
                history.pop_back();
            } else {
                edits.step(store);
            }
            const auto delta = VariablesDelta::between(before, store);
            Variables plain = unshared(store);
            ASSERT_EQ(plain, store);
            ASSERT_EQ(delta, VariablesDelta::between(plain_before, plain));
            plain_before = std::move(plain);
            Variables back = store;
            ASSERT_TRUE(delta.apply(back, true));
            EXPECT_EQ(back.collections(), before.collections());
            EXPECT_EQ(back.variables(), before.variables());
            EXPECT_EQ(back.styles(), before.styles());
            EXPECT_EQ(back.pages(), before.pages());
            Variables forward = back;
            ASSERT_TRUE(delta.apply(forward, false));
            EXPECT_EQ(forward, store);
            ASSERT_TRUE(store.validate()) << store.validate().error().to_string();
            if (auto bytes = store.known_chunk_bytes()) ASSERT_EQ(*bytes, codec::encoded_size(store));
            ASSERT_GE(store.next_id(), highest);
            highest = store.next_id();
            if (!delta.empty()) {
                history.push_back(delta);
                ++changes;
            }
            folded = folded.then(delta);
        }
        EXPECT_GT(changes, 250) << "a good share of the steps change the store";
        EXPECT_GT(store.variables().size() + store.pages().size(), 5u);
        Variables rewound = store;
        ASSERT_TRUE(folded.apply(rewound, true));
        EXPECT_EQ(rewound.variables(), initial.variables());
        EXPECT_EQ(rewound.collections(), initial.collections());
        EXPECT_TRUE(rewound.pages().empty());
        Variables replayed = initial;
        ASSERT_TRUE(folded.apply(replayed, false));
        EXPECT_EQ(replayed, store);
    }
}

}  // namespace
