// The options of the text page export, in the order of TextConv's
// arguments. The batch fills them from a query's keys (batch/dispatch.cpp,
// one descriptor row per option); TextConv from its arguments.
#pragma once

#include <string>

struct text_options {
    std::string in;            // the table file
    std::string out;           // the pages, created in binary mode
    int rowlength = 0;         // the line width
    int pagelength = 0;        // lines per page
    int marglength = 0;        // the left margin (at most 30 blanks are written); equal to
                               // rowlength: one continuous listing without page breaks
    int oem = 0;               // 1: texts in the OEM code page
    std::string decimalpoint;  // "," gives a decimal comma
    std::string symbols;       // the eight data symbols joined with ";"
    int doublecolumn = 0;      // 1: every STUB variable shows its codes beside its texts;
                               // 2: those with DOUBLECOLUMN=YES
    int completeinfo = 0;      // 0: no notes; 1: mandatory notes and CELLNOTEX; 2: also the
                               // other notes and CELLNOTE; 3: also the footnote block
    std::string textfile;      // INI file of the footnote labels
    int rounding = 0;          // 0: a half goes to the even digit, else away from zero; the
                               // table's ROUNDING overrides it
    int noteplace = 0;         // data-note marker after (0) or before (1) the number, or in
                               // its place (other)
    int thousand = 0;          // thousands separator: 0 none, 1 blank, 2 ".", 3 ","

    bool operator==(const text_options&) const = default;
};
