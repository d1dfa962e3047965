// Unbounded channels between threads: sending never waits, and a receiver tells an empty queue
// from one whose senders are all gone. Messages still queued are released with the last end.
//
// A Sender may be copied and used from any thread; a Receiver has one owner at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorlin_foundation::channel {

namespace detail {

template <class T>
struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 1;
    bool receiver = true;
};

}  // namespace detail

// What a poll found when it found no message.
enum class Empty : unsigned char { Waiting, Disconnected };

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}
    Sender(const Sender& other) : shared_(other.shared_) {
        if (shared_) {
            std::lock_guard lock(shared_->mutex);
            ++shared_->senders;
        }
    }
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(const Sender& other) {
        if (this != &other) {
            Sender copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            release();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    ~Sender() { release(); }

    // Queues the message; hands it back when the receiver is gone.
    std::optional<T> send(T message) {
        std::unique_lock lock(shared_->mutex);
        if (!shared_->receiver) return std::optional<T>(std::move(message));
        shared_->queue.push_back(std::move(message));
        lock.unlock();
        shared_->ready.notify_one();
        return std::nullopt;
    }

private:
    void release() {
        if (!shared_) return;
        {
            std::lock_guard lock(shared_->mutex);
            --shared_->senders;
        }
        shared_->ready.notify_all();
        shared_.reset();
    }

    std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::Shared<T>> shared) : shared_(std::move(shared)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { release(); }

    // Waits for a message; none once the queue is empty and every sender is gone.
    std::optional<T> recv() {
        std::unique_lock lock(shared_->mutex);
        shared_->ready.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
        return take(lock);
    }

    // Takes a waiting message without waiting; when none, says whether senders remain.
    std::optional<T> try_recv(Empty* why = nullptr) {
        std::unique_lock lock(shared_->mutex);
        if (shared_->queue.empty() && why) *why = shared_->senders == 0 ? Empty::Disconnected : Empty::Waiting;
        return take(lock);
    }

private:
    std::optional<T> take(std::unique_lock<std::mutex>& lock) {
        if (shared_->queue.empty()) return std::nullopt;
        std::optional<T> message(std::move(shared_->queue.front()));
        shared_->queue.pop_front();
        (void)lock;
        return message;
    }

    void release() {
        if (!shared_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->receiver = false;
            dropped.swap(shared_->queue);
        }
        shared_.reset();
        // `dropped` goes here, outside the lock: releasing a message may run its owners' code.
    }

    std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
    auto shared = std::make_shared<detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace vorlin_foundation::channel
