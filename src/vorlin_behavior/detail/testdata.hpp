// Where the behaviour tests find their fixture files.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace vorlin_behavior {

// ctest passes the source tree; a binary run by hand falls back to this header's own folder
// (which ccache may have made relative to the build folder).
inline std::filesystem::path testdata_folder() {
    if (const char* root = std::getenv("ORREL_SOURCE_DIR")) {
        return std::filesystem::path(root) / "src" / "vorlin_behavior" / "testdata";
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "testdata";
}

}  // namespace vorlin_behavior
