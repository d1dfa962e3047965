// Accessors over the foundation's once-per-process switch reading. The flag itself is cached in a
// function-local atomic-free static after the first read: an initialised flag costs one load.
#include "vorlin_shell/switches.hpp"

#include "vorlin_foundation/env.hpp"

namespace vorlin_shell::switches {

namespace {

// Static locals are initialised once even when several threads ask first; a bool has no
// destructor, so detached workers may still read it while the process exits.
#define VORLIN_SHELL_SWITCH(fn, name)               \
    bool fn() {                                     \
        static const bool on = vorlin_foundation::env::enabled(name); \
        return on;                                  \
    }

}  // namespace

VORLIN_SHELL_SWITCH(edit_trace, "VORLIN_EDIT_TRACE")
VORLIN_SHELL_SWITCH(threads_check, "VORLIN_THREADS_CHECK")
VORLIN_SHELL_SWITCH(wrap_parents_check, "VORLIN_WRAP_PARENTS_CHECK")
VORLIN_SHELL_SWITCH(text_parallel_check, "VORLIN_TEXT_PARALLEL_CHECK")
VORLIN_SHELL_SWITCH(page_stories_check, "VORLIN_PAGE_STORIES_CHECK")
VORLIN_SHELL_SWITCH(page_lazy_check, "VORLIN_PAGE_LAZY_CHECK")
VORLIN_SHELL_SWITCH(page_keep_check, "VORLIN_PAGE_KEEP_CHECK")
VORLIN_SHELL_SWITCH(dirty_check, "VORLIN_DIRTY_CHECK")
VORLIN_SHELL_SWITCH(plan_reuse, "VORLIN_PLAN_REUSE")
VORLIN_SHELL_SWITCH(components_scoped, "VORLIN_COMPONENTS_SCOPED")
VORLIN_SHELL_SWITCH(text_defer, "VORLIN_TEXT_DEFER")
VORLIN_SHELL_SWITCH(variables_scoped, "VORLIN_VARIABLES_SCOPED")

#undef VORLIN_SHELL_SWITCH

}  // namespace vorlin_shell::switches
