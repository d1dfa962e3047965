// The process-wide pool that interns GridTracks values behind the 4-byte handles of GridRef.
//
// Append-only: a value, once interned, keeps its place for the life of the process, so a handle
// or a reference read through it never dangles. Interning takes the pool's mutex; reading a handle
// takes no lock: values live in chunks that are never moved (chunk k holds 64·2^k values), and the
// chunk addresses are published through atomics.
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vorlin_layout/auto_layout.hpp"

namespace vorlin_layout::auto_layout {
namespace {

constexpr std::uint64_t first_chunk_size = 64;
// 64·(2^26 − 1) positions exceed the 2^32 − 1 handles a GridRef can name.
constexpr int chunk_count = 26;
constexpr std::uint32_t last_handle = 0xffffffffu;

struct Position {
    int chunk;
    std::uint64_t offset;
};

Position position_of(std::uint64_t index) {
    const std::uint64_t group = index / first_chunk_size + 1;
    const int chunk = static_cast<int>(std::bit_width(group)) - 1;
    const std::uint64_t chunk_start = first_chunk_size * ((std::uint64_t{1} << chunk) - 1);
    return {chunk, index - chunk_start};
}

// Stored values are normalised (−0 as +0, no NaN, unused slots 1.0), so equal values have equal
// bytes and the bytes can be hashed.
struct TracksHash {
    std::size_t operator()(const GridTracks& tracks) const {
        char bytes[sizeof(float) * max_grid_tracks + sizeof(std::uint32_t) + 1];
        std::memcpy(bytes, tracks.values().data(), sizeof(float) * max_grid_tracks);
        const std::uint32_t mask = tracks.mask();
        std::memcpy(bytes + sizeof(float) * max_grid_tracks, &mask, sizeof mask);
        bytes[sizeof bytes - 1] = static_cast<char>(tracks.count());
        return std::hash<std::string_view>{}(std::string_view(bytes, sizeof bytes));
    }
};

class GridPool {
public:
    std::uint32_t intern(const GridTracks& tracks) {
        std::lock_guard lock(mutex_);
        if (auto found = index_.find(tracks); found != index_.end()) return found->second;
        vorlin_foundation::check(size_ < last_handle, "grid pool exhausted");
        const Position at = position_of(size_);
        if (at.chunk == static_cast<int>(storage_.size())) {
            storage_.emplace_back();
            storage_.back().reserve(first_chunk_size << at.chunk);
            chunks_[at.chunk].store(storage_.back().data(), std::memory_order_release);
        }
        // Within the reserved capacity: the chunk's buffer never moves.
        storage_[at.chunk].push_back(tracks);
        ++size_;
        index_.emplace(tracks, size_);
        return size_;
    }

    const GridTracks& at(std::uint32_t handle) const {
        const Position at = position_of(std::uint64_t{handle} - 1);
        const GridTracks* chunk = chunks_[at.chunk].load(std::memory_order_acquire);
        vorlin_foundation::check(chunk != nullptr, "grid handle outside the pool");
        return chunk[at.offset];
    }

private:
    std::mutex mutex_;
    std::array<std::atomic<const GridTracks*>, chunk_count> chunks_{};
    std::vector<std::vector<GridTracks>> storage_;
    std::unordered_map<GridTracks, std::uint32_t, TracksHash> index_;
    std::uint32_t size_ = 0;
};

// Never destroyed: handles may be read by threads still running while the process exits.
GridPool& pool() {
    static GridPool* const instance = std::make_unique<GridPool>().release();
    return *instance;
}

}  // namespace

GridRef::GridRef(const GridTracks& tracks) : handle_(pool().intern(tracks)) {}

GridRef::GridRef(const std::optional<GridTracks>& tracks) : handle_(tracks ? pool().intern(*tracks) : 0) {}

const GridTracks& GridRef::value() const {
    vorlin_foundation::check(has_value(), "absent grid tracks read");
    return pool().at(handle_);
}

const GridTracks* GridRef::get() const { return has_value() ? &pool().at(handle_) : nullptr; }

std::uint8_t GridRef::count() const { return has_value() ? pool().at(handle_).count() : 0; }

std::optional<GridTracks> GridRef::to_optional() const {
    if (!has_value()) return std::nullopt;
    return pool().at(handle_);
}

}  // namespace vorlin_layout::auto_layout
