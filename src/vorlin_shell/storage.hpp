// The checksum verification of a lazily opened file, beside the model's thread: the verdict lands
// in a result cell shared with the worker "orrel-checksum", which the model polls each frame and
// waits for only before writing the document.
//
// The handle is owned by the model; the cell is shared with the worker, which holds its own
// reference, so dropping the handle never waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace vorlin_shell::storage {

inline constexpr const char* checksum_thread_name = "orrel-checksum";

// Whether a paged document file held in memory passes its checksum; called on the worker.
using VerifyPaged = std::function<bool(std::span<const std::uint8_t> bytes)>;

struct VerifyCell {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<bool> outcome;
};

class Verifying {
public:
    // Moves the file's bytes (a buffer: a mapping another process can truncate would stop the
    // process) to the worker. When the worker cannot start, the bytes are verified here, so the
    // verdict is always a real check.
    static Verifying start(std::vector<std::uint8_t> bytes, VerifyPaged verify);

    // Waits for the verdict.
    bool passed() const;
    // The verdict when it is in, without waiting.
    std::optional<bool> outcome() const;

private:
    explicit Verifying(std::shared_ptr<VerifyCell> cell) : cell_(std::move(cell)) {}
    std::shared_ptr<VerifyCell> cell_;
};

}  // namespace vorlin_shell::storage
