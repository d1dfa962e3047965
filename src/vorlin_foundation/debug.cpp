// Shortest round-trip float texts.
#include "vorlin_foundation/debug.hpp"

#include <fmt/format.h>

#include <iterator>

namespace vorlin_foundation::debug {

std::string f64_text(double value) { return fmt::format("{}", value); }
std::string f32_text(float value) { return fmt::format("{}", value); }

void append_f64(std::string& out, double value) { fmt::format_to(std::back_inserter(out), "{}", value); }
void append_f32(std::string& out, float value) { fmt::format_to(std::back_inserter(out), "{}", value); }

}  // namespace vorlin_foundation::debug
