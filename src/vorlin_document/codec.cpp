// The scene codec: choosing and writing a body, the envelope, and reading every generation.
//
// Reading follows a fixed order so that a damaged string always gives the same error: the lengths
// and counts first (Capacity before any length test), then the layout, then the checksum, then the
// chunks, then the camera and every node, and last the scene build.
#include "vorlin_document/codec.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/names.hpp"
#include "vorlin_document/fill_chunk.hpp"
#include "vorlin_document/flow_chunk.hpp"
#include "vorlin_document/grid_chunk.hpp"
#include "vorlin_document/paint_chunk.hpp"
#include "vorlin_document/paint_extension_chunk.hpp"
#include "vorlin_document/path_chunk.hpp"
#include "vorlin_document/rich_text_chunk.hpp"
#include "vorlin_document/text_chunk.hpp"
#include "vorlin_foundation/checksum.hpp"

namespace vorlin_document::codec {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::bytes::load;
using vorlin_foundation::bytes::load_f32;
using vorlin_foundation::bytes::load_f64;
using vorlin_foundation::bytes::load_u64;
using vorlin_foundation::bytes::store;
using vorlin_foundation::camera::CameraSnap;
using vorlin_foundation::checksum::fnv1a;
using vorlin_foundation::checksum::fnv1a_pair;
using vorlin_foundation::checksum::fnv_offset_basis;
using vorlin_foundation::geometry::coordinate_limit;
using vorlin_foundation::geometry::Rect;
using vorlin_layout::constraints::Constraint;
using vorlin_scene::node::MaskMode;
using vorlin_scene::node::Node;
using vorlin_scene::node::NodeKind;
using vorlin_scene::node::NodeProperties;
using vorlin_scene::node::NodeSpec;
using vorlin_scene::node::Shape;
using vorlin_scene::scene::SceneTables;
using vorlin_scene::style::DropShadow;
using vorlin_scene::style::LayerBlur;
using vorlin_scene::style::NodeStyle;
using vorlin_scene::style::Stroke;
using vorlin_scene::style::StrokeAlign;

constexpr std::size_t magic_bytes = 8;
constexpr std::size_t envelope_header = 48;
constexpr std::size_t min_envelope_bytes = 128;
constexpr std::size_t bare_header = 64;     // magic, camera, next id, count
constexpr std::size_t flagged_header = 72;  // generations 5 to 7 add the option flag
constexpr std::size_t trailer_bytes = 8;
constexpr std::size_t compact_record = 44;
constexpr std::size_t node_record = 108;
constexpr std::size_t style_record = 48;
constexpr std::size_t chunk_frame = 16;  // tag and length of a tagged chunk

constexpr std::uint8_t style_has_stroke = 0x01;
constexpr std::uint8_t style_has_shadow = 0x02;
constexpr std::uint8_t style_has_blur = 0x04;

// The magic of generation g is "IVORLIN" followed by the digit g.
constexpr std::string_view magic_prefix = "IVORLIN";
constexpr int envelope_generation = 2;
constexpr int named_generation = 8;

// The generation a magic names, 0 for none.
int generation_of(ByteSpan bytes) {
    if (bytes.size() < magic_bytes) return 0;
    const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), magic_bytes);
    if (!magic.starts_with(magic_prefix)) return 0;
    const char digit = magic.back();
    return digit >= '1' && digit <= '8' ? digit - '0' : 0;
}

// Generations of a body that stands on its own (the envelope holds one of these).
bool is_body_generation(int g) { return g == 1 || (g >= 3 && g <= 7); }

void write_magic(std::uint8_t* at, int generation) {
    std::copy(magic_prefix.begin(), magic_prefix.end(), at);
    at[7] = static_cast<std::uint8_t>('0' + generation);
}

// ---- Tagged chunks of generation 7 ------------------------------------------------------------

enum class Tag : std::uint8_t { Flow = 0, Path, Fill, Paint, PaintExtension, RichText, Grid };
constexpr std::size_t tag_count = 7;
constexpr std::size_t slot(Tag tag) { return static_cast<std::size_t>(tag); }

struct TagInfo {
    std::array<char, 8> name;
    std::size_t largest;
};

// In the order the chunks must stand.
constexpr std::array<TagInfo, tag_count> tags = {{
    {{'F', 'L', 'O', 'W', 0, 0, 0, 0}, flow_chunk::max_chunk_bytes},
    {{'P', 'A', 'T', 'H', 0, 0, 0, 0}, path_chunk::max_chunk_bytes},
    {{'F', 'I', 'L', 'L', 0, 0, 0, 0}, 130'000'016},
    {{'P', 'A', 'I', 'N', 'T', 0, 0, 0}, paint_chunk::max_chunk_bytes},
    {{'P', 'A', 'I', 'N', 'T', 'X', '0', '1'}, paint_extension_chunk::max_chunk_bytes},
    {{'T', 'X', 'R', 'I', 'C', 'H', 0, 0}, rich_text_chunk::max_chunk_bytes},
    {{'G', 'R', 'I', 'D', 0, 0, 0, 0}, grid_chunk::max_chunk_bytes},
}};

std::optional<std::size_t> tag_index(const std::uint8_t* at) {
    for (std::size_t i = 0; i < tag_count; ++i) {
        if (std::equal(tags[i].name.begin(), tags[i].name.end(), at,
                       [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; })) {
            return i;
        }
    }
    return std::nullopt;
}

// ---- Camera and policy ------------------------------------------------------------------------

// The reader's test of a stored camera: centre, then viewport, then Camera::create.
Result<Camera> checked_camera(double cx, double cy, double zoom, double width, double height) {
    if (!std::isfinite(cx) || !std::isfinite(cy)) return fail(ErrorKind::NonFinite);
    if (std::fabs(cx) > coordinate_limit || std::fabs(cy) > coordinate_limit) return fail(ErrorKind::CoordinateRange);
    const auto viewport_side = [](double v) { return v > 0.0 && v <= vorlin_foundation::camera::max_viewport_side; };
    if (!viewport_side(width) || !viewport_side(height)) return fail(ErrorKind::InvalidViewport);
    return Camera::create(cx, cy, zoom, width, height);
}

void write_camera(std::uint8_t* at, const Camera& camera) {
    store(at, camera.center.x);
    store(at + 8, camera.center.y);
    store(at + 16, camera.zoom);
    store(at + 24, camera.viewport.width);
    store(at + 32, camera.viewport.height);
}

Result<Camera> read_camera(const std::uint8_t* at) {
    return checked_camera(load_f64(at), load_f64(at + 8), load_f64(at + 16), load_f64(at + 24), load_f64(at + 32));
}

void write_policy(std::uint8_t* at, const CameraPolicy& policy) {
    store(at, policy.min_zoom);
    store(at + 8, policy.max_zoom);
    store(at + 16, policy.pan_extent.value_or(0.0));
    store(at + 24, static_cast<double>(static_cast<std::uint8_t>(policy.snap.kind)));
    store(at + 32, policy.snap.kind == CameraSnap::Kind::Device ? policy.snap.scale : 1.0);
}

Result<CameraPolicy> read_policy(const std::uint8_t* at) {
    const double min_zoom = load_f64(at);
    const double max_zoom = load_f64(at + 8);
    const double pan = load_f64(at + 16);
    const double kind = load_f64(at + 24);
    const double scale = load_f64(at + 32);
    CameraPolicy policy;
    if (kind == 0.0 || kind == 1.0) {
        if (scale != 1.0) return fail(ErrorKind::InvalidPolicy);
        policy.snap = kind == 0.0 ? CameraSnap::none() : CameraSnap::logical();
    } else if (kind == 2.0) {
        if (!(std::isfinite(scale) && scale > 0.0 && scale <= vorlin_foundation::camera::max_device_scale)) {
            return fail(ErrorKind::InvalidPolicy);
        }
        policy.snap = CameraSnap::device(scale);
    } else {
        return fail(ErrorKind::InvalidPolicy);
    }
    if (!std::isfinite(min_zoom) || !std::isfinite(max_zoom) || min_zoom < vorlin_foundation::camera::lowest_zoom ||
        max_zoom > vorlin_foundation::camera::highest_zoom || min_zoom > max_zoom) {
        return fail(ErrorKind::InvalidPolicy);
    }
    if (pan != 0.0) {
        if (!(std::isfinite(pan) && pan > 0.0 && pan <= coordinate_limit)) return fail(ErrorKind::InvalidPolicy);
        policy.pan_extent = pan;
    }
    policy.min_zoom = min_zoom;
    policy.max_zoom = max_zoom;
    return policy;
}

// ---- Writing a body ---------------------------------------------------------------------------

bool is_compact_node(const Node& node) {
    return !node.parent() && node.kind() == NodeKind::Rectangle && node.transform().is_identity() &&
           node.properties() == NodeProperties{};
}

void write_node_record(std::uint8_t* at, const Node& node, int generation) {
    const NodeProperties& p = node.properties();
    const Rect& b = node.local_bounds();
    store(at, node.id());
    store(at + 8, node.parent().raw());
    at[16] = node.kind().code();
    at[17] = static_cast<std::uint8_t>((p.hidden ? 1 : 0) | (p.locked ? 2 : 0) | (p.clip_children ? 4 : 0));
    at[18] = static_cast<std::uint8_t>(p.constraints.horizontal);
    at[19] = static_cast<std::uint8_t>(p.constraints.vertical);
    if (generation >= 6) {
        at[20] = p.mask.enabled ? 1 : 0;
        at[21] = static_cast<std::uint8_t>(p.mask.mode);
    }
    store(at + 24, b.min_x);
    store(at + 32, b.min_y);
    store(at + 40, b.max_x - b.min_x);
    store(at + 48, b.max_y - b.min_y);
    const auto t = node.transform().values();
    for (std::size_t k = 0; k < 6; ++k) store(at + 56 + 8 * k, t[k]);
    store(at + 104, node.color());
}

void write_style_record(std::uint8_t* at, const NodeStyle& style) {
    std::uint8_t presence = 0;
    if (const auto& stroke = style.stroke) {
        presence |= style_has_stroke;
        at[1] = static_cast<std::uint8_t>(stroke->align);
        store(at + 4, stroke->color);
        store(at + 8, stroke->weight);
    }
    store(at + 12, style.corner_radius);
    if (const auto& shadow = style.effects.drop_shadow) {
        presence |= style_has_shadow;
        std::copy(shadow->color.begin(), shadow->color.end(), at + 16);
        store(at + 20, shadow->offset.x);
        store(at + 24, shadow->offset.y);
        store(at + 28, shadow->blur);
        store(at + 32, shadow->spread);
    }
    if (const auto& blur = style.effects.layer_blur) {
        presence |= style_has_blur;
        store(at + 36, blur->radius);
    }
    at[0] = presence;
}

void write_tag_frame(std::uint8_t* at, std::size_t index, std::size_t length) {
    std::copy(tags[index].name.begin(), tags[index].name.end(), at);
    store(at + 8, static_cast<std::uint64_t>(length));
}

// The envelope being written; the body starts after the envelope header.
struct Output {
    Bytes bytes;
    std::size_t body_start = envelope_header;

    std::uint8_t* at(std::size_t offset) { return bytes.data() + offset; }
};

// Closes the body and then the envelope with their checksums, hashing the body once for both.
void close_layers(Output& out) {
    const std::size_t body_end = out.bytes.size() - 2 * trailer_bytes;  // before the body's trailer
    std::uint64_t body = fnv_offset_basis;
    std::uint64_t envelope = fnv1a(ByteSpan(out.bytes).first(out.body_start));
    fnv1a_pair(ByteSpan(out.bytes).subspan(out.body_start, body_end - out.body_start), body, envelope);
    store(out.at(body_end), body);
    envelope = fnv1a(ByteSpan(out.bytes).subspan(body_end, trailer_bytes), envelope);
    store(out.at(body_end + trailer_bytes), envelope);
}

void write_compact(Output& out, const Scene& scene, const Camera& camera) {
    const std::size_t n = scene.node_count();
    std::uint8_t* at = out.at(out.body_start);
    write_magic(at, 1);
    write_camera(at + 8, camera);
    store(at + 48, scene.next_id());
    store(at + 56, static_cast<std::uint64_t>(n));
    at += bare_header;
    for (const Node& node : scene.nodes()) {
        const Rect& b = node.local_bounds();
        store(at, node.id());
        store(at + 8, b.min_x);
        store(at + 16, b.min_y);
        store(at + 24, b.max_x - b.min_x);
        store(at + 32, b.max_y - b.min_y);
        store(at + 40, node.color());
        at += compact_record;
    }
}

struct Chunks {
    std::array<std::optional<Bytes>, tag_count> optional;
    Bytes text;
};

}  // namespace

Result<Bytes> encode_document(const Scene& scene, const Camera& camera, const CameraPolicy& policy) {
    if (!(camera.zoom >= policy.min_zoom && camera.zoom <= policy.max_zoom)) return fail(ErrorKind::InvalidZoom);
    // A file that no reader takes back must not be written: the policy and camera get the reader's
    // own tests (a default camera has an empty viewport, which a reader refuses).
    if (!policy.validate()) return fail(ErrorKind::InvalidPolicy);
    if (auto ok = checked_camera(camera.center.x, camera.center.y, camera.zoom, camera.viewport.width,
                                 camera.viewport.height);
        !ok) {
        return std::unexpected(ok.error());
    }

    const std::size_t n = scene.node_count();
    const auto& nodes = scene.nodes();
    const bool compact = !scene.single_precision() && text_table(scene).library()->styles.empty() &&
                         std::all_of(nodes.begin(), nodes.end(), is_compact_node);
    Output out;
    if (compact) {
        out.bytes.resize(envelope_header + bare_header + compact_record * n + 2 * trailer_bytes);
        write_magic(out.at(0), envelope_generation);
        write_policy(out.at(magic_bytes), policy);
        write_compact(out, scene, camera);
        close_layers(out);
        return std::move(out.bytes);
    }

    const NodeUse use = node_use(scene);
    // The scene holds paint lists of any length, the paint chunk at most 32 paints a list and 64
    // stops a gradient: a longer one would be written but never read back.
    for (const PaintId id : use.paint_ids) {
        if (!paint_chunk::fits(*paint_table(scene).get(id))) return fail(ErrorKind::Capacity);
    }
    Chunks chunks;
    if (use.flow) chunks.optional[slot(Tag::Flow)] = flow_chunk::encode_flow_chunk(scene);
    if (!use.paths.empty()) chunks.optional[slot(Tag::Path)] = path_chunk::encode_path_chunk(scene, use);
    if (use.fill) chunks.optional[slot(Tag::Fill)] = fill_chunk::encode_fill_chunk(scene);
    if (!use.paints.empty()) {
        chunks.optional[slot(Tag::Paint)] = paint_chunk::encode_paint_chunk(scene, use);
        if (paint_extension_chunk::has_paint_extensions(scene, use)) {
            chunks.optional[slot(Tag::PaintExtension)] =
                paint_extension_chunk::encode_paint_extension_chunk(scene, use);
        }
    }
    if (rich_text_chunk::has_rich_text(scene, use)) {
        chunks.optional[slot(Tag::RichText)] = rich_text_chunk::encode_rich_text_chunk(scene, use);
    }
    if (use.grid) chunks.optional[slot(Tag::Grid)] = grid_chunk::encode_grid_chunk(scene);
    const bool any_chunk =
        std::any_of(chunks.optional.begin(), chunks.optional.end(), [](const auto& c) { return c.has_value(); });

    const int generation = any_chunk || use.styles ? 7 : use.masks ? 6 : scene.single_precision() ? 5 : 4;
    const std::size_t header = generation >= 5 ? flagged_header : bare_header;
    std::size_t body = header + node_record * n + trailer_bytes;
    if (generation == 7) {
        chunks.text = text_chunk::encode_text_chunk(scene, use);
        if (chunks.text.size() > max_text_chunk_bytes) return fail(ErrorKind::Capacity);
        body += 16 + style_record * n + 8 + chunks.text.size();
        for (std::size_t i = 0; i < tag_count; ++i) {
            if (!chunks.optional[i]) continue;
            if (chunks.optional[i]->size() > tags[i].largest) return fail(ErrorKind::Capacity);
            body += chunk_frame + chunks.optional[i]->size();
        }
    }

    out.bytes.resize(envelope_header + body + trailer_bytes);
    write_magic(out.at(0), envelope_generation);
    write_policy(out.at(magic_bytes), policy);
    std::uint8_t* at = out.at(out.body_start);
    write_magic(at, generation);
    write_camera(at + 8, camera);
    store(at + 48, scene.next_id());
    store(at + 56, static_cast<std::uint64_t>(n));
    if (generation >= 5) store(at + 64, std::uint64_t{scene.single_precision() ? 1u : 0u});
    at += header;
    // Node and style records are written in one walk over the nodes: the style table starts
    // after the node records.
    std::uint8_t* style_at = at + node_record * n + 16;
    for (const Node& node : nodes) {
        write_node_record(at, node, generation);
        at += node_record;
        if (generation == 7) {
            write_style_record(style_at, node.properties().style);
            style_at += style_record;
        }
    }
    if (generation == 7) {
        std::copy_n("STYLE", 5, at);
        store(at + 8, static_cast<std::uint64_t>(n));
        at = style_at;
        store(at, static_cast<std::uint64_t>(chunks.text.size()));
        at = std::copy(chunks.text.begin(), chunks.text.end(), at + 8);
        for (std::size_t i = 0; i < tag_count; ++i) {
            if (!chunks.optional[i]) continue;
            write_tag_frame(at, i, chunks.optional[i]->size());
            at = std::copy(chunks.optional[i]->begin(), chunks.optional[i]->end(), at + chunk_frame);
        }
    }
    close_layers(out);
    return std::move(out.bytes);
}

namespace {

// ---- Reading a body ---------------------------------------------------------------------------

// The trailer test of a body, against a hash computed while the envelope was checked when given.
bool checksum_holds(ByteSpan body, std::optional<std::uint64_t> known) {
    const std::size_t end = body.size() - trailer_bytes;
    const std::uint64_t hash = known ? *known : fnv1a(body.first(end));
    return load_u64(body.data() + end) == hash;
}

// The stored next id must not lie below what the built scene computed; the scene then takes it.
Result<DecodedScene> with_next_id(Scene scene, Camera camera, std::uint64_t stored) {
    if (stored < scene.next_id()) return fail(ErrorKind::InvalidDocument);
    scene.raise_next_id(stored);
    return DecodedScene{std::move(scene), camera};
}

Result<DecodedScene> read_compact(ByteSpan body, std::optional<std::uint64_t> known) {
    const std::uint8_t* p = body.data();
    const std::uint64_t n = load_u64(p + 56);
    if (n > vorlin_scene::scene::max_nodes) return fail(ErrorKind::Capacity);
    if (body.size() != bare_header + compact_record * n + trailer_bytes) return fail(ErrorKind::InvalidDocument);
    if (!checksum_holds(body, known)) return fail(ErrorKind::Checksum);
    auto camera = read_camera(p + 8);
    if (!camera) return std::unexpected(camera.error());

    std::vector<Shape> shapes;
    shapes.reserve(n);
    const std::uint8_t* at = p + bare_header;
    for (std::uint64_t i = 0; i < n; ++i, at += compact_record) {
        auto rect = Rect::from_origin_size(load_f64(at + 8), load_f64(at + 16), load_f64(at + 24), load_f64(at + 32));
        if (!rect) return std::unexpected(rect.error());
        const std::uint64_t id = load_u64(at);
        if (!vorlin_scene::node::is_valid_id(id)) return fail(ErrorKind::InvalidDocument);
        shapes.push_back(Shape{*rect, id, load<std::uint32_t>(at + 40)});
    }
    auto scene = Scene::from_shapes(shapes);
    if (!scene) return std::unexpected(scene.error());
    return with_next_id(std::move(*scene), *camera, load_u64(p + 48));
}

// Where the parts of a generation-7 body lie.
struct Layout {
    std::size_t header = 0;
    std::size_t styles = 0;  // first style record
    ByteSpan text;
    std::array<std::optional<ByteSpan>, tag_count> chunks;
};

Result<Layout> read_layout(ByteSpan body, int generation, std::uint64_t n) {
    Layout layout;
    layout.header = generation >= 5 ? flagged_header : bare_header;
    const std::size_t nodes_end = layout.header + node_record * n;
    if (generation < 7) {
        if (body.size() != nodes_end + trailer_bytes) return fail(ErrorKind::InvalidDocument);
        return layout;
    }
    const std::size_t end = body.size() - trailer_bytes;
    const std::size_t text_length_at = nodes_end + 16 + style_record * n;
    if (body.size() < text_length_at + 8 + trailer_bytes) return fail(ErrorKind::InvalidDocument);
    const std::uint8_t* p = body.data();
    const std::uint64_t text_length = load_u64(p + text_length_at);
    if (text_length > max_text_chunk_bytes || text_length > end - (text_length_at + 8)) {
        return fail(ErrorKind::InvalidDocument);
    }
    constexpr std::uint8_t style_tag[8] = {'S', 'T', 'Y', 'L', 'E', 0, 0, 0};
    if (!std::equal(style_tag, style_tag + 8, p + nodes_end) || load_u64(p + nodes_end + 8) != n) {
        return fail(ErrorKind::InvalidDocument);
    }
    layout.styles = nodes_end + 16;
    layout.text = body.subspan(text_length_at + 8, text_length);

    std::size_t at = text_length_at + 8 + text_length;
    std::size_t next_tag = 0;  // tags stand in table order, each once
    while (at < end) {
        if (end - at < chunk_frame) return fail(ErrorKind::InvalidDocument);
        const auto index = tag_index(p + at);
        if (!index || *index < next_tag) return fail(ErrorKind::InvalidDocument);
        const std::uint64_t length = load_u64(p + at + 8);
        if (length > tags[*index].largest || length > end - at - chunk_frame) return fail(ErrorKind::InvalidDocument);
        layout.chunks[*index] = body.subspan(at + chunk_frame, length);
        next_tag = *index + 1;
        at += chunk_frame + length;
    }
    return layout;
}

// The decoded side tables of a generation-7 body.
struct SideTables {
    IdMap<flow_chunk::FlowEntry> flow;
    IdMap<grid_chunk::GridEntry> grid;
    IdMap<vorlin_scene::image::ImageFill> fill;
    IdMap<PaintId> paints;
    IdMap<vorlin_scene::node::PathId> path_nodes;
    IdMap<vorlin_scene::node::TextId> text_nodes;
    bool has_path_chunk = false;
    SceneTables tables;
};

Result<SideTables> read_side_tables(const Layout& layout) {
    SideTables side;
    const auto& c = layout.chunks;
    if (c[slot(Tag::Flow)]) {
        auto flow = flow_chunk::decode_flow_chunk(*c[slot(Tag::Flow)]);
        if (!flow) return std::unexpected(flow.error());
        side.flow = std::move(*flow);
    }
    if (c[slot(Tag::Path)]) {
        auto paths = path_chunk::decode_path_chunk(*c[slot(Tag::Path)]);
        if (!paths) return std::unexpected(paths.error());
        side.path_nodes = std::move(paths->nodes);
        side.tables.paths = std::make_shared<const vorlin_scene::path::PathTable>(std::move(paths->table));
        side.has_path_chunk = true;
    }
    if (c[slot(Tag::Fill)]) {
        auto fill = fill_chunk::decode_fill_chunk(*c[slot(Tag::Fill)]);
        if (!fill) return std::unexpected(fill.error());
        side.fill = std::move(*fill);
    }
    paint_extension_chunk::PaintExtensions extensions;
    if (c[slot(Tag::PaintExtension)]) {
        auto decoded = paint_extension_chunk::decode_paint_extension_chunk(*c[slot(Tag::PaintExtension)]);
        if (!decoded) return std::unexpected(decoded.error());
        extensions = std::move(*decoded);
        if (!c[slot(Tag::Paint)] && !extensions.empty()) return fail(ErrorKind::InvalidDocument);
    }
    if (c[slot(Tag::Paint)]) {
        auto paints = paint_chunk::decode_paint_chunk(*c[slot(Tag::Paint)], extensions);
        if (!paints) return std::unexpected(paints.error());
        side.paints = std::move(paints->assignments);
        side.tables.paints = std::make_shared<const PaintTable>(paint_table_from_records(std::move(paints->records)));
    }
    if (c[slot(Tag::Grid)]) {
        auto grid = grid_chunk::decode_grid_chunk(*c[slot(Tag::Grid)]);
        if (!grid) return std::unexpected(grid.error());
        side.grid = std::move(*grid);
    }
    auto texts = text_chunk::decode_text_chunks(layout.text, c[slot(Tag::RichText)]);
    if (!texts) return std::unexpected(texts.error());
    side.text_nodes = std::move(texts->nodes);
    side.tables.texts = std::make_shared<const vorlin_scene::text::TextTable>(std::move(texts->table));
    return side;
}

bool all_zero(const std::uint8_t* at, std::size_t count) {
    return std::all_of(at, at + count, [](std::uint8_t b) { return b == 0; });
}

Result<NodeStyle> read_style_record(const std::uint8_t* at) {
    const std::uint8_t presence = at[0];
    if (presence > 7 || at[2] != 0 || at[3] != 0 || !all_zero(at + 40, 8) || at[1] > 2) {
        return fail(ErrorKind::InvalidDocument);
    }
    NodeStyle style;
    if (presence & style_has_stroke) {
        style.stroke = Stroke{load<std::uint32_t>(at + 4), load_f32(at + 8), static_cast<StrokeAlign>(at[1])};
    } else if (at[1] != 0 || !all_zero(at + 4, 8)) {
        return fail(ErrorKind::InvalidDocument);
    }
    style.corner_radius = load_f32(at + 12);
    if (presence & style_has_shadow) {
        DropShadow shadow;
        std::copy_n(at + 16, 4, shadow.color.begin());
        shadow.offset.x = load_f32(at + 20);
        shadow.offset.y = load_f32(at + 24);
        shadow.blur = load_f32(at + 28);
        shadow.spread = load_f32(at + 32);
        style.effects.drop_shadow = shadow;
    } else if (!all_zero(at + 16, 20)) {
        return fail(ErrorKind::InvalidDocument);
    }
    if (presence & style_has_blur) {
        style.effects.layer_blur = LayerBlur{load_f32(at + 36)};
    } else if (!all_zero(at + 36, 4)) {
        return fail(ErrorKind::InvalidDocument);
    }
    return style;
}

// The node's kind when the generation allows it and its text or path entry exists.
std::optional<NodeKind> kind_of(std::uint8_t code, int generation, std::uint64_t id, const SideTables& side) {
    switch (code) {
        case 0:
            return NodeKind::Rectangle;
        case 1:
            return NodeKind::Group;
        case 2:
            if (generation >= 4) return NodeKind::Frame;
            break;
        case 3:
            if (generation >= 7) return NodeKind::Ellipse;
            break;
        case 4:
            if (generation >= 7) {
                if (const auto* text = side.text_nodes.find(id)) return NodeKind::Text(*text);
            }
            break;
        case 5:
            if (generation >= 7) {
                if (const auto* path = side.path_nodes.find(id)) return NodeKind::Path(*path);
            }
            break;
        default:
            break;
    }
    return std::nullopt;
}

// How many nodes found an entry in each side table that must have no entry without a node.
struct Hits {
    std::size_t flow = 0;
    std::size_t fill = 0;
    std::size_t paint = 0;
    std::size_t text_nodes = 0;
    std::size_t path_nodes = 0;
};

Result<Node> read_node(const std::uint8_t* at, const std::uint8_t* style_at, int generation, const SideTables& side,
                       Hits& hits) {
    const std::uint64_t id = load_u64(at);
    const std::uint8_t flags = at[17];
    const std::uint8_t horizontal = at[18];
    const std::uint8_t vertical = at[19];
    const auto kind = kind_of(at[16], generation, id, side);
    // Constraints from generation 4 on, masks from generation 6 on; zero bytes before.
    const bool constraints_ok = generation >= 4 ? horizontal < 5 && vertical < 5 : horizontal == 0 && vertical == 0;
    const bool mask_ok =
        generation >= 6 ? at[20] <= 1 && at[21] < 3 && at[22] == 0 && at[23] == 0 : all_zero(at + 20, 4);
    const bool bytes_ok = kind.has_value() && flags < 8 && constraints_ok && mask_ok;
    if (!bytes_ok) return fail(ErrorKind::InvalidDocument);

    NodeSpec spec;
    spec.id = id;
    spec.parent = load_u64(at + 8);
    spec.kind = *kind;
    NodeProperties& p = spec.properties;
    if (style_at != nullptr) {
        auto style = read_style_record(style_at);
        if (!style) return std::unexpected(style.error());
        p.style = *style;
    }
    auto bounds = Rect::from_origin_size(load_f64(at + 24), load_f64(at + 32), load_f64(at + 40), load_f64(at + 48));
    if (!bounds) return std::unexpected(bounds.error());
    spec.local_bounds = *bounds;
    std::array<double, 6> t;
    for (std::size_t k = 0; k < 6; ++k) t[k] = load_f64(at + 56 + 8 * k);
    auto transform = checked_affine(t);
    if (!transform) return std::unexpected(transform.error());
    spec.transform = *transform;
    spec.color = load<std::uint32_t>(at + 104);

    p.hidden = (flags & 1) != 0;
    p.locked = (flags & 2) != 0;
    p.clip_children = (flags & 4) != 0;
    p.constraints.horizontal = static_cast<Constraint>(horizontal);
    p.constraints.vertical = static_cast<Constraint>(vertical);
    if (generation >= 6) {
        p.mask.enabled = at[20] == 1;
        p.mask.mode = static_cast<MaskMode>(at[21]);
    }
    const grid_chunk::GridEntry* grid = side.grid.find(id);
    if (const auto* flow = side.flow.find(id)) {
        if (flow->layout) p.flow = layout_with_grid(*flow->layout, side.grid, id);
        p.flow_item = flow->item;
        ++hits.flow;
    }
    p.flow_item.span = grid != nullptr ? grid->span : 0;
    if (const auto* fill = side.fill.find(id)) {
        p.image = *fill;
        ++hits.fill;
    }
    if (const auto* paint = side.paints.find(id)) {
        // The one paint id that stands for "no paint" in a node cannot name a record.
        if (*paint == vorlin_scene::node::OptionalPaintId::absent_value) return fail(ErrorKind::InvalidDocument);
        p.paint = *paint;
        ++hits.paint;
    }
    hits.text_nodes += spec.kind.is_text() ? 1 : 0;
    hits.path_nodes += spec.kind.is_path() ? 1 : 0;
    return Node::create(spec);
}

Result<DecodedScene> read_nodes(ByteSpan body, int generation, std::optional<std::uint64_t> known) {
    const std::uint8_t* p = body.data();
    const std::uint64_t n = load_u64(p + 56);
    if (n > vorlin_scene::scene::max_nodes) return fail(ErrorKind::Capacity);
    auto layout = read_layout(body, generation, n);
    if (!layout) return std::unexpected(layout.error());
    if (!checksum_holds(body, known)) return fail(ErrorKind::Checksum);

    SideTables side;
    if (generation == 7) {
        auto read = read_side_tables(*layout);
        if (!read) return std::unexpected(read.error());
        side = std::move(*read);
    }
    auto camera = read_camera(p + 8);
    if (!camera) return std::unexpected(camera.error());
    bool single_precision = false;
    if (generation >= 5) {
        const std::uint64_t flag = load_u64(p + 64);
        if (flag > 1) return fail(ErrorKind::InvalidDocument);
        single_precision = flag == 1;
    }

    std::vector<Node> nodes;
    nodes.reserve(n);
    Hits hits;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t* at = p + layout->header + node_record * i;
        const std::uint8_t* style_at = generation == 7 ? p + layout->styles + style_record * i : nullptr;
        auto node = read_node(at, style_at, generation, side, hits);
        if (!node) return std::unexpected(node.error());
        nodes.push_back(*node);
    }
    // Every FLOW, FILL and PAINT entry belongs to a node (the node ids are distinct once the scene
    // builds); GRID entries are only looked up.
    if (hits.flow != side.flow.size() || hits.fill != side.fill.size() || hits.paint != side.paints.size()) {
        return fail(ErrorKind::InvalidDocument);
    }
    if (generation == 7 && hits.text_nodes != side.text_nodes.size()) return fail(ErrorKind::InvalidDocument);
    if (side.has_path_chunk && (hits.path_nodes == 0 || hits.path_nodes != side.path_nodes.size())) {
        return fail(ErrorKind::InvalidDocument);
    }

    // Groups keep the geometry they were stored with: the writer stored them fitted.
    auto scene = Scene::build(nodes, single_precision, nullptr, std::move(side.tables), true);
    if (!scene) return std::unexpected(scene.error());
    return with_next_id(std::move(*scene), *camera, load_u64(p + 48));
}

// A bare body of generation 1 or 3 to 7; `known` is its hash when the envelope computed it.
Result<DecodedScene> read_body(ByteSpan body, std::optional<std::uint64_t> known) {
    if (body.size() < flagged_header) return fail(ErrorKind::InvalidDocument);
    const int generation = generation_of(body);
    if (generation == 1) return read_compact(body, known);
    return read_nodes(body, generation, known);
}

Result<DecodedDocument> read_envelope(ByteSpan bytes) {
    if (bytes.size() < min_envelope_bytes || bytes.size() > max_envelope_bytes) return fail(ErrorKind::InvalidDocument);
    // Both layers are hashed in one pass: the envelope over everything, the body over its own bytes.
    const ByteSpan body = bytes.subspan(envelope_header, bytes.size() - envelope_header - trailer_bytes);
    const std::size_t body_end = body.size() - trailer_bytes;
    std::uint64_t body_hash = fnv_offset_basis;
    std::uint64_t envelope = fnv1a(bytes.first(envelope_header));
    fnv1a_pair(body.first(body_end), body_hash, envelope);
    envelope = fnv1a(body.subspan(body_end), envelope);
    if (load_u64(bytes.data() + bytes.size() - trailer_bytes) != envelope) return fail(ErrorKind::Checksum);

    auto policy = read_policy(bytes.data() + magic_bytes);
    if (!policy) return std::unexpected(policy.error());
    if (!is_body_generation(generation_of(body))) return fail(ErrorKind::InvalidDocument);
    auto inner = read_body(body, body_hash);
    if (!inner) return std::unexpected(inner.error());
    const double zoom = inner->camera.zoom;
    if (!(zoom >= policy->min_zoom && zoom <= policy->max_zoom)) return fail(ErrorKind::InvalidZoom);
    return DecodedDocument{std::move(inner->scene), inner->camera, *policy};
}

}  // namespace

Result<CameraPolicy> decode_policy_block(ByteSpan block) {
    if (block.size() < policy_block_bytes) return fail(ErrorKind::InvalidDocument);
    return read_policy(block.data());
}

Result<DecodedDocument> decode_document(ByteSpan bytes) {
    if (bytes.size() < magic_bytes) return fail(ErrorKind::InvalidDocument);
    const int generation = generation_of(bytes);
    if (generation == envelope_generation) return read_envelope(bytes);
    if (generation == named_generation) {
        auto named = names::decode_named(bytes);
        if (!named) return std::unexpected(named.error());
        return DecodedDocument{std::move(named->scene), named->camera, named->policy};
    }
    if (!is_body_generation(generation)) return fail(ErrorKind::InvalidDocument);
    auto body = read_body(bytes, std::nullopt);
    if (!body) return std::unexpected(body.error());
    return DecodedDocument{std::move(body->scene), body->camera, CameraPolicy::default_policy()};
}

Result<DecodedScene> decode(ByteSpan bytes) {
    if (bytes.size() < magic_bytes) return fail(ErrorKind::InvalidDocument);
    const int generation = generation_of(bytes);
    if (generation == envelope_generation) {
        auto document = read_envelope(bytes);
        if (!document) return std::unexpected(document.error());
        return DecodedScene{std::move(document->scene), document->camera};
    }
    if (generation == named_generation) {
        auto named = names::decode_named(bytes);
        if (!named) return std::unexpected(named.error());
        return DecodedScene{std::move(named->scene), named->camera};
    }
    if (bytes.size() < flagged_header) return fail(ErrorKind::InvalidDocument);
    if (!is_body_generation(generation)) return fail(ErrorKind::UnsupportedVersion);
    return read_body(bytes, std::nullopt);
}

}  // namespace vorlin_document::codec
