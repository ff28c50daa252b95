#include "exports/frame/export_state.h"

export_state& export_globals() {
    thread_local export_state state;
    return state;
}
