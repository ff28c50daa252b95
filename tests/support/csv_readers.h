// Reads delimited text back: python3's csv module on a written file, and a
// small parser for the CSV that the spreadsheet converters print.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/tool_support.h"

namespace csv_readers {

using rows = std::vector<std::vector<std::string>>;

namespace detail {

// Prints every field, a field a line, a row ended by a line of its own:
// Python's repr keeps tabs, quotes and line ends inside fields visible.
inline constexpr const char* script = R"(import csv, sys
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
path, delimiter, encoding = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, newline='', encoding=encoding) as f:
    for row in csv.reader(f, delimiter='\t' if delimiter == 'TAB' else delimiter, strict=True):
        for field in row:
            print(repr(field))
        print('#end')
)";

// The rows that a script printed in that form.
inline rows read_printed(const std::string& out) {
    rows result;
    std::vector<std::string> row;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "#end") {
            result.push_back(std::move(row));
            row.clear();
            continue;
        }
        // repr gives '...' or "..." around the text; only the escapes that
        // the fields can hold are undone.
        std::string field;
        for (std::size_t i = 1; i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size()) {
                char e = line[++i];
                field += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
            } else {
                field += line[i];
            }
        }
        row.push_back(std::move(field));
    }
    return result;
}

}  // namespace detail

// The rows of a delimited file as python's csv module reads them (strict
// quoting; delimiter one character or "TAB"), the fields in UTF-8 from the
// file's encoding (a Python codec name such as "cp1252"). A file the
// module refuses fails the test.
inline rows python_csv(const std::string& path, const std::string& delimiter, const std::string& encoding) {
    std::string out;
    int rc = testing_support::run_python(
        "csvread", detail::script,
        testing_support::quoted(path) + " " + testing_support::quoted(delimiter) + " " +
            testing_support::quoted(encoding),
        out);
    EXPECT_EQ(rc, 0) << "python's csv module failed on " << path << ":\n" << out;
    return detail::read_printed(out);
}

namespace detail {

// Splits the bytes at every CR LF and every delimiter (one of any length)
// and prints each field as csv_readers::python_csv does, the bytes as
// Latin-1 so that none is changed.
inline constexpr const char* split_script = R"(import sys
sys.stdout.reconfigure(encoding='utf-8', newline='\n')
data = open(sys.argv[1], 'rb').read()
delimiter = bytes.fromhex(sys.argv[2])
lines = data.split(b'\r\n')
if lines and lines[-1] == b'':
    lines.pop()
for line in lines:
    for field in line.split(delimiter) if line else []:
        print(repr(field.decode('latin-1')))
    print('#end')
)";

}  // namespace detail

// The lines and fields of a file as python's bytes.split gives them, for a
// delimiter too long for the csv module: quotes stay, in UTF-8 from
// Latin-1.
inline rows python_split(const std::string& path, const std::string& delimiter) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : delimiter) {
        h += hex[c >> 4];
        h += hex[c & 15];
    }
    std::string out;
    int rc = testing_support::run_python("split", detail::split_script,
                                         testing_support::quoted(path) + " " + testing_support::quoted(h), out);
    EXPECT_EQ(rc, 0) << "python's bytes.split failed on " << path << ":\n" << out;
    return detail::read_printed(out);
}

// The fields of a CSV text, trailing empty fields of each row dropped;
// U+2212 (a typographic minus) is read as '-'.
inline rows parse_csv(const std::string& text) {
    rows out;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    auto end_row = [&] {
        row.push_back(field);
        field.clear();
        while (!row.empty() && row.back().empty()) row.pop_back();
        out.push_back(row);
        row.clear();
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n') {
            end_row();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (any || !field.empty()) end_row();
    for (auto& r : out)
        for (auto& f : r)
            for (std::size_t p; (p = f.find("\xE2\x88\x92")) != std::string::npos;) f.replace(p, 3, "-");
    return out;
}

}  // namespace csv_readers
