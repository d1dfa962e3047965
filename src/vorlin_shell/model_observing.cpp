// Operations observed for the version history: who did what, counted as distinct edits.
#include <utility>

#include "vorlin_shell/model.hpp"

namespace vorlin_shell::model {

using vorlin_editing::editor::Gesture;
using vorlin_history::ObservedKind;

void Model::observe_operation(const vorlin_history::Author& who, std::uint8_t kind, std::optional<std::string> message,
                              std::uint64_t time) {
    author = who;
    history_time = time;
    const ObservedPosition now{page_id, scene.revision().value, page_changes, style_edits};
    const std::optional<ObservedPosition> previous = std::exchange(observed_position, now);
    const bool same_page = previous && (*previous)[0] == now[0];
    // A revision that went back on the same page means the document was replaced under the
    // observer: a new run starts there, as it does for the first observation and for a reset.
    const bool new_run = !previous || kind == static_cast<std::uint8_t>(ObservedKind::Reset) ||
                         (same_page && now[1] < (*previous)[1]);
    if (new_run) {
        history.observed.reset();
        history.continuing = false;
        (void)history.observe(vorlin_history::Observation{std::nullopt, page_id, observed_operations, time, who,
                                                          ObservedKind::Reset, false});
        return;
    }
    if ((same_page && now[1] > (*previous)[1]) || now[2] != (*previous)[2] || now[3] != (*previous)[3]) {
        ++observed_operations;
    }
    const bool continues = editor.gesture().kind() != Gesture::Kind::Idle || continuing;
    (void)history.observe(vorlin_history::Observation{std::move(message), page_id, observed_operations, time, who,
                                                      static_cast<ObservedKind>(kind), continues});
}

}  // namespace vorlin_shell::model
