// The font database: every face of every loaded font file, in load order, with its family names,
// style, declared weight, index and source; the bytes of a file are mapped once and shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_text/shaping.hpp"

namespace vorlin_text_own::database {

using vorlin_text::shaping::SharedBytes;

// Stable for the database's life: the face's position in load order and its index in its file.
struct DatabaseFaceId {
    std::uint32_t position = 0;
    std::uint32_t index = 0;
    friend bool operator==(const DatabaseFaceId&, const DatabaseFaceId&) = default;
};

enum class FaceStyle : std::uint8_t { Normal, Italic, Oblique };

// A family name of a face and the naming table's language id for it.
struct FamilyName {
    std::string name;
    std::uint16_t language = 0;
};

// Where a face's bytes are: held in memory, a file path, or a file path with its shared mapping.
struct FaceSource {
    enum class Kind : std::uint8_t { Memory, File, SharedFile };
    Kind kind = Kind::File;
    std::string path;
    SharedBytes bytes;
};

// A `wght` or `opsz` axis: the smaller of minimum and default, the larger of maximum and default.
struct AxisRange {
    float lo = 0.0f;
    float hi = 0.0f;
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

struct DatabaseFace {
    DatabaseFaceId id;
    // The primary family name first (the English one where the font has it).
    std::vector<FamilyName> families;
    FaceStyle style = FaceStyle::Normal;
    std::uint16_t weight = 400;
    std::uint32_t index = 0;
    FaceSource source;
    // Outlines (glyf, CFF, CFF2) or colour bitmaps (sbix, CBDT).
    bool has_glyph_data = false;
    // Its line metrics at the default instance have an ascent and a descent that are not negative, so
    // text in it passes the shaping checks.
    bool usable_for_lines = true;
    std::optional<AxisRange> wght_axis;

    bool has_family(std::string_view name) const;  // ignoring ASCII case
    const std::string& primary_family() const;
};

// Not synchronised: its owner guards it (the engine's `database` lock).
class FontDatabase {
public:
    // Adds every face of the file that parses and has a family name, whatever the extension.
    // The error is the system's text when the file cannot be opened or mapped; a file without usable
    // faces adds nothing and is no error. Returns how many faces were added.
    std::expected<std::size_t, std::string> load_file(const std::string& path);
    // Every font file of the folder and its subfolders, in byte order; failures are skipped.
    void load_folder(const std::string& folder);
    // Faces held in memory (no file).
    std::size_t load_bytes(SharedBytes bytes);

    std::span<const DatabaseFace> faces() const { return faces_; }
    const DatabaseFace* find(DatabaseFaceId id) const;

    // The face's bytes, shared: the file is mapped once and every face of it gets that mapping from
    // then on. Nothing when the face is unknown or its file cannot be mapped.
    std::optional<SharedBytes> share_face_data(DatabaseFaceId id);
    // The face's bytes for a one-off look: its shared bytes, or its file mapped for as long as the
    // result is held.
    std::optional<SharedBytes> read_source(const DatabaseFace& face) const;

private:
    std::size_t add_faces(const SharedBytes& bytes, FaceSource source);

    std::vector<DatabaseFace> faces_;
};

}  // namespace vorlin_text_own::database

template <>
struct std::hash<vorlin_text_own::database::DatabaseFaceId> {
    std::size_t operator()(const vorlin_text_own::database::DatabaseFaceId& id) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(id.position) << 32) | id.index);
    }
};
