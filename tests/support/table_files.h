// Small table files written for one test: the statements every table
// needs, then the test's own, the DATA block and its ";".
#pragma once

#include <string>

#include "support/test_support.h"

namespace testing_support {

// MATRIX to UNITS, as every small table file starts.
inline const std::string small_table_head =
    "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"T\";CONTENTS=\"c\";UNITS=\"u\";";

// Writes small_table_head, statements, "DATA=", a line end, data and ";"
// to dir/name; its path.
inline std::string small_table_file(const std::string& dir, const std::string& name, const std::string& statements,
                                    const std::string& data) {
    const std::string path = dir + "/" + name;
    write_bytes(path, small_table_head + statements + "DATA=\n" + data + ";\n");
    return path;
}

// DECIMALS=1 and one STUB variable "r" by one HEADING variable "c", their
// value texts the prefixes followed by 0, 1, ...: a large table of
// `rows` x `columns` cells.
inline std::string grid_statements(int rows, int columns, const std::string& row_prefix = "",
                                   const std::string& column_prefix = "") {
    std::string s = "DECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=";
    for (int r = 0; r < rows; ++r) s += (r > 0 ? ",\"" : "\"") + row_prefix + std::to_string(r) + "\"";
    s += ";VALUES(\"c\")=";
    for (int c = 0; c < columns; ++c) s += (c > 0 ? ",\"" : "\"") + column_prefix + std::to_string(c) + "\"";
    return s + ";";
}

}  // namespace testing_support
