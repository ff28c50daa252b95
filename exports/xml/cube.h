// The XML cube export: one table as a "cube" document, a metadata part
// with every header keyword, one dimension per variable with its values,
// the cell notes, and a data part that holds the cells either as one CDATA
// section copied from the DATA block or as one `cell` element per cell
// that is not 0.
//
// Also here: the two data forms that the statistical XML shares, the
// CDATA copy (dsave) and the cell elements.
#pragma once

#include <string>
#include <vector>

#include "exports/frame/export_codes.h"
#include "exports/frame/frame.h"
#include "exports/frame/registration.h"
#include "exports/xml/xml_writer.h"

struct cube_options {
    std::string in, out;
    int ztmltype = 0;  // 1: one element per cell; any other value: the CDATA section
};

// Writes the table file o.in as an XML cube to o.out. Returns 0, 400 (an
// input or output that cannot be opened or created), the reader's code,
// 100 (the DATA block ends before its last cell), the loader's codes 201,
// 801 and 121 for the element form or a keyed input; nothing is written
// unless the result is 0.
int xml_cube_save(const cube_options& o);

// The cells of the run as one CDATA section: "<![CDATA[" (and a line end
// when line_after_start), the cells, "]]>". Streamed cells are copied token
// by token (a comma or semicolon after a token becomes a blank, a token in
// doubled quotes is written in single ones, a line end after ";", after a
// line of 32731 characters and after every row of heading cells); cells in
// memory (a keyed input) are written as a table file holds them, in the
// same lines. Returns 0, or short_input when the block ends before the
// table's last cell (the section is then left open: the export fails).
int dsave(export_run& run, xml_writer& w, bool line_after_start);

// How the element of a cell names it: head, then one piece per variable
// (the piece of the cell's value), then close, the value and "</cell>".
struct cell_element_form {
    std::string head;
    std::vector<std::vector<std::string>> pieces;  // per variable, per value; escaped
    std::string close;
    bool quoted_markers = true;  // a marker as "." in quotes; else bare
};

// One line `HEAD PIECES CLOSE value</cell>` per cell of the run that is
// not 0, in cell order. The value has the table's largest precision in
// decimals (rule.decimals), a marker its symbol, a cell above 0 and below
// 1e-24 "-".
void write_cell_elements(export_run& run, xml_writer& w, const cell_element_form& form);

// zenrun's row of the cube: the INI function "ZTML".
extern const export_registration cube_registration;

extern "C" int xmlsave(const char* in, const char* out, int ZTMLtype);
