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
#include "exports/frame/registration.h"

enum class delimited_form {
    matrix,  // asmkonv
    table,   // astkonv
    cells,   // cellkonv
};

// The options of the three, in the order of their arguments (cellkonv has
// no oem and no noteplace).
struct delimited_options {
    std::string in;            // the table file; empty: the caller's table
    std::string out;           // the file, created in binary mode
    std::string delimiter;     // written between two fields; any length
    int oem = 0;               // 1: stub, heading, title and note texts in the OEM code page
    zt_table* table = nullptr; // a table the caller read, its cells loaded (used when in is
                               // empty); stays the caller's
    std::string symbols;       // the eight data symbols joined with ";"
    int rounding = 0;          // 0: a half goes to the even digit, else away from zero; the
                               // table's ROUNDING overrides it
    int noteplace = 0;         // data-note marker after (0) or before (1) the number, or in
                               // its place (other)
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
