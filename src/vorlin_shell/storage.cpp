// The checksum worker.
#include "vorlin_shell/storage.hpp"

#include "vorlin_foundation/thread.hpp"

namespace vorlin_shell::storage {

namespace {

void settle(VerifyCell& cell, bool passed) {
    {
        std::lock_guard lock(cell.mutex);
        cell.outcome = passed;
    }
    cell.done.notify_all();
}

}  // namespace

Verifying Verifying::start(std::vector<std::uint8_t> bytes, VerifyPaged verify) {
    auto cell = std::make_shared<VerifyCell>();
    auto held = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    const std::string refused = vorlin_foundation::thread::spawn_detached(
        checksum_thread_name, vorlin_foundation::thread::default_stack_bytes, [cell, held, verify]() mutable {
            const bool ok = verify(*held);
            held.reset();  // release the file's bytes before reporting
            settle(*cell, ok);
        });
    if (!refused.empty()) settle(*cell, verify(*held));
    return Verifying(std::move(cell));
}

bool Verifying::passed() const {
    std::unique_lock lock(cell_->mutex);
    cell_->done.wait(lock, [&] { return cell_->outcome.has_value(); });
    return *cell_->outcome;
}

std::optional<bool> Verifying::outcome() const {
    std::lock_guard lock(cell_->mutex);
    return cell_->outcome;
}

}  // namespace vorlin_shell::storage
