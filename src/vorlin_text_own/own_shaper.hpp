// The program's own font engine: the font database, face instances and their caches behind the four
// shaping interfaces.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_text/shaping.hpp"
#include "vorlin_text_own/database.hpp"
#include "vorlin_text_own/font_model.hpp"

namespace vorlin_text_own {

using vorlin_text::error::TextError;
using vorlin_text::error::TextResult;
using vorlin_text::shaping::FaceBytes;
using vorlin_text::shaping::FaceId;
using vorlin_text::shaping::FontWeight;
using vorlin_text::shaping::GlyphPicture;
using vorlin_text::shaping::OutlineCommand;
using vorlin_text::shaping::ShapedText;
using vorlin_text::shaping::ShapeRequest;
using vorlin_text::shaping::SharedBytes;
using vorlin_text::shaping::VariationSetting;
using database::AxisRange;
using database::DatabaseFaceId;

// `v` as a 32-bit float: out-of-range values become the largest float of their sign, NaN stays NaN
// (a plain conversion of an out-of-range double is undefined).
inline float to_float(double v) {
    if (v > 3.4028234663852886e38) return 3.4028234663852886e38f;
    if (v < -3.4028234663852886e38) return -3.4028234663852886e38f;
    return static_cast<float>(v);
}

// One face instance: one database face at one weight-axis value and one size. Never changes after
// it is appended to the engine's list. Its font model is shared with every instance of the same face
// at the same variation settings, whatever their sizes, and built on first use.
struct Face {
    std::string family;
    std::optional<float> wght;
    SharedBytes data;
    DatabaseFaceId database_id;
    double size = 0.0;
    std::optional<AxisRange> opsz_range;
    std::uint32_t index = 0;
    bool has_sbix = false;
    bool named_family_emoji = false;
    std::shared_ptr<const SharedModel> model;

    // `wght` when set, then `opsz` at the size clamped into its range when the font has that axis.
    std::vector<VariationSetting> variations() const;
    // Built on first use, once, whichever thread comes first; "unreadable" for good when the bytes
    // do not open.
    const FontModel& font_model() const { return model->get(); }
    // The line metrics at the instance's size.
    FontMetrics metrics() const { return font_model().metrics(size); }
};

// A style of a family in the catalogue.
struct Style {
    FontWeight weight = 400;
    bool italic = false;
    friend bool operator==(const Style&, const Style&) = default;
};

// The catalogue snapshot: display family names and every family's styles (upright first, by weight).
struct Listing {
    std::vector<std::string> families;
    std::unordered_map<std::string, std::vector<Style>> styles;  // keyed by the lowercased family
};

struct FaceRequest {
    std::string_view family;
    double size = 12.0;
    std::uint16_t weight = 400;
    bool italic = false;
};

// `exact`: the requested family, or one it stands for, was found rather than a substitute.
struct ResolvedFace {
    FaceId face = 0;
    bool exact = false;
    friend bool operator==(const ResolvedFace&, const ResolvedFace&) = default;
};

// What `fallbacks` reports for one character the requested face cannot draw: the family that would,
// or nothing when no installed face can.
struct CharFallback {
    char32_t character = 0;
    std::optional<std::string> family;
    friend bool operator==(const CharFallback&, const CharFallback&) = default;
};

namespace detail {
struct PlanCache;
struct FaceStore;
}  // namespace detail

// One engine, created by its owner and shared through std::shared_ptr by every user. Every operation
// may run on any thread at the same time as any other; the engine guards itself with one mutex over
// the shaping-plan cache and reader-writer locks over the alias table, the font database, the face
// list and the catalogue snapshot. Every call that starts after a registration returns sees the
// registered faces. FaceIds stay valid, naming the same face, for the engine's life.
class OwnShaper final : public vorlin_text::shaping::GlyphSource,
                        public vorlin_text::shaping::FontCatalog,
                        public vorlin_text::shaping::FontData {
public:
    // An engine with the system's font folders loaded (folders that cannot be read are skipped).
    static std::shared_ptr<OwnShaper> create();
    // An engine over these folders only, in this order (tests, hosts that pin their fonts).
    static std::shared_ptr<OwnShaper> create_with_folders(const std::vector<std::string>& folders);
    // The folders `create` loads, in order.
    static std::vector<std::string> system_font_folders();

    OwnShaper();
    ~OwnShaper() override;
    OwnShaper(const OwnShaper&) = delete;
    OwnShaper& operator=(const OwnShaper&) = delete;

    // Adds every face of the file, whatever its extension. Fails with Shaping and the system's text
    // when the file cannot be opened or mapped (also when it is not a regular file). A readable file
    // without usable faces succeeds; the result counts the faces added so callers can tell.
    TextResult<std::size_t> register_font_file(const std::string& path);
    // As above and, when none of the file's family names is `family` (ignoring ASCII case), records
    // `family` as another name of the file's primary family.
    TextResult<std::size_t> register_font_file_as(const std::string& path, std::string_view family);

    // The catalogue snapshot, built when absent.
    std::shared_ptr<const Listing> listing() const;

    // Face resolution and fallbacks.
    std::optional<ResolvedFace> resolve_face(const FaceRequest& request) const;
    std::vector<CharFallback> fallbacks(std::string_view family, std::uint16_t weight, bool italic,
                                        std::string_view text) const;
    bool is_available(std::string_view family) const;

    // Catalogue queries.
    std::vector<Style> styles(std::string_view family) const;
    std::string default_family() const;
    std::vector<std::string> missing_features(std::string_view family, std::uint16_t weight, bool italic,
                                              const std::vector<std::string>& tags) const;

    // TextShaper, GlyphSource, FontCatalog, FontData.
    TextResult<ShapedText> shape(const ShapeRequest& request) const override;
    TextResult<std::vector<OutlineCommand>> glyph_outline(FaceId face, std::uint16_t glyph) const override;
    TextResult<std::optional<GlyphPicture>> glyph_picture(FaceId face, std::uint16_t glyph) const override;
    std::vector<std::string> families() const override;
    std::vector<FontWeight> weights(std::string_view family) const override;
    std::optional<bool> has_italic(std::string_view family) const override;
    std::optional<FaceBytes> face_data(FaceId face) const override;

    // Internals shared by the engine's own files.
    std::optional<FaceId> instantiate_face(DatabaseFaceId id, std::optional<std::uint16_t> weight, double size,
                                           bool named_family_emoji) const;
    std::optional<std::string> registered_family(std::string_view family) const;
    FaceId fallback_face(char32_t c, FaceId primary, std::uint16_t weight) const;
    // The face at `id`, or null. Faces are never removed, so the pointer stays good.
    const Face* face_at(FaceId id) const;
    // A colour emoji face (database) that has a glyph for `c`, remembered per character.
    std::optional<DatabaseFaceId> emoji_face_for(char32_t c) const;

private:
    friend struct ShapingAccess;

    std::optional<SharedBytes> face_bytes(DatabaseFaceId id, std::uint32_t& index) const;
    TextResult<std::size_t> register_file(const std::string& path, std::optional<std::string_view> family);
    // The registration count, read under the `database` lock together with what an answer is
    // computed from. A cache stores an answer only while the count it was computed at is still
    // current (checked under the cache's write lock): a registration raises the count before it
    // empties the caches, so an answer from the older fonts is never stored after that.
    std::uint64_t generation() const { return generation_.load(); }
    bool still_current(std::uint64_t generation) const { return generation_.load() == generation; }

    mutable std::mutex plan_cache_mutex_;
    std::unique_ptr<detail::PlanCache> plan_cache_;
    mutable std::shared_mutex aliases_mutex_;
    std::unordered_map<std::string, std::string> aliases_;
    mutable std::shared_mutex database_mutex_;
    // Sharing a file's mapping updates the database under the write lock, also from const calls.
    mutable database::FontDatabase database_;
    mutable std::shared_mutex faces_mutex_;
    std::unique_ptr<detail::FaceStore> faces_;
    mutable std::shared_mutex listing_mutex_;
    mutable std::shared_ptr<const Listing> listing_;
    // Raised under the write lock of `database` by every registration.
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace vorlin_text_own
