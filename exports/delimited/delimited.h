// The delimited files, with a delimiter of the caller's choice between
// their fields: asmkonv the data matrix (one line per stub row with the
// quoted stub texts and the cells), astkonv the printable table (quoted
// title lines, heading lines, the stub labels on lines of their own per
// level, the cells, the notes), cellkonv the bare cells (one line per stub
// row). Every line ends in CR LF; the cells stream from the input as the
// lines are written.
#pragma once

#include <string>

#include "core/table.h"
#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

enum class delimited_form {
    matrix,  // asmkonv
    table,   // astkonv
    cells,   // cellkonv
};

// The options of the three: of the shared part the table file (or the
// caller's table, for an empty in), the file (created in binary mode), the
// symbols, the rounding (the table's ROUNDING overrides it) and the place of
// the data-note markers (cellkonv has none).
struct delimited_options : export_options {
    std::string delimiter;     // written between two fields; any length
    int oem = 0;               // 1: stub, heading, title and note texts in the OEM code page
                               // (cellkonv has no such option)
};

// Writes the table of o as a delimited file to o.out. Returns 0, 400 (a
// file that cannot be opened, created or written, an output over the
// input, or neither an input nor a table), 100 (the DATA block ends before
// its last cell), the loader's codes for a keyed input, 200, or the
// reader's code (returned unchanged).
int delimited_export(const delimited_options& o, delimited_form form);

// zenrun's rows: the functions "prnmatrix" (asmkonv) and "prntable"
// (astkonv); cellkonv's row has no function, for zenrun does not offer it.
extern const export_registration prnmatrix_registration;
extern const export_registration prntable_registration;
extern const export_registration cellkonv_registration;

extern "C" int asmkonv(const char* in, const char* out, const char* delimiter, int oem, zt_table* table,
                       const char* symbols, int rounding, int noteplace);
extern "C" int astkonv(const char* in, const char* out, const char* delimiter, int oem, zt_table* table,
                       const char* symbols, int rounding, int noteplace);
extern "C" int cellkonv(const char* in, const char* out, const char* delimiter, zt_table* table,
                        const char* symbols, int rounding);
