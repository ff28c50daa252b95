// Reads dBase files back with independent tools: python3-dbfread for the
// fields and records, file(1) for the record count.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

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
};

namespace detail {

inline constexpr const char* script = R"(import sys
import dbfread
sys.stdout.reconfigure(encoding='latin-1')
t = dbfread.DBF(sys.argv[1], encoding='latin-1', char_decode_errors='strict',
                ignore_missing_memofile=True)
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

}  // namespace detail

inline table read_dbf(const std::string& path) {
    table t;
    std::string out;
    EXPECT_EQ(testing_support::run_command("/usr/bin/python3 -c 'import dbfread' 2>&1", out), 0)
        << "python3-dbfread is missing: " << out;
    int rc = testing_support::run_python("dbfread", detail::script, testing_support::quoted(path), out);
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
        }
    }
    return t;
}

// Record r's values by the names dbfread reads them by.
inline std::map<std::string, std::string> by_name(const table& t, std::size_t r) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < t.record_names.size() && i < t.records.at(r).size(); ++i) {
        values[t.record_names[i]] = t.records[r][i];
    }
    return values;
}

using testing_support::file_kind;

}  // namespace dbf_readers
