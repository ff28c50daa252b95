// Reads dBase files back with independent tools: python3-dbfread for the
// fields and records, LibreOffice's Calc import (its dBase driver), file(1)
// for the record count. gnumeric's reading is sheet_readers::ssconvert_csv.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/sheet_readers.h"
#include "support/test_support.h"
#include "support/tool_support.h"

namespace dbf_readers {

struct field_info {
    std::string name;
    std::string type;
    int length = 0;
    int decimals = 0;
};

struct table {
    std::vector<field_info> fields;
    // One row per live record; a value is its text, a number in Python's
    // repr, "~" for an empty field (None), True/False for logicals.
    std::vector<std::vector<std::string>> records;
    // The names a record is read by (dbfread's keys of the first record):
    // two fields of one name are one column here.
    std::vector<std::string> record_names;
    int deleted = 0;
    int language_driver = -1;  // header byte 29
};

namespace detail {

// argv[2] "latin-1": every byte as the character of its number, whatever
// the file says; "header": no encoding given, so that dbfread decodes by
// the code page the header's language driver names, printed as UTF-8.
inline constexpr const char* script = R"(import sys
import dbfread
by_header = sys.argv[2] == 'header'
sys.stdout.reconfigure(encoding='utf-8' if by_header else 'latin-1')
given = {} if by_header else {'encoding': 'latin-1'}
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict', ignore_missing_memofile=True, **given)
print('L', t.header.language_driver, sep='\t')
for f in t.fields:
    print('F', f.name, f.type, f.length, f.decimal_count, sep='\t')
def show(v):
    if v is None:
        return '~'
    if isinstance(v, float):
        return repr(v)
    return str(v)
for i, r in enumerate(t.records):
    if i == 0:
        print('K', *r.keys(), sep='\t')
    print('R', *[show(v) for v in r.values()], sep='\t')
print('D', len(t.deleted), sep='\t')
)";

inline table read(const std::string& path, const std::string& encoding) {
    table t;
    std::string out;
    EXPECT_EQ(testing_support::run_command("/usr/bin/python3 -c 'import dbfread' 2>&1", out), 0)
        << "python3-dbfread is missing: " << out;
    int rc = testing_support::run_python("dbfread", script, testing_support::quoted(path) + " " + encoding, out);
    EXPECT_EQ(rc, 0) << "dbfread failed on " << path << ":\n" << out;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> parts = testing_support::split_on(line, '\t');
        if (parts[0] == "F" && parts.size() == 5) {
            t.fields.push_back({parts[1], parts[2], std::stoi(parts[3]), std::stoi(parts[4])});
        } else if (parts[0] == "R") {
            t.records.emplace_back(parts.begin() + 1, parts.end());
        } else if (parts[0] == "K") {
            t.record_names.assign(parts.begin() + 1, parts.end());
        } else if (parts[0] == "D" && parts.size() == 2) {
            t.deleted = std::stoi(parts[1]);
        } else if (parts[0] == "L" && parts.size() == 2) {
            t.language_driver = std::stoi(parts[1]);
        }
    }
    return t;
}

}  // namespace detail

// The file's bytes, each text byte as the Latin-1 character of its number.
inline table read_dbf(const std::string& path) { return detail::read(path, "latin-1"); }

// The file as dbfread reads it by itself, with no encoding given: the
// texts and names decoded by the code page the header names, in UTF-8. A
// byte that page does not decode fails the read.
inline table read_dbf_by_header(const std::string& path) { return detail::read(path, "header"); }

// Record r's values by the names dbfread reads them by.
inline std::map<std::string, std::string> by_name(const table& t, std::size_t r) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < t.record_names.size() && i < t.records.at(r).size(); ++i) {
        values[t.record_names[i]] = t.records[r][i];
    }
    return values;
}

// The files converted to CSV (UTF-8) by LibreOffice, per path; the first
// row holds each field as "NAME,TYPE,LENGTH[,DECIMALS]". Calc's dBase
// import decodes the texts in the page its filter options name, 850 when
// they name none, and does not look at the header's language driver: the
// files of a header naming 1252 are converted with that page named.
inline std::map<std::string, std::string> soffice_csv(const std::vector<std::string>& paths, bool cp1252) {
    std::string out;
    EXPECT_TRUE(testing_support::run_command("test -e /usr/lib/libreoffice/program/libdbaselo.so", out) == 0)
        << "LibreOffice's dBase driver (libreoffice-base-drivers) is missing";
    return sheet_readers::soffice_convert(paths, false, cp1252 ? "dBase:ANSI" : "");
}

// The field names of LibreOffice's first row.
inline std::vector<std::string> soffice_names(const std::string& csv) {
    std::vector<std::string> names;
    const sheet_readers::rows rows = sheet_readers::parse_csv(csv);
    if (rows.empty()) return names;
    for (const std::string& cell : rows.front()) names.push_back(cell.substr(0, cell.find(',')));
    return names;
}

using testing_support::file_kind;

}  // namespace dbf_readers
