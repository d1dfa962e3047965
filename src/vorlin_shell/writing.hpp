// Crash-safe replacement of a document file: the bytes go to a hidden temporary file beside it,
// reach stable storage, and are renamed over the file in one step; saves are ordered by tickets
// so that a save started earlier never replaces the file a later save already wrote. Any thread;
// several saves of one file may run at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vorlin_shell::storage {

// Orders saves by the moment they started: taken when a save starts, before encoding.
struct SaveTicket {
    std::uint64_t value = 0;

    // The next ticket of the process; the first is 1.
    static SaveTicket take();
};

// Writes `bytes` to `path` through ".NAME.PID.TICKET.tmp" in the same folder: created new (a
// stale file of that exact name, left by a crash of an earlier process with this pid, is removed
// and the create tried once more), given the replaced file's permission bits, written whole,
// flushed, renamed over the path, then the folder flushed. True when a save with a later ticket
// had already replaced the file (nothing is then renamed). Errors are the system's text, or
// "missing file name"; on error the old file is untouched unless the rename already happened
// (a failed flush of the folder).
std::expected<bool, std::string> write_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                                  SaveTicket ticket);

// Waits until no write is in progress (true), or until `timeout` has passed (false).
bool finish_writes(std::chrono::nanoseconds timeout);

}  // namespace vorlin_shell::storage
