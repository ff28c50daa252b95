// The state of the table core that calls share. Each thread has its own,
// so that conversions run side by side in one process; within a thread a
// later call sees what an earlier one left unless it sets it.
#pragma once

#include <string>

struct core_state {
    // Reader: 1 while the table being read declared CHARSET "ANSI".
    int ansi_input = 0;
    // Reader: a 2-letter language code, or empty; selects the language
    // forms of the keywords.
    std::string lang_suffix;
    // Writers: the KEYS mode wanted for the table being written.
    int keys_option = 0;
    // Writers: 1 copies a keyed DATA section of the input unchanged.
    int copy_data_verbatim = 0;
    // Writers: 0 writes the whole table file in the OEM code page.
    int no_oem_output = 1;
};

core_state& core_globals();
