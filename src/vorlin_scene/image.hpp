// Image fills of nodes: the image key, the scale modes, the fill's values and checks, where the
// image lands in a node's box, and the compact handle that nodes hold a fill by.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"

namespace vorlin_scene::image {

using vorlin_foundation::geometry::Rect;

// The key of a stored image: the SHA-256 of the image file's bytes. Compared and ordered
// bytewise, first byte first. Plain value, any thread.
struct ImageKey {
    std::array<std::uint8_t, 32> bytes{};

    // 64 lower-case hexadecimal digits, two per byte.
    std::string hex() const;
    // The key spelled by exactly 64 hexadecimal digits of either case; anything else gives none.
    static std::optional<ImageKey> from_hex(std::string_view text);

    friend auto operator<=>(const ImageKey&, const ImageKey&) = default;
    friend bool operator==(const ImageKey&, const ImageKey&) = default;
};

// How an image is placed in a node's box. One byte; 255 stands for an absent or invalid mode.
// Use like an enumeration: `fill.scale == ImageScale::Tile`, `switch (fill.scale.code())`.
class ImageScale {
public:
    enum Code : std::uint8_t { Fill = 0, Fit = 1, Crop = 2, Tile = 3, Invalid = 255 };

    constexpr ImageScale() = default;
    constexpr ImageScale(Code code) : byte_(code) {}  // NOLINT: implicit, reads like an enumeration

    // The mode stored as this byte; bytes above 3 give Invalid.
    static constexpr ImageScale from_byte(std::uint8_t byte) { return byte <= 3 ? Code(byte) : Invalid; }
    // "fill" 0, "fit" 1, "crop" 2, "tile" 3 (exact lower-case names); anything else gives Invalid.
    static ImageScale parse(std::string_view text);

    constexpr Code code() const { return byte_ <= 3 ? Code(byte_) : Invalid; }
    constexpr std::uint8_t byte() const { return byte_; }
    constexpr bool is_valid() const { return byte_ <= 3; }
    // "fill", "fit", "crop", "tile"; "invalid" otherwise.
    std::string_view name() const;

    friend constexpr bool operator==(ImageScale a, ImageScale b) { return a.code() == b.code(); }

private:
    std::uint8_t byte_ = Fill;
};

// The image's natural size in pixels.
struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The point of the image the fill keeps in view, 0 to 1 across and down.
struct ImageFocus {
    float x = 0.5f;
    float y = 0.5f;

    friend bool operator==(const ImageFocus&, const ImageFocus&) = default;
};

// Where the image lands in a node's local box, in local units; `repeat` is set for tiles only.
struct ImagePlacement {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool repeat = false;

    friend bool operator==(const ImagePlacement&, const ImagePlacement&) = default;
};

// A node's image paint, fields in the order the codecs store them. The defaults are those of a new
// placement: scale Fill, tile scale 1, opacity 1, focus (0.5, 0.5). Equality is field by field,
// floats by IEEE equality. Plain value, any thread.
struct ImageFill {
    ImageKey image;
    ImageSize size;
    ImageScale scale = ImageScale::Fill;
    float tile_scale = 1.0f;  // tile size relative to the image's natural size; above 0
    float opacity = 1.0f;     // 0 to 1
    ImageFocus focus;

    // The fill unchanged, or the first error in field order: a scale byte above 3 (InvalidRect);
    // a tile scale, opacity or focus coordinate that is not finite (NonFinite); a tile scale not
    // above 0, an opacity or a focus coordinate outside 0 to 1 (InvalidRect). Any size is accepted.
    vorlin_foundation::Result<ImageFill> validated() const;

    // The image rectangle in the local box (x0, y0, x1, y1). With box (w, h) and image (iw, ih):
    // Fill scales by max(w/iw, h/ih) and puts each axis at the box origin +
    // min(max(box/2 − size·focus, box − size), 0); Fit scales by min(w/iw, h/ih) and centres; Crop
    // stretches the image to the box; Tile takes (iw·tile_scale, ih·tile_scale) at the box origin
    // and sets `repeat`. An image without pixels (a zero side) is stretched to the box in every
    // mode, and an invalid mode places as Fill, so the answer is always finite for a finite box.
    // Never fails.
    ImagePlacement placement(const Rect& local) const;

    // Deterministic; enters effect keys. Floats in their shortest round-trip form.
    std::string debug_string() const;

    friend bool operator==(const ImageFill&, const ImageFill&) = default;
};

// An optional ImageFill held as a 4-byte handle into a process-wide, append-only pool, so that a
// node stays small. Values that are equal bit for bit share one handle; equality of two refs is
// the equality of their values. The pool never drops a value: a reference stays valid for the
// life of the process. Reads are lock-free; interning takes the pool's lock. Any thread.
class ImageFillRef {
public:
    constexpr ImageFillRef() = default;
    constexpr ImageFillRef(std::nullopt_t) {}                // NOLINT: optional-like
    ImageFillRef(const ImageFill& fill);                     // NOLINT: optional-like; interns
    ImageFillRef(const std::optional<ImageFill>& fill);      // NOLINT: optional-like

    constexpr bool has_value() const { return handle_ != 0; }
    constexpr explicit operator bool() const { return has_value(); }
    // The fill; reading an absent one is a broken invariant of the caller: fatal.
    const ImageFill& value() const;
    const ImageFill& operator*() const { return value(); }
    const ImageFill* operator->() const { return &value(); }
    // The fill, or null when absent.
    const ImageFill* get() const;
    std::optional<ImageFill> to_optional() const;
    void reset() { handle_ = 0; }
    // 0 when absent; otherwise the value's position in the pool plus one.
    constexpr std::uint32_t handle() const { return handle_; }

    friend bool operator==(const ImageFillRef& a, const ImageFillRef& b);

private:
    std::uint32_t handle_ = 0;
};

static_assert(sizeof(ImageFillRef) == 4);
static_assert(std::is_trivially_copyable_v<ImageFill> && std::is_trivially_copyable_v<ImageFillRef>);

}  // namespace vorlin_scene::image
