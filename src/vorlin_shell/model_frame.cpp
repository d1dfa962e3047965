// Frame preparation: gathering what the workers finished without waiting, the overlays, and the
// plan when one is due.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <limits>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model {

using vorlin_foundation::ErrorKind;

void Model::settle_background_pages() {
    if (!background) return;
    adopt_decoded(background->drain());
}

void Model::damaged_notice() {
    read_only = ReadOnly::Damaged;
    status = fmt::format("Opened {}: {}", path,
                         "the file is damaged (its checksum does not match) — opened read-only; Save As keeps what "
                         "opened");
}

void Model::settle_verification(bool wait) {
    if (!verifying) return;
    std::optional<bool> outcome = wait ? std::optional<bool>(verifying->passed()) : verifying->outcome();
    if (!outcome) return;  // still checking: the handle stays
    verifying.reset();
    if (!*outcome) damaged_notice();
}

bool Model::submit_to_composer(std::shared_ptr<const composition::CompositionSource> outline) {
    if (!composer) composer = composer::Composer::start(services.composing);
    if (!composer) return false;
    frame.outline = outline;
    composer->submit(scene.revision().value, camera, std::move(outline), frame.items);
    frame.awaited_revision = scene.revision().value;
    frame.waiting = true;
    return true;
}

void Model::prepare_frame() {
    const auto start = std::chrono::steady_clock::now();
    settle_background_pages();
    settle_verification(false);

    if (composer) {
        if (auto reply = composer->take_reply()) {
            if (frame.waiting && frame.awaited_revision == reply->revision) {
                if (!reply->result) {
                    status = reply->result.error();
                    frame.waiting = false;
                    frame.awaited_revision.reset();
                    ++frame.dropped_compositions;
                    ++frame.failed_compositions;
                } else {
                    frame.composition = std::move(*reply->result);
                    frame.composition_camera = reply->camera;
                    frame.waiting = false;
                }
                redraw = replan = true;
            }
        }
    }

    services.refresh_overlays(*this);

    if (frame.framing && frame.plan_state == 2) {
        if (!replan) {
            redraw = false;
        } else if (frame.serial_1 == std::numeric_limits<std::uint64_t>::max() ||
                   frame.serial_2 == std::numeric_limits<std::uint64_t>::max()) {
            status = error_text(ErrorKind::Capacity);
        } else {
            ++frame.serial_1;
            ++frame.serial_2;
            redraw = false;
            const std::uint8_t mode = frame.requested_mode;
            frame.in_flight = {frame.plan_generation, frame.serial_1, frame.serial_2, mode};
            frame.plan_state = mode;
            replan = false;
            frame.requested_mode = 0;
            const auto started = frame.in_flight;
            auto planned = services.plan_frame(*this);
            if (planned) {
                frame.record = FrameState::Record{camera, {20.0f / 255.0f, 24.0f / 255.0f, 32.0f / 255.0f, 1.0f}, mode};
                frame.last_plan = frame.in_flight;
            } else {
                frame.items.clear();
                frame.composition.reset();
                frame.awaited_revision.reset();
                ++frame.dropped_compositions;
                ++frame.failed_compositions;
                status = planned.error();
                const bool untouched = frame.in_flight == started && frame.plan_state == mode &&
                                       frame.plan_generation == started.generation &&
                                       frame.plan_generation != std::numeric_limits<std::uint64_t>::max();
                if (untouched) {
                    ++frame.plan_generation;
                    frame.plan_state = 2;
                    frame.retry_block = {};
                    redraw = replan = true;
                    frame.requested_mode = 1;
                }
            }
        }
    }

    if (switches::edit_trace()) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
        std::fputs(fmt::format("edit-trace prepare {:.3f}\n", ms < 0 ? 0.0 : ms).c_str(), stderr);
    }
}

}  // namespace vorlin_shell::model
