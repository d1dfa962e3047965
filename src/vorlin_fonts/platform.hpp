// The provisioning service's text engine: the program's own shaper, one instance shared by the whole
// process, and the family that new text uses.
#pragma once

#include <memory>
#include <string>

#include "vorlin_fonts/provision.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_fonts::platform {

// The process's shaper with the machine's fonts, built on first use and kept until the process ends.
std::shared_ptr<vorlin_text_own::OwnShaper> shaper();

// The Platform over the shared shaper. Holds nothing: every engine talks to the one shaper, so a
// family registered through any engine is visible to every user of the shaper. Any thread.
class Engine final : public provision::Platform {
public:
    bool is_available(std::string_view family) override;
    // Counts the files that added at least one face: a file the shaper reads but finds no face in
    // (a corrupt download) does not count.
    std::size_t register_files(std::string_view family, const std::vector<std::filesystem::path>& files) override;
    std::vector<std::string> installed() override;
    std::string default_family() override;
    // Sorted (upright first, then by weight), without repeats.
    std::vector<catalog::Variant> styles(std::string_view family) override;
};

}  // namespace vorlin_fonts::platform

namespace vorlin_fonts {

// The family of new text: "Inter" once the shaper knows it (installed, or cached and activated here
// on first call), else "SF Pro".
std::string default_family();

}  // namespace vorlin_fonts
