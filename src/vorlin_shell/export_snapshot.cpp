// The document encoded for the snapshot viewer: what the model shows and keeps, without its history.
#include "vorlin_behavior/library.hpp"
#include "vorlin_document/paged.hpp"
#include "vorlin_history/history.hpp"
#include "vorlin_shell/exports.hpp"
#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model::exports {

std::expected<std::vector<std::uint8_t>, std::string> ExportSnapshot::bytes() const {
    const auto views = model_.page_views();
    const vorlin_history::History no_history;
    const vorlin_behavior::library::Library no_library;
    const vorlin_document::paged::PagedStores stores{&model_.images, &model_.variables, &no_history, &no_library,
                                                     &model_.extensions};
    auto encoded = vorlin_document::paged::encode_paged_stores(views, model_.page_id, stores);
    if (!encoded) return std::unexpected(encoded.error().to_string());
    return std::vector<std::uint8_t>(encoded->begin(), encoded->end());
}

}  // namespace vorlin_shell::model::exports
