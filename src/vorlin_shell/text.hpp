// The model's text layout service: the host's text services, the kept layouts of text layers and
// the measuring memo, the two per-revision indexes (continuation boxes, wrapping parents), the
// text editing session's state, and the layout helpers that keep nothing (loose values, fitting a
// box, transformed rectangles, first baselines).
//
// Threads: the kept layouts, the memo, the two indexes and the opaque-row cache each sit behind
// their own lock, so layout questions may come from the model's thread and from layout workers
// through a shared model at once. The only nesting is kept layouts, then memo (and the wrapping
// parents, then the opaque rows). Nothing run under the kept-layouts lock asks the kept layouts
// again: a re-entry on one thread is a broken invariant, reported instead of deadlocking.
// Everything else of `TextState` belongs to the model's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vorlin_autolayout/order.hpp"
#include "vorlin_foundation/affine.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_foundation/geometry.hpp"
#include "vorlin_foundation/pixels.hpp"
#include "vorlin_scene/image.hpp"
#include "vorlin_scene/node.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_text/editing.hpp"
#include "vorlin_text/layout/effective.hpp"
#include "vorlin_text/layout/exclusions.hpp"
#include "vorlin_text/runs.hpp"
#include "vorlin_text/shaping.hpp"
#include "vorlin_text/style.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_shell::model::text {

using vorlin_foundation::geometry::Point;
using vorlin_foundation::geometry::Rect;
using vorlin_scene::node::NodeId;
using vorlin_scene::node::TextId;
using vorlin_scene::scene::Scene;
using vorlin_text::layout::Exclusion;
using vorlin_text::layout::SharedLayout;
using vorlin_text::style::TextSizing;
using vorlin_text::value::TextValue;
using SharedValue = std::shared_ptr<const TextValue>;

// What a host installs to lay text out. The host's engine is usually one object behind both handles.
struct TextServices {
    std::string default_family;
    std::shared_ptr<const vorlin_text::shaping::TextShaper> shaper;
    std::shared_ptr<const vorlin_text::shaping::FontCatalog> catalog;
};

// How a text layer is shown; part of every kept key.
enum class Shown : std::uint8_t {
    AsPlaced,   // in its stored box with its effective style
    EveryLine,  // under its own sizing (the box follows the text), aligned in the box
    Continued,  // a box whose story goes on in a later box: only what fits, sizing Fixed
};

// A layout with the sizing it reported, or a message fit to show.
using Laid = std::pair<TextSizing, SharedLayout>;
using LayoutAnswer = std::expected<Laid, std::string>;

// One kept layout. `value` is a stamp: an entry serves only the very same shared value.
struct CachedLayout {
    SharedValue value;
    SharedLayout layout;
    TextSizing sizing = TextSizing::Fixed;
};

// Box sides as their exact bit patterns, the exclusions as their fingerprint.
struct LayoutKey {
    TextId text = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    Shown shown = Shown::AsPlaced;
    std::uint64_t exclusions = 0;
    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
};

struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const;
};

// One question the sizing steps ask of the line layout: the width (bits; none when unwrapped), the
// kind of line limit, the limit's other dimension (height bits or line count) and the exclusions.
struct MeasureRequest {
    std::optional<std::uint64_t> width;
    std::uint8_t step = 0;
    std::uint64_t other = 0;
    std::uint64_t exclusions = 0;
    friend bool operator==(const MeasureRequest&, const MeasureRequest&) = default;
};

// The measuring memo of one text: at most two answers, newest first, for one shared value.
struct Measured {
    SharedValue value;
    std::vector<std::pair<MeasureRequest, SharedLayout>> layouts;
};

inline constexpr std::size_t memo_answers = 2;
// Floors of the two bounds; both grow with the scene's text records.
inline constexpr std::size_t kept_floor = 4096;

// The memo behind its lock, shared with the measurers handed to auto layout.
struct MeasureMemo {
    std::mutex mutex;
    std::unordered_map<TextId, Measured> entries;
};

// The kept layouts and the two indexes, each behind its own lock.
struct Kept {
    std::mutex layouts_mutex;
    std::unordered_map<LayoutKey, CachedLayout, LayoutKeyHash> layouts;
    std::shared_ptr<MeasureMemo> memo = std::make_shared<MeasureMemo>();

    // Every box that a later box of its story continues, for one scene revision.
    std::mutex continued_mutex;
    std::optional<std::uint64_t> continued_revision;
    std::shared_ptr<const std::set<NodeId>> continued;

    // The parent keys (none: the page's top level) of layers carrying a text-wrap setting, built
    // once sibling scans since the revision cost more than one pass over the node slots.
    std::mutex wrap_mutex;
    std::optional<std::uint64_t> wrap_revision;
    std::size_t wrap_work = 0;
    std::shared_ptr<const std::set<std::optional<NodeId>>> wrap_parents;

    // Opaque rectangles of pictures in image pixels, per image; none records an absent picture.
    std::mutex opaque_mutex;
    std::map<vorlin_scene::image::ImageKey, std::optional<std::shared_ptr<const std::vector<Rect>>>> opaque;
};

// The one text editing session: the edited layer (the first box of its story) and the selection
// as byte offsets on character boundaries of its text.
struct TextSession {
    NodeId node = 0;
    std::size_t anchor = 0;
    std::size_t focus = 0;
    std::optional<double> goal_x;
    std::optional<std::pair<std::size_t, std::size_t>> marked;
    std::optional<vorlin_text::runs::RunStyle> typing_style;
    bool created = false;
    std::optional<std::uint64_t> created_at;
    bool committed = false;
    std::optional<std::uint64_t> typing_mark;
};

// The model's text state: services, the locked parts (behind a pointer, so the model stays
// movable), and what the model's thread alone reads and writes.
struct TextState {
    std::optional<TextServices> services;
    std::unique_ptr<Kept> kept = std::make_unique<Kept>();
    // Boxes of this page whose story continues on another page.
    std::set<NodeId> continued_elsewhere;
    std::uint64_t text_generation = 0;
    std::uint64_t layout_generation = 0;
    std::optional<TextSession> session;
    // The scene revision after the last commit of typing that changed the scene.
    std::optional<std::uint64_t> last_typing_step;
};

// One box of a story: its layout, its id and the story offset its text starts at.
struct StoryBox {
    SharedLayout layout;
    NodeId box = 0;
    std::size_t start = 0;
};

// One layer that takes a whole new value, with the exclusions its text flows around.
struct TextReplacement {
    NodeId node = 0;
    TextValue value;
    std::vector<Exclusion> exclusions;
};

// ---- Kept layouts -------------------------------------------------------------------------------

// A 64-bit hash of every exclusion's rectangle, side and shape; 0 for none.
std::uint64_t exclusions_fingerprint(std::span<const Exclusion> exclusions);

// The kept-layout step of a text record: the kept answer when the key holds this very value,
// otherwise laid out (through the memo unless `shown` is Continued) and kept. Messages: "Text
// layout is unavailable in this host" without services, a text error's display text.
LayoutAnswer cached_layout(Kept& kept, const TextServices* services, std::size_t text_records, TextId text,
                           const SharedValue& value, double width, double height, Shown shown,
                           std::span<const Exclusion> exclusions);

// Stores one layout, emptying the kept layouts first when they hold max(4096, 2 x records).
void keep_layout(Kept& kept, std::size_t text_records, const LayoutKey& key, SharedValue value, TextSizing sizing,
                 SharedLayout layout);

// A second set of kept layouts with the same entries, each table read under its own lock (other
// threads may be filling them); the layouts and values themselves are shared, the memo is new.
std::unique_ptr<Kept> copy_kept(Kept& kept);

// Stores one measured answer for a text (another value instance starts the entry afresh).
void remember_measure(MeasureMemo& memo, TextId text, const SharedValue& value, const MeasureRequest& request,
                      SharedLayout layout);

// ---- Layout that keeps nothing ------------------------------------------------------------------

// The sizing search: the value laid out under its own sizing (width free for AutoWidth, height free
// for AutoHeight, a truncated text cut as its sizing cuts it); reports the sizing it laid out under.
vorlin_text::error::TextResult<vorlin_text::layout::EffectiveLayout> sizing_layout(
    const TextValue& value, vorlin_text::layout::BoxSize box, std::span<const Exclusion> exclusions,
    const vorlin_text::layout::LayoutFunction& lay_out);

// A loose value laid out straight through the shaper: with the search, under its own sizing and
// aligned in the box height; without it, its effective layout at the box size.
LayoutAnswer lay_out_value(const vorlin_text::shaping::TextShaper& shaper, const TextValue& value, double width,
                           double height, bool search, std::span<const Exclusion> exclusions);

// The corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) of `rect` under `affine`. NonFinite for an input
// or result that is not finite, CoordinateRange beyond 1e12.
vorlin_foundation::Result<std::array<Point, 4>> transformed_bounds(const vorlin_foundation::affine::Affine& affine,
                                                                   const Rect& rect);

// The layer's new local bounds after laying `value` out under `sizing` from `bounds`: Fixed keeps
// the box, AutoHeight takes the height, AutoWidth the width and height (the left edge moving by the
// alignment). Sizes are rounded up after subtracting 0.001 unless the text is fractional. Messages:
// a layout error's display text, a shared error's display text.
std::expected<Rect, std::string> fit_text_box(const TextValue& value, TextSizing sizing, const Rect& bounds,
                                              std::span<const Exclusion> exclusions,
                                              const vorlin_text::shaping::TextShaper& shaper);

// First baselines for auto layout, through the memo when one is given. Any thread; one measurer
// may serve several threads.
class Measurer final : public vorlin_autolayout::order::Baselines {
public:
    explicit Measurer(std::shared_ptr<const vorlin_text::shaping::TextShaper> shaper,
                      std::shared_ptr<MeasureMemo> memo = nullptr)
        : shaper_(std::move(shaper)), memo_(std::move(memo)) {}

    std::optional<double> first(const Scene& scene, NodeId id) override;

private:
    std::shared_ptr<const vorlin_text::shaping::TextShaper> shaper_;
    std::shared_ptr<MeasureMemo> memo_;
};

}  // namespace vorlin_shell::model::text
