// The HTML fragment with ASP notes: one table as a TABLE element with CSS
// classes for the title, the heading levels and the stub levels, meant to
// be placed inside a page of a web application. Rows of zeros or symbols
// can be left out; the notes follow in a footnote row of the table or,
// after the table, as a block of ASP markup whose labels the hosting page
// evaluates. The cells stream from the input as the rows are written.
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

// The options of AspConv: of the shared part the table file (always read),
// the fragment (created in binary mode), the symbols, the decimal point,
// the thousands separator, the rounding (the table's ROUNDING overrides it)
// and the place of the data-note markers.
struct asp_options : export_options {
    int stubtype = 1;          // 1: one stub column, outer values on rows of their own;
                               // else a column per STUB variable, outer labels spanning
    int doublecolumn = 0;      // not used
    int completeinfo = 0;      // 0 no notes; 1 mandatory notes and CELLNOTEX; 2 also the
                               // others and CELLNOTE; 3 also the metadata; 9 the ASP block
    int nozero = 0;            // 0 every row; 1 drops rows of zeros, 2 also of "-", 3 rows
                               // of dot symbols, 4 every row without a number other than 0
    std::string ztlang;        // language of the keywords read (at most 3 characters)
    std::string guilang;       // the ASP language index: its leading sign and digits
    std::string uppercase;     // starting with '1': labels start with a capital
};

// Writes the table file o.in as a fragment to o.out. Returns 0, 400, 745
// (ztlang longer than 3 characters), 100 (the DATA block ends before its
// last cell), the loader's codes for a keyed input, 200, or the reader's
// code (returned unchanged).
int asp_fragment(const asp_options& o);

// zenrun's row: the function "asp".
extern const export_registration asp_registration;

extern "C" int AspConv(const char* in, const char* out, int stubtype, const char* symbols,
                       const char* decimalpoint, int thousand, int doublecolumn, int completeinfo,
                       int nozero, const char* ztlang, const char* guilang, const char* Uppercase,
                       int rounding, int noteplace);
