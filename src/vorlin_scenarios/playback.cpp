// Building playbacks and answering their frames.
#include "vorlin_scenarios/playback.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"

namespace vorlin_scenarios::playback {

namespace behavior = vorlin_behavior;
using behavior::transition::Animation;
using behavior::transition::Transition;

namespace {

// Keys show this long before their step fires.
constexpr double keys_lead_ms = 120;

Transition instant() {
    Transition t;
    t.animation = Animation::Instant;
    return t;
}

// The transition into a look reached at `t`: the binding's for the event that fires then, else its
// "default", else the built-in one.
Transition arriving(const behavior::binding::StateBinding& binding, const behavior::replay::Timeline& timeline, double t) {
    const auto step = std::find_if(timeline.steps.begin(), timeline.steps.end(),
                                   [&](const behavior::replay::ReplayStep& s) { return s.fire_ms == t; });
    if (step == timeline.steps.end() || binding.transitions.empty()) return Transition{};
    for (const std::string_view name : {std::string_view(step->event), std::string_view("default")}) {
        for (const auto& [key, transition] : binding.transitions) {
            if (key == name) return transition;
        }
    }
    return Transition{};
}

}  // namespace

std::expected<Playback, std::string> Playback::build(const behavior::library::Feature& feature, const id::ScenarioId& id,
                                                     const behavior::design::Choice& design,
                                                     const behavior::replay::Pacing& pacing) {
    const behavior::chart::Chart& chart = feature.chart;
    if (!feature.binding) return std::unexpected(fmt::format("{} is not bound to a component yet", chart.id));
    const behavior::chart::Play* play = chart.play(id.play);
    if (play == nullptr) return std::unexpected(fmt::format("{} has no play {}", chart.id, id.play));
    auto timeline = behavior::replay::Timeline::build(feature, id.axes, play->name, play->events, pacing);
    if (!timeline) return std::unexpected(timeline.error().to_string());

    std::vector<double> times = {0};
    for (const auto& s : timeline->steps) {
        times.push_back(s.fire_ms);
        if (!s.typing) continue;
        const std::size_t characters = behavior::text::char_count(*s.typing);
        for (std::size_t k = 1; k < characters; ++k) times.push_back(s.fire_ms + static_cast<double>(k) * pacing.char_ms);
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    Playback out;
    const behavior::binding::StateBinding& binding = *feature.binding;
    for (const double t : times) {
        const behavior::replay::Frame frame = timeline->sample(t);
        if (!frame.view) continue;
        behavior::look::Look look =
            behavior::look::look(binding, feature.design_axes, *frame.view, frame.overrides, frame.variants, design);
        if (out.shown.empty()) {
            out.shown.push_back(Shown{std::move(look), instant(), t, 0});
            continue;
        }
        const behavior::look::Look& last = out.shown.back().look;
        if (look == last) continue;
        if (look.view != last.view || look.instances != last.instances) {
            out.shown.push_back(Shown{std::move(look), arriving(binding, *timeline, t), t, 1});
        } else {
            out.shown.push_back(Shown{std::move(look), instant(), t, 2});
        }
    }
    if (out.shown.empty()) return std::unexpected(fmt::format("{} shows no state for {}", chart.id, id.to_string()));
    out.id = id;
    out.timeline = std::move(*timeline);
    return out;
}

PlaybackFrame Playback::at(double time) const {
    const behavior::replay::Frame frame = timeline.sample(time);
    PlaybackFrame out;
    out.step = frame.step;
    out.cursor = frame.cursor;
    out.typing = frame.typing.has_value();
    out.time = frame.t_ms;

    for (std::size_t i = shown.size(); i-- > 0;) {
        if (shown[i].at <= out.time) {
            out.current = i;
            break;
        }
    }
    if (out.current != 0) {  // `shown` holds at least the first look
        const Shown& current = shown[out.current];
        const double elapsed = out.time - current.at;
        if (elapsed < current.transition.length_ms()) {
            out.previous = out.current - 1;
            out.transition = current.transition;
            out.transition_progress = current.transition.progress(elapsed);
        }
    }
    if (frame.step) {
        const behavior::replay::ReplayStep& s = timeline.steps[*frame.step];
        out.caption = s.typing ? "Type " + *s.typing : behavior::replay::humanize(s.event);
        if (s.keys && out.time >= s.fire_ms - keys_lead_ms) out.keys = s.keys;
    }
    return out;
}

}  // namespace vorlin_scenarios::playback
