// Deterministic float texts for debug forms that serve as content fingerprints.
#pragma once

#include <string>

namespace vorlin_foundation::debug {

// The shortest text that reads back to the same value, so two different values never print
// alike ("0.1", "-0", "1e+300", "inf", "nan"). Floats print as floats: 0.1f gives "0.1".
std::string f64_text(double value);
std::string f32_text(float value);

// The same texts appended to `out`, for building long fingerprints without temporaries.
void append_f64(std::string& out, double value);
void append_f32(std::string& out, float value);

}  // namespace vorlin_foundation::debug
