// The component library of a document: the top-level main components and component sets of its
// other pages, gathered with everything below them into one scene of their own, with their
// components state, layer names and page of origin.
//
// A library is rebuilt whole and then only read: any number of threads may read it.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/components/components.hpp"
#include "vorlin_scene/components/sources.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_scene::components::library {

// The next-id counter of a built library's scene is at least this, above the pages' ids.
inline constexpr NodeId library_first_id = NodeId{1} << 62;

struct Library {
    scene::Scene scene;
    Components components;
    std::map<NodeId, std::string> names;
    std::map<NodeId, std::uint64_t> origins;

    // An empty scene and state.
    static Library empty();
    // The components of `pages`, in order; a layer given by an earlier page is not taken again.
    // MissingId for a gathered root without a world transform, InvalidDocument for a paint its
    // page lacks, and the errors of node validation and of the scene's build.
    static vorlin_foundation::Result<Library> build(std::span<const Doc> pages);
};

}  // namespace vorlin_scene::components::library
