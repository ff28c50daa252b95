// Reads BIFF2 worksheets back with readers that no one here wrote: xlrd
// (python3-xlrd 1.2, given no encoding: the sheet names its own code page)
// gives each cell's place, type and value; python's struct module walks
// the record bytes; LibreOffice turns the sheet into CSV (sheet_readers.h).
// A missing reader fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/tool_support.h"

namespace xls_readers {

// One cell as xlrd reads it.
struct xls_cell {
    int type = 0;       // xlrd's cell type: 1 text, 2 number
    std::string value;  // the text in UTF-8, or the number as python's repr
    double number() const { return std::stod(value); }
    bool operator==(const xls_cell&) const = default;
};

inline void PrintTo(const xls_cell& c, std::ostream* os) {
    *os << (c.type == 1 ? "text " : c.type == 2 ? "number " : "type " + std::to_string(c.type) + " ") << c.value;
}

// (row, column) -> cell, every cell that is not empty.
using xls_cells = std::map<std::pair<int, int>, xls_cell>;

namespace detail {

inline constexpr const char* xlrd_script = R"(import sys, xlrd
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        t = sheet.cell_type(r, c)
        if t == xlrd.XL_CELL_EMPTY:
            continue
        v = sheet.cell_value(r, c)
        print('%d\t%d\t%d\t%s' % (r, c, t, repr(v) if t == xlrd.XL_CELL_NUMBER else v.encode('unicode_escape').decode('ascii')))
)";

// Every record: its id, its length and its body in hex, a record a line;
// "bad" when a length runs past the end of the file.
inline constexpr const char* walker_script = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
i = 0
while i < len(data):
    if i + 4 > len(data):
        print('bad'); break
    rid, n = struct.unpack_from('<HH', data, i)
    if i + 4 + n > len(data):
        print('bad'); break
    print('%d %d %s' % (rid, n, data[i + 4:i + 4 + n].hex()))
    i += 4 + n
)";

inline std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char e = s[++i];
        if (e == 'x' || e == 'u') {
            const std::size_t n = e == 'x' ? 2 : 4;
            unsigned cp = static_cast<unsigned>(std::stoul(s.substr(i + 1, n), nullptr, 16));
            i += n;
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        } else {
            out += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        }
    }
    return out;
}

}  // namespace detail

// The cells of the first sheet as xlrd reads them; a file it refuses fails
// the test.
inline xls_cells xlrd_cells(const std::string& path) {
    std::string out;
    int rc = testing_support::run_python("xlrd", detail::xlrd_script, testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << "xlrd failed on " << path << ":\n" << out;
    xls_cells cells;
    if (rc != 0) return cells;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string r, c, t, v;
        std::getline(f, r, '\t');
        std::getline(f, c, '\t');
        std::getline(f, t, '\t');
        std::getline(f, v);
        cells[{std::stoi(r), std::stoi(c)}] = {std::stoi(t), detail::unescape(v)};
    }
    return cells;
}

struct biff_record {
    int id = 0;
    std::vector<std::uint8_t> body;
};

// The records of a BIFF file as python's struct module splits them; a file
// whose lengths do not add up fails the test.
inline std::vector<biff_record> biff_records(const std::string& path) {
    std::string out;
    int rc = testing_support::run_python("biffwalk", detail::walker_script, testing_support::quoted(path), out);
    EXPECT_EQ(rc, 0) << out;
    std::vector<biff_record> records;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line, "bad") << "a record runs past the end of " << path;
        if (line == "bad") break;
        std::istringstream f(line);
        biff_record rec;
        std::size_t n = 0;
        std::string hex;
        f >> rec.id >> n >> hex;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            rec.body.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        }
        EXPECT_EQ(rec.body.size(), n);
        records.push_back(std::move(rec));
    }
    return records;
}

}  // namespace xls_readers
