// Test support: seeded random pages that use every part of the scene a document stores (every node
// kind, nested groups and clipping frames, masks, flow and grid layouts, compound paths, image
// fills, paint records with every member, rich texts with runs, features, links, flows and named
// styles). Used by tests and benchmarks only.
//
// Scenes come out as a stored page reads back: their tables hold only what a node uses, with
// counters one past the largest id, and every bound is a short binary fraction (children of groups
// are only moved and halved or doubled) so that a stored width added back to its origin gives the
// same bound.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/error.hpp"
#include "vorlin_scene/scene.hpp"
#include "vorlin_text/library.hpp"
#include "vorlin_text/value.hpp"

namespace vorlin_document::testing {

using vorlin_scene::scene::Scene;

// What a random page holds. Every part is on by default.
struct PageParts {
    std::size_t nodes = 200;
    bool groups = true;  // groups and frames, nested
    bool styles = true;  // strokes, corner radii, shadows, blurs, ellipses
    bool masks = true;
    bool flows = true;  // flow layouts, items and grids
    bool paths = true;
    bool texts = true;  // texts, rich runs and the style library
    bool images = true;
    bool paints = true;  // paint records with every member
    bool single_precision_sometimes = true;
    // When not empty, image fills name one of these images (key and pixel size), so that a store
    // holding them accepts the page; else their keys and sizes are random.
    std::vector<std::pair<vorlin_scene::image::ImageKey, vorlin_scene::image::ImageSize>> image_pool;
};

class RandomPage {
public:
    explicit RandomPage(std::uint64_t seed) : rng_(seed) {}

    Scene scene(const PageParts& parts = {}) {
        using namespace vorlin_scene;
        parts_ = parts;
        const std::size_t n = parts.nodes;
        make_pools(n);

        // Distinct ids in a random order: document order and id order differ.
        std::vector<node::NodeId> ids;
        std::set<node::NodeId> used;
        const std::uint64_t base = chance(20) ? (std::uint64_t{1} << 40) : 1;
        while (ids.size() < n) {
            const node::NodeId id = base + below(4 * n + 16);
            if (used.insert(id).second) ids.push_back(id);
        }

        struct Made {
            node::Node node;
            bool is_container;
            bool is_group;
            bool is_flow_frame;
            int depth;
        };
        std::vector<Made> made;
        made.reserve(n);
        std::vector<std::size_t> containers;
        std::set<text::TextId> texts_used;
        std::set<path::PathId> paths_used;
        std::set<paints::PaintId> paints_used;
        for (std::size_t i = 0; i < n; ++i) {
            node::NodeSpec spec;
            spec.id = ids[i];
            std::optional<std::size_t> parent;
            if (!containers.empty() && chance(70)) {
                const std::size_t at = containers[below(containers.size())];
                if (made[at].depth < 8) parent = at;
            }
            if (parent) spec.parent = made[*parent].node.id();
            const bool in_group = parent && made[*parent].is_group;
            const bool in_flow = parent && made[*parent].is_flow_frame;
            spec.kind = pick_kind();
            const auto tag = spec.kind.tag();
            if (tag == node::NodeKind::Tag::Text) {
                const auto id = text_ids_[below(text_ids_.size())];
                spec.kind = node::NodeKind::Text(id);
                texts_used.insert(id);
            } else if (tag == node::NodeKind::Tag::Path) {
                const auto id = path_ids_[below(path_ids_.size())];
                spec.kind = node::NodeKind::Path(id);
                paths_used.insert(id);
            }
            spec.local_bounds = {quarter(-500, 500), quarter(-500, 500), 0, 0};
            spec.local_bounds.max_x = spec.local_bounds.min_x + quarter(0, 400);
            spec.local_bounds.max_y = spec.local_bounds.min_y + quarter(0, 400);
            spec.transform = transform(in_group);
            spec.color = static_cast<std::uint32_t>(rng_());
            spec.properties = properties(spec.kind, in_flow, paints_used);
            auto created = node::Node::create(spec);
            if (!created)
                vorlin_foundation::fatal("random page made a node it refuses: " + created.error().debug_string());
            const bool container = spec.kind.can_have_children();
            made.push_back({*created, container, tag == node::NodeKind::Tag::Group, spec.properties.flow.has_value(),
                            parent ? made[*parent].depth + 1 : 0});
            if (container) containers.push_back(i);
        }

        scene::SceneTables tables;
        std::vector<std::pair<text::TextId, std::shared_ptr<const text::TextValue>>> text_pairs;
        for (const auto id : texts_used) text_pairs.emplace_back(id, texts_.at(id));
        auto text_table = text::TextTable::from_pairs(std::move(text_pairs),
                                                      std::make_shared<const text::TextStyleLibrary>(library_));
        std::vector<std::pair<path::PathId, std::shared_ptr<const path::PathValue>>> path_pairs;
        for (const auto id : paths_used) path_pairs.emplace_back(id, paths_.at(id));
        auto path_table = path::PathTable::from_pairs(std::move(path_pairs));
        if (!text_table || !path_table) vorlin_foundation::fatal("random page tables");
        paints::PaintTable paint_table;
        for (const auto id : paints_used) paint_table.insert(id, records_.at(id));
        tables.texts = std::make_shared<const text::TextTable>(std::move(*text_table));
        tables.paths = std::make_shared<const path::PathTable>(std::move(*path_table));
        tables.paints = std::make_shared<const paints::PaintTable>(std::move(paint_table));

        std::vector<node::Node> nodes;
        nodes.reserve(n);
        for (const auto& m : made) nodes.push_back(m.node);
        const bool single = parts.single_precision_sometimes && chance(25);
        auto built = Scene::build(nodes, single, nullptr, std::move(tables), false);
        if (!built) vorlin_foundation::fatal("random page refused: " + built.error().debug_string());
        if (chance(50)) built->raise_next_id(built->next_id() + below(1000));
        return std::move(*built);
    }

    vorlin_foundation::camera::Camera camera() {
        auto made =
            vorlin_foundation::camera::Camera::create(quarter(-1000, 1000), quarter(-1000, 1000),
                                                      0.25 * double(1 + below(16)), 640 + below(800), 480 + below(600));
        if (!made) vorlin_foundation::fatal("random camera");
        return *made;
    }

    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : rng_() % n; }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
    // A multiple of 1/4 in [low, high].
    double quarter(double low, double high) {
        const auto steps = static_cast<std::uint64_t>((high - low) * 4);
        return low + 0.25 * double(below(steps + 1));
    }
    float quarter_f(double low, double high) { return static_cast<float>(quarter(low, high)); }

private:
    using Node = vorlin_scene::node::Node;

    vorlin_scene::node::NodeKind pick_kind() {
        using vorlin_scene::node::NodeKind;
        for (;;) {
            switch (below(6)) {
                case 0:
                    return NodeKind::Rectangle;
                case 1:
                    if (parts_.groups) return NodeKind::Group;
                    break;
                case 2:
                    if (parts_.groups) return NodeKind::Frame;
                    break;
                case 3:
                    if (parts_.styles) return NodeKind::Ellipse;
                    break;
                case 4:
                    if (parts_.texts) return NodeKind::Text(0);
                    break;
                default:
                    if (parts_.paths) return NodeKind::Path(0);
                    break;
            }
        }
    }

    vorlin_foundation::affine::Affine transform(bool in_group) {
        using vorlin_foundation::affine::Affine;
        const double tx = quarter(-300, 300);
        const double ty = quarter(-300, 300);
        // A group is fitted around its children's boxes: translations and halvings keep that exact.
        if (in_group) return chance(20) ? Affine{0.5, 0, tx, 0, 2, ty} : Affine::translate(tx, ty);
        switch (below(4)) {
            case 0:
                return Affine::identity();
            case 1:
                return Affine::translate(tx, ty);
            case 2: {
                Affine r = Affine::rotate(double(below(628)) / 100.0);
                r.tx = tx;
                r.ty = ty;
                return r;
            }
            default:
                return Affine{1.5, 0.25, tx, -0.125, 0.75, ty};
        }
    }

    vorlin_scene::node::NodeProperties properties(const vorlin_scene::node::NodeKind& kind, bool in_flow,
                                                  std::set<vorlin_scene::paints::PaintId>& paints_used) {
        using namespace vorlin_scene;
        using vorlin_layout::constraints::Constraint;
        node::NodeProperties p;
        const auto tag = kind.tag();
        p.hidden = chance(8);
        p.locked = chance(8);
        p.clip_children = tag == node::NodeKind::Tag::Frame && chance(40);
        p.constraints.horizontal = static_cast<Constraint>(below(5));
        p.constraints.vertical = static_cast<Constraint>(below(5));
        if (parts_.masks && chance(12)) {
            p.mask.enabled = chance(80);
            p.mask.mode = static_cast<node::MaskMode>(below(3));
        }
        if (parts_.styles) {
            if (chance(30))
                p.style.stroke = style::Stroke{static_cast<std::uint32_t>(rng_()), quarter_f(0, 12),
                                               static_cast<style::StrokeAlign>(below(3))};
            if (chance(20)) p.style.corner_radius = quarter_f(0, 40);
            if (chance(15)) p.style.effects.drop_shadow = shadow();
            if (chance(10)) p.style.effects.layer_blur = style::LayerBlur{quarter_f(0, 20)};
        }
        if (parts_.flows) {
            if (tag == node::NodeKind::Tag::Frame && chance(40)) p.flow = flow_layout();
            if (chance(in_flow ? 60 : 8)) p.flow_item = flow_item();
        }
        const bool can_fill = tag == node::NodeKind::Tag::Rectangle || tag == node::NodeKind::Tag::Frame ||
                              tag == node::NodeKind::Tag::Ellipse;
        if (parts_.images && can_fill && chance(15)) p.image = image_fill();
        if (parts_.paints && chance(40)) {
            const auto& pool = tag == node::NodeKind::Tag::Text ? text_paint_ids_ : paint_ids_;
            const auto id = pool[below(pool.size())];
            p.paint = id;
            paints_used.insert(id);
        }
        return p;
    }

    vorlin_scene::style::DropShadow shadow() {
        vorlin_scene::style::DropShadow s;
        s.offset = {quarter_f(-20, 20), quarter_f(-20, 20)};
        s.blur = quarter_f(0, 30);
        s.spread = quarter_f(-10, 10);
        s.color = {static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
                   static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256))};
        return s;
    }

    vorlin_layout::auto_layout::FlowLayout flow_layout() {
        using namespace vorlin_layout::auto_layout;
        FlowLayout l;
        l.padding = {quarter_f(0, 40), quarter_f(0, 40), quarter_f(0, 40), quarter_f(0, 40)};
        l.gap = chance(20) ? quarter_f(-10, 0) : quarter_f(0, 40);
        l.line_gap = quarter_f(0, 20);
        l.align = static_cast<FlowAlign>(below(6));
        l.cross_align = static_cast<CrossAlign>(below(5));
        l.direction = static_cast<FlowDirection>(below(2));
        l.wrap = chance(30);
        if (chance(35)) {
            std::vector<GridTrack> tracks(1 + below(5));
            for (auto& t : tracks) {
                switch (below(3)) {
                    case 0:
                        t = {TrackKind::Fixed, quarter_f(0, 300)};
                        break;
                    case 1:
                        t = {TrackKind::Flex, quarter_f(0.25, 4)};
                        break;
                    default:
                        t = {TrackKind::Hug, 0.0f};
                        break;
                }
            }
            auto grid = GridTracks::create(tracks);
            if (!grid) vorlin_foundation::fatal("random grid");
            l.grid = *grid;
        }
        return l;
    }

    vorlin_layout::auto_layout::FlowItem flow_item() {
        using namespace vorlin_layout::auto_layout;
        FlowItem item;
        item.sizing = {static_cast<Sizing>(below(3)), static_cast<Sizing>(below(3))};
        if (chance(30)) item.min.width = quarter_f(0, 50);
        if (chance(30)) item.min.height = quarter_f(0, 50);
        if (chance(30)) item.max.width = quarter_f(50, 500);
        if (chance(30)) item.max.height = quarter_f(50, 500);
        item.absolute = chance(10);
        item.span = static_cast<std::uint8_t>(chance(30) ? below(5) : 0);
        const float grows[] = {0.0f, 1.0f, 2.5f, 0.25f};
        item.grow = grows[below(4)];
        if (chance(25)) item.margin = {quarter_f(-8, 8), quarter_f(-8, 8), quarter_f(-8, 8), quarter_f(-8, 8)};
        if (chance(20)) item.align_self = static_cast<CrossAlign>(below(5));
        if (chance(10)) {
            Inset inset;
            if (chance(60)) inset.top = quarter_f(-20, 20);
            if (chance(60)) inset.right = quarter_f(-20, 20);
            if (chance(60)) inset.bottom = quarter_f(-20, 20);
            if (chance(60)) inset.left = quarter_f(-20, 20);
            item.inset = inset;
        }
        return item;
    }

    vorlin_scene::image::ImageFill image_fill() {
        vorlin_scene::image::ImageFill f;
        if (parts_.image_pool.empty()) {
            for (auto& b : f.image.bytes) b = static_cast<std::uint8_t>(below(256));
            f.size = {static_cast<std::uint32_t>(below(5000)), static_cast<std::uint32_t>(below(5000))};
        } else {
            const auto& [key, size] = parts_.image_pool[below(parts_.image_pool.size())];
            f.image = key;
            f.size = size;
        }
        f.scale = vorlin_scene::image::ImageScale::from_byte(static_cast<std::uint8_t>(below(4)));
        f.tile_scale = quarter_f(0.25, 4);
        f.opacity = quarter_f(0, 1);
        f.focus = {quarter_f(0, 1), quarter_f(0, 1)};
        return f;
    }

    // ---- Pools of texts, paths and paint records ------------------------------------------------

    void make_pools(std::size_t n) {
        const std::size_t k = std::max<std::size_t>(1, n / 20);
        library_ = {};
        texts_.clear();
        text_ids_.clear();
        paths_.clear();
        path_ids_.clear();
        records_.clear();
        paint_ids_.clear();
        text_paint_ids_.clear();
        if (parts_.texts) {
            const std::size_t definitions = below(4);
            for (std::size_t d = 0; d < definitions; ++d) {
                vorlin_text::library::TextStyleDefinition def;
                def.name = std::string("Style ") + char('A' + d);
                def.family = family();
                def.weight = static_cast<std::uint16_t>(100 * (1 + below(9)));
                def.italic = chance(30);
                def.size = quarter(8, 72);
                def.line_height = line_height();
                def.letter_spacing = letter_spacing();
                def.decoration = static_cast<vorlin_text::runs::TextDecoration>(below(3));
                def.case_ = static_cast<vorlin_text::runs::TextCase>(below(4));
                def.paragraph_spacing = quarter(0, 20);
                if (chance(40)) def.flow = text_flow();
                if (def.validate()) vorlin_foundation::fatal("random style definition");
                library_.styles.emplace(d + 1, def);
            }
            library_.next = definitions + 1;
            const std::uint64_t first = below(3);
            for (std::size_t i = 0; i < k; ++i) {
                texts_.emplace(first + i, std::make_shared<const vorlin_text::value::TextValue>(text_value()));
                text_ids_.push_back(first + i);
            }
        }
        if (parts_.paths) {
            const std::uint64_t first = below(3);
            for (std::size_t i = 0; i < k; ++i) {
                paths_.emplace(first + i, std::make_shared<const vorlin_scene::path::PathValue>(path_value()));
                path_ids_.push_back(first + i);
            }
        }
        if (parts_.paints) {
            std::uint64_t id = below(5);
            for (std::size_t i = 0; i < k; ++i) {
                records_.emplace(id, record(false));
                paint_ids_.push_back(id++);
                records_.emplace(id, record(true));
                text_paint_ids_.push_back(id++);
            }
        }
    }

    std::string family() {
        static const char* const families[] = {"Inter", "Source Serif 4", "Noto Sans JP", "Fira Code"};
        return families[below(4)];
    }

    vorlin_text::runs::LineHeight line_height() {
        using vorlin_text::runs::LineHeight;
        switch (below(3)) {
            case 0:
                return LineHeight::automatic();
            case 1:
                return LineHeight::pixels(quarter(4, 80));
            default:
                return LineHeight::percent(quarter(50, 200));
        }
    }

    vorlin_text::runs::LetterSpacing letter_spacing() {
        using vorlin_text::runs::LetterSpacing;
        return chance(50) ? LetterSpacing::pixels(quarter(-2, 5)) : LetterSpacing::percent(quarter(-5, 10));
    }

    std::optional<vorlin_text::runs::Color> maybe_color() {
        if (!chance(50)) return std::nullopt;
        return vorlin_text::runs::Color{static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
                                        static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256))};
    }

    vorlin_text::style::TextFlow text_flow() {
        using namespace vorlin_text::style;
        TextFlow f;
        f.columns = static_cast<std::uint8_t>(1 + below(3));
        if (chance(40)) f.gap = quarter(0, 40);
        if (chance(30)) {
            DropCap cap;
            cap.lines = static_cast<std::uint8_t>(2 + below(4));
            if (chance(50)) cap.family = family();
            if (chance(50)) cap.weight = static_cast<std::uint16_t>(100 * (1 + below(9)));
            cap.fill = maybe_color();
            if (chance(50)) cap.gap = quarter(0, 12);
            f.drop_cap = cap;
        }
        if (chance(30)) f.indent = ParagraphIndent{quarter(0, 40), chance(50)};
        f.hyphenate = chance(70);
        if (chance(30)) f.language = chance(50) ? "en-GB" : "de";
        if (chance(30)) {
            ListStyle list;
            switch (below(4)) {
                case 0:
                    list.marker = ListMarker::bullet();
                    break;
                case 1:
                    list.marker = ListMarker::number();
                    break;
                case 2:
                    list.marker = ListMarker::check();
                    break;
                default:
                    list.marker = ListMarker::custom("\xE2\x86\x92");
                    break;  // an arrow
            }
            if (chance(50)) list.indent = quarter(0, 40);
            list.start = static_cast<std::uint32_t>(1 + below(20));
            if (chance(50)) list.spacing = quarter(0, 10);
            f.list = list;
        }
        f.vertical_align = static_cast<VerticalAlign>(below(3));
        return f;
    }

    vorlin_text::value::TextValue text_value() {
        using namespace vorlin_text;
        static const char* const words[] = {
            "alpha", "beta", "\xC3\xA9mile", "\xE6\x97\xA5\xE6\x9C\xAC", "x", "hello world", "\t", "\n", "page", "42"};
        std::string content;
        const std::size_t count = below(12);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) content += ' ';
            content += words[below(10)];
        }
        style::TextStyle s;
        s.family = family();
        s.weight = static_cast<std::uint16_t>(100 * (1 + below(9)));
        s.size = quarter(6, 72);
        s.line_height = line_height();
        s.letter_spacing = letter_spacing();
        s.align = static_cast<style::TextAlign>(below(4));
        s.sizing = static_cast<style::TextSizing>(below(3));
        // About half the texts are plain, so a page has both kinds.
        if (chance(50)) {
            s.italic = chance(40);
            s.decoration = static_cast<runs::TextDecoration>(below(3));
            s.case_ = static_cast<runs::TextCase>(below(4));
            s.paragraph_spacing = chance(50) ? quarter(0, 20) : 0.0;
            s.truncate = chance(30);
            if (chance(30)) s.max_lines = static_cast<std::uint32_t>(1 + below(10));
            s.fractional = chance(15);
            if (!library_.styles.empty() && chance(40)) s.style_id = 1 + below(library_.styles.size());
            if (chance(40)) s.flow = text_flow();
        }
        std::vector<runs::StyleSpan> spans;
        if (chance(60) && !content.empty()) {
            // Cut points on character boundaries, in order.
            std::vector<std::size_t> cuts;
            for (std::size_t at = 0; at <= content.size(); ++at) {
                if (at == content.size() || (static_cast<unsigned char>(content[at]) & 0xC0) != 0x80) {
                    if (chance(25)) cuts.push_back(at);
                }
            }
            for (std::size_t c = 0; c + 1 < cuts.size() && spans.size() < 4; c += 2) {
                spans.push_back({{cuts[c], cuts[c + 1]}, run_style(s.run_style())});
            }
        }
        auto made = value::TextValue::create(std::move(content), std::move(s), std::move(spans));
        if (!made) vorlin_foundation::fatal("random text refused: " + made.error().debug_string());
        return std::move(*made);
    }

    vorlin_text::runs::RunStyle run_style(vorlin_text::runs::RunStyle r) {
        using namespace vorlin_text::runs;
        if (chance(30)) r.family = family();
        if (chance(30)) r.weight = static_cast<std::uint16_t>(100 * (1 + below(9)));
        if (chance(30)) r.italic = !r.italic;
        if (chance(30)) r.size = quarter(6, 72);
        r.fill = maybe_color();
        if (!library_.styles.empty() && chance(30)) r.style_id = 1 + below(library_.styles.size());
        if (chance(40)) {
            static const char* const tags[] = {"kern", "liga", "ss01", "tnum", "zero"};
            std::map<std::string, std::uint16_t> chosen;
            for (const char* tag : tags) {
                if (chance(40)) chosen[tag] = static_cast<std::uint16_t>(below(3));
            }
            for (const auto& [tag, value] : chosen) r.features.push_back(FontFeature::make(tag, value));
        }
        if (chance(30)) r.baseline_shift = quarter(-10, 10);
        if (chance(30)) r.link = chance(50) ? "https://example.com/page" : "mailto:team@example.com";
        if (chance(30)) {
            r.decoration_line.style = static_cast<LineStyle>(below(5));
            r.decoration_line.thickness = quarter(0, 5);
            if (chance(50)) r.decoration_line.offset = quarter(-5, 5);
        }
        if (chance(30)) {
            RunBackground b;
            b.fill = {static_cast<std::uint8_t>(below(256)), 0, 0, 255};
            b.radius = quarter(0, 8);
            b.padding = {quarter(0, 4), quarter(0, 4)};
            r.background = b;
        }
        r.decoration = static_cast<TextDecoration>(below(3));
        return r;
    }

    vorlin_scene::path::PathValue path_value() {
        using namespace vorlin_scene::path;
        std::vector<Contour> contours(chance(30) ? 2 + below(2) : 1);
        for (auto& c : contours) {
            c.closed = chance(50);
            c.points.resize(2 + below(5));
            for (auto& p : c.points) {
                p.anchor = {quarter(-200, 200), quarter(-200, 200)};
                p.handle_in =
                    chance(50) ? p.anchor : vorlin_foundation::geometry::Point{quarter(-200, 200), quarter(-200, 200)};
                p.handle_out =
                    chance(50) ? p.anchor : vorlin_foundation::geometry::Point{quarter(-200, 200), quarter(-200, 200)};
                p.mirrored = chance(30);
            }
        }
        auto made = PathValue::compound(contours);
        if (!made) vorlin_foundation::fatal("random path refused");
        return std::move(*made);
    }

    vorlin_scene::paints::Paint paint() {
        using namespace vorlin_scene::paints;
        Paint p;
        p.visible = chance(85);
        p.opacity = quarter_f(0, 1);
        p.blend = *vorlin_paint::blend::BlendMode::from_code(static_cast<std::uint8_t>(below(18)));
        if (chance(60)) {
            p.kind = Solid{static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
                           static_cast<std::uint8_t>(below(256))};
            return p;
        }
        vorlin_paint::gradient::Gradient g;
        g.kind = *vorlin_paint::gradient::GradientKind::from_code(static_cast<std::uint8_t>(below(4)));
        g.stops.resize(2 + below(4));
        for (auto& stop : g.stops) {
            stop.position = quarter_f(0, 1);
            stop.color = {static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
                          static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256))};
        }
        g.transform = {quarter(0.25, 2), quarter(-1, 1), quarter(-1, 1), 0.0, quarter(0.25, 2), quarter(-1, 1)};
        auto valid = std::move(g).validated();
        if (!valid) vorlin_foundation::fatal("random gradient refused");
        p.kind = std::move(*valid);
        return p;
    }

    vorlin_scene::paints::PaintRecord record(bool for_text) {
        using namespace vorlin_scene::paints;
        PaintRecord r;
        for (std::size_t i = below(4); i > 0; --i) r.fills.push_back(paint());
        for (std::size_t i = below(3); i > 0; --i) r.strokes.push_back(paint());
        if (chance(30)) r.stroke.dash = StrokeDash{quarter_f(0.25, 20), quarter_f(0, 20)};
        if (chance(30))
            r.stroke.sides = StrokeSides{quarter_f(0, 8), quarter_f(0, 8), quarter_f(0, 8), quarter_f(0, 8)};
        r.stroke.cap = *StrokeCap::from_code(static_cast<std::uint8_t>(below(3)));
        r.stroke.join = *StrokeJoin::from_code(static_cast<std::uint8_t>(below(3)));
        r.layer.opacity = quarter_f(0, 1);
        r.layer.blend =
            chance(50) ? LayerBlend::PassThrough
                       : LayerBlend(*vorlin_paint::blend::BlendMode::from_code(static_cast<std::uint8_t>(below(18))));
        if (chance(30)) r.inner_shadow = shadow();
        if (chance(30)) r.background_blur = quarter_f(0, 20);
        if (chance(30)) r.corners = CornerRadii{quarter_f(0, 20), quarter_f(0, 20), quarter_f(0, 20), quarter_f(0, 20)};
        if (chance(30)) r.drop_shadows.resize(1 + below(15));
        for (auto& s : r.drop_shadows) s = shadow();
        if (chance(30)) r.inner_shadows.resize(1 + below(15));
        for (auto& s : r.inner_shadows) s = shadow();
        if (chance(30)) {
            r.wrap = TextWrap{quarter_f(-20, 20), static_cast<WrapSide>(below(6)), static_cast<WrapAround>(below(2))};
        }
        if (for_text && chance(40)) r.continues = 1 + below(1000);
        if (r.is_default()) r.fills.push_back(paint());
        const auto kind = for_text ? vorlin_scene::node::NodeKind::Text(0) : vorlin_scene::node::NodeKind::Rectangle;
        auto valid = PaintRecord::validated(r, kind);
        if (!valid) vorlin_foundation::fatal("random paint record refused: " + valid.error().debug_string());
        return std::move(*valid);
    }

    std::mt19937_64 rng_;
    PageParts parts_;
    vorlin_text::library::TextStyleLibrary library_;
    std::map<std::uint64_t, std::shared_ptr<const vorlin_text::value::TextValue>> texts_;
    std::vector<std::uint64_t> text_ids_;
    std::map<std::uint64_t, std::shared_ptr<const vorlin_scene::path::PathValue>> paths_;
    std::vector<std::uint64_t> path_ids_;
    std::map<std::uint64_t, vorlin_scene::paints::PaintRecord> records_;
    std::vector<std::uint64_t> paint_ids_;
    std::vector<std::uint64_t> text_paint_ids_;
};

}  // namespace vorlin_document::testing
