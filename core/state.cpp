/*
 * Gives each thread its own core_state, made on first call.
 */
#include "core/state.h"

core_state& core_globals() {
    thread_local core_state state;
    return state;
}
