// The page shelf's parked pages and their decoding, the page list's unsaved check and prepared
// state; the background page decoder's loop and its handle.
#include "vorlin_shell/shelf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "vorlin_foundation/thread.hpp"
#include "vorlin_scene/components/delta.hpp"
#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model::pages::shelf {

void DecodeLog::append(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    ids_.push_back(id);
}

std::vector<std::uint64_t> DecodeLog::ids() const {
    std::lock_guard lock(mutex_);
    return ids_;
}

bool ParkedLayouts::holds_prepared() const {
    if (planned_for || !draw_items.empty()) return true;
    {
        std::lock_guard lock(layouts->layouts_mutex);
        if (!layouts->layouts.empty()) return true;
    }
    std::lock_guard lock(layouts->memo->mutex);
    return !layouts->memo->entries.empty();
}

ParkedLayouts ParkedLayouts::emptied() const {
    ParkedLayouts out;
    out.stamp = stamp;
    out.key = key;
    out.generation = generation;
    return out;
}

ParkedLayouts ParkedLayouts::clone() const {
    ParkedLayouts out;
    out.planned_for = planned_for;
    out.draw_items = draw_items;
    out.layouts = text::copy_kept(*layouts);
    out.stamp = stamp;
    out.key = key;
    out.generation = generation;
    return out;
}

Components new_shelf_components() { return Components(); }

bool holds_library(const PageParts& parts) {
    const auto on_page = [&](const auto& records) {
        return std::any_of(records.begin(), records.end(),
                           [&](const auto& entry) { return parts.scene.find(entry.first) != nullptr; });
    };
    return on_page(parts.components.mains()) || on_page(parts.components.sets());
}

std::vector<std::pair<vorlin_scene::node::NodeId, vorlin_scene::node::NodeId>> page_story_links(
    const vorlin_scene::scene::Scene& scene) {
    std::vector<std::pair<vorlin_scene::node::NodeId, vorlin_scene::node::NodeId>> links;
    if (!scene.paints().any_continues()) return links;
    for (const auto& node : scene.nodes()) {
        const auto record = scene.node_paint(node.id());
        if (record && record->continues && scene.find(*record->continues) == nullptr) {
            links.emplace_back(*record->continues, node.id());
        }
    }
    return links;
}

PageParts PageParts::clone() const {
    PageParts out;
    out.scene = vorlin_scene::scene::clone_scene(scene);
    out.editor = editor.clone();
    if (kept) out.kept = kept->clone();
    out.baseline = baseline;
    out.components = components;
    out.camera = camera;
    out.names = names;
    out.exports = exports;
    out.ids_unchecked = ids_unchecked;
    out.history = history;
    return out;
}

PageParts PageParts::from_page(vorlin_document::names::Document page, const EditPolicy& policy,
                               bool summary_matches) {
    PageParts parts;
    parts.scene = std::move(page.scene);
    parts.editor = Editor(policy);
    parts.editor.adopt_scene(parts.scene);
    parts.components = std::move(page.components);
    parts.camera = page.camera;
    parts.names = std::move(page.names);
    parts.exports = std::move(page.exports);
    parts.baseline = Baseline{parts.scene.revision().value, parts.components, parts.names, parts.exports};
    parts.ids_unchecked = !summary_matches;
    return parts;
}

DecodeOutcome decode_page(PageKey id, const std::shared_ptr<const StoredPage>& stored, const EditPolicy& policy,
                          std::string_view label) {
    const bool timing = switches::edit_trace();
    const auto started = std::chrono::steady_clock::now();
    if (!stored) return std::unexpected(fmt::format("Page {} could not be read: {}", id, "no stored page"));
    auto decoded = StoredPage::decode(*stored);
    if (!decoded) return std::unexpected(fmt::format("Page {} could not be read: {}", id, decoded.error().to_string()));
    if (switches::page_lazy_check()) {
        namespace chunk = vorlin_document::pages_chunk;
        const auto& doc = decoded->document;
        chunk::PageView view;
        view.policy = doc.policy;
        view.name = "Page";
        view.scene = &doc.scene;
        view.names = &doc.names;
        view.components = &doc.components;
        view.exports = &doc.exports;
        view.id = id;
        view.camera = doc.camera;
        auto fresh = chunk::encode_page_fresh(view);
        view.stored = stored;
        auto reused = chunk::encode_view(view);
        if (!fresh || !reused || !fresh->data || !reused->data || *fresh->data != *reused->data) {
            vorlin_foundation::fatal(
                fmt::format("VORLIN_PAGE_LAZY_CHECK: page {} does not encode back to the bytes it was read from", id));
        }
    }
    const bool matches = decoded->summary_matches;
    auto parts = std::make_shared<PageParts>(PageParts::from_page(std::move(decoded->document), policy, matches));
    if (timing) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const std::string line =
            fmt::format("edit-trace {} {} {:.3f} layers {}\n", label, id, ms, parts->scene.node_count());
        std::fputs(line.c_str(), stderr);
    }
    return parts;
}

Shelved Shelved::stored_page(std::uint64_t id, std::shared_ptr<const StoredPage> stored, EditPolicy policy,
                             SharedDecodeLog log) {
    Shelved s;
    s.id_ = id;
    s.policy_ = std::move(policy);
    s.log_ = std::move(log);
    s.stored_ = std::move(stored);
    s.check();
    return s;
}

Shelved Shelved::decoded(std::uint64_t id, PageParts parts, EditPolicy policy) {
    Shelved s;
    s.id_ = id;
    s.policy_ = std::move(policy);
    s.log_ = std::make_shared<DecodeLog>();
    s.parts_ = DecodeOutcome(std::make_shared<PageParts>(std::move(parts)));
    return s;
}

void Shelved::check() const {
    const bool decoded = parts_ && parts_->has_value() && **parts_;
    if (!decoded && !stored_) vorlin_foundation::fatal("a page is stored or decoded");
}

const PageParts* Shelved::parts_if_decoded() const {
    if (!parts_ || !*parts_) return nullptr;
    return parts_->value().get();
}

const DecodeOutcome& Shelved::decoded_parts(const Decoder& decoder) {
    if (!parts_) {
        if (!stored_) vorlin_foundation::fatal("a page without parts is stored");
        log_->append(id_);
        parts_ = decoder(id_, stored_, policy_, "page-decode");
        if (*parts_ && !**parts_) parts_ = DecodeOutcome(std::unexpected(fmt::format("Page {} could not be read", id_)));
    }
    return *parts_;
}

std::optional<DecodeOutcome> Shelved::set_decoded_parts(DecodeOutcome outcome) {
    if (parts_) return outcome;
    if (outcome && !*outcome) return outcome;
    parts_ = std::move(outcome);
    return std::nullopt;
}

PageParts* Shelved::parked_mut(const Decoder& decoder) {
    const DecodeOutcome& outcome = decoded_parts(decoder);
    if (!outcome) return nullptr;
    stored_.reset();
    return outcome->get();
}

Shelved Shelved::clone() const {
    Shelved out;
    out.id_ = id_;
    out.policy_ = policy_;
    out.log_ = log_;
    out.stored_ = stored_;
    if (parts_) {
        if (!*parts_) {
            out.parts_ = *parts_;
        } else {
            out.parts_ = DecodeOutcome(std::make_shared<PageParts>((*parts_)->get()->clone()));
        }
    }
    out.check();
    return out;
}

void Shelved::release_encoding() {
    if (parts_if_decoded() == nullptr) vorlin_foundation::fatal("a page not stored is decoded");
    stored_.reset();
}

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

namespace vorlin_shell::model::pages {

using vorlin_scene::components::ComponentsDelta;

std::optional<std::size_t> Pages::index_of(std::uint64_t id) const {
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].id == id) return i;
    }
    return std::nullopt;
}

std::vector<std::uint64_t> Pages::order() const {
    std::vector<std::uint64_t> out;
    out.reserve(slots.size());
    for (const auto& slot : slots) out.push_back(slot.id);
    return out;
}

bool Pages::compare_unsaved() const {
    if (slots.empty()) return !saved_pages.empty();
    if (slots.size() != saved_pages.size()) return true;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].id != saved_pages[i].first || slots[i].name != saved_pages[i].second) return true;
    }
    for (const auto& slot : slots) {
        if (!slot.shelved || slot.shelved->stored()) continue;
        const shelf::PageParts* parts = slot.shelved->parts_if_decoded();
        if (parts == nullptr) continue;
        const auto& base = parts->baseline;
        if (parts->scene.revision().value != base.revision || parts->names != base.names ||
            parts->exports != base.exports || !ComponentsDelta::between(base.components, parts->components).is_empty()) {
            return true;
        }
    }
    return false;
}

bool Pages::unsaved() const {
    if (unsaved_answer != 2 && unsaved_stamp == touches) {
        const bool kept = unsaved_answer == 1;
        if (switches::dirty_check() && compare_unsaved() != kept) {
            vorlin_foundation::fatal("VORLIN_DIRTY_CHECK: a hidden page changed without Pages::touch");
        }
        return kept;
    }
    const bool answer = compare_unsaved();
    unsaved_answer = answer ? 1 : 0;
    unsaved_stamp = touches;
    return answer;
}

void Pages::mark_saved() {
    touch();
    for (auto& slot : slots) {
        if (!slot.shelved || slot.shelved->stored()) continue;
        const shelf::PageParts* seen = slot.shelved->parts_if_decoded();
        if (seen == nullptr) continue;
        // A page without its encoding is decoded, so this takes the parts without decoding.
        shelf::PageParts& parts = *slot.shelved->parked_mut({});
        parts.baseline = {parts.scene.revision().value, parts.components, parts.names, parts.exports};
    }
    saved_pages.clear();
    for (const auto& slot : slots) saved_pages.emplace_back(slot.id, slot.name);
}

void Pages::forget_older_prepared(const shelf::Decoder& decoder) {
    std::vector<std::pair<std::uint64_t, std::size_t>> entries;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& shelved = slots[i].shelved;
        if (!shelved) continue;
        const shelf::PageParts* parts = shelved->parts_if_decoded();
        if (parts != nullptr && parts->kept && parts->kept->holds_prepared()) entries.emplace_back(parts->kept->stamp, i);
    }
    if (entries.size() < 2) return;
    std::sort(entries.begin(), entries.end(), std::greater<>());
    for (std::size_t e = 1; e < entries.size(); ++e) {
        shelf::PageParts* parts = slots[entries[e].second].shelved->parked_mut(decoder);
        parts->kept = parts->kept->emptied();
    }
}

}  // namespace vorlin_shell::model::pages
