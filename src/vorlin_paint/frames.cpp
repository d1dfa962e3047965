// Frame acknowledgement.
#include "vorlin_paint/frames.hpp"

#include <limits>

namespace vorlin_paint::frames {

using vorlin_foundation::ErrorKind;

Result<bool> FrameState::acknowledge(const std::optional<FrameRecord>& record, bool recorded,
                                     FrameCounters current) {
    if (recorded) {
        if (!record || !pending || *record != *pending) return std::unexpected(ErrorKind::InvalidFrame);
        if (current.first < acknowledged.first || current.second < acknowledged.second) {
            return std::unexpected(ErrorKind::InvalidFrame);
        }
        acknowledged = current;
        pending.reset();
        flags[3] = true;
        return true;
    }
    if (generation == std::numeric_limits<std::uint64_t>::max()) return std::unexpected(ErrorKind::Capacity);
    ++generation;
    acknowledged = {};
    pending.reset();
    flags[2] = true;
    return true;
}

}  // namespace vorlin_paint::frames
