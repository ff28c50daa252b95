// The state of one run of the export road. Every run owns its own, made
// fresh for it (export_state_for) and dropped at its end, so nothing of one
// run reaches another: runs one after the other, a run made inside
// another's body (the grid's graph files) and runs side by side on several
// threads alike. The steps of the road and the cell rule take it as an
// argument; the cell rule points into the state of its run.
#pragma once

#include <string_view>

#include "core/datanotes.h"
#include "core/format/cellformat.h"

struct export_state {
    datanote_index notes;         // notes path, markers, per-cell note numbers
    symbol_slots export_symbols;  // the texts of the marker cells
    int cell_index = 0;           // the running number of the cell being written
    precision_strings precision;  // the decimals of every row and column
};

// The state a run starts from: nothing but the notes path of its output
// (notes_path_for). A notes index that the run wrote and did not put in
// place goes with the state.
export_state export_state_for(std::string_view out_path);
