// Process-wide state of the table core. One call runs at a time in a
// process; a later call sees what an earlier one left unless it sets it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform {
class stream;
}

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
    // Writers: 0 converts cell-note texts and KEYS row keys to OEM.
    int no_oem_output = 1;
};

core_state& core_globals();

// State of the export in progress, shared by the exports and the cell
// formatting and data-note functions of the core.
struct export_state {
    std::string datanote_notes_path;           // at most 259 characters
    std::array<std::string, 8> export_symbols;  // slots 1..8 at [0..7]
    int cell_index = 0;
    std::vector<std::string> datanote_markers;  // entry n (from 1) at [n - 1]
    // The note number of every cell as the notes index file holds it (0:
    // none), kept so that the writers need not read the file back per cell.
    std::vector<int> datanote_cell_notes;
    std::string column_decimals;  // one digit character per heading column
    std::string row_decimals;     // one per stub row; empty: rows add nothing
    platform::stream* cur_file = nullptr;
};

export_state& export_globals();
