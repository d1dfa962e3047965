// Writing and reading the paint chunk.
#include "vorlin_document/paint_chunk.hpp"

#include <algorithm>

#include "vorlin_document/codec_steps.hpp"
#include "vorlin_document/detail/node_pairs.hpp"
#include "vorlin_document/detail/seen_ids.hpp"

namespace vorlin_document::paint_chunk {

namespace {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_paint::blend::BlendMode;
using vorlin_paint::gradient::Gradient;
using vorlin_paint::gradient::GradientKind;
using vorlin_paint::gradient::GradientStop;
using vorlin_scene::node::NodeId;
using vorlin_scene::paints::LayerBlend;
using vorlin_scene::paints::Solid;
using vorlin_scene::paints::StrokeCap;
using vorlin_scene::paints::StrokeDash;
using vorlin_scene::paints::StrokeJoin;
using vorlin_scene::paints::StrokeSides;
using vorlin_scene::style::DropShadow;

constexpr std::uint8_t flag_dash = 0x01;
constexpr std::uint8_t flag_sides = 0x02;
constexpr std::uint8_t flag_inner_shadow = 0x04;
constexpr std::uint8_t flag_background_blur = 0x08;

// The smallest record: id, two empty lists, flags, cap, join, opacity, blend.
constexpr std::uint64_t min_record_bytes = 8 + 4 + 4 + 1 + 1 + 1 + 4 + 1;
constexpr std::uint64_t assignment_bytes = 16;

void write_shadow(ByteWriter& out, const DropShadow& shadow) {
    out.f32(shadow.offset.x);
    out.f32(shadow.offset.y);
    out.f32(shadow.blur);
    out.f32(shadow.spread);
    for (const std::uint8_t byte : shadow.color) out.u8(byte);
}

DropShadow read_shadow(ByteReader& in) {
    DropShadow shadow;
    shadow.offset.x = in.f32();
    shadow.offset.y = in.f32();
    shadow.blur = in.f32();
    shadow.spread = in.f32();
    for (std::uint8_t& byte : shadow.color) byte = in.u8();
    return shadow;
}

void write_list(ByteWriter& out, const std::vector<Paint>& paints) {
    out.u32(static_cast<std::uint32_t>(paints.size()));
    for (const auto& paint : paints) write_paint(out, paint);
}

void write_record(ByteWriter& out, PaintId id, const PaintRecord& record) {
    out.u64(id);
    write_list(out, record.fills);
    write_list(out, record.strokes);
    std::uint8_t flags = 0;
    if (record.stroke.dash) flags |= flag_dash;
    if (record.stroke.sides) flags |= flag_sides;
    if (record.inner_shadow) flags |= flag_inner_shadow;
    if (record.background_blur) flags |= flag_background_blur;
    out.u8(flags);
    if (const auto& dash = record.stroke.dash) {
        out.f32(dash->dash);
        out.f32(dash->gap);
    }
    if (const auto& sides = record.stroke.sides) {
        out.f32(sides->top);
        out.f32(sides->right);
        out.f32(sides->bottom);
        out.f32(sides->left);
    }
    out.u8(record.stroke.cap.code());
    out.u8(record.stroke.join.code());
    out.f32(record.layer.opacity);
    // 0 is pass-through, so the modes move up by one.
    out.u8(record.layer.blend.is_pass_through() ? 0 : static_cast<std::uint8_t>(record.layer.blend.byte() + 1));
    if (record.inner_shadow) write_shadow(out, *record.inner_shadow);
    if (record.background_blur) out.f32(*record.background_blur);
}

Result<PaintRecord> read_record_body(ByteReader& in) {
    PaintRecord record;
    auto fills = codec::read_paint_list(in);
    if (!fills) return std::unexpected(fills.error());
    record.fills = std::move(*fills);
    auto strokes = codec::read_paint_list(in);
    if (!strokes) return std::unexpected(strokes.error());
    record.strokes = std::move(*strokes);

    const std::uint8_t flags = in.u8();
    if (!in || flags > 15) return fail(ErrorKind::InvalidDocument);
    if (flags & flag_dash) {
        StrokeDash dash;
        dash.dash = in.f32();
        dash.gap = in.f32();
        record.stroke.dash = dash;
    }
    if (flags & flag_sides) {
        StrokeSides sides;
        sides.top = in.f32();
        sides.right = in.f32();
        sides.bottom = in.f32();
        sides.left = in.f32();
        record.stroke.sides = sides;
    }
    const auto cap = StrokeCap::from_code(in.u8());
    const auto join = StrokeJoin::from_code(in.u8());
    record.layer.opacity = in.f32();
    const std::uint8_t blend = in.u8();
    if (!in || !cap || !join || blend > BlendMode::count) return fail(ErrorKind::InvalidDocument);
    record.stroke.cap = *cap;
    record.stroke.join = *join;
    record.layer.blend = blend == 0 ? LayerBlend::PassThrough : LayerBlend(*BlendMode::from_code(blend - 1));
    if (flags & flag_inner_shadow) record.inner_shadow = read_shadow(in);
    if (flags & flag_background_blur) record.background_blur = in.f32();
    if (!in) return fail(ErrorKind::InvalidDocument);
    return record;
}

}  // namespace

bool fits(const PaintRecord& record) {
    const auto list_fits = [](const std::vector<Paint>& paints) {
        if (paints.size() > codec::max_list_paints) return false;
        return std::all_of(paints.begin(), paints.end(), [](const Paint& p) {
            const auto* gradient = p.as_gradient();
            return gradient == nullptr || gradient->stops.size() <= max_stops;
        });
    };
    return list_fits(record.fills) && list_fits(record.strokes);
}

void write_paint(ByteWriter& out, const Paint& paint) {
    const auto* gradient = paint.as_gradient();
    const auto* solid = paint.as_solid();
    vorlin_foundation::check(gradient != nullptr || solid != nullptr, "paint records hold no image paints");
    out.u8(solid != nullptr ? 0 : 1);
    out.flag(paint.visible);
    out.f32(paint.opacity);
    out.u8(paint.blend.code());
    if (solid != nullptr) {
        out.u8(solid->r);
        out.u8(solid->g);
        out.u8(solid->b);
        return;
    }
    out.u8(gradient->kind.code());
    for (const double v : gradient->transform.values()) out.f64(v);
    out.u32(static_cast<std::uint32_t>(gradient->stops.size()));
    for (const auto& stop : gradient->stops) {
        out.f32(stop.position);
        out.u8(stop.color.r);
        out.u8(stop.color.g);
        out.u8(stop.color.b);
        out.u8(stop.color.a);
    }
}

Result<Paint> read_paint(ByteReader& in) {
    Paint paint;
    const std::uint8_t kind = in.u8();
    const std::uint8_t visible = in.u8();
    paint.opacity = in.f32();
    const auto blend = BlendMode::from_code(in.u8());
    if (!in || kind > 1 || visible > 1 || !blend) return fail(ErrorKind::InvalidDocument);
    paint.visible = visible == 1;
    paint.blend = *blend;
    if (kind == 0) {
        Solid solid;
        solid.r = in.u8();
        solid.g = in.u8();
        solid.b = in.u8();
        if (!in) return fail(ErrorKind::InvalidDocument);
        paint.kind = solid;
        return paint;
    }
    Gradient gradient;
    const auto gradient_kind = GradientKind::from_code(in.u8());
    std::array<double, 6> values{};
    for (double& v : values) v = in.f64();
    const std::uint32_t stops = in.u32();
    if (!in || !gradient_kind || stops > max_stops) return fail(ErrorKind::InvalidDocument);
    const ByteSpan stored = in.take(std::size_t{stops} * 8);
    if (!in) return fail(ErrorKind::InvalidDocument);
    gradient.kind = *gradient_kind;
    gradient.transform = vorlin_foundation::affine::Affine::from_values(values);
    gradient.stops.resize(stops);
    const std::uint8_t* at = stored.data();
    for (GradientStop& stop : gradient.stops) {
        stop.position = vorlin_foundation::bytes::load_f32(at);
        stop.color = {at[4], at[5], at[6], at[7]};
        at += 8;
    }
    paint.kind = std::move(gradient);
    return paint;
}

Bytes encode_paint_chunk(const Scene& scene) { return encode_paint_chunk(scene, codec::node_use(scene)); }

Bytes encode_paint_chunk(const Scene& scene, const codec::NodeUse& use) {
    const auto& assignments = use.paints;
    const auto& ids = use.paint_ids;
    ByteWriter out(24 + ids.size() * min_record_bytes + assignments.size() * assignment_bytes);
    codec::write_chunk_header(out, "PNTS", newest_version);
    out.u64(ids.size());
    for (const PaintId id : ids) {
        const auto record = codec::paint_table(scene).get(id);
        vorlin_foundation::check(record != nullptr, "scene validates paint records");
        write_record(out, id, *record);
    }
    out.u64(assignments.size());
    std::uint8_t* at = out.extend(assignments.size() * assignment_bytes);
    for (const auto& [node, paint] : assignments) {
        vorlin_foundation::bytes::store(at, node);
        vorlin_foundation::bytes::store(at + 8, paint);
        at += assignment_bytes;
    }
    return std::move(out).take();
}

Result<DecodedPaints> decode_paint_chunk(ByteSpan bytes, PaintExtensions& extensions) {
    if (bytes.size() > max_chunk_bytes) return fail(ErrorKind::Capacity);
    ByteReader in(bytes);
    auto version = codec::read_chunk_header(in, "PNTS", newest_version);
    if (!version) return std::unexpected(version.error());
    if (!in.has(8)) return fail(ErrorKind::InvalidDocument);
    const std::uint64_t count = in.u64();
    if (count > codec::max_chunk_records) return fail(ErrorKind::Capacity);

    DecodedPaints decoded;
    detail::SeenIds paint_ids;
    const std::size_t expected = in.fitting(count, min_record_bytes);
    paint_ids.reserve(expected);
    decoded.records.reserve(expected);
    for (std::uint64_t i = 0; i < count; ++i) {
        const PaintId id = in.u64();
        if (!in) return fail(ErrorKind::InvalidDocument);
        if (!paint_ids.insert(id)) return fail(ErrorKind::DuplicateId);
        auto record = read_record_body(in);
        if (!record) return std::unexpected(record.error());
        if (auto extension = extensions.extract(id)) std::move(extension.mapped()).apply(*record);
        if (record->is_default()) return fail(ErrorKind::InvalidDocument);
        decoded.records.emplace_back(id, std::move(*record));
    }

    auto node_pairs = detail::read_node_pairs<PaintId>(in, paint_ids);
    if (!node_pairs) return std::unexpected(node_pairs.error());
    decoded.assignments = std::move(*node_pairs);
    if (!in.at_end() || !extensions.empty()) return fail(ErrorKind::InvalidDocument);
    return decoded;
}

}  // namespace vorlin_document::paint_chunk
