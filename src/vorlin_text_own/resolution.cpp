// Face resolution: a requested family, weight and style to a face instance, with fallback faces for
// characters the primary face cannot draw and the colour emoji face of a character.
#include <algorithm>

#include "vorlin_foundation/utf8.hpp"
#include "vorlin_text/weight.hpp"
#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/detail/face_store.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {

namespace {

using database::DatabaseFace;
using database::FaceStyle;
using database::FontDatabase;

struct QueryResult {
    DatabaseFaceId id;
    std::uint16_t weight = 0;
    bool italic = false;
};

// The face of `family` for the weight and style, among the faces with glyph data and usable line
// metrics: a face whose metrics fail the shaping checks is passed over like one that does not parse,
// so that it fails neither its family nor its requests. Caller holds a read lock of the database.
std::optional<QueryResult> query_family(const FontDatabase& database, std::uint16_t weight, bool italic,
                                        std::string_view family) {
    std::vector<const DatabaseFace*> candidates;
    for (const auto& face : database.faces()) {
        if (face.has_glyph_data && face.usable_for_lines && face.has_family(family)) candidates.push_back(&face);
    }
    if (candidates.empty()) return std::nullopt;
    const bool any_slanted = std::any_of(candidates.begin(), candidates.end(),
                                         [](auto* f) { return f->style != FaceStyle::Normal; });
    const bool any_upright = std::any_of(candidates.begin(), candidates.end(),
                                         [](auto* f) { return f->style == FaceStyle::Normal; });
    if ((italic && any_slanted) || (!italic && any_upright)) {
        std::erase_if(candidates, [&](auto* f) { return (f->style != FaceStyle::Normal) != italic; });
    }
    std::erase_if(candidates, [](auto* f) { return f->weight < 1 || f->weight > 1000; });
    std::vector<FontWeight> weights;
    for (auto* f : candidates) weights.push_back(f->weight);
    auto picked = vorlin_text::weight::match_weight(weights, weight);
    if (!picked) return std::nullopt;
    const auto* face = candidates[*picked];
    return QueryResult{face->id, face->weight, face->style != FaceStyle::Normal};
}

// Whether the database face can draw `c`; the system's last-resort font never serves. Caller holds a
// read lock of the database.
bool database_face_covers(const FontDatabase& database, char32_t c, DatabaseFaceId id) {
    const auto* face = database.find(id);
    if (!face) return false;
    for (const auto& family : face->families) {
        std::string_view name = family.name;
        while (name.starts_with('.')) name.remove_prefix(1);
        if (characters::equal_ignoring_ascii_case(name, "lastresort")) return false;
    }
    if (!face->has_glyph_data) return false;
    auto bytes = database.read_source(*face);
    return bytes && font_covers(*bytes, face->index, c);
}

// The name under which a public system family is stored, when the request names one.
std::optional<std::string> system_name_for(std::string_view family) {
    const auto lowered = characters::ascii_lower(family);
    if (lowered == "sf pro display" || lowered == "sf pro text" || lowered == "sf pro" || lowered == ".sf ns") {
        return std::string("System Font");
    }
    if (auto hidden = vorlin_text::weight::hidden_system_family(family)) return std::string(*hidden);
    return std::nullopt;
}

}  // namespace

std::optional<ResolvedFace> OwnShaper::resolve_face(const FaceRequest& request) const {
    detail::ResolvedKey key{std::string(request.family), request.weight, request.italic,
                            detail::size_bits(request.size)};
    {
        std::shared_lock lock(faces_mutex_);
        auto found = faces_->resolved.find(key);
        if (found != faces_->resolved.end()) return found->second;
    }
    std::optional<QueryResult> found;
    bool exact = false;
    std::uint64_t computed_at = 0;
    {
        std::shared_lock lock(database_mutex_);
        computed_at = generation();
        const auto registered = registered_family(request.family);
        const auto w = request.weight;
        const auto i = request.italic;
        if ((found = query_family(database_, w, i, request.family))) {
            exact = true;
        } else if (auto system = request.family.empty() ? std::nullopt : system_name_for(request.family);
                   system && (found = query_family(database_, w, i, *system))) {
            exact = true;
        } else if (registered && (found = query_family(database_, w, i, *registered))) {
            exact = true;
        } else if ((found = query_family(database_, w, i, "Helvetica"))) {
            exact = false;
        } else if (!database_.faces().empty()) {
            // The first face whose line metrics are usable, when there is one.
            const auto faces = database_.faces();
            const auto usable = std::find_if(faces.begin(), faces.end(), [](const auto& f) { return f.usable_for_lines; });
            const auto& first = usable != faces.end() ? *usable : faces.front();
            found = QueryResult{first.id, first.weight, first.style != FaceStyle::Normal};
            exact = false;
        }
    }
    std::optional<ResolvedFace> result;
    if (found) {
        if (auto face = instantiate_face(found->id, request.weight, request.size, false)) {
            result = ResolvedFace{*face, exact};
        }
    }
    std::unique_lock lock(faces_mutex_);
    if (still_current(computed_at)) faces_->resolved[std::move(key)] = result;
    return result;
}

FaceId OwnShaper::fallback_face(char32_t c, FaceId primary, std::uint16_t weight) const {
    bool serif = false;
    double size = 0.0;
    std::optional<std::optional<DatabaseFaceId>> cached;
    {
        std::shared_lock lock(faces_mutex_);
        if (primary < faces_->instances.size()) {
            const auto& face = *faces_->instances[primary];
            serif = characters::is_serif_family(face.family);
            size = face.size;
        }
        auto found = faces_->char_fallbacks.find({c, serif, weight});
        if (found != faces_->char_fallbacks.end()) cached = found->second;
    }
    std::optional<DatabaseFaceId> chosen;
    if (cached) {
        chosen = *cached;
    } else {
        std::uint64_t computed_at = 0;
        {
            std::shared_lock lock(database_mutex_);
            computed_at = generation();
            for (auto family : characters::fallback_families(characters::script_class(c), serif)) {
                std::vector<const database::DatabaseFace*> candidates;
                for (const auto& face : database_.faces()) {
                    if (face.style == FaceStyle::Normal && face.weight >= 1 && face.weight <= 1000 &&
                        face.has_family(family)) {
                        candidates.push_back(&face);
                    }
                }
                std::vector<FontWeight> weights;
                for (auto* f : candidates) weights.push_back(f->weight);
                auto picked = vorlin_text::weight::match_weight(weights, weight);
                if (!picked) continue;
                if (database_face_covers(database_, c, candidates[*picked]->id)) {
                    chosen = candidates[*picked]->id;
                    break;
                }
            }
            if (!chosen) {
                for (const auto& face : database_.faces()) {
                    if (database_face_covers(database_, c, face.id)) {
                        chosen = face.id;
                        break;
                    }
                }
            }
        }
        std::unique_lock lock(faces_mutex_);
        if (still_current(computed_at)) faces_->char_fallbacks[{c, serif, weight}] = chosen;
    }
    if (!chosen) return primary;
    return instantiate_face(*chosen, weight, size, false).value_or(primary);
}

std::vector<CharFallback> OwnShaper::fallbacks(std::string_view family, std::uint16_t weight, bool italic,
                                               std::string_view text) const {
    std::vector<CharFallback> out;
    auto resolved = resolve_face({family, 16.0, weight, italic});
    if (!resolved) return out;
    const FaceId primary = resolved->face;
    const Face* primary_face = face_at(primary);
    std::vector<char32_t> seen;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = vorlin_foundation::utf8::next_scalar(text, at);
        if (!decoded) continue;
        const char32_t c = *decoded;
        if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || vorlin_foundation::utf8::is_white_space(c)) continue;
        if (characters::is_invisible(c) || characters::is_combining_mark(c)) continue;
        if (primary_face && primary_face->font_model().covers(c)) continue;
        if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
        seen.push_back(c);
        const FaceId f = fallback_face(c, primary, weight);
        const Face* face = f != primary ? face_at(f) : nullptr;
        out.push_back({c, face ? std::optional(face->family) : std::nullopt});
    }
    return out;
}

bool OwnShaper::is_available(std::string_view family) const {
    std::shared_lock lock(database_mutex_);
    const auto registered = registered_family(family);
    std::string name;
    if (characters::equal_ignoring_ascii_case(family, "sf pro")) {
        name = "System Font";
    } else if (auto hidden = vorlin_text::weight::hidden_system_family(family)) {
        name = std::string(*hidden);
    } else if (registered) {
        name = *registered;
    } else {
        name = std::string(family);
    }
    const auto faces = database_.faces();
    return std::any_of(faces.begin(), faces.end(), [&](const auto& face) { return face.has_family(name); });
}

std::optional<DatabaseFaceId> OwnShaper::emoji_face_for(char32_t c) const {
    {
        std::shared_lock lock(faces_mutex_);
        auto found = faces_->emoji_faces.find(c);
        if (found != faces_->emoji_faces.end()) return found->second;
    }
    std::optional<DatabaseFaceId> answer;
    std::uint64_t computed_at = 0;
    {
        std::shared_lock lock(database_mutex_);
        computed_at = generation();
        for (auto family : characters::emoji_families()) {
            for (const auto& face : database_.faces()) {
                if (!face.has_family(family)) continue;
                auto bytes = database_.read_source(face);
                if (bytes && font_covers(*bytes, face.index, c)) {
                    answer = face.id;
                    break;
                }
            }
            if (answer) break;
        }
    }
    std::unique_lock lock(faces_mutex_);
    if (still_current(computed_at)) faces_->emoji_faces[c] = answer;
    return answer;
}

}  // namespace vorlin_text_own
