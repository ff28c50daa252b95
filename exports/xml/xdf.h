// The statistical XML export: one table as a keys document (cells as
// elements named by value identifiers), an XDF document (an XDF array whose
// data is the CDATA copy of the DATA block) or a CALS document (the table
// laid out as a CALS table), all three with the same title, document,
// process, statistical and table metadata.
#pragma once

#include <string>

#include "exports/frame/export_codes.h"
#include "exports/frame/export_options.h"
#include "exports/frame/registration.h"

// Of the shared part: the table file, the document and the rounding of the
// CALS cells (the table's ROUNDING replaces it).
struct xdf_options : export_options {
    // 1 keys document, 2 XDF document, 3 CALS document; any other value the
    // CALS root and document type around the XDF data part.
    int xmltype = 0;
    std::string language;  // of every xml:lang; the table's LANGUAGE replaces it
    int incdtd = 0;        // 1 writes the DOCTYPE line
};

// Writes the table file o.in as statistical XML to o.out. Returns 0, 400
// (an input or output that cannot be opened or created), the reader's
// code, 100 (the DATA block ends before its last cell), the loader's codes
// 201, 801 and 121 for the keys document or a keyed input; nothing is
// written unless the result is 0.
int xdf_save(const xdf_options& o);

// zenrun's row: the INI function "XMLC", the XML steps XMLC1 to XMLC3.
extern const export_registration xdf_registration;

extern "C" int xdfsave(const char* in, const char* out, int XMLtype, const char* language, int rounding,
                       int incDtd);
