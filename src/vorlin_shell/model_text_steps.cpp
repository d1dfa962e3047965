// The text steps of flow settling, over the model's own text layout: first baselines through the
// measuring memo, auto-height texts fitted to their width and the texts they flow around, and story
// threads poured from box to box.
#include <cmath>

#include "vorlin_autolayout/settle.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_text/layout/effective.hpp"

namespace vorlin_shell::model {

using text::TextValue;
using vorlin_foundation::geometry::Rect;
using vorlin_text::style::TextSizing;

namespace {

class ModelTextSteps final : public flow::TextSteps {
public:
    ModelTextSteps(const Model& model, std::shared_ptr<const vorlin_text::shaping::TextShaper> shaper)
        : model_(model), shaper_(shaper), measurer_(std::move(shaper), model.text_state.kept->memo) {}

    vorlin_autolayout::order::Baselines& baselines() override { return measurer_; }

    // The wrapping siblings come from the model's scene: settling works on it, and the threads
    // check refits a copy of it taken at that moment.
    std::optional<Rect> fit_auto_height(const Scene& scene, NodeId id) override {
        const Node* node = scene.find(id);
        if (node == nullptr) return std::nullopt;
        const auto value = scene.node_text(id);
        if (!value) return std::nullopt;
        const auto exclusions = model_.text_exclusions(id);
        auto fitted = text::fit_text_box(*value, TextSizing::AutoHeight, node->local_bounds(), exclusions, *shaper_);
        if (!fitted) return std::nullopt;
        return *fitted;
    }

    Result<bool> refit_auto_heights(Scene& scene, const std::map<NodeId, double>& widths) override {
        std::map<NodeId, double> recorded = widths;
        bool changed = false;
        for (int pass = 0; pass < flow::wrap_passes && !recorded.empty(); ++pass) {
            const auto mark = scene.snapshot();
            std::vector<Node> fitted;
            std::map<NodeId, double> next;
            for (const auto& [id, width] : recorded) {
                const Node* node = scene.find(id);
                if (node == nullptr || !flow::is_auto_height(scene, *node)) continue;
                const Rect& now = node->local_bounds();
                if (!(std::abs(now.width() - width) > flow::height_tolerance)) continue;
                next.emplace(id, now.width());
                const auto bounds = fit_auto_height(scene, id);
                if (!bounds || !(std::abs(bounds->height() - now.height()) > flow::height_tolerance)) continue;
                auto spec = node->spec();
                spec.local_bounds = *bounds;
                auto made = Node::create(spec);
                if (!made) return std::unexpected(made.error());
                fitted.push_back(std::move(*made));
            }
            if (fitted.empty()) break;
            auto applied = scene.apply_nodes(fitted);
            if (!applied) return std::unexpected(applied.error());
            changed = changed || *applied;
            if (scene.flow_member_count() == 0) break;
            // The new heights move their flow siblings, which may give the texts other widths.
            auto since = scene.changes_since(mark);
            if (!since) return std::unexpected(since.error());
            vorlin_autolayout::settle::SettleRequest request(std::move(*since), measurer_);
            auto settled = vorlin_autolayout::settle::settle(scene, request);
            if (!settled) return std::unexpected(settled.error());
            if (!*settled) break;
            recorded = std::move(next);
        }
        return changed;
    }

    Result<std::optional<bool>> pour(Scene& scene, NodeId box, NodeId next) override {
        const Node* from = scene.find(box);
        const Node* into = scene.find(next);
        const auto value = scene.node_text(box);
        const auto own = scene.node_text(next);
        if (from == nullptr || into == nullptr || !value || !own) return std::optional<bool>();
        const Rect& b = from->local_bounds();
        const auto exclusions = model_.text_exclusions(box);
        auto laid = vorlin_text::layout::continued_layout(*shaper_, *value, {b.width(), b.height()}, exclusions);
        if (!laid) return std::optional<bool>();
        auto rest = value->slice(laid->next, value->content.size());
        if (!rest) return std::optional<bool>();
        auto restyled = rest->with_style(own->style);
        if (!restyled) return std::optional<bool>();
        if (*restyled == *own) return std::optional<bool>(false);
        // A story box keeps its own box; only its text follows the story.
        auto written = vorlin_scene::scene::replace_text(scene, next, std::move(*restyled), std::nullopt,
                                                         [](const TextValue&, const Rect& bounds) -> Result<Rect> {
                                                             return bounds;
                                                         });
        if (!written) return std::unexpected(written.error());
        return std::optional<bool>(true);
    }

private:
    const Model& model_;
    std::shared_ptr<const vorlin_text::shaping::TextShaper> shaper_;
    text::Measurer measurer_;
};

}  // namespace

std::shared_ptr<flow::TextSteps> Model::text_steps() {
    if (services.text_steps) return services.text_steps(*this);
    if (!text_state.services || !text_state.services->shaper) return nullptr;
    return std::make_shared<ModelTextSteps>(*this, text_state.services->shaper);
}

}  // namespace vorlin_shell::model
