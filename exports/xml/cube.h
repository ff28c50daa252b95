// The XML cube export: one table as a "cube" document, a metadata part
// with every header keyword, one dimension per variable with its values,
// the cell notes, and a data part that holds the cells either as one CDATA
// section copied from the DATA block or as one `cell` element per cell
// that is not 0.
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

// Of the shared part: the table file and the document.
struct cube_options : export_options {
    int ztmltype = 0;  // 1: one element per cell; any other value: the CDATA section
};

// Writes the table file o.in as an XML cube to o.out. Returns 0, 400 (an
// input or output that cannot be opened or created), the reader's code,
// 100 (the DATA block ends before its last cell), the loader's codes 201,
// 801 and 121 for the element form or a keyed input; nothing is written
// unless the result is 0.
int xml_cube_save(const cube_options& o);

// zenrun's row of the cube: the INI function "ZTML".
extern const export_registration cube_registration;

extern "C" int xmlsave(const char* in, const char* out, int ZTMLtype);
