// The composer: one background worker per model that turns a frame's draw items into a
// composition from an immutable scene outline, away from the thread that prepares frames.
//
// The handle is owned by the model and used only by the thread that prepares its frames; the
// worker owns its job receiver and reply sender. Dropping the handle never waits: the worker ends
// when it finds the job channel disconnected or cannot deliver a reply.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vorlin_foundation/camera.hpp"
#include "vorlin_foundation/channel.hpp"
#include "vorlin_shell/composition.hpp"

namespace vorlin_shell::composer {

using composition::Composing;
using composition::CompositionSource;
using composition::DrawItem;
using composition::Prepared;
using vorlin_foundation::camera::Camera;

inline constexpr const char* thread_name = "vorlin-composer";

struct ComposerJob {
    std::vector<DrawItem> items;
    std::shared_ptr<const CompositionSource> outline;
    std::uint64_t epoch = 0;
    std::uint64_t serial = 0;
    std::uint64_t revision = 0;
    Camera camera;
};

struct ComposerReply {
    std::expected<Prepared, std::string> result;
    std::uint64_t epoch = 0;
    std::uint64_t serial = 0;
    std::uint64_t revision = 0;
    Camera camera;
};

// The composition of `items` from `source`: "Composition budget exceeded" when the capacity
// estimate overflows, else what the preparation gives.
std::expected<Prepared, std::string> compose_items(const Composing& composing, const CompositionSource& source,
                                                   const std::vector<DrawItem>& items);

class Composer {
public:
    // Starts the worker thread "vorlin-composer"; none (and no message) when it cannot start.
    static std::optional<Composer> start(Composing composing);

    // Sends a job with the next serial; never waits. A job for an ended worker is dropped.
    void submit(std::uint64_t revision, const Camera& camera, std::shared_ptr<const CompositionSource> outline,
                std::vector<DrawItem> items);

    // Makes every reply in flight worthless.
    void discard_in_flight() {
        ++epoch;
        accepted = sent;
    }

    // Drains the replies without waiting and keeps the newest that counts (this epoch, a serial
    // above `accepted`); the others are released. `accepted` becomes the kept reply's serial.
    std::optional<ComposerReply> take_reply();

    vorlin_foundation::channel::Sender<ComposerJob> jobs;
    vorlin_foundation::channel::Receiver<ComposerReply> replies;
    std::uint64_t epoch = 0;
    std::uint64_t sent = 0;
    std::uint64_t accepted = 0;

private:
    Composer(vorlin_foundation::channel::Sender<ComposerJob> jobs,
             vorlin_foundation::channel::Receiver<ComposerReply> replies)
        : jobs(std::move(jobs)), replies(std::move(replies)) {}
};

}  // namespace vorlin_shell::composer
