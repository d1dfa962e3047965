// Engine construction, font registration, face instances and the catalogue snapshot.
#include "vorlin_text_own/own_shaper.hpp"

#include <dirent.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/detail/face_store.hpp"
#include "vorlin_text_own/detail/freetype.hpp"
#include "vorlin_text_own/font_file.hpp"

#include FT_TRUETYPE_TABLES_H
#include FT_MULTIPLE_MASTERS_H

namespace vorlin_text_own {

namespace {

using detail::tag;

std::vector<std::string> sorted_subfolders(const std::string& folder, std::string_view prefix) {
    std::vector<std::string> out;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return out;
    while (auto* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.starts_with(prefix)) out.push_back(folder + "/" + std::string(name));
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

// The weights a face is listed under: every hundred its weight axis spans, else its declared weight
// when that is from 1 to 1000, else 400.
std::vector<FontWeight> listed_weights(const database::DatabaseFace& face) {
    std::vector<FontWeight> out;
    if (face.wght_axis) {
        for (FontWeight w = 100; w <= 900; w += 100) {
            if (face.wght_axis->lo <= w && w <= face.wght_axis->hi) out.push_back(w);
        }
    }
    if (out.empty()) out.push_back(face.weight >= 1 && face.weight <= 1000 ? face.weight : 400);
    return out;
}

}  // namespace

std::vector<VariationSetting> Face::variations() const {
    std::vector<VariationSetting> out;
    if (wght) out.push_back(VariationSetting::make("wght", *wght));
    // A size that is not a number sets no optical size (the axis default applies).
    if (opsz_range && !std::isnan(size)) {
        const float value = std::clamp(to_float(size), opsz_range->lo, opsz_range->hi);
        out.push_back(VariationSetting::make("opsz", value));
    }
    return out;
}

OwnShaper::OwnShaper()
    : plan_cache_(std::make_unique<detail::PlanCache>()), faces_(std::make_unique<detail::FaceStore>()) {}

OwnShaper::~OwnShaper() {
    // Plans point at the faces' shaping data without holding it: let them go first.
    plan_cache_.reset();
}

std::vector<std::string> OwnShaper::system_font_folders() {
    std::vector<std::string> folders = {"/Library/Fonts", "/System/Library/Fonts"};
    for (auto& folder : sorted_subfolders("/System/Library/AssetsV2", "com_apple_MobileAsset_Font")) {
        folders.push_back(std::move(folder));
    }
    folders.push_back("/Network/Library/Fonts");
    const char* home = std::getenv("HOME");
    const bool home_ok = home && *home && vorlin_foundation::utf8::is_valid(home);
    if (home_ok) folders.push_back(std::string(home) + "/Library/Fonts");
    // This system's own font folders, in the place of the ones above.
    folders.push_back("/usr/share/fonts");
    folders.push_back("/usr/local/share/fonts");
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home == '/' && vorlin_foundation::utf8::is_valid(data_home)) {
        folders.push_back(std::string(data_home) + "/fonts");
    } else if (home_ok) {
        folders.push_back(std::string(home) + "/.local/share/fonts");
    }
    if (home_ok) folders.push_back(std::string(home) + "/.fonts");
    folders.push_back("/System/Library/PrivateFrameworks/FontServices.framework/Versions/A/Resources/Reserved");
    return folders;
}

std::shared_ptr<OwnShaper> OwnShaper::create() { return create_with_folders(system_font_folders()); }

std::shared_ptr<OwnShaper> OwnShaper::create_with_folders(const std::vector<std::string>& folders) {
    auto shaper = std::make_shared<OwnShaper>();
    for (const auto& folder : folders) shaper->database_.load_folder(folder);
    return shaper;
}

TextResult<std::size_t> OwnShaper::register_font_file(const std::string& path) {
    return register_file(path, std::nullopt);
}

TextResult<std::size_t> OwnShaper::register_font_file_as(const std::string& path, std::string_view family) {
    return register_file(path, family);
}

TextResult<std::size_t> OwnShaper::register_file(const std::string& path, std::optional<std::string_view> family) {
    std::size_t added = 0;
    {
        // The faces, the alias and the new count appear together: a reader that sees one sees all.
        std::unique_lock lock(database_mutex_);
        auto loaded = database_.load_file(path);
        if (!loaded) return vorlin_text::error::fail(TextError::shaping(loaded.error()));
        added = *loaded;
        if (family) {
            std::vector<std::string_view> names;
            for (const auto& face : database_.faces()) {
                if (face.source.kind == database::FaceSource::Kind::Memory) continue;
                if (!font_file::same_path(face.source.path, path)) continue;
                for (const auto& name : face.families) names.push_back(name.name);
            }
            const bool named = std::any_of(names.begin(), names.end(), [&](std::string_view name) {
                return characters::equal_ignoring_ascii_case(name, *family);
            });
            if (!names.empty() && !named) {
                std::unique_lock alias_lock(aliases_mutex_);
                aliases_[characters::unicode_lower(*family)] = std::string(names.front());
            }
        }
        generation_.fetch_add(1);
    }
    {
        std::unique_lock lock(faces_mutex_);
        faces_->char_fallbacks.clear();
        faces_->emoji_faces.clear();
        faces_->resolved.clear();
    }
    {
        std::unique_lock lock(listing_mutex_);
        listing_.reset();
    }
    return added;
}

std::optional<std::string> OwnShaper::registered_family(std::string_view family) const {
    const auto key = characters::unicode_lower(family);
    std::shared_lock lock(aliases_mutex_);
    auto found = aliases_.find(key);
    if (found == aliases_.end()) return std::nullopt;
    return found->second;
}

const Face* OwnShaper::face_at(FaceId id) const {
    std::shared_lock lock(faces_mutex_);
    if (id >= faces_->instances.size()) return nullptr;
    return faces_->instances[id].get();
}

std::optional<SharedBytes> OwnShaper::face_bytes(DatabaseFaceId id, std::uint32_t& index) const {
    {
        std::shared_lock lock(faces_mutex_);
        auto found = faces_->face_bytes.find(id);
        if (found != faces_->face_bytes.end()) {
            index = found->second.second;
            return found->second.first;
        }
    }
    std::optional<SharedBytes> bytes;
    {
        std::unique_lock lock(database_mutex_);
        bytes = database_.share_face_data(id);
        const auto* face = database_.find(id);
        if (!face) return std::nullopt;
        index = face->index;
        if (!bytes) {
            // Sharing failed: a private copy of whatever the source still gives.
            auto source = database_.read_source(*face);
            if (source) bytes = SharedBytes::copy_of(source->span());
        }
    }
    if (!bytes) return std::nullopt;
    std::unique_lock lock(faces_mutex_);
    faces_->face_bytes[id] = {*bytes, index};
    return bytes;
}

std::optional<FaceId> OwnShaper::instantiate_face(DatabaseFaceId id, std::optional<std::uint16_t> weight,
                                                  double size, bool named_family_emoji) const {
    const detail::RequestKey request{id, weight, detail::size_bits(size), named_family_emoji};
    {
        std::shared_lock lock(faces_mutex_);
        auto found = faces_->request_keys.find(request);
        if (found != faces_->request_keys.end()) return found->second;
    }
    std::string family;
    {
        std::shared_lock lock(database_mutex_);
        const auto* face = database_.find(id);
        if (!face) return std::nullopt;
        family = face->primary_family();
    }
    std::uint32_t index = 0;
    auto bytes = face_bytes(id, index);
    if (!bytes) return std::nullopt;

    auto opened = detail::open_face(bytes->span(), static_cast<long>(index));
    if (!opened.face) return std::nullopt;
    std::optional<float> wght;
    std::optional<AxisRange> opsz_range;
    FT_Face ft = opened.face.get();
    if (FT_HAS_MULTIPLE_MASTERS(ft)) {
        FT_MM_Var* master = nullptr;
        if (FT_Get_MM_Var(ft, &master) == 0 && master) {
            bool seen_wght = false, seen_opsz = false;
            for (FT_UInt i = 0; i < master->num_axis; ++i) {
                const auto& axis = master->axis[i];
                const float minimum = static_cast<float>(axis.minimum / 65536.0);
                const float def = static_cast<float>(axis.def / 65536.0);
                const float maximum = static_cast<float>(axis.maximum / 65536.0);
                const float lo = std::min(minimum, def), hi = std::max(maximum, def);
                if (axis.tag == tag('w', 'g', 'h', 't') && !seen_wght) {
                    seen_wght = true;
                    if (weight) wght = std::clamp(static_cast<float>(*weight), lo, hi);
                } else if (axis.tag == tag('o', 'p', 's', 'z') && !seen_opsz) {
                    seen_opsz = true;
                    opsz_range = AxisRange{lo, hi};
                }
            }
            FT_Done_MM_Var(ft->glyph->library, master);
        }
    }
    const bool has_sbix = opened.face.table_length(tag('s', 'b', 'i', 'x')).has_value();
    const bool named = named_family_emoji && has_sbix;

    const detail::InstanceKey key{id, wght ? std::optional(std::bit_cast<std::uint32_t>(*wght)) : std::nullopt,
                                  detail::size_bits(size), named};
    std::unique_lock lock(faces_mutex_);
    FaceId face_id = 0;
    auto known = faces_->instance_keys.find(key);
    if (known != faces_->instance_keys.end()) {
        face_id = known->second;
    } else {
        if (faces_->instances.size() >= (std::uint64_t(1) << 32)) return std::nullopt;
        face_id = static_cast<FaceId>(faces_->instances.size());
        auto face = std::make_unique<Face>();
        face->family = std::move(family);
        face->wght = wght;
        face->data = *bytes;
        face->database_id = id;
        face->size = size;
        face->opsz_range = opsz_range;
        face->index = index;
        face->has_sbix = has_sbix;
        face->named_family_emoji = named;
        face->model = faces_->shared_model(*face);
        faces_->instances.push_back(std::move(face));
        faces_->instance_keys.emplace(key, face_id);
    }
    faces_->request_keys[request] = face_id;
    return face_id;
}

std::shared_ptr<const Listing> OwnShaper::listing() const {
    {
        std::shared_lock lock(listing_mutex_);
        if (listing_) return listing_;
    }
    auto built = std::make_shared<Listing>();
    std::unordered_map<std::string, std::string> display;
    std::vector<std::string> display_order;
    std::uint64_t built_at = 0;
    {
        std::shared_lock lock(database_mutex_);
        built_at = generation();
        for (const auto& face : database_.faces()) {
            const bool italic = face.style != database::FaceStyle::Normal;
            const auto weights = listed_weights(face);
            const auto primary = characters::unicode_lower(face.primary_family());
            if (display.emplace(primary, face.primary_family()).second) display_order.push_back(primary);
            for (const auto& name : face.families) {
                auto& styles = built->styles[characters::unicode_lower(name.name)];
                for (auto w : weights) styles.push_back({w, italic});
            }
        }
    }
    for (auto& [name, styles] : built->styles) {
        std::stable_sort(styles.begin(), styles.end(), [](const Style& a, const Style& b) {
            return a.italic != b.italic ? !a.italic : a.weight < b.weight;
        });
        styles.erase(std::unique(styles.begin(), styles.end()), styles.end());
    }
    std::vector<std::pair<std::string, std::string>> names;  // (lowered, display)
    for (const auto& lowered : display_order) {
        if (lowered == "system font" || lowered.starts_with('.')) continue;
        names.emplace_back(lowered, display[lowered]);
    }
    names.emplace_back("sf pro", "SF Pro");
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [lowered, shown] : names) {
        if (built->families.empty() || built->families.back() != shown) built->families.push_back(std::move(shown));
    }
    std::unique_lock lock(listing_mutex_);
    if (still_current(built_at)) listing_ = built;
    return built;
}

}  // namespace vorlin_text_own
