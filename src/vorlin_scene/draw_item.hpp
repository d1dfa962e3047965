// The draw items of a page plan: one drawn node as the renderer sees it through a camera, with the
// shared records it draws from.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/cow.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_foundation/pixels.hpp"
#include "vorlin_scene/image.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/paints.hpp"
#include "vorlin_scene/path.hpp"
#include "vorlin_scene/rounded_clip.hpp"
#include "vorlin_scene/style.hpp"
#include "vorlin_scene/text_table.hpp"
#include "vorlin_text/layout/text_layout.hpp"

namespace vorlin_scene::scene {

using vorlin_foundation::affine::Affine;
using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::rounded_clip::RoundedClip;

// An immutable list shared between items (and threads: the count is atomic). An empty list holds
// no allocation. Equal when the items are equal; the same list is equal without comparing.
template <class T>
class SharedList {
public:
    SharedList() = default;
    explicit SharedList(std::vector<T> items)
        : items_(items.empty() ? nullptr : std::make_shared<const std::vector<T>>(std::move(items))) {}

    std::span<const T> items() const { return items_ ? std::span<const T>(*items_) : std::span<const T>(); }
    std::size_t size() const { return items_ ? items_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return (*items_)[i]; }
    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    // Whether both share one list (or are both empty).
    bool same_list(const SharedList& other) const { return items_ == other.items_; }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        return a.items_ == b.items_ || std::ranges::equal(a.items(), b.items());
    }

private:
    std::shared_ptr<const std::vector<T>> items_;
};

// An optional part of an item kept behind a shared count, so that items without it stay small and
// copies share it. Equal by value. `edit` gives a private copy first when the part is shared, so a
// copy of an item never sees another item's changes; copies may live on other threads, and what
// they read before letting go comes before an edit in place.
template <class T>
class SharedPart {
public:
    SharedPart() = default;
    SharedPart(std::nullopt_t) {}                                   // NOLINT: optional-like
    SharedPart(T value) : part_(std::move(value)) {}                // NOLINT: optional-like

    bool has_value() const { return static_cast<bool>(part_); }
    explicit operator bool() const { return has_value(); }
    // Reading an absent part is a broken invariant of the caller: fatal.
    const T& operator*() const {
        if (!part_) vorlin_foundation::fatal("a present item part");
        return *part_;
    }
    const T* operator->() const { return &**this; }
    const T* get() const { return part_.get(); }
    // The part to change in place; fatal when absent.
    T& edit() {
        if (!part_) vorlin_foundation::fatal("a present item part");
        return part_.write();
    }
    void reset() { part_.reset(); }

    friend bool operator==(const SharedPart& a, const SharedPart& b) {
        if (a.part_ == b.part_) return true;
        return a.part_ && b.part_ && *a.part_ == *b.part_;
    }

private:
    vorlin_foundation::cow::Shared<T> part_;
};

// A point on the screen (view pixels) in single precision.
struct ScreenPoint {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A clipping ancestor's box carried to the screen: its four placed corners, in the order of its
// local corners min/min, max/min, max/max, min/max.
struct ClipQuad {
    std::array<Point, 4> points{};

    friend bool operator==(const ClipQuad&, const ClipQuad&) = default;
};

// A screen rectangle in single precision.
struct ScreenRect {
    float min_x = 0.0f;
    float min_y = 0.0f;
    float max_x = 0.0f;
    float max_y = 0.0f;

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The text of a text item. Plain value sharing its records.
struct DrawText {
    text::TextId text = 0;                                   // the key in the scene's text table
    std::shared_ptr<const text::TextValue> value;            // that text
    double box_width = 0.0;                                  // the text box's width, text units
    Affine transform;                                        // text units (box origin 0, 0) to screen
    std::optional<ScreenRect> clip;                          // a screen clip of the text itself
    std::shared_ptr<const vorlin_text::layout::TextLayout> layout;  // laid out later by its user

    std::string debug_string() const;
    // Values and layouts compared by content (the same record without comparing).
    friend bool operator==(const DrawText& a, const DrawText& b);
};

// The image of an item: its fill, and its pixels once a user attached them (absent when planned).
struct DrawImage {
    vorlin_foundation::pixels::SharedPixels pixels;
    image::ImageFill fill;

    std::string debug_string() const;
    // Pixels compared by record (identity).
    friend bool operator==(const DrawImage& a, const DrawImage& b);
};

// The three states of an item's text clip: no text, text without a clip, text with a clip.
struct NoText {
    friend bool operator==(NoText, NoText) = default;
};
struct Unclipped {
    friend bool operator==(Unclipped, Unclipped) = default;
};
using TextClip = std::variant<NoText, Unclipped, ScreenRect>;

// One drawn node of a page plan, for one camera. Copies are independent items sharing their
// records through atomic counts, so they may travel to other threads and be dropped there; an
// item's own fields are not synchronised (one thread changes a given item at a time). Equality is
// structural over every field (shared records by content, pixels by record); the debug text
// lists every field in declaration order.
struct DrawItem {
    node::NodeId id = 0;
    ScreenPoint min;                      // the screen box of the node's local bounds
    ScreenPoint max;
    std::uint32_t color = 0;              // R | G<<8 | B<<16 | A<<24; alpha 0: no fill
    SharedList<ScreenPoint> vertices;     // the screen outline; empty when it is the screen box
    node::NodeKind kind;
    style::NodeStyle style;
    Rect local_bounds;
    Affine to_screen;                     // local units to screen
    SharedList<ClipQuad> clips;           // of the clipping ancestors, nearest first
    SharedList<RoundedClip> rounded_clips;  // the same ancestors, nearest first
    ScreenPoint visual_min;               // the screen box of all that is drawn, effects included
    ScreenPoint visual_max;
    SharedPart<DrawText> text;            // exactly for text items
    SharedPart<DrawImage> image;          // for nodes with an image fill
    std::shared_ptr<const paints::PaintRecord> paint;
    SharedPart<path::DrawPath> path;      // for path items

    // No text, or the text's own clip (none: unclipped).
    TextClip text_clip() const;
    // The colour the text is drawn in (the item's colour); none for an item without text.
    std::optional<std::uint32_t> text_color() const;

    std::string debug_string() const;
    friend bool operator==(const DrawItem& a, const DrawItem& b);
};

}  // namespace vorlin_scene::scene
