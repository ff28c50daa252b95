// The named tables every export is run on: small table files, each showing
// one kind of table, with the cells their DATA blocks stand for, so that a
// test can write any of them, read the output back with an independent
// reader and compare values.
//
//     for (const auto& nt : named_tables::all()) {
//         std::string path = named_tables::write(nt, dir);   // a table file
//         ... export path, read the output back, compare with nt.cells
//     }
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/table.h"
#include "platform/memstream.h"
#include "support/test_support.h"

namespace named_tables {

struct named_table {
    const char* name;  // also the file name, name + ".zt"
    const char* text;  // the table file
    // The cells in file order (stub rows, heading columns within a row);
    // markers as their marker values.
    std::vector<double> cells;
    bool keyed = false;         // KEYS rows in its DATA block
    bool nameless = false;      // a variable without a name
    bool per_contents = false;  // a contents variable with per-contents keywords
    bool notes = false;         // table, variable, value, cell and data notes
    bool markers = false;       // every missing-value marker and "-"
    bool partitioned = false;   // PARTITIONED variables
};

inline const named_table plain{
    "plain",
    "MATRIX=\"PL01\";\n"
    "SUBJECT-AREA=\"Plain tables\";\n"
    "SUBJECT-CODE=\"PL\";\n"
    "TITLE=\"Population by region and year\";\n"
    "CONTENTS=\"Population\";\n"
    "UNITS=\"persons\";\n"
    "DECIMALS=1;\n"
    "STUB=\"region\";\n"
    "HEADING=\"year\";\n"
    "VALUES(\"region\")=\"North\",\"South\",\"East\";\n"
    "VALUES(\"year\")=\"2022\",\"2023\";\n"
    "DATA=\n"
    "1.5 -2.2 \n"
    "0 1234567.5 \n"
    "3 4;\n",
    {1.5, -2.2, 0, 1234567.5, 3, 4},
};

// Rows not in the DATA block are zero.
inline const named_table keyed{
    "keyed",
    "MATRIX=\"KY01\";\n"
    "SUBJECT-AREA=\"Keyed tables\";\n"
    "SUBJECT-CODE=\"KY\";\n"
    "TITLE=\"Sales by region, sex and year\";\n"
    "CONTENTS=\"Sales\";\n"
    "UNITS=\"units\";\n"
    "DECIMALS=0;\n"
    "STUB=\"region\",\"sex\";\n"
    "HEADING=\"year\";\n"
    "VALUES(\"region\")=\"North\",\"South\";\n"
    "CODES(\"region\")=\"N\",\"S\";\n"
    "VALUES(\"sex\")=\"men\",\"women\";\n"
    "CODES(\"sex\")=\"M\",\"W\";\n"
    "VALUES(\"year\")=\"2022\",\"2023\";\n"
    "KEYS(\"region\")=CODES;\n"
    "KEYS(\"sex\")=VALUES;\n"
    "DATA=\n"
    "\"N\",\"women\",1 2\n"
    "\"S\",\"men\",3 4;\n",
    {0, 0, 1, 2, 3, 4, 0, 0},
    true,
};

inline const named_table nameless{
    "nameless",
    "MATRIX=\"NM01\";\n"
    "SUBJECT-AREA=\"Nameless tables\";\n"
    "SUBJECT-CODE=\"NM\";\n"
    "TITLE=\"Counts by item and year\";\n"
    "CONTENTS=\"Counts\";\n"
    "UNITS=\"number\";\n"
    "DECIMALS=0;\n"
    "STUB=\"$$SORT\";\n"
    "HEADING=\"year\";\n"
    "VALUES(\"$$SORT\")=\"Apples\",\"Pears\";\n"
    "VALUES(\"year\")=\"2022\",\"2023\";\n"
    "DATA=\n"
    "5 6 \n"
    "7 8;\n",
    {5, 6, 7, 8},
    false,
    true,
};

inline const named_table per_contents{
    "per-contents",
    "MATRIX=\"PC01\";\n"
    "SUBJECT-AREA=\"Per-contents tables\";\n"
    "SUBJECT-CODE=\"PC\";\n"
    "TITLE=\"Trade by flow and year\";\n"
    "CONTENTS=\"Trade\";\n"
    "UNITS=\"tonnes\";\n"
    "DECIMALS=0;\n"
    "STUB=\"flow\";\n"
    "HEADING=\"year\";\n"
    "CONTVARIABLE=\"flow\";\n"
    "VALUES(\"flow\")=\"Imports\",\"Exports\";\n"
    "VALUES(\"year\")=\"2022\",\"2023\";\n"
    "LAST-UPDATED(\"Imports\")=\"20240110\";\n"
    "LAST-UPDATED(\"Exports\")=\"20240215 09:30\";\n"
    "UNITS(\"Imports\")=\"tonnes\";\n"
    "UNITS(\"Exports\")=\"kilograms\";\n"
    "CONTACT(\"Exports\")=\"Trade desk\";\n"
    "STOCKFA(\"Imports\")=\"F\";\n"
    "STOCKFA(\"Exports\")=\"S\";\n"
    "REFPERIOD(\"Imports\")=\"Calendar year\";\n"
    "BASEPERIOD(\"Exports\")=\"2020\";\n"
    "CFPRICES(\"Imports\")=\"F\";\n"
    "SEASADJ(\"Exports\")=YES;\n"
    "DATA=\n"
    "10 20 \n"
    "30 40;\n",
    {10, 20, 30, 40},
    false,
    false,
    true,
};

inline const named_table notes{
    "notes",
    "MATRIX=\"NT01\";\n"
    "SUBJECT-AREA=\"Tables with notes\";\n"
    "SUBJECT-CODE=\"NT\";\n"
    "TITLE=\"Employed persons by region, sex and year\";\n"
    "CONTENTS=\"Employed\";\n"
    "UNITS=\"persons\";\n"
    "DECIMALS=0;\n"
    "COPYRIGHT=YES;\n"
    "STUB=\"region\",\"sex\";\n"
    "HEADING=\"year\";\n"
    "VALUES(\"region\")=\"East\",\"West\";\n"
    "CODES(\"region\")=\"E\",\"W\";\n"
    "VALUES(\"sex\")=\"men\",\"women\";\n"
    "VALUES(\"year\")=\"2022\",\"2023\";\n"
    "NOTEX=\"Employed persons aged 16-74.\";\n"
    "NOTE=\"Figures for 2023 are preliminary.\";\n"
    "NOTEX(\"region\")=\"Regions as of 2022.\";\n"
    "NOTE(\"sex\")=\"Sex as registered.\";\n"
    "VALUENOTEX(\"region\",\"West\")=\"West includes the islands.\";\n"
    "VALUENOTE(\"sex\",\"women\")=\"Women on parental leave are counted.\";\n"
    "CELLNOTEX(\"West\",\"*\",\"2023\")=\"Revised after the census.\";\n"
    "CELLNOTE(\"*\",\"men\",\"*\")=\"See the method page.\";\n"
    "DATANOTECELL(\"W\",\"*\",\"2023\")=\"a)\";\n"
    "DATANOTECELL(\"E\",\"women\",\"*\")=\"b)\";\n"
    "SOURCE=\"Labour force survey\";\n"
    "DATA=\n"
    "1250 1262 \n"
    "1198 1215 \n"
    "980 1001 \n"
    "1001 1020;\n",
    {1250, 1262, 1198, 1215, 980, 1001, 1001, 1020},
    false,
    false,
    false,
    true,
};

inline const named_table markers{
    "markers",
    "MATRIX=\"MK01\";\n"
    "SUBJECT-AREA=\"Tables with markers\";\n"
    "SUBJECT-CODE=\"MK\";\n"
    "TITLE=\"Values and markers by row and column\";\n"
    "CONTENTS=\"Values\";\n"
    "UNITS=\"index\";\n"
    "DECIMALS=2;\n"
    "STUB=\"row\";\n"
    "HEADING=\"column\";\n"
    "VALUES(\"row\")=\"r1\",\"r2\",\"r3\",\"r4\",\"r5\";\n"
    "VALUES(\"column\")=\"c1\",\"c2\";\n"
    "DATA=\n"
    "\".\" \"..\" \n"
    "\"...\" \"....\" \n"
    "\".....\" \"......\" \n"
    "\".......\" \"-\" \n"
    "-0.25 99.99;\n",
    {marker_values[0], marker_values[1], marker_values[2], marker_values[3], marker_values[4], marker_values[5],
     marker_values[6], nil_marker, -0.25, 99.99},
    false,
    false,
    false,
    false,
    true,
};

inline const named_table partitioned{
    "partitioned",
    "MATRIX=\"PT01\";\n"
    "SUBJECT-AREA=\"Partitioned tables\";\n"
    "SUBJECT-CODE=\"PT\";\n"
    "TITLE=\"Visitors by area and month\";\n"
    "CONTENTS=\"Visitors\";\n"
    "UNITS=\"persons\";\n"
    "DECIMALS=0;\n"
    "STUB=\"area\";\n"
    "HEADING=\"month\";\n"
    "VALUES(\"area\")=\"01 North City\",\"01 North Suburbs\",\"02 South\";\n"
    "VALUES(\"month\")=\"2023 Jan\",\"2024 Jan\";\n"
    "PARTITIONED(\"area\")=\"County\",1,2;\n"
    "PARTITIONED(\"area\")=\"Area\",4;\n"
    "PARTITIONED(\"month\")=\"Year\",1,4;\n"
    "PARTITIONED(\"month\")=\"Month\",6;\n"
    "DATA=\n"
    "1 2 \n"
    "3 4 \n"
    "5 6;\n",
    {1, 2, 3, 4, 5, 6},
    false,
    false,
    false,
    false,
    false,
    true,
};

inline const std::vector<const named_table*>& all() {
    static const std::vector<const named_table*> tables{&plain,  &keyed,   &nameless,   &per_contents,
                                                        &notes, &markers, &partitioned};
    return tables;
}

// Writes the table file into dir; its path.
inline std::string write(const named_table& nt, const std::string& dir) {
    std::string path = dir + "/" + nt.name + ".zt";
    testing_support::write_bytes(path, nt.text);
    return path;
}

// Reads the header and the cells into t (a new table) from memory: 0, or
// the code of the reader or the cell loader.
inline int read(const named_table& nt, zt_table& t) {
    t = new_table();
    std::string bytes = nt.text;
    auto in = platform::open_memory(bytes, "r");
    int r = metain(*in, t);
    if (r != 0) return r;
    return nt.keyed ? read_keys_data(t, *in) : read_data(t, *in);
}

// Test names of the tables for parameterised tests.
inline std::string test_name(const testing::TestParamInfo<const named_table*>& info) {
    std::string name;
    for (char c : std::string_view(info.param->name)) name += c == '-' ? '_' : c;
    return name;
}

inline void PrintTo(const named_table* nt, std::ostream* os) { *os << nt->name; }

// The data-note marker of cell k ("" for none): the notes table's
// DATANOTECELL statements mark West in 2023 (cells 5 and 7) with "a)" and
// East women (cells 2 and 3) with "b)"; no other table has any.
inline std::string datanote_marker(const named_table& nt, std::size_t k) {
    if (!nt.notes) return {};
    if (k == 5 || k == 7) return "a)";
    if (k == 2 || k == 3) return "b)";
    return {};
}

// True when text is what an export shows for cell k of nt with the marker
// placed after the number: a marker cell's symbol (symbols[slot - 1], no
// data-note marker), else the cell's number (at any decimals that give it
// exactly) and its data-note marker.
inline bool shows_cell(const named_table& nt, std::size_t k, const std::string& text,
                       const std::vector<std::string>& symbols) {
    const double v = nt.cells.at(k);
    if (v <= -1e19 || v == nil_marker) {
        const int slot = v == nil_marker ? 8 : static_cast<int>(std::lround(std::log10(-v))) - 18;
        return text == symbols.at(static_cast<std::size_t>(slot - 1));
    }
    const std::string marker = datanote_marker(nt, k);
    if (text.size() < marker.size() || text.compare(text.size() - marker.size(), marker.size(), marker) != 0) {
        return false;
    }
    const std::string number = text.substr(0, text.size() - marker.size());
    char* end = nullptr;
    const double got = std::strtod(number.c_str(), &end);
    return !number.empty() && *end == '\0' && std::fabs(got - v) < 1e-9;
}

}  // namespace named_tables
