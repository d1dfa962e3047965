// The composer worker's loop and the handle's sending and draining.
#include "vorlin_shell/composer.hpp"

#include "vorlin_foundation/thread.hpp"

namespace vorlin_shell::composer {

using vorlin_foundation::channel::Empty;
using vorlin_foundation::channel::Receiver;
using vorlin_foundation::channel::Sender;

std::expected<Prepared, std::string> compose_items(const Composing& composing, const CompositionSource& source,
                                                   const std::vector<DrawItem>& items) {
    std::vector<const DrawItem*> refs;
    refs.reserve(items.size());
    for (const auto& item : items) refs.push_back(&item);
    const auto children = source.children();
    const auto budget = composing.budget(children.size(), refs);
    if (!budget) return std::unexpected(std::string("Composition budget exceeded"));
    return composing.prepare(source, refs, *budget);
}

namespace {

void serve(const Composing& composing, Receiver<ComposerJob>& jobs, Sender<ComposerReply>& replies) {
    for (;;) {
        auto job = jobs.recv();
        if (!job) return;  // every sender gone
        // Only the newest waiting job is composed; the ones it supersedes get no reply.
        while (auto newer = jobs.try_recv()) job = std::move(newer);
        ComposerReply reply{compose_items(composing, *job->outline, job->items), job->epoch, job->serial,
                            job->revision, job->camera};
        if (replies.send(std::move(reply))) return;  // the model is gone
    }
}

}  // namespace

std::optional<Composer> Composer::start(Composing composing) {
    auto [job_sender, job_receiver] = vorlin_foundation::channel::unbounded<ComposerJob>();
    auto [reply_sender, reply_receiver] = vorlin_foundation::channel::unbounded<ComposerReply>();
    // The worker holds its channel ends itself; they outlive the handle as long as it runs.
    auto ends = std::make_shared<std::pair<Receiver<ComposerJob>, Sender<ComposerReply>>>(std::move(job_receiver),
                                                                                         std::move(reply_sender));
    const std::string refused = vorlin_foundation::thread::spawn_detached(
        thread_name, vorlin_foundation::thread::default_stack_bytes,
        [ends, composing = std::move(composing)]() mutable { serve(composing, ends->first, ends->second); });
    if (!refused.empty()) return std::nullopt;
    return Composer(std::move(job_sender), std::move(reply_receiver));
}

void Composer::submit(std::uint64_t revision, const Camera& camera, std::shared_ptr<const CompositionSource> outline,
                      std::vector<DrawItem> items) {
    ++sent;
    (void)jobs.send(ComposerJob{std::move(items), std::move(outline), epoch, sent, revision, camera});
}

std::optional<ComposerReply> Composer::take_reply() {
    std::optional<ComposerReply> kept;
    while (auto reply = replies.try_recv()) {
        if (reply->epoch == epoch && reply->serial > accepted) kept = std::move(reply);
    }
    if (kept) accepted = kept->serial;
    return kept;
}

}  // namespace vorlin_shell::composer
