// The check of one run of a play against the play's expectations.
#pragma once

#include <string>
#include <vector>

#include "vorlin_behavior/chart.hpp"
#include "vorlin_behavior/replay.hpp"

namespace vorlin_scenarios::verify {

// The failures of the run, in order: "Stops at E: nothing handles it here" when it stopped early,
// then each expectation it misses ("After e: shows X, not Y", "At the end: L reads “a”, not “b”").
// Expectations past where an early stop left the run are not judged.
std::vector<std::string> verify(const vorlin_behavior::chart::Play& play, const vorlin_behavior::replay::Timeline& timeline);

}  // namespace vorlin_scenarios::verify
