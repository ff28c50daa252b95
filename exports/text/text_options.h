// The options of the text page export: of the shared part the table file,
// the pages (created in binary mode), the decimal point, the symbols, the
// rounding (the table's ROUNDING overrides it), the place of the data-note
// markers and the thousands separator. The rows of TextConv's arguments
// fill them, from a query's keys and from its C parameters alike.
#pragma once

#include <string>

#include "exports/frame/export_options.h"

struct text_options : export_options {
    int rowlength = 0;         // the line width
    int pagelength = 0;        // lines per page
    int marglength = 0;        // the left margin (at most 30 blanks are written); equal to
                               // rowlength: one continuous listing without page breaks
    int oem = 0;               // 1: texts in the OEM code page
    int doublecolumn = 0;      // 1: every STUB variable shows its codes beside its texts;
                               // 2: those with DOUBLECOLUMN=YES
    int completeinfo = 0;      // 0: no notes; 1: mandatory notes and CELLNOTEX; 2: also the
                               // other notes and CELLNOTE; 3: also the footnote block
    std::string textfile;      // INI file of the footnote labels

    bool operator==(const text_options&) const = default;
};
