#include "exports/frame/export_state.h"

export_state& export_globals() {
    static export_state state;
    return state;
}
