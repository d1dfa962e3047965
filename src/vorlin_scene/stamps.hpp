// The three counters of a scene, as distinct types so that none can be passed for another.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace vorlin_scene {

// Per scene: +1 at every commit. Equal revisions of one scene mean an unchanged scene.
struct SceneRevision {
    std::uint64_t value = 0;
    friend auto operator<=>(const SceneRevision&, const SceneRevision&) = default;
    std::string debug_string() const { return "SceneRevision(" + std::to_string(value) + ")"; }
};

// The first stamp drawn at a commit (the commit generation, also renewed when geometry is
// published in place). Drawn from the process-wide generation counter.
struct Generation {
    std::uint64_t value = 0;
    friend auto operator<=>(const Generation&, const Generation&) = default;
};

// The second stamp drawn at a commit: the key of the change journal, of marks and of every
// "what changed since" query. Unique in the process.
struct ChangeStamp {
    std::uint64_t value = 0;
    friend auto operator<=>(const ChangeStamp&, const ChangeStamp&) = default;
};

}  // namespace vorlin_scene
