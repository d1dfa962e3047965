// Camera travel from one view to another: timed animations with four easings, and the track that
// decides whether a new target starts, retargets or leaves the travel in flight.
//
// Plain values, owned by the view's owner; any thread, no locking.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/error.hpp"

namespace vorlin_navigation::animation {

using vorlin_foundation::Result;
using vorlin_foundation::camera::Camera;

// How the centre and the zoom advance with the linear progress x (0 to 1).
enum class Easing : std::uint8_t {
    ScaleAware = 0,  // centre smoothstep; zoom x^6 when zooming in, else 1 - (1 - x)^6
    Damped = 1,      // a damped spring's step response
    Smooth = 2,      // smoothstep x^2 (3 - 2x)
    Cubic = 3,       // 1 - (1 - x)^3
};

// "Scale-aware travel", "Damped travel", "Smooth travel", "Cubic travel".
std::string_view label(Easing easing);
// "scale-aware", "damped", "smooth", "cubic".
std::string_view identifier(Easing easing);
// The easing of an identifier, or none.
std::optional<Easing> easing_named(std::string_view identifier);

// The centre weight and the zoom weight at progress x; `zooming_in` when the target zoom is the
// larger one (only ScaleAware reads it).
struct Weights {
    double center = 0.0;
    double zoom = 0.0;
};
Weights weights(Easing easing, double x, bool zooming_in);

// A sampled camera: still travelling, or arrived.
struct Sample {
    enum class State : std::uint8_t { Running = 0, Finished = 1 };
    State state = State::Running;
    Camera camera;

    friend bool operator==(const Sample&, const Sample&) = default;
};

// A timed travel between two cameras, times in seconds on the caller's clock.
struct Animation {
    Camera from;
    Camera to;
    double start = 0.0;
    double duration = 0.0;
    Easing easing = Easing::ScaleAware;

    // The camera at time t: `from` up to the start, `to` (finished) from start + duration on. The
    // zoom travels in inverse space, so the visible world size changes linearly with the zoom
    // weight. InvalidTime for t not finite; NonFinite, CoordinateRange, InvalidZoom and the camera
    // check (with `from`'s viewport) for a sample that is not a valid camera.
    Result<Sample> sample(double t) const;

    friend bool operator==(const Animation&, const Animation&) = default;
};

// What `set_target` asks for.
struct AnimationRequest {
    Camera from;  // the view now
    Camera to;    // the target, already passed through the navigation policy
    double start = 0.0;
    double duration = 0.0;
    Easing easing = Easing::ScaleAware;
    bool restart = false;    // a fresh travel even while one runs
    bool immediate = false;  // jump without travelling
};

enum class TargetOutcome : std::uint8_t { Unchanged = 0, Started = 1, Retargeted = 2, Jumped = 3 };

// Where the view is heading and the travel in flight. The owner samples the animation on each
// frame: a finished sample drops the animation and keeps the target; a failed one drops both.
struct AnimationTrack {
    std::optional<Camera> target;
    std::optional<Animation> animation;

    // A target within 0.001 world units and 1e-6 zoom of the current one changes nothing. Else:
    // InvalidViewport when `from` and `to` differ in viewport (or, on a retarget, the running
    // travel's `to` does); a running travel without `restart` is retargeted (its clock and `from`
    // kept); `immediate` jumps; otherwise a fresh travel starts, InvalidTime unless start and
    // duration are finite, the duration above 0 and the end after the start. A failure leaves the
    // track as it was.
    Result<TargetOutcome> set_target(const AnimationRequest& request);

    friend bool operator==(const AnimationTrack&, const AnimationTrack&) = default;
};

}  // namespace vorlin_navigation::animation
