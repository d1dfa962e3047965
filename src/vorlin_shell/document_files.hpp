// The model's files through the document storage: the services that open a document file into a
// loaded document, decode a page kept encoded, and write the model's pages and stores to its file.
// The functions run on the thread that owns the model, except the page decoder, which the page
// worker also calls.
#pragma once

#include <memory>

#include "vorlin_document/page_summary.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/storage.hpp"

namespace vorlin_shell::model::files {

// A page kept encoded as the document reader gave it, on the model's page shelf.
class StoredDocumentPage : public pages::shelf::StoredPage {
public:
    StoredDocumentPage(std::uint64_t id, std::shared_ptr<const vorlin_document::page_summary::StoredPage> page)
        : id_(id), page_(std::move(page)) {}
    std::uint64_t page_id() const override { return id_; }
    const std::shared_ptr<const vorlin_document::page_summary::StoredPage>& page() const { return page_; }

private:
    std::uint64_t id_;
    std::shared_ptr<const vorlin_document::page_summary::StoredPage> page_;
};

// An open's result as the model takes it: the active page decoded; other decoded pages also kept
// in their encoded form, so that their names, components and export settings are written back.
std::expected<LoadedDocument, std::string> loaded_document(storage::Opened opened, std::string path);

// Decodes a page kept encoded into the parts the model's shelf holds.
pages::shelf::DecodeOutcome decode_page(pages::shelf::PageKey key,
                                        const std::shared_ptr<const pages::shelf::StoredPage>& stored,
                                        const EditPolicy& policy, std::string_view label);

// Writes the model's pages in page order (the page showing from the model, hidden pages from their
// encoding) with its images, variables, history, behaviour library and extensions; true when a
// later save had already replaced the file.
std::expected<bool, std::string> save_model(Model& model, const Services::SaveRequest& request);

// The inert services with the document storage's open, save and page decoding installed.
Services file_services();

}  // namespace vorlin_shell::model::files
