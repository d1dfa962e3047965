// The leaves of an active list as views into it, for the machine and the exploration keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlin_behavior::detail {

// The active paths with no active descendant, sorted by bytes; views into `active`.
std::vector<std::string_view> sorted_leaves(const std::vector<std::string>& active);

}  // namespace vorlin_behavior::detail
