// The HTML pages: one table as a complete HTML 4.01 Transitional page with
// a single TABLE: a title row, one row of column labels per HEADING
// variable, the data rows with their stub labels, and one last row that
// holds every note. htmkonv gives every stub level a row of its own in one
// label column; htmkonv2 (with a border) gives every stub level a column
// and lets an outer label span the rows of its inner values. The cells
// stream from the input as the rows are written.
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

// How the stub labels are laid out.
enum class html_stub_layout {
    label_rows,  // htmkonv: each outer value on a row of its own
    row_spans,   // htmkonv2: a column per STUB variable, outer labels spanning their rows
};

// The options of both pages, all of the shared part: the table file
// (always read), the page (created in binary mode), the symbols, the
// rounding (the table's ROUNDING overrides it) and the place of the
// data-note markers.
struct html_options : export_options {};

// Writes the table file o.in as an HTML page to o.out. Returns 0, 400
// (a file that cannot be opened, created or written, or an output over
// the input), 100 (the DATA block ends before its last cell), the loader's
// codes for a keyed input, 200, or the reader's code (returned unchanged).
int html_page(const html_options& o, html_stub_layout layout);

// zenrun's rows: the functions "html1" (htmkonv) and "html2" (htmkonv2).
extern const export_registration html1_registration;
extern const export_registration html2_registration;

extern "C" int htmkonv(const char* in, const char* out, const char* symbols, int rounding, int noteplace);
extern "C" int htmkonv2(const char* in, const char* out, const char* symbols, int rounding, int noteplace);
