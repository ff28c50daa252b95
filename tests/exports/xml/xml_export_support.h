// What the tests of the XML exports share: table files made for a test,
// and the cells a document holds, as an independent reader reads them,
// compared with the cells the table stands for.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/reader/datablock.h"
#include "support/test_support.h"
#include "support/xml_readers.h"

namespace xml_export_tests {

// A table file in dir: CHARSET="ANSI", the statements, after them the keywords of a plain
// head (ANSI texts) that they do not set, the DATA block as given (its
// ";" included).
inline std::string table_file(const std::string& dir, const std::string& name, const std::string& statements,
                              const std::string& data) {
    static const char* const head[][2] = {
        {"MATRIX", "\"T\""}, {"SUBJECT-AREA", "\"A\""}, {"SUBJECT-CODE", "\"C\""}, {"TITLE", "\"t\""},
        {"CONTENTS", "\"c\""}, {"UNITS", "\"u\""},        {"DECIMALS", "0"},
    };
    // The texts are read in the ANSI page only after CHARSET: it comes first.
    std::string text = "CHARSET=\"ANSI\";" + statements;
    for (const auto& keyword : head) {
        if ((";" + statements).find(std::string(";") + keyword[0] + "=") == std::string::npos) {
            text += std::string(keyword[0]) + "=" + keyword[1] + ";";
        }
    }
    const std::string path = dir + "/" + name;
    testing_support::write_bytes(path, text + "DATA=\n" + data + "\n");
    return path;
}

// The table of two variables of two values each that most cases use.
inline const std::string two_by_two =
    "STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";";

// The scratch folder of one test program (named for its document), made
// fresh at its first use, and the table files and documents made in it.
class export_folder {
public:
    explicit export_folder(std::string name) : name_(std::move(name)) {}

    const std::string& dir() const {
        if (dir_.empty()) dir_ = testing_support::scratch_dir(name_);
        return dir_;
    }

    std::string table_file(const std::string& name, const std::string& statements, const std::string& data) const {
        return xml_export_tests::table_file(dir(), name, statements, data);
    }

    // The document `name`.xml of a table made for the test, written by
    // save(in, out): the call answers 0 and the document is well formed.
    template <class Save>
    std::string document_of(const std::string& name, const std::string& statements, const std::string& data,
                            Save save) const {
        const std::string in = table_file(name + ".zt", statements, data);
        const std::string out = dir() + "/" + name + ".xml";
        EXPECT_EQ(save(in, out), 0) << name;
        EXPECT_EQ(xml_readers::xmllint_errors(out), "") << name;
        return testing_support::read_bytes(out);
    }

private:
    std::string name_;
    mutable std::string dir_;
};

// The value a cell's text in a document stands for: a marker symbol (in
// quotes or bare) its marker, "-" the nil marker, else the number.
inline double cell_of_text(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    for (int k = 0; k < 7; ++k) {
        if (text == marker_symbols[k]) return marker_values[k];
    }
    if (text == "-") return nil_marker;
    return std::stod(text);
}

// Compares the cells that the reader found in the document (form: see
// xml_readers::elementtree_cells) with the table's: every cell once, or
// with only_nonzero every cell that is not 0; numbers within tolerance.
inline void expect_cells(const std::string& path, const std::string& form, const std::vector<double>& cells,
                         bool only_nonzero, double tolerance = 1e-9) {
    std::istringstream lines(xml_readers::elementtree_cells(path, form));
    std::map<long, std::string> found;
    long index = 0;
    std::string text;
    while (lines >> index >> text) {
        EXPECT_TRUE(found.emplace(index, text).second) << "cell " << index << " twice in " << path;
    }
    std::size_t expected = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (only_nonzero && cells[i] == 0) continue;
        ++expected;
        auto it = found.find(static_cast<long>(i));
        if (it == found.end()) {
            ADD_FAILURE() << "cell " << i << " is missing from " << path;
            continue;
        }
        const double v = cell_of_text(it->second);
        if (cells[i] <= marker_floor || cells[i] == nil_marker) {
            EXPECT_EQ(v, cells[i]) << "cell " << i << ": " << it->second;
        } else {
            EXPECT_NEAR(v, cells[i], tolerance) << "cell " << i << ": " << it->second;
        }
    }
    EXPECT_EQ(found.size(), expected) << path;
}

// The count that xmllint's XPath gives for the elements of that local name.
inline int element_count(const std::string& path, const std::string& name) {
    const std::string out = xml_readers::xpath(path, "count(//*[local-name()='" + name + "'])");
    return std::atoi(out.c_str());
}

inline bool holds(const std::string& document, const std::string& part) {
    return document.find(part) != std::string::npos;
}

// A call that must fail with its code and leave the output as it was.
struct failure_case {
    std::string name;
    std::string in;
    int type;  // the document type of the call
    int code;
};

// The cells that are no table in any form, a case for each type of
// `types`: a NUL byte in a cell (180), which the copied forms too refuse
// rather than split the cell in two, and cells that are no finite number
// (190: `infinite` and `no_number` as the file writes them), which the
// copied forms would copy as they stand.
inline void add_unreadable_cells(std::vector<failure_case>& cases, const export_folder& folder,
                                 const std::string& infinite, const std::string& no_number,
                                 std::initializer_list<int> types) {
    const std::string nul = folder.table_file("nul.zt", two_by_two, std::string("1 13") + '\0' + "42 3;");
    const std::string inf = folder.table_file("infinite.zt", two_by_two, "1 2 " + infinite + " 4;");
    const std::string nan = folder.table_file("nan.zt", two_by_two, "1 2 3 " + no_number + ";");
    for (int type : types) {
        cases.push_back({"a NUL byte in a cell", nul, type, 180});
        cases.push_back({"a cell " + infinite, inf, type, 190});
        cases.push_back({"a cell " + no_number, nan, type, 190});
    }
}

// Runs every case with an old file at out: each returns its code and the
// old file stays byte for byte.
template <class Call>
void expect_failures(const std::string& out, const std::vector<failure_case>& cases, Call call) {
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::write_bytes(out, "old");
        EXPECT_EQ(call(c), c.code);
        EXPECT_EQ(testing_support::read_bytes(out), "old");
    }
}

}  // namespace xml_export_tests
