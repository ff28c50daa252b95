// The state of the export in progress, one per thread (exports run side by
// side on several threads), and each export starts from a clean state (begin_export); the
// steps of the road and the cell rule take it as an argument, and only the
// exported functions reach it through export_globals().
#pragma once

#include "core/datanotes.h"
#include "core/format/cellformat.h"

struct export_state {
    datanote_index notes;         // notes path, markers, per-cell note numbers
    symbol_slots export_symbols;  // the texts of the marker cells
    int cell_index = 0;           // the running number of the cell being written
    precision_strings precision;  // the decimals of every row and column
};

export_state& export_globals();
