// The indexed pair writer follows the plain rule (replace the first entry of the key, else append)
// on lists of any length, also when the list already repeats a key.
#include "vorlin_behavior/detail/pairs.hpp"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "vorlin_foundation/test_seed.hpp"

namespace vorlin_behavior::detail {
namespace {

using Pairs = std::vector<std::pair<std::string, int>>;

void plain_set(Pairs& list, const std::string& key, int value) {
    const auto entry = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; });
    if (entry != list.end()) {
        entry->second = value;
    } else {
        list.emplace_back(key, value);
    }
}

TEST(PairWriter, FollowsThePlainRule) {
    for (const auto seed : vorlin_foundation::test_seed::seeds({1, 2, 3})) {
        const vorlin_foundation::test_seed::Trace trace(seed);
        std::mt19937_64 random(seed.value);
        for (int round = 0; round < 200; ++round) {
            const std::size_t keys = 1 + random() % 60;
            Pairs start;
            for (std::size_t i = random() % 40; i > 0; --i) start.emplace_back("k" + std::to_string(random() % keys), -1);
            Pairs expected = start;
            Pairs written = start;
            PairWriter<int> writer(written);
            for (int i = 0; i < 80; ++i) {
                // Long keys as well, so that moving the list's strings would show.
                const std::string key = (random() % 2 ? "k" : std::string(40, 'x') + "k") + std::to_string(random() % keys);
                plain_set(expected, key, i);
                writer.set(key, i);
            }
            ASSERT_EQ(written, expected);
        }
    }
}

}  // namespace
}  // namespace vorlin_behavior::detail
