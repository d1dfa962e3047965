// The trackpad and touch contact session and the policy it is built from.
#pragma once

#include "vorlin_foundation/error.hpp"

namespace vorlin_input::contact {

// How contacts become taps, presses, pans and pinches. Distances in view pixels, times in
// milliseconds. The defaults are the constant policy every model starts with.
//
// In order means: 0 <= tap_slop <= pan_slop (a contact stops being a tap no later than it starts
// to pan); 0 <= tap_max_ms <= long_press_ms (a tap is over before a long press begins);
// 0 < min_pinch_scale <= 1 <= max_pinch_scale (a pinch can always leave the zoom as it is);
// pan_scale > 0; momentum_ms >= 0.
struct ContactPolicy {
    double tap_slop = 5;           // travel within which a contact is still a tap
    double tap_max_ms = 500;       // longest contact that is still a tap
    double long_press_ms = 500;    // a contact held this long without travel is a long press
    double pan_slop = 10;          // travel at which a contact starts to pan
    double min_pinch_scale = 0.2;  // smallest zoom factor one pinch applies
    double max_pinch_scale = 4;    // largest zoom factor one pinch applies
    double pan_scale = 1.0;        // view pixels panned per pixel of travel
    double momentum_ms = 0;        // how long a released pan coasts; 0: not at all

    friend bool operator==(const ContactPolicy&, const ContactPolicy&) = default;
};

// Owned by the model that holds it and used on that model's thread.
class ContactSession {
public:
    // InvalidPolicy when a value is not finite or the values are out of order (see ContactPolicy).
    // `touch`: the contacts come from a touch screen (true) or a trackpad (false).
    static vorlin_foundation::Result<ContactSession> create(const ContactPolicy& policy, bool touch);

    const ContactPolicy& policy() const { return policy_; }
    bool touch() const { return touch_; }

private:
    ContactSession(const ContactPolicy& policy, bool touch) : policy_(policy), touch_(touch) {}

    ContactPolicy policy_;
    bool touch_ = false;
};

}  // namespace vorlin_input::contact
