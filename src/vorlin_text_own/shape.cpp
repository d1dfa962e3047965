// Shaping a request: the primary face and its metrics, the reported family, each run through the
// OpenType shaper with a cached plan, and the shaper's output folded into clusters.
#include <algorithm>
#include <cstring>

#include "vorlin_text_own/characters.hpp"
#include "vorlin_text_own/detail/face_store.hpp"
#include "vorlin_text_own/itemise.hpp"
#include "vorlin_text_own/own_shaper.hpp"

namespace vorlin_text_own {

namespace {

using vorlin_text::error::fail;
using vorlin_text::error::TextErrorKind;
using vorlin_text::shaping::ShapedCluster;
using vorlin_text::shaping::ShapedGlyph;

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

struct OutGlyph {
    std::uint16_t glyph = 0;
    std::uint32_t cluster = 0;
    double y = 0.0;
    double advance = 0.0;
};

}  // namespace

TextResult<ShapedText> OwnShaper::shape(const ShapeRequest& request) const {
    const auto resolved = resolve_face({request.family, request.size, request.weight, request.italic});
    if (!resolved) return fail(TextError::shaping("no font is installed"));
    const Face* primary = face_at(resolved->face);
    if (!primary || !primary->font_model().readable()) return fail(TextError::shaping("the font could not be read"));

    ShapedText out;
    out.metrics = primary->font_model().metrics();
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
    std::vector<OutGlyph> glyphs;
    std::vector<double> pens;
    // Per run: the group of each cluster value, the groups' cluster values, the group of each glyph
    // and the glyphs ordered by group. Reused between runs to keep allocations per call.
    std::vector<int> group_of;  // sized on first use: most runs never need it
    std::vector<std::uint32_t> group_cluster;
    std::vector<std::uint32_t> glyph_group;
    std::vector<std::uint32_t> group_order, group_start, next_slot, ordered;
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

        detail::PlanKey key{run.face, run.rtl,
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
        glyphs.resize(count);
        pens.resize(count);
        double pen = 0.0;
        for (unsigned i = 0; i < count; ++i) {
            glyphs[i].glyph = infos[i].codepoint >= 65536 ? 0 : static_cast<std::uint16_t>(infos[i].codepoint);
            glyphs[i].cluster = infos[i].cluster;
            glyphs[i].y = -(positions[i].y_offset * s);
            pens[i] = pen + positions[i].x_offset * s;
            pen += positions[i].x_advance * s;
        }
        // Offsets fold into the advances; the first glyph's own offset is dropped.
        for (unsigned i = 0; i < count; ++i) glyphs[i].advance = (i + 1 < count ? pens[i + 1] : pen) - pens[i];

        const bool emoji = std::find(items.emoji_faces.begin(), items.emoji_faces.end(), run.face) != items.emoji_faces.end();
        auto emit_glyph = [&](unsigned i, double& x) {
            double advance = glyphs[i].advance;
            if (emoji && advance > 0) advance = items.emoji_advance * advance / request.size;
            out.glyphs.push_back(ShapedGlyph{x, glyphs[i].y, run.face, glyphs[i].glyph});
            x += advance;
        };

        // The shaper keeps cluster values monotone in output order (rising left to right, falling
        // right to left): then each cluster is one stretch of the output and one pass emits it.
        bool monotone = true;
        for (unsigned i = 1; i < count && monotone; ++i) {
            monotone = run.rtl ? glyphs[i].cluster <= glyphs[i - 1].cluster : glyphs[i].cluster >= glyphs[i - 1].cluster;
        }
        if (monotone) {
            if (count > 0 && glyphs[run.rtl ? count - 1 : 0].cluster != 0) return fail(TextErrorKind::InvalidShaping);
            // Stretches [a, b) of equal cluster value, taken in rising cluster order.
            unsigned position = run.rtl ? count : 0;
            while (run.rtl ? position > 0 : position < count) {
                unsigned a = 0, b = 0;
                if (run.rtl) {
                    b = position;
                    a = b - 1;
                    while (a > 0 && glyphs[a - 1].cluster == glyphs[b - 1].cluster) --a;
                    position = a;
                } else {
                    a = position;
                    b = a + 1;
                    while (b < count && glyphs[b].cluster == glyphs[a].cluster) ++b;
                    position = b;
                }
                const bool last = run.rtl ? a == 0 : b == count;
                const auto cluster_value = glyphs[a].cluster;
                if (cluster_value >= run_text.size()) return fail(TextErrorKind::InvalidShaping);
                ShapedCluster cluster;
                cluster.text_start = run.start + cluster_value;
                cluster.text_end = last ? run.end : run.start + glyphs[run.rtl ? a - 1 : b].cluster;
                cluster.glyph_start = out.glyphs.size();
                double x = 0.0;
                for (unsigned i = a; i < b; ++i) emit_glyph(i, x);
                cluster.advance = x;
                cluster.glyph_end = out.glyphs.size();
                out.clusters.push_back(cluster);
            }
            continue;
        }

        // Otherwise group by cluster value, visiting glyphs in logical order (reversed for right to left); the
        // groups then go in ascending cluster order, each keeping its glyphs in visiting order.
        if (group_of.empty()) group_of.assign(request.text.size() + 1, -1);
        group_cluster.clear();
        glyph_group.resize(count);
        for (unsigned k = 0; k < count; ++k) {
            const unsigned i = run.rtl ? count - 1 - k : k;
            const auto cluster = glyphs[i].cluster;
            if (cluster >= run_text.size()) return fail(TextErrorKind::InvalidShaping);
            if (group_of[cluster] < 0) {
                group_of[cluster] = static_cast<int>(group_cluster.size());
                group_cluster.push_back(cluster);
            }
            glyph_group[i] = static_cast<std::uint32_t>(group_of[cluster]);
        }
        const std::size_t group_count = group_cluster.size();
        for (auto cluster : group_cluster) group_of[cluster] = -1;
        group_order.resize(group_count);
        for (std::size_t g = 0; g < group_count; ++g) group_order[g] = static_cast<std::uint32_t>(g);
        if (!std::is_sorted(group_cluster.begin(), group_cluster.end())) {
            std::stable_sort(group_order.begin(), group_order.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return group_cluster[a] < group_cluster[b]; });
        }
        group_start.assign(group_count + 1, 0);
        for (unsigned i = 0; i < count; ++i) ++group_start[glyph_group[i] + 1];
        for (std::size_t g = 0; g < group_count; ++g) group_start[g + 1] += group_start[g];
        ordered.resize(count);
        next_slot.assign(group_start.begin(), group_start.end() - 1);
        for (unsigned k = 0; k < count; ++k) {
            const unsigned i = run.rtl ? count - 1 - k : k;
            ordered[next_slot[glyph_group[i]]++] = i;
        }

        for (std::size_t n = 0; n < group_count; ++n) {
            const auto g = group_order[n];
            ShapedCluster cluster;
            cluster.text_start = run.start + group_cluster[g];
            cluster.text_end = n + 1 < group_count ? run.start + group_cluster[group_order[n + 1]] : run.end;
            cluster.glyph_start = out.glyphs.size();
            // Inside a cluster the glyphs go left to right on screen, also in right-to-left runs.
            const auto first = group_start[g], last = group_start[g + 1];
            double x = 0.0;
            for (auto m = first; m < last; ++m) {
                emit_glyph(ordered[run.rtl ? last - 1 - (m - first) : m], x);
            }
            cluster.advance = x;
            cluster.glyph_end = out.glyphs.size();
            out.clusters.push_back(cluster);
        }
    }
    if (auto invalid = out.validate(request.text.size())) return fail(*invalid);
    return out;
}

}  // namespace vorlin_text_own
