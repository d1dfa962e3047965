// Detached named threads over pthreads: std::thread sets neither the stack size nor the name.
#include "vorlin_foundation/thread.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace vorlin_foundation::thread {

namespace {

thread_local std::string full_name;

// Never destroyed: detached threads may still run while the process exits.
std::atomic<bool> spawn_refused{false};

struct Start {
    std::string name;
    std::function<void()> body;
};

void* run(void* raw) {
    std::unique_ptr<Start> start(static_cast<Start*>(raw));
    full_name = start->name;
    // The kernel keeps 15 bytes and a terminator.
    const std::string short_name = start->name.substr(0, 15);
    pthread_setname_np(pthread_self(), short_name.c_str());
    auto body = std::move(start->body);
    start.reset();
    body();
    return nullptr;
}

}  // namespace

std::string spawn_detached(std::string_view name, std::size_t stack_bytes, std::function<void()> body) {
    if (spawn_refused.load(std::memory_order_acquire)) return "Resource temporarily unavailable";
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return std::strerror(rc);
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    if (rc == 0) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto start = std::make_unique<Start>(Start{std::string(name), std::move(body)});
    pthread_t id;
    if (rc == 0) rc = pthread_create(&id, &attr, run, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::strerror(rc);
    start.release();  // owned by the thread now
    return {};
}

const std::string& current_name() { return full_name; }

void lower_priority() {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, tid, 10);
}

void set_spawn_refused(bool refused) { spawn_refused.store(refused, std::memory_order_release); }

}  // namespace vorlin_foundation::thread
