// The Excel worksheet export: one table as a BIFF2 worksheet. The title
// lines stand from row 0, the heading rows two rows below them over the
// data columns, the stub columns on the left with one data row per stub
// combination; a data-note column may follow every cell, and the notes,
// cell notes and a block of metadata labels may follow the data.
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

struct zt_table;

// The options of the worksheet: of the shared part the input (or the
// caller's table, for an empty in; it is not changed), the worksheet, the
// symbols (the table's own DATASYMBOLs take their place), datanote (1: a
// data-note column beside every cell when the table has DATANOTECELL
// entries) and the rounding (the table's ROUNDING overrides it).
struct excel_options : export_options {
    int doublecolumn = 0;         // code columns: 1 every STUB variable with PRESTEXT 1 or more
                                  // and codes, 2 those of them with DOUBLECOLUMN; else none
    int completeinfo = 0;         // 0 no notes; 1 the mandatory notes and the table's NOTE;
                                  // 2 every note; 3 or more also the metadata labels
    std::string labelini;         // INI file of the labels (Notes, Labels, Global)
    int decimals = 0;             // 0: every number rounded to its shown decimals; else as read

    bool operator==(const excel_options&) const = default;
};

// Result codes of the worksheet, besides the reader's (returned unchanged)
// and the loader's (core/codes.h).
namespace excel_code {
inline constexpr int ok = export_code::ok;
inline constexpr int file_error = export_code::file_error;
// A cell (data, notes or metadata) would stand beyond row 16383 or column
// 255.
inline constexpr int beyond_format_limits = export_code::beyond_format_limits;
inline constexpr int no_memory = export_code::no_memory;
}  // namespace excel_code

// Writes the table file o.in (or the caller's table) as a worksheet to
// o.out. Returns 0, a code of excel_code, the reader's or the loader's.
int excel_conv(const excel_options& o);

// zenrun's row: the function "excel" of INI queries and XML steps.
extern const export_registration excel_registration;

// excel_conv for a C caller. The symbols are read, never written.
extern "C" int ExcelConv2005(const char* in, const char* out, zt_table* table, const char* symbols,
                             int doublecolumn, int completeinfo, const char* labelIni, int datanote, int rounding,
                             int decimals);
