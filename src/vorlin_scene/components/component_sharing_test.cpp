// Copies of a components state on other threads: a copy keeps its own view while the owner
// writes, and a map or record that a reader on another thread has let go is written in place only
// once that reader's accesses are ordered before the write. Also run under ThreadSanitizer.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "vorlin_scene/components/components.hpp"

namespace vorlin_scene::components {
namespace {

Components sample() {
    Instance a = Instance::create(1, 10);
    a.layers[2] = 11;
    Instance b = Instance::create(1, 20);
    b.layers[2] = 21;
    MainComponent variant;
    variant.values["Size"] = "Large";
    return Components::with_properties(
        Components::from_parts({{1, variant}}, {{5, ComponentSet{{"Size"}}}}, {{10, a}, {20, b}}),
        {{1, {PropertyDefinition{1, "Label", PropertyValue::text("x"), {}}}}},
        {{2, Binding{1, std::nullopt, std::nullopt, {}, 0}}});
}

// What a background reader (an export, an agent's fork) looks at in its copy; each part is
// written by the owner below.
struct Seen {
    double scale10 = 0;
    double scale20 = 0;
    std::string size;
    std::size_t properties = 0;
    std::size_t bindings = 0;
    std::size_t set_properties = 0;
    std::size_t owned = 0;

    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen seen(const Components& c) {
    Seen s;
    s.scale10 = c.instance(10)->scale;
    s.scale20 = c.instance(20)->scale;
    s.size = c.main(1)->values.at("Size");
    s.properties = c.definitions(1).size();
    s.bindings = c.bindings().size();
    s.set_properties = c.set(5)->properties.size();
    s.owned = c.index()->owner_table().size();
    return s;
}

TEST(ComponentsSharing, ACopyOnAnotherThreadKeepsItsViewAndWhatItLetGoIsWrittenSafely) {
    Components owner = sample();
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const Seen before = seen(owner);
        std::atomic<bool> released{false};
        std::atomic<bool> kept_view{true};
        std::thread reader([copy = Components(owner), &released, &kept_view, before]() mutable {
            for (int i = 0; i < 20; ++i)
                if (!(seen(copy) == before)) kept_view.store(false, std::memory_order_relaxed);
            copy = Components();
            // Deliberately relaxed: the only ordering between the reader's last access and the
            // owner's writes below is the one the shared counts give.
            released.store(true, std::memory_order_relaxed);
        });
        // While the reader may hold its copy, a write must take the owner's own record first.
        owner.instance_mut(10)->scale = 1.0 + round % 7;
        while (!released.load(std::memory_order_relaxed)) std::this_thread::yield();
        // The reader has let go: the owner is the only holder again and may write in place. The
        // maps come first: an instance write copies a record reference, and a library whose
        // count increments order memory would hide a faulty check of the maps behind it.
        owner.mains_mut()[1].values["Size"] = round % 2 == 0 ? "Small" : "Large";
        owner.definitions_mut()[1].push_back(PropertyDefinition{static_cast<PropertyId>(round + 2), "P", {}, {}});
        owner.definitions_mut()[1].pop_back();
        owner.bindings_mut()[3 + round % 2] = Binding{};
        owner.bindings_mut().erase(3 + round % 2);
        owner.sets_mut()[5].properties.push_back("Extra");
        owner.sets_mut()[5].properties.pop_back();
        owner.instance_mut(20)->scale = 1.0 + round % 5;
        if (auto removed = owner.remove_instance(20)) owner.insert_instance(20, std::move(*removed));
        reader.join();
        EXPECT_TRUE(kept_view.load());
    }
}

}  // namespace
}  // namespace vorlin_scene::components
