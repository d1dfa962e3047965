// Background decoding of the pages that are not showing: one worker per lazily opened document
// decodes the queued stored pages one after another, at a lowered priority, and hands each result
// back over a channel; the model takes them without waiting, and can take a page away from it.
//
// The Background handle is owned by the model's page list and used on the model's thread. The
// queue and the decoded list are shared with the worker, which holds its own references, so the
// handle can go at any time: dropping it empties the queue and never waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vorlin_editing/editor.hpp"
#include "vorlin_foundation/channel.hpp"
#include "vorlin_scene/scene.hpp"

namespace vorlin_shell::model::pages::shelf {

using vorlin_editing::editor::Editor;
using vorlin_editing::editor::EditPolicy;

inline constexpr const char* thread_name = "orrel-page-decode";
inline constexpr std::string_view background_label = "page-decode-background";

// A page as read from the file, not yet decoded. Shared by reference count and read from any
// thread; the document package gives the real one.
class StoredPage {
public:
    virtual ~StoredPage() = default;
    virtual std::uint64_t page_id() const = 0;
    // Whether the page's summary lists the layer; a page kept without one answers false.
    virtual bool lists_node(std::uint64_t id) const {
        (void)id;
        return false;
    }
};

// The identity of a page's entry on the model's shelf.
using PageKey = std::uint64_t;

// What a page needs in the model once decoded.
struct PageParts {
    vorlin_scene::scene::Scene scene;
    Editor editor;
};

using DecodeOutcome = std::expected<std::shared_ptr<PageParts>, std::string>;

// Decodes one stored page into its parts, or the error's display text; called from the worker
// and from the model's thread.
using Decoder = std::function<DecodeOutcome(PageKey key, const std::shared_ptr<const StoredPage>& stored,
                                            const EditPolicy& policy, std::string_view label)>;

struct BackgroundRequest {
    std::shared_ptr<const StoredPage> stored;
    PageKey key = 0;
    EditPolicy policy;
};

struct BackgroundDecoded {
    std::shared_ptr<const StoredPage> stored;
    PageKey key = 0;
    DecodeOutcome parts;
};

struct BackgroundQueue {
    std::mutex mutex;
    std::condition_variable changed;
    bool working = false;
    PageKey current = 0;
    std::deque<BackgroundRequest> pending;
    bool idle = false;
};

struct DecodedList {
    std::mutex mutex;
    std::vector<PageKey> keys;
};

class Background {
public:
    // Queues the requests in order and starts the worker "orrel-page-decode". When it cannot
    // start, the queue is emptied and marked idle: the pages are decoded when first needed.
    static Background start(std::vector<BackgroundRequest> requests, Decoder decoder);

    Background(Background&&) noexcept = default;
    Background& operator=(Background&&) noexcept;
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    // Empties the queue under its lock and returns at once; the worker ends after its page.
    ~Background();

    // Whether the worker found the queue empty.
    bool idle() const;
    // The results delivered so far, without waiting.
    std::vector<BackgroundDecoded> drain();
    // Takes the page away from the worker: its queued requests are removed, and while the worker
    // decodes it this waits for that page; then the results delivered so far are returned.
    std::vector<BackgroundDecoded> take_page(PageKey key);

    const std::shared_ptr<BackgroundQueue>& queue() const { return queue_; }
    const std::shared_ptr<DecodedList>& decoded() const { return decoded_; }

private:
    Background(std::shared_ptr<BackgroundQueue> queue, std::shared_ptr<DecodedList> decoded,
               vorlin_foundation::channel::Receiver<BackgroundDecoded> receiver);
    void abandon();

    std::shared_ptr<BackgroundQueue> queue_;
    std::shared_ptr<DecodedList> decoded_;
    std::unique_ptr<std::mutex> receiver_mutex_;
    std::optional<vorlin_foundation::channel::Receiver<BackgroundDecoded>> receiver_;
};

}  // namespace vorlin_shell::model::pages::shelf
