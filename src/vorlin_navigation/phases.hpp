// The native gesture phases of one input event, as input recordings and played steps carry them:
// the contact phase and the momentum phase, each a phase set that is either unknown (the platform
// reported none) or known, with its recognised flags and the source bits kept as they came. A
// known set with no flags differs from an unknown one.
//
// Their JSON form: {"contact": PhaseSet, "momentum": PhaseSet}; a phase set is tagged by `state`:
// {"state":"unknown"} or {"state":"known","bits":N,"unknown_bits":M}.
#pragma once

#include <cstdint>
#include <type_traits>

#include "vorlin_json/record/decode.hpp"
#include "vorlin_json/record/descriptor.hpp"
#include "vorlin_json/record/messages.hpp"
#include "vorlin_json/value.hpp"

namespace vorlin_navigation::phases {

struct PhaseSet {
    enum class State : std::uint8_t { Unknown, Known };
    State state = State::Unknown;
    std::uint8_t bits = 0;            // the recognised phase flags; several may be set at once
    std::uint64_t unknown_bits = 0;   // source bits without a recognised flag

    static PhaseSet unknown() { return {}; }
    static PhaseSet known(std::uint8_t bits, std::uint64_t unknown_bits) { return {State::Known, bits, unknown_bits}; }

    friend bool operator==(const PhaseSet&, const PhaseSet&) = default;
};

const vorlin_json::record::TypeDesc& describe(std::type_identity<PhaseSet>);

#include "vorlin_json/record/declare_types.inc"
#include "vorlin_navigation/phases.def"
#include "vorlin_json/record/declare_end.inc"

using vorlin_json::record::Body;
using vorlin_json::record::Decoded;

// The value of a step's `native_phases` (not null): an object with `contact` and `momentum`, or
// an array of the two.
Decoded<GesturePhases> decode_gesture_phases(vorlin_json::value::Value& in);

// One phase set: the tag `state` taken out (anywhere in an object, first in an array), then the
// rest read as the state's body.
Decoded<PhaseSet> decode_phase_set(vorlin_json::value::Value& in);

// The word under `state`: "unknown" or "known", or their positions 0 and 1.
Decoded<PhaseSet::State> decode_phase_set_state(const vorlin_json::value::Value& in);

// The rest of a phase set whose state is unknown: further keys are dropped unread, but an array
// may hold nothing after the state.
Decoded<PhaseSet> decode_phase_set_unknown(Body body);

// {"state":"unknown"}, or {"state":"known","bits":N,"unknown_bits":M}.
vorlin_json::value::Value to_value(const PhaseSet& set);
vorlin_json::value::Value to_value(const GesturePhases& phases);

}  // namespace vorlin_navigation::phases
