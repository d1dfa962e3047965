// Files seen from the model: open, reopen and save, the unsaved test with its kept answers, the
// read-only reason, the camera animation tick and the shared previews.
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <mutex>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model {

using vorlin_foundation::ErrorKind;

namespace {

constexpr const char* reopened = "Reopened from disk";

}  // namespace

std::expected<Model, std::string> Model::open(std::string_view path, ModelSettings settings) {
    const bool trace = switches::edit_trace();
    const auto start = std::chrono::steady_clock::now();
    if (!settings.services.open_document) return std::unexpected(std::string("Documents cannot be opened in this host"));
    auto loaded = settings.services.open_document(path, true);
    if (!loaded) return std::unexpected(loaded.error());
    if (trace) {
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
        std::fputs(fmt::format("edit-trace open-read {:.3f}\n", ms.count()).c_str(), stderr);
    }
    auto made = from_loaded(std::move(*loaded), std::move(settings));
    if (made) made->publish_previews();
    return made;
}

void Model::reopen() {
    if (content_unsaved() || outside_mark) {
        status = "Save changes before reopening";
        return;
    }
    if (!services.open_document) {
        status = "Open failed: Documents cannot be opened in this host";
        return;
    }
    auto loaded = services.open_document(path, false);
    if (!loaded) {
        status = fmt::format("Open failed: {}", loaded.error());
        return;
    }
    auto features_read = std::move(loaded->features);
    auto history_read = std::move(loaded->history);
    auto extensions_read = std::move(loaded->extensions);
    const auto migration = loaded->migration;
    const std::string note = loaded->migration_note;
    const bool newer = loaded->newer;
    const auto found = loaded->version_found;
    const auto reads = loaded->version_read;
    // Adoption replaces the scene, pages and tables only when it succeeds; the model stays
    // as it was otherwise.
    if (auto adopted = readopt(std::move(*loaded)); !adopted) {
        status = fmt::format("Open failed: {}", adopted.error());
        return;
    }
    // The file's history and features replace the model's: whoever changed the file on disk may
    // have saved versions or features of their own.
    history = std::move(history_read);
    history_changed = false;
    set_features(std::move(features_read));
    extensions = std::move(extensions_read);
    mark_saved();
    publish_previews();
    switch (migration) {
        case LoadedDocument::Migration::None: status = reopened; break;
        case LoadedDocument::Migration::Moved:
            status = fmt::format("{}; layer names moved into the document", reopened);
            break;
        case LoadedDocument::Migration::Pending:
            status = fmt::format("{}; layer names will move into the document on save ({})", reopened, note);
            break;
    }
    read_only = ReadOnly::Editable;
    if (newer) record_read_only(ErrorKind::NewerVersion, found, reads);
}

bool Model::save() {
    if (forked) {
        status = "This is a copy of the document: the document it was copied from saves";
        return false;
    }
    return write_document(false) == 0;
}

void Model::record_read_only(ErrorKind kind, std::uint32_t found, std::uint32_t reads) {
    if (kind != ErrorKind::NewerVersion) return;
    read_only = ReadOnly::Newer;
    version_found = found;
    version_read = reads;
    status = fmt::format(
        "Opened {}: made by Orrel file version {}; this build reads up to {} — opened read-only; update Orrel to edit",
        path, found, reads);
}

void Model::publish_previews() {
    std::unique_lock guard(previews->lock);
    for (const auto& [key, preview] : images.previews()) previews->previews.insert_or_assign(key, preview);
}

void Model::tick(double now) {
    if (!animation.animation) return;
    auto sample = animation.animation->sample(now);
    if (!sample) {
        animation.animation.reset();
        animation.target.reset();
        status = error_text(sample.error());
        return;
    }
    const bool finished = sample->state == vorlin_navigation::animation::Sample::State::Finished;
    if (finished) animation.animation.reset();
    apply_navigation(Navigation::create(sample->camera, navigation.policy), false);
    if (!finished) redraw = replan = true;
}

bool Model::content_unsaved() const {
    if (saved.revision != scene.revision().value) return true;

    if (text_styles != saved.text_styles) {
        const auto compare = [&] {
            ++full_comparisons;
            if (!text_styles || !saved.text_styles) return true;
            return !(*text_styles == *saved.text_styles);
        };
        const void* now = text_styles.get();
        const void* then = saved.text_styles.get();
        bool differ = false;
        if (styles_answer && styles_answer->current == now && styles_answer->saved == then) {
            differ = styles_answer->differ;
            if (switches::dirty_check() && compare() != differ) {
                vorlin_foundation::fatal("VORLIN_DIRTY_CHECK: the kept answer for the page showing's text styles is stale");
            }
        } else {
            differ = compare();
            styles_answer = StylesAnswer{now, then, differ};
        }
        if (differ) return true;
    }

    {
        const std::array<std::uint64_t, 3> key{names.epoch, names.changed.size(), saved.stamp};
        const auto compare = [&] {
            ++full_comparisons;
            return names.names != saved.names;
        };
        bool differ = false;
        if (names_answer && names_answer->key == key) {
            differ = names_answer->differ;
            if (switches::dirty_check() && compare() != differ) {
                vorlin_foundation::fatal("VORLIN_DIRTY_CHECK: the kept answer for the page showing's names is stale");
            }
        } else {
            differ = compare();
            names_answer = NamesAnswer{key, differ};
        }
        if (differ) return true;
    }

    if (!ComponentsDelta::between(saved.components, components).is_empty()) return true;
    if (saved.export_settings != export_settings) return true;
    if (!(saved.variables == variables)) return true;
    if (saved.features != features) return true;
    if (!(saved.extensions == extensions)) return true;
    return shelf.unsaved();
}

}  // namespace vorlin_shell::model
