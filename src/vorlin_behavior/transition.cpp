// Animated transitions: JSON form, spring lengths, Bézier and back easings.
#include "vorlin_behavior/transition.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "vorlin_behavior/text.hpp"
#include "vorlin_foundation/utf8.hpp"

namespace vorlin_behavior::transition {

namespace utf8 = vorlin_foundation::utf8;

namespace {

constexpr std::array<std::string_view, 10> easing_words = {
    "linear", "ease-in", "ease-out", "ease-in-out", "ease-in-back", "ease-out-back", "gentle", "quick", "bouncy", "slow"};
constexpr std::array<std::string_view, 8> animation_words = {
    "instant", "dissolve", "smart-animate", "move-in", "move-out", "push", "slide-in", "slide-out"};
constexpr std::array<std::string_view, 4> direction_words = {"left", "right", "up", "down"};

// Trimmed, ASCII letters lowered, underscores and spaces turned into hyphens.
std::string normalise(std::string_view s) {
    std::string out(utf8::trim(s));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_' || c == ' ') c = '-';
    }
    return out;
}

template <std::size_t N>
std::optional<std::size_t> find_word(const std::array<std::string_view, N>& words, std::string_view w) {
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == w) return i;
    }
    return std::nullopt;
}

struct Spring {
    double zeta;
    double omega;
};

Spring spring_of(Easing easing) {
    double c = 15;
    double omega = 10;
    switch (easing) {
        case Easing::Gentle: c = 15; omega = 10; break;
        case Easing::Quick: c = 20; omega = 17.320508075688775; break;
        case Easing::Bouncy: c = 15; omega = 24.49489742783178; break;
        default: c = 20; omega = 8.94427190999916; break;  // slow
    }
    return Spring{c / (2 * omega), omega};
}

// The spring's position at time s seconds (unit mass, from 0 towards 1).
double spring_position(const Spring& spring, double s) {
    const double zeta = spring.zeta;
    const double w0 = spring.omega;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w0 * s) * (std::cos(wd * s) + (zeta * w0 / wd) * std::sin(wd * s));
    }
    return 1 - std::exp(-w0 * s) * (1 + w0 * s);
}

// The repeated addition of 0.002 is part of the result: multiples of 0.002 give 1 ms less.
double scan_spring_length(Easing easing) {
    const Spring spring = spring_of(easing);
    double last = 0;
    for (double s = 0; s < 5.0; s += 0.002) {
        if (std::fabs(spring_position(spring, s) - 1) > 0.001) last = s;
    }
    return std::ceil(1000 * last) + 2;
}

double spring_length(Easing easing) {
    static const std::array<double, 4> lengths = {
        scan_spring_length(Easing::Gentle), scan_spring_length(Easing::Quick), scan_spring_length(Easing::Bouncy),
        scan_spring_length(Easing::Slow)};
    return lengths[static_cast<std::size_t>(easing) - static_cast<std::size_t>(Easing::Gentle)];
}

double bezier(double x1, double x2, double p) {
    const double cx = 3 * x1;
    const double bx = 3 * (x2 - x1) - cx;
    const double ax = 1 - cx - bx;
    const auto x_at = [&](double u) { return ((ax * u + bx) * u + cx) * u; };
    const auto slope_at = [&](double u) { return (3 * ax * u + 2 * bx) * u + cx; };
    double u = p;
    bool solved = std::fabs(x_at(u) - p) < 1e-7;
    for (int i = 0; i < 7 && !solved; ++i) {
        const double slope = slope_at(u);
        if (std::fabs(slope) < 1e-6) break;
        u -= (x_at(u) - p) / slope;
        solved = std::fabs(x_at(u) - p) < 1e-7;
    }
    if (!solved) {
        double low = 0;
        double high = 1;
        u = p;
        for (int i = 0; i < 40; ++i) {
            const double x = x_at(u);
            if (std::fabs(x - p) < 1e-7) break;
            if (x < p) {
                low = u;
            } else {
                high = u;
            }
            u = (low + high) / 2;
        }
    }
    return 3 * u * u - 2 * u * u * u;
}

}  // namespace

std::string_view word(Easing easing) { return easing_words[static_cast<std::size_t>(easing)]; }
std::string_view word(Animation animation) { return animation_words[static_cast<std::size_t>(animation)]; }
std::string_view word(Direction direction) { return direction_words[static_cast<std::size_t>(direction)]; }

bool is_spring(Easing easing) { return easing >= Easing::Gentle; }

Result<Transition> Transition::from_json(const json::Json& value, const Transition& start, std::string_view label) {
    Transition t = start;
    if (!value.is_object()) return t;
    if (const json::Json* v = value.get("animation"); v != nullptr && v->is_string()) {
        const std::string w = normalise(*v->as_string());
        if (auto i = find_word(animation_words, w)) {
            t.animation = static_cast<Animation>(*i);
        } else if (w == "none") {
            t.animation = Animation::Instant;
        } else if (w == "fade") {
            t.animation = Animation::Dissolve;
        } else if (w == "smart") {
            t.animation = Animation::SmartAnimate;
        } else {
            return invalid(fmt::format(
                "{}.animation {} is not instant, dissolve, smart-animate, move-in, move-out, push, slide-in or slide-out",
                label, text::quoted(w)));
        }
    }
    if (const json::Json* v = value.get("direction"); v != nullptr && v->is_string()) {
        const std::string w = normalise(*v->as_string());
        if (auto i = find_word(direction_words, w)) {
            t.direction = static_cast<Direction>(*i);
        } else if (w == "top") {
            t.direction = Direction::Up;
        } else if (w == "bottom") {
            t.direction = Direction::Down;
        } else {
            return invalid(fmt::format("{}.direction {} is not left, right, up or down", label, text::quoted(w)));
        }
    }
    if (const json::Json* v = value.get("easing"); v != nullptr && v->is_string()) {
        const std::string w = normalise(*v->as_string());
        if (auto i = find_word(easing_words, w)) {
            t.easing = static_cast<Easing>(*i);
        } else {
            return invalid(fmt::format(
                "{}.easing {} is not linear, ease-in, ease-out, ease-in-out, ease-in-back, ease-out-back, gentle, quick, "
                "bouncy or slow",
                label, text::quoted(w)));
        }
    }
    if (const json::Json* v = value.get("duration")) {
        const double* n = v->as_number();
        if (n == nullptr || !std::isfinite(*n) || *n < 0) return invalid(fmt::format("{}.duration must be milliseconds", label));
        t.duration = *n;
    }
    return t;
}

json::Json Transition::to_json() const {
    double ms = std::round(duration);  // halves away from zero
    if (std::isnan(ms) || ms < 0) ms = 0;
    return json::Json::object({
        {"animation", json::Json(word(animation))},
        {"direction", json::Json(word(direction))},
        {"easing", json::Json(word(easing))},
        {"duration", json::Json(ms)},
    });
}

double Transition::length_ms() const {
    if (animation == Animation::Instant) return 0;
    if (is_spring(easing)) return spring_length(easing);
    if (std::isnan(duration) || duration < 0) return 0;
    return duration;
}

double Transition::progress(double elapsed_ms) const {
    const double length = length_ms();
    if (length <= 0 || elapsed_ms >= length) return 1;
    double t = elapsed_ms;
    if (std::isnan(t) || t < 0) t = 0;
    if (is_spring(easing)) return spring_position(spring_of(easing), t / 1000);
    const double p = std::min(t / length, 1.0);
    switch (easing) {
        case Easing::Linear: return p;
        case Easing::EaseIn: return bezier(0.42, 1, p);
        case Easing::EaseOut: return bezier(0, 0.58, p);
        case Easing::EaseInOut: return bezier(0.42, 0.58, p);
        case Easing::EaseInBack: return 2.70158 * p * p * p - 1.70158 * p * p;
        case Easing::EaseOutBack: {
            const double q = p - 1;
            return 1 + 2.70158 * q * q * q + 1.70158 * q * q;
        }
        default: return p;
    }
}

}  // namespace vorlin_behavior::transition
