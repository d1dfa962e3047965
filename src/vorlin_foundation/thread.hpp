// Detached, named worker threads with a chosen stack size, and the full name a thread was given
// (Linux keeps at most 15 bytes of it; logs and tests read the whole name here).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vorlin_foundation::thread {

// The stack size of workers that do not ask for another.
inline constexpr std::size_t default_stack_bytes = std::size_t{2} << 20;

// Starts `body` on a new detached thread named `name` with `stack_bytes` of stack. Nothing ever
// joins it; whatever it shares with its starter it must hold itself (shared pointers). Returns the
// system's error text when the thread cannot be started; `body` is then released unrun.
std::string spawn_detached(std::string_view name, std::size_t stack_bytes, std::function<void()> body);

// The full name given to the calling thread by spawn_detached; empty on other threads.
const std::string& current_name();

// Lowers the calling thread's scheduling priority for long work nobody waits on. Best effort.
void lower_priority();

// Test hook: while set, spawn_detached fails as if the system refused the thread.
void set_spawn_refused(bool refused);

}  // namespace vorlin_foundation::thread
