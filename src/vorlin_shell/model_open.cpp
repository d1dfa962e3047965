// A loaded document made a model, a model's document replaced in place, and the model written
// back to its file.
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "vorlin_shell/model.hpp"
#include "vorlin_shell/switches.hpp"

namespace vorlin_shell::model {

namespace {

constexpr const char* damaged_text =
    "the file is damaged (its checksum does not match) — opened read-only; Save As keeps what opened";

std::string newer_text(std::uint32_t found, std::uint32_t reads) {
    return fmt::format("made by Orrel file version {}; this build reads up to {} — opened read-only; update Orrel "
                       "to edit",
                       found, reads);
}

// Milliseconds of each phase of an open, for the trace line.
class Phases {
public:
    explicit Phases(bool on) : on_(on), last_(std::chrono::steady_clock::now()) {}
    void mark(std::size_t phase) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        ms_[phase] = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
    }
    void print() const {
        if (!on_) return;
        static constexpr std::array<const char*, 7> names = {"new",       "names",   "pages", "components",
                                                            "variables", "history", "rest"};
        std::string line = "edit-trace open-adopt";
        for (std::size_t i = 0; i < names.size(); ++i) line += fmt::format(" {} {:.3f}", names[i], ms_[i]);
        line += '\n';
        std::fputs(line.c_str(), stderr);
    }

private:
    bool on_;
    std::chrono::steady_clock::time_point last_;
    std::array<double, 7> ms_{};
};

// Takes the active page out of the list; its position, or none.
std::optional<std::pair<std::size_t, LoadedPage>> take_active(std::vector<LoadedPage>& pages, std::uint64_t id) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].id != id) continue;
        LoadedPage page = std::move(pages[i]);
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
        return std::pair{i, std::move(page)};
    }
    return std::nullopt;
}

}  // namespace

std::expected<Model, std::string> Model::from_loaded(LoadedDocument loaded, ModelSettings settings) {
    Phases phases(switches::edit_trace());
    auto active = take_active(loaded.pages, loaded.active_page);
    if (!active) return std::unexpected(std::string("The document has no active page"));
    auto& [position, page] = *active;
    if (!page.scene) return std::unexpected(std::string("The active page was not decoded"));

    auto made = Model::create(std::move(*page.scene), page.camera, std::move(settings));
    if (!made) return std::unexpected(error_text(made.error()));
    Model m = std::move(*made);
    m.page_id = loaded.active_page;
    m.path = loaded.path;
    phases.mark(0);

    m.adopt_layer_names(std::move(loaded.names));
    m.export_settings = std::move(loaded.export_settings);
    m.saved.export_settings = m.export_settings;
    m.extensions = std::move(loaded.extensions);
    m.saved.extensions = m.extensions;
    phases.mark(1);

    const bool others_encoded = std::any_of(loaded.pages.begin(), loaded.pages.end(),
                                            [](const LoadedPage& p) { return !p.scene; });
    m.install_pages(std::move(loaded.pages), position, page.name);
    phases.mark(2);

    m.register_images(std::move(loaded.images));
    m.adopt_components(std::move(loaded.components));
    m.saved.components = m.components_saved;
    phases.mark(3);

    m.variables = std::move(loaded.variables);
    m.variables_saved = m.variables;
    m.saved.variables = m.variables;
    m.followed_revision = m.editor.step_count();
    phases.mark(4);

    m.history = std::move(loaded.history);
    phases.mark(5);

    m.set_features(std::move(loaded.features));
    m.saved.features = m.features;
    m.metadata = loaded.metadata;
    m.metadata_opened = loaded.metadata;

    switch (loaded.migration) {
        case LoadedDocument::Migration::None: m.status = "Opened"; break;
        case LoadedDocument::Migration::Moved:
            m.status = fmt::format("{}; layer names moved into the document", "Opened");
            break;
        case LoadedDocument::Migration::Pending:
            m.status = fmt::format("{}; layer names will move into the document on save ({})", "Opened",
                                   loaded.migration_note);
            break;
    }
    m.version_found = loaded.version_found;
    m.version_read = loaded.version_read;
    if (loaded.newer) {
        m.read_only = ReadOnly::Newer;
        m.status = fmt::format("Opened {}: {}", m.path, newer_text(loaded.version_found, loaded.version_read));
    }
    // Only a file without page summaries had every page decoded for that reason; a lazily opened
    // one-page file with summaries has nothing encoded either.
    if (m.read_only == ReadOnly::Editable && loaded.verifying && !others_encoded && !loaded.page_summaries) {
        m.lacks_page_summaries = true;
        m.status += "; saved before page summaries, so every page decoded: the next save writes them and it opens "
                    "faster after";
    }
    m.verifying = std::move(loaded.verifying);
    phases.mark(6);
    phases.print();
    return m;
}

std::expected<void, std::string> Model::readopt(LoadedDocument loaded) {
    auto active = take_active(loaded.pages, loaded.active_page);
    if (!active) return std::unexpected(std::string("the document has no active page"));
    auto& [position, page] = *active;
    if (!page.scene) vorlin_foundation::fatal("a decoded active page when a document is adopted again");
    auto resolved = Navigation::create(page.camera, navigation.policy);
    if (!resolved) return std::unexpected(error_text(resolved.error()));
    page_id = loaded.active_page;
    install_pages(std::move(loaded.pages), position, page.name);
    register_images(std::move(loaded.images));
    scene = std::move(*page.scene);
    variables = std::move(loaded.variables);
    variables_saved = variables;
    editor.reset();
    editor.adopt_scene(scene);
    timeline.restart(editor);
    apply_navigation(resolved, true);
    adopt_layer_names(std::move(loaded.names));
    export_settings = std::move(loaded.export_settings);
    adopt_components(std::move(loaded.components));
    return {};
}

void Model::register_images(ImageStore store) { images = std::move(store); }

void Model::set_features(std::vector<Feature> list) {
    features = list;
    features_opened = std::move(list);
}

int Model::write_document(bool flag) { return write_document(storage::SaveTicket::take(), flag); }

int Model::write_document(storage::SaveTicket ticket, bool flag) {
    settle_verification(true);
    if (read_only == ReadOnly::Damaged) {
        status = damaged_text;
        return 2;
    }
    if (read_only == ReadOnly::Newer) {
        status = newer_text(version_found, version_read);
        return 2;
    }
    // The save state: the mark and the history, whose "Saved" checkpoint a write that did not
    // land takes back.
    const SavedMark state = saved;
    const vorlin_history::History history_before = history;
    const auto restore = [&] {
        saved = state;
        history = history_before;
    };
    const auto fail = [&](const std::string& text) {
        restore();
        status = fmt::format("Save failed: {}", text);
        return 2;
    };
    if (auto checkpoint = services.checkpoint(*this, "Saved"); !checkpoint) return fail(checkpoint.error());
    auto written = services.save_document(*this, Services::SaveRequest{path, page_id, flag, ticket});
    if (!written) return fail(written.error());
    if (*written) {
        restore();
        return 1;
    }
    mark_saved();
    saved.written = flag;
    last_save_ticket = ticket.value;
    history_changed = false;
    status = fmt::format("Saved {}", path);
    return 0;
}

}  // namespace vorlin_shell::model
