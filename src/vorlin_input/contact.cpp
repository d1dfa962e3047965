// Checking a contact policy.
#include "vorlin_input/contact.hpp"

#include <cmath>

namespace vorlin_input::contact {

using vorlin_foundation::ErrorKind;
using vorlin_foundation::fail;
using vorlin_foundation::Result;

Result<ContactSession> ContactSession::create(const ContactPolicy& p, bool touch) {
    for (const double v : {p.tap_slop, p.tap_max_ms, p.long_press_ms, p.pan_slop, p.min_pinch_scale,
                           p.max_pinch_scale, p.pan_scale, p.momentum_ms}) {
        if (!std::isfinite(v)) return fail(ErrorKind::InvalidPolicy);
    }
    const bool in_order = 0 <= p.tap_slop && p.tap_slop <= p.pan_slop && 0 <= p.tap_max_ms &&
                          p.tap_max_ms <= p.long_press_ms && 0 < p.min_pinch_scale && p.min_pinch_scale <= 1 &&
                          1 <= p.max_pinch_scale && p.pan_scale > 0 && p.momentum_ms >= 0;
    if (!in_order) return fail(ErrorKind::InvalidPolicy);
    return ContactSession(p, touch);
}

}  // namespace vorlin_input::contact
