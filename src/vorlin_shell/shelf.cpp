// The background page decoder's loop and its handle.
#include "vorlin_shell/shelf.hpp"

#include "vorlin_foundation/thread.hpp"

namespace vorlin_shell::model::pages::shelf {

using vorlin_foundation::channel::Sender;

namespace {

void decode_all(BackgroundQueue& queue, DecodedList& decoded, Sender<BackgroundDecoded>& replies,
                const Decoder& decoder) {
    vorlin_foundation::thread::lower_priority();
    for (;;) {
        std::optional<BackgroundRequest> request;
        {
            std::lock_guard lock(queue.mutex);
            if (!queue.pending.empty()) {
                request = std::move(queue.pending.front());
                queue.pending.pop_front();
            }
            queue.working = request.has_value();
            queue.current = request ? request->key : 0;
            queue.idle = !request;
        }
        if (!request) {
            queue.changed.notify_all();
            return;
        }
        auto parts = decoder(request->key, request->stored, request->policy, background_label);
        {
            std::lock_guard lock(decoded.mutex);
            decoded.keys.push_back(request->key);
        }
        const bool undelivered =
            replies.send(BackgroundDecoded{std::move(request->stored), request->key, std::move(parts)}).has_value();
        {
            std::lock_guard lock(queue.mutex);
            queue.working = false;
        }
        queue.changed.notify_all();
        if (undelivered) return;
    }
}

}  // namespace

Background::Background(std::shared_ptr<BackgroundQueue> queue, std::shared_ptr<DecodedList> decoded,
                       vorlin_foundation::channel::Receiver<BackgroundDecoded> receiver)
    : queue_(std::move(queue)),
      decoded_(std::move(decoded)),
      receiver_mutex_(std::make_unique<std::mutex>()),
      receiver_(std::move(receiver)) {}

Background Background::start(std::vector<BackgroundRequest> requests, Decoder decoder) {
    auto queue = std::make_shared<BackgroundQueue>();
    for (auto& request : requests) queue->pending.push_back(std::move(request));
    auto decoded = std::make_shared<DecodedList>();
    auto [sender, receiver] = vorlin_foundation::channel::unbounded<BackgroundDecoded>();
    auto replies = std::make_shared<Sender<BackgroundDecoded>>(std::move(sender));
    const std::string refused = vorlin_foundation::thread::spawn_detached(
        thread_name, vorlin_foundation::thread::default_stack_bytes,
        [queue, decoded, replies, decoder = std::move(decoder)] { decode_all(*queue, *decoded, *replies, decoder); });
    if (!refused.empty()) {
        std::lock_guard lock(queue->mutex);
        queue->pending.clear();
        queue->idle = true;
    }
    return Background(std::move(queue), std::move(decoded), std::move(receiver));
}

void Background::abandon() {
    if (!queue_) return;
    std::deque<BackgroundRequest> dropped;
    {
        std::lock_guard lock(queue_->mutex);
        dropped.swap(queue_->pending);
    }
}

Background& Background::operator=(Background&& other) noexcept {
    if (this != &other) {
        abandon();
        queue_ = std::move(other.queue_);
        decoded_ = std::move(other.decoded_);
        receiver_mutex_ = std::move(other.receiver_mutex_);
        receiver_ = std::move(other.receiver_);
    }
    return *this;
}

Background::~Background() { abandon(); }

bool Background::idle() const {
    std::lock_guard lock(queue_->mutex);
    return queue_->idle;
}

std::vector<BackgroundDecoded> Background::drain() {
    std::vector<BackgroundDecoded> out;
    std::lock_guard lock(*receiver_mutex_);
    while (auto decoded = receiver_->try_recv()) out.push_back(std::move(*decoded));
    return out;
}

std::vector<BackgroundDecoded> Background::take_page(PageKey key) {
    auto out = drain();
    {
        std::unique_lock lock(queue_->mutex);
        std::erase_if(queue_->pending, [&](const BackgroundRequest& r) { return r.key == key; });
        queue_->changed.wait(lock, [&] { return !(queue_->working && queue_->current == key); });
    }
    for (auto& decoded : drain()) out.push_back(std::move(decoded));
    return out;
}

}  // namespace vorlin_shell::model::pages::shelf
