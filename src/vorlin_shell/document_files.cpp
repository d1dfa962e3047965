// Opening and saving the model's document through the document storage.
#include "vorlin_shell/document_files.hpp"

#include <algorithm>

namespace vorlin_shell::model::files {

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
            out.stored = page.stored;
            loaded.pages.push_back(std::move(out));
            continue;
        }
        auto& d = *page.decoded;
        out.camera = d.camera;
        if (active) {
            loaded.names = std::move(d.names);
            loaded.components = std::move(d.components);
            loaded.export_settings = std::move(d.exports);
            out.scene = std::move(d.scene);
        } else {
            out.parts = std::make_shared<pages::shelf::PageParts>(
                pages::shelf::PageParts::from_page(std::move(d), EditPolicy{}, true));
        }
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

std::expected<bool, std::string> save_model(Model& model, const Services::SaveRequest& request) {
    // The page showing is never left out of a write: that would drop its content from the file.
    if (!model.shelf.index_of(model.page_id)) return std::unexpected(std::string("The page is missing"));
    const auto views = model.page_views();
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
    return s;
}

}  // namespace vorlin_shell::model::files
