// Animated transitions between the views of a component: kind, direction, easing curve, duration,
// their JSON form, their length and their progress over time.
#pragma once

#include <cstdint>
#include <string_view>

#include "vorlin_behavior/error.hpp"
#include "vorlin_behavior/json.hpp"

namespace vorlin_behavior::transition {

enum class Easing : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut, EaseInBack, EaseOutBack, Gentle, Quick, Bouncy, Slow };
enum class Animation : std::uint8_t { Instant, Dissolve, SmartAnimate, MoveIn, MoveOut, Push, SlideIn, SlideOut };
enum class Direction : std::uint8_t { Left, Right, Up, Down };

// The words written to JSON.
std::string_view word(Easing easing);
std::string_view word(Animation animation);
std::string_view word(Direction direction);

// A plain value. Default-constructed it is the built-in default of a state binding: 300 ms,
// ease-out, smart-animate, left.
struct Transition {
    double duration = 300;  // milliseconds; the spring easings ignore it
    Easing easing = Easing::EaseOut;
    Animation animation = Animation::SmartAnimate;
    Direction direction = Direction::Left;

    // `start` with the fields the JSON sets replaced; a value that is not an object changes nothing.
    static Result<Transition> from_json(const json::Json& value, const Transition& start, std::string_view label);
    // {"animation", "direction", "easing", "duration"}, always all four.
    json::Json to_json() const;

    double length_ms() const;
    // The animated fraction after `elapsed_ms`: 0 at the start, exactly 1 from the end on; the back
    // and spring curves leave 0..1 on the way.
    double progress(double elapsed_ms) const;

    friend bool operator==(const Transition&, const Transition&) = default;
};

bool is_spring(Easing easing);

}  // namespace vorlin_behavior::transition
