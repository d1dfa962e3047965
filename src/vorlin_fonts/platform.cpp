// The shared shaper and the Platform over it; the standard provisioning configuration.
#include "vorlin_fonts/platform.hpp"

#include <algorithm>

#include "vorlin_fonts/cache.hpp"
#include "vorlin_fonts/settings.hpp"

namespace vorlin_fonts::platform {

std::shared_ptr<vorlin_text_own::OwnShaper> shaper() {
    static const std::shared_ptr<vorlin_text_own::OwnShaper> shared = vorlin_text_own::OwnShaper::create();
    return shared;
}

bool Engine::is_available(std::string_view family) { return shaper()->is_available(family); }

std::size_t Engine::register_files(std::string_view family, const std::vector<std::filesystem::path>& files) {
    const auto engine = shaper();
    std::size_t count = 0;
    for (const auto& file : files) {
        auto added = engine->register_font_file_as(file.string(), family);
        if (added && *added > 0) ++count;
    }
    return count;
}

std::vector<std::string> Engine::installed() { return shaper()->families(); }

std::string Engine::default_family() { return shaper()->default_family(); }

std::vector<catalog::Variant> Engine::styles(std::string_view family) {
    std::vector<catalog::Variant> variants;
    for (const auto& style : shaper()->styles(family)) {
        variants.push_back(catalog::Variant{style.italic, static_cast<std::uint16_t>(style.weight)});
    }
    std::stable_sort(variants.begin(), variants.end());
    variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
    return variants;
}

}  // namespace vorlin_fonts::platform

namespace vorlin_fonts {

std::string default_family() {
    provision::activate_shared_cache();
    return platform::shaper()->default_family();
}

}  // namespace vorlin_fonts

namespace vorlin_fonts::provision {

Config Config::standard() {
    Config config;
    config.dir = cache::fonts_dir().value_or(std::filesystem::path());
    config.repository_base = std::string(settings::repository_base);
    config.css_endpoint = std::string(settings::css_endpoint);
    config.catalog = catalog::shared();
    config.platform = std::make_shared<platform::Engine>();
    config.workers = 4;
    return config;
}

}  // namespace vorlin_fonts::provision
