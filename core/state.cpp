#include "core/state.h"

core_state& core_globals() {
    static core_state state;
    return state;
}
