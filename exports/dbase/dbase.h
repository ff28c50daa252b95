// The dBase exports: one table as a dBase III file, in long form (a record
// per data cell: a text field per variable and the number field TABCELL)
// or in wide form (a record per stub row: a text field per STUB variable,
// code fields where the export asks for them, and a number field per
// heading cell). The cells are streamed from the input; notes, symbols and
// rounding play no part, and a missing-value cell is written as a number
// (0, or the caller's number). The texts are in the OEM code page 850 (a
// dbakonv3 file whose MAP codes hold a letter beyond ASCII: 1252), named
// in the header; the field names are valid and unique within 10
// characters.
#pragma once

#include <cstdint>
#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

struct zt_table;

// The record forms.
enum class dbase_form {
    long_form,  // dbakonv (and dbakonv2005): a record per data cell
    wide,       // dbakonv2: a record per stub row
    map_code,   // dbakonv3: wide, the last MAP stub variable with a code field
    codes,      // dbaseConv: wide, code fields by mode
};

// Of the shared part: the table file (or the caller's table, for an empty
// in) and the dBase file.
struct dbase_options : export_options {
    dbase_form form = dbase_form::long_form;
    std::string unit_name;  // long form: the field name of the nameless variable (empty: UNIT)
    int mode = 0;           // codes: 0 none, 1 every coded STUB variable, 2 the coded DOUBLECOLUMN ones
    double marker_number = 0;  // written for a missing-value cell; NaN and the infinities leave it empty
};

// Writes the table as a dBase file by the options. Returns 0; the
// export codes (exports/frame/export_codes.h): file_error when the input or
// the output cannot be opened, created or written, the output would be
// written over the input, or there is neither an input nor a table;
// short_input when the DATA block ends before its last cell;
// beyond_format_limits for more than 2046 fields, a record over 65535 bytes
// or a number that even 19 characters cannot hold; no_memory; the reader's
// code (returned unchanged) or the loader's. Only 0 leaves a file at
// o.out, and a failed export leaves a file that was there as it was.
int dbase_export(const dbase_options& o);

// zenrun's rows: the functions dbase1 to dbase4 of INI queries and XML
// steps.
extern const export_registration dbase1_registration;
extern const export_registration dbase2_registration;
extern const export_registration dbase3_registration;
extern const export_registration dbase4_registration;

// dbase_export for a C caller (convlib/zenconv.h tells the arguments).
extern "C" int dbakonv(const char* in, const char* out, const char* unitName, int ignored, zt_table* table);
extern "C" int dbakonv2(const char* in, const char* out, int ignored, zt_table* table);
extern "C" int dbakonv3(const char* in, const char* out, int ignored, zt_table* table);
extern "C" int dbaseConv(const char* in, const char* out, int ignored, zt_table* table, const char* symbols, int mode,
                         int completeinfo, const char* textfile);
