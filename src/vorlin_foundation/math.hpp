// Arc tangent that gives the same bits on every machine (no platform math library involved).
#pragma once

namespace vorlin_foundation::math {

// The four-quadrant arc tangent of y / x, in radians within [-pi, pi], with the usual conventions
// for signed zeros, infinities and NaN. Plain double arithmetic only, so rotations computed from it
// match across machines and builds; within one ulp of the exact value.
double atan2(double y, double x);

}  // namespace vorlin_foundation::math
