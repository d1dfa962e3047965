// Shaping a request: the primary face and its metrics, the reported family, each run through the
// OpenType shaper with a cached plan, and the shaper's output folded into clusters.
#include <algorithm>
#include <cstring>

#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/detail/cluster_folding.hpp"
#include "vorlin_text_own/detail/face_store.hpp"
#include "vorlin_text_own/itemise.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {

namespace {

using vorlin_text::error::fail;
using vorlin_text::error::TextErrorKind;

// The calling thread's shaping buffer, reset before every run: a reset buffer is as fresh as a new
// one, and keeping it spares growing new arrays for every call.
class Buffer {
public:
    Buffer() : buffer_(hb_buffer_create()) {}
    ~Buffer() { hb_buffer_destroy(buffer_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    hb_buffer_t* get() const { return buffer_; }

private:
    hb_buffer_t* buffer_;
};

hb_buffer_t* thread_buffer() {
    thread_local Buffer buffer;
    return buffer.get();
}

}  // namespace

TextResult<ShapedText> OwnShaper::shape(const ShapeRequest& request) const {
    const auto resolved = resolve_face({request.family, request.size, request.weight, request.italic});
    if (!resolved) return fail(TextError::shaping("no font is installed"));
    const Face* primary = face_at(resolved->face);
    if (!primary || !primary->font_model().readable()) return fail(TextError::shaping("the font could not be read"));

    ShapedText out;
    out.metrics = primary->metrics();
    if (resolved->exact && !vorlin_text_own::characters::equal_ignoring_ascii_case(primary->family, request.family)) {
        out.family = std::string(request.family);
    } else {
        out.family = primary->family;
    }

    const auto items =
        itemise::itemise(*this, request.text, request.weight, request.size, resolved->face, resolved->exact);

    std::vector<hb_feature_t> features;
    features.reserve(request.features.size());
    std::vector<std::pair<std::uint32_t, std::uint16_t>> feature_key;
    for (const auto& feature : request.features) {
        const auto tag = feature.tag_number();
        features.push_back({tag, feature.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
        feature_key.emplace_back(tag, feature.value);
    }

    out.clusters.reserve(request.text.size());
    out.glyphs.reserve(request.text.size());
    hb_buffer_t* const buffer = thread_buffer();
    std::vector<detail::RunGlyph> glyphs;
    thread_local detail::ClusterFolder folder;
    // Every run so far had its clusters tile its text, up to `tiled_to`; `non_finite` stays 0
    // while every glyph position and cluster advance is finite.
    bool tiled = true;
    std::size_t tiled_to = 0;
    double non_finite = 0.0;
    for (const auto& run : items.runs) {
        const Face* face = face_at(run.face);
        if (!face || !face->font_model().readable()) return fail(TextError::shaping("the font could not be read"));
        const FontModel& model = face->font_model();
        const std::string_view run_text = request.text.substr(run.start, run.end - run.start);

        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, run_text.data(), static_cast<int>(run_text.size()), 0,
                           static_cast<int>(run_text.size()));
        hb_buffer_guess_segment_properties(buffer);
        // The request carries no language, and the process locale must not decide how text shapes.
        hb_buffer_set_language(buffer, HB_LANGUAGE_INVALID);
        hb_buffer_set_direction(buffer, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_segment_properties_t properties;
        hb_buffer_get_segment_properties(buffer, &properties);

        detail::PlanKey key{&model, run.rtl,
                            properties.script == HB_SCRIPT_INVALID ? 0u : static_cast<std::uint32_t>(properties.script),
                            std::string(), feature_key};
        std::shared_ptr<hb_shape_plan_t> plan;
        {
            std::lock_guard lock(plan_cache_mutex_);
            auto& slot = plan_cache_->plans[std::move(key)];
            if (!slot) {
                const auto coords = model.coords();
                slot.reset(hb_shape_plan_create2(model.face(), &properties, features.data(),
                                                 static_cast<unsigned>(features.size()), coords.data(),
                                                 static_cast<unsigned>(coords.size()), nullptr),
                           detail::PlanDeleter());
            }
            plan = slot;
        }
        if (!hb_shape_plan_execute(plan.get(), model.font(), buffer, features.data(),
                                   static_cast<unsigned>(features.size()))) {
            return fail(TextError::shaping("the font could not be read"));
        }

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        const double s = face->size / model.units_per_em();
        const std::span<const hb_glyph_info_t> run_infos(infos, count);
        const std::span<const hb_glyph_position_t> run_positions(positions, count);

        detail::RunPlace place{run.start, run.end, run.face, run.rtl, false, items.emoji_advance, request.size};
        place.emoji = std::find(items.emoji_faces.begin(), items.emoji_faces.end(), run.face) != items.emoji_faces.end();
        if (!run.rtl && !place.emoji) {
            const auto quick = detail::fold_left_to_right(run_infos, run_positions, s, place, out, non_finite);
            if (quick == detail::QuickFold::Done) {
                // Cluster values rise from 0 to below the run's end: its clusters tile its text.
                tiled = tiled && run.start == tiled_to && count > 0 && infos[0].cluster == 0;
                tiled_to = run.end;
                continue;
            }
            if (quick == detail::QuickFold::Outside) return fail(TextErrorKind::InvalidShaping);
        }
        const std::size_t cluster_base = out.clusters.size();
        const std::size_t glyph_base = out.glyphs.size();
        detail::convert_run(run_infos, run_positions, s, glyphs);
        if (!folder.fold(glyphs, place, out)) return fail(TextErrorKind::InvalidShaping);
        // A fold's clusters tile the run's text from the start of its first one to the run's end,
        // their glyphs one after another.
        tiled = tiled && run.start == tiled_to && out.clusters.size() > cluster_base &&
                out.clusters[cluster_base].text_start == run.start;
        tiled_to = run.end;
        for (std::size_t c = cluster_base; c < out.clusters.size(); ++c) {
            non_finite += out.clusters[c].advance - out.clusters[c].advance;
        }
        for (std::size_t g = glyph_base; g < out.glyphs.size(); ++g) {
            non_finite += (out.glyphs[g].x - out.glyphs[g].x) + (out.glyphs[g].y - out.glyphs[g].y);
        }
    }
    // Clusters that tile the text by construction leave the check only their finiteness and the
    // metrics (a result without clusters checks just those); anything else is checked in full.
    // Either way a result passes exactly when `ShapedText::validate` passes it.
    ShapedText metrics_only;
    metrics_only.metrics = out.metrics;
    const bool checked = tiled && tiled_to == request.text.size() && non_finite == 0.0 && !metrics_only.validate(0);
    if (!checked) {
        if (auto invalid = out.validate(request.text.size())) return fail(*invalid);
    }
    return out;
}

}  // namespace vorlin_text_own
