// The document model's environment switches, each read once per process on its first use (from
// any thread) and kept; the rows with their descriptions live in the foundation's registry.
#pragma once

namespace vorlin_shell::switches {

bool edit_trace();           // VORLIN_EDIT_TRACE, on when set
bool threads_check();        // VORLIN_THREADS_CHECK, on when set
bool wrap_parents_check();   // VORLIN_WRAP_PARENTS_CHECK, on when set
bool text_parallel_check();  // VORLIN_TEXT_PARALLEL_CHECK, on when set
bool page_stories_check();   // VORLIN_PAGE_STORIES_CHECK, on when set
bool page_lazy_check();      // VORLIN_PAGE_LAZY_CHECK, on when set
bool page_keep_check();      // VORLIN_PAGE_KEEP_CHECK, on when set
bool dirty_check();          // VORLIN_DIRTY_CHECK, on when set to anything but "0"
bool plan_reuse();           // VORLIN_PLAN_REUSE, on unless "0"
bool components_scoped();    // VORLIN_COMPONENTS_SCOPED, on unless "0"
bool text_defer();           // VORLIN_TEXT_DEFER, on unless "0"
bool variables_scoped();     // VORLIN_VARIABLES_SCOPED, on unless "0"

}  // namespace vorlin_shell::switches
