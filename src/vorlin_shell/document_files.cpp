// Opening and saving the model's document through the document storage.
#include "vorlin_shell/document_files.hpp"

#include <algorithm>

#include "vorlin_document/page_view.hpp"

namespace vorlin_shell::model::files {

namespace {

using vorlin_document::pages_chunk::PageView;

const vorlin_document::names::LayerNames no_names;
const Components no_components;
const timeline::ExportSettingsMap no_exports;

}  // namespace

std::expected<LoadedDocument, std::string> loaded_document(storage::Opened opened, std::string path) {
    auto& document = opened.document;
    LoadedDocument loaded;
    loaded.path = std::move(path);
    loaded.active_page = document.current_page;
    bool others_stored = false;
    for (auto& page : document.pages) {
        LoadedPage out;
        out.id = page.id;
        out.name = page.name;
        const bool active = page.id == document.current_page;
        if (active && !page.decoded) {
            auto decoded = vorlin_document::page_summary::StoredPage::decode(*page.stored);
            if (!decoded) return std::unexpected(decoded.error().to_string());
            page.decoded = std::move(decoded->document);
        }
        if (!page.decoded) {
            others_stored = true;
            out.stored = std::make_shared<StoredDocumentPage>(page.id, page.stored);
            loaded.pages.push_back(std::move(out));
            continue;
        }
        auto& d = *page.decoded;
        out.camera = d.camera;
        if (active) {
            loaded.names = std::move(d.names);
            loaded.components = std::move(d.components);
            loaded.export_settings = std::move(d.exports);
        } else {
            // The shelf keeps only the scene of a decoded page: its encoding carries the rest.
            const PageView view{.policy = d.policy,
                                .name = page.name,
                                .scene = &d.scene,
                                .names = &d.names,
                                .components = &d.components,
                                .exports = &d.exports,
                                .id = page.id,
                                .camera = d.camera,
                                .cache = nullptr,
                                .stored = nullptr};
            auto encoded = vorlin_document::pages_chunk::encode_page_fresh(view);
            if (!encoded) return std::unexpected(encoded.error().to_string());
            auto stored = std::make_shared<vorlin_document::page_summary::StoredPage>();
            stored->summary = *encoded->summary;
            stored->bytes = encoded->data;
            out.stored = std::make_shared<StoredDocumentPage>(page.id, std::move(stored));
        }
        out.scene = std::move(d.scene);
        loaded.pages.push_back(std::move(out));
    }
    loaded.images = std::move(document.images);
    loaded.variables = std::move(document.variables);
    loaded.extensions = std::move(document.extensions);
    loaded.history = std::move(document.history);
    loaded.features = std::move(document.library.features);
    switch (opened.names.kind) {
        case storage::NamesNote::Kind::None: loaded.migration = LoadedDocument::Migration::None; break;
        case storage::NamesNote::Kind::Moved: loaded.migration = LoadedDocument::Migration::Moved; break;
        case storage::NamesNote::Kind::Pending:
            loaded.migration = LoadedDocument::Migration::Pending;
            loaded.migration_note = opened.names.error;
            break;
    }
    if (opened.newer) {
        loaded.newer = true;
        loaded.version_found = opened.newer->found();
        loaded.version_read = opened.newer->reads();
    }
    // A lazy open keeps every hidden page encoded unless the file has no page summaries.
    loaded.page_summaries = !opened.verifying || document.pages.size() < 2 || others_stored;
    loaded.verifying = std::move(opened.verifying);
    return loaded;
}

pages::shelf::DecodeOutcome decode_page(pages::shelf::PageKey, const std::shared_ptr<const pages::shelf::StoredPage>& stored,
                                        const EditPolicy& policy, std::string_view) {
    const auto* page = dynamic_cast<const StoredDocumentPage*>(stored.get());
    if (!page || !page->page()) return std::unexpected(std::string("The page could not be read"));
    auto decoded = vorlin_document::page_summary::StoredPage::decode(*page->page());
    if (!decoded) return std::unexpected(decoded.error().to_string());
    auto parts = std::make_shared<pages::shelf::PageParts>();
    parts->scene = std::move(decoded->document.scene);
    parts->editor = Editor(policy);
    return parts;
}

std::expected<bool, std::string> save_model(Model& model, const Services::SaveRequest& request) {
    std::vector<PageView> views;
    const auto showing = [&] {
        return PageView{.policy = model.navigation.policy,
                        .name = model.page_name,
                        .scene = &model.scene,
                        .names = &model.names.names,
                        .components = &model.components,
                        .exports = &model.export_settings,
                        .id = model.page_id,
                        .camera = model.camera,
                        .cache = nullptr,
                        .stored = nullptr};
    };
    if (model.page_order.empty()) views.push_back(showing());
    // The page showing is never left out of a write: that would drop its content from the file.
    if (!model.page_order.empty() &&
        std::find(model.page_order.begin(), model.page_order.end(), model.page_id) == model.page_order.end()) {
        return std::unexpected(std::string("The page is missing"));
    }
    for (const std::uint64_t id : model.page_order) {
        if (id == model.page_id) {
            views.push_back(showing());
            continue;
        }
        const auto entry =
            std::find_if(model.shelf.begin(), model.shelf.end(), [&](const ShelfEntry& e) { return e.id == id; });
        if (entry == model.shelf.end()) return std::unexpected(std::string("The page is missing"));
        PageView view{.policy = model.navigation.policy,
                      .name = entry->name,
                      .scene = nullptr,
                      .names = &no_names,
                      .components = &no_components,
                      .exports = &no_exports,
                      .id = id,
                      .camera = model.camera,
                      .cache = nullptr,
                      .stored = nullptr};
        if (const auto* kept = dynamic_cast<const StoredDocumentPage*>(entry->stored.get()); kept && kept->page()) {
            view.stored = kept->page();
        } else if (entry->decoded && *entry->decoded) {
            view.scene = &(**entry->decoded)->scene;
        } else {
            return std::unexpected(entry->decoded ? entry->decoded->error() : std::string("The page could not be read"));
        }
        views.push_back(std::move(view));
    }
    const vorlin_behavior::library::Library library{model.features};
    const storage::PagedStores stores{&model.images, &model.variables, &model.history, &library, &model.extensions};
    return storage::save_document(request.path, views, request.active_page, stores, request.ticket);
}

Services file_services() {
    Services s = inert_services();
    s.open_document = [](std::string_view path, bool lazy) -> std::expected<LoadedDocument, std::string> {
        const std::string at(path);
        auto opened = lazy ? storage::open_loaded(at) : storage::open_paged(at);
        if (!opened) return std::unexpected(opened.error());
        return loaded_document(std::move(*opened), at);
    };
    s.save_document = &save_model;
    s.decode_stored_page = &decode_page;
    return s;
}

}  // namespace vorlin_shell::model::files
