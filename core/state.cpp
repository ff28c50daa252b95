#include "core/state.h"

core_state& core_globals() {
    static core_state state;
    return state;
}

export_state& export_globals() {
    static export_state state;
    return state;
}
