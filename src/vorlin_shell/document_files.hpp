// The model's files through the document storage: the services that open a document file into a
// loaded document and write the model's pages and stores to its file.
// The functions run on the thread that owns the model.
#pragma once

#include <memory>

#include "vorlin_document/page_summary.hpp"
#include "vorlin_shell/model.hpp"
#include "vorlin_shell/storage.hpp"

namespace vorlin_shell::model::files {

// An open's result as the model takes it: the active page decoded; other decoded pages also kept
// in their encoded form, so that their names, components and export settings are written back.
std::expected<LoadedDocument, std::string> loaded_document(storage::Opened opened, std::string path);

// Writes the model's pages in page order (the page showing from the model, hidden pages from their
// encoding) with its images, variables, history, behaviour library and extensions; true when a
// later save had already replaced the file.
std::expected<bool, std::string> save_model(Model& model, const Services::SaveRequest& request);

// The inert services with the document storage's open and save installed.
Services file_services();

}  // namespace vorlin_shell::model::files
