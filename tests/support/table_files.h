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

}  // namespace testing_support
