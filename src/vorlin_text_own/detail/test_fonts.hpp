// Test helper: folders of chosen fixture fonts for engines that see nothing else.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/core.h>

#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own::test_fonts {

// The folder of the fixture fonts (made by testdata/make_fonts.py).
inline std::filesystem::path fixture_folder() {
    if (const char* root = std::getenv("ORREL_SOURCE_DIR")) {
        return std::filesystem::path(root) / "src" / "vorlin_text_own" / "testdata";
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "testdata";
}

inline std::string fixture(std::string_view name) { return (fixture_folder() / name).string(); }

inline const char* dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* dejavu_serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// A fresh temporary folder, removed with everything in it when the holder goes.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlin-fonts-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Copies a font in under its own name (or `as`), returning the copy's path.
    std::string add(const std::string& source, std::string_view as = {}) const {
        auto target = path_ / (as.empty() ? std::filesystem::path(source).filename() : std::filesystem::path(as));
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }

private:
    std::filesystem::path path_;
};

// An engine over a folder holding exactly these fonts (fixture names or absolute paths), copied in
// the given order under numbered names so that load order is the order given.
struct FixtureEngine {
    TempFolder folder;
    std::shared_ptr<OwnShaper> shaper;

    explicit FixtureEngine(std::initializer_list<std::string_view> fonts) {
        int n = 0;
        for (auto font : fonts) {
            const std::string source = font.starts_with('/') ? std::string(font) : fixture(font);
            folder.add(source, fmt::format("{:03}-{}", n++, std::filesystem::path(source).filename().string()));
        }
        shaper = OwnShaper::create_with_folders({folder.path().string()});
    }
};

}  // namespace vorlin_text_own::test_fonts
