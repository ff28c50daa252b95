// The state of the table core that calls share. Each thread has its own,
// so that conversions run side by side in one process; within a thread a
// later call sees what an earlier one left unless it sets it.
#pragma once

#include <string>

struct core_state {
    // Reader: a 2-letter language code, or empty; selects the language
    // forms of the keywords.
    std::string lang_suffix;
};

core_state& core_globals();
