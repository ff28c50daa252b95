// The dBase exports: the fields and records of every form read back by
// dbfread, file(1), gnumeric and byte checks in python; the widths of the
// number fields, the format's limits, the caller's table, the symbol value
// of dbakonv2005, the failures and the functions dbase1 to dbase4 of
// zenrun.
#include <gtest/gtest.h>

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "convlib/zenconv.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "exports/dbase/dbase.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "support/dbf_readers.h"
#include "support/export_queries.h"
#include "support/failure_support.h"
#include "support/named_tables.h"
#include "support/sheet_readers.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// The folder is made on the first call only and is shared by every test here.
std::string dir() {
    static const std::string d = scratch_dir("dbase");
    return d;
}

// The literal is split after \xF6 so that the 'd' is not read as a further hex digit; the byte is
// a letter beyond ASCII in the ANSI table.
const std::vector<std::string> regions = {"North", "S\xF6" "der", "East"};
const std::vector<std::string> sexes = {"men", "women", "all", "unknown"};
// The year is the HEADING, so it varies fastest: five cells per stub row.
const std::vector<std::string> years = {"2019", "2020", "2021", "2022", "2023"};

// Cell k of the test table: a missing-value symbol at 7, the nil symbol at
// 13, else (k - 20) * 1.25.
std::string cell_token(int k) {
    // Example: k = 0 gives (0 - 20) * 1.25 = -25.00 and k = 21 gives 1.25; two fixed places match
    // DECIMALS=2.
    if (k == 7) return "\"..\"";
    if (k == 13) return "\"-\"";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, (k - 20) * 1.25, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}
// The two symbol cells read back as 0, which is what a reader should see in their fields.
double cell_number(int k) { return k == 7 || k == 13 ? 0 : (k - 20) * 1.25; }

std::string quoted_list(const std::vector<std::string>& texts) {
    std::string s;
    // Gives "a","b" with no spaces; an empty list gives an empty string.
    for (const std::string& t : texts) s += (s.empty() ? "\"" : ",\"") + t + "\"";
    return s;
}

// A table file in the ANSI code page: the statements before the variables,
// the variables and their statements, and the cells.
std::string table_file(const std::string& name, const std::string& variables, const std::string& data,
                       int decimals = 2) {
    // Each call overwrites the file of that name; variables must end in ";\n" because DATA=
    // follows it directly.
    const std::string path = dir() + "/" + name;
    write_bytes(path, "CHARSET=\"ANSI\";\nMATRIX=\"DB01\";\nSUBJECT-AREA=\"Tests\";\nSUBJECT-CODE=\"TS\";\n"
                      "TITLE=\"Persons by region, sex and year\";\nCONTENTS=\"Persons\";\nUNITS=\"persons\";\n"
                      "DECIMALS=" +
                          std::to_string(decimals) + ";\n" + variables + "DATA=\n" + data + ";\n");
    return path;
}

std::string cells(int n, int short_by = 0) {
    std::string s;
    // Writes n - short_by tokens and breaks the line after every fifth; a short_by of 1 leaves the
    // DATA block one cell short.
    for (int k = 0; k < n - short_by; ++k) s += cell_token(k) + (k % 5 == 4 ? " \n" : " ");
    return s;
}

// STUB region (3 values) and sex (4), HEADING year (5): 60 cells; codes
// with a non-ASCII letter, more statements in extra.
std::string test_table(const std::string& name, const std::string& extra = {}, int short_by = 0) {
    // Three regions times four sexes give 12 stub rows of five years, 60 cells; cell k has region
    // k / 20, sex k / 5 % 4 and year k % 5.
    return table_file(name,
                      "STUB=\"region\",\"sex\";\nHEADING=\"year\";\nVALUES(\"region\")=" + quoted_list(regions) +
                          ";\nCODES(\"region\")=\"N\",\"S\xF6\",\"E\";\nVALUES(\"sex\")=" + quoted_list(sexes) +
                          ";\nCODES(\"sex\")=\"M\",\"W\",\"A\",\"U\xF6\";\nVALUES(\"year\")=" + quoted_list(years) +
                          ";\n" + extra,
                      cells(60, short_by));
}

// The exports write texts in the OEM code page unless a MAP code keeps the file in ANSI, so
// expected texts beyond ASCII go through this.
std::string oem(const std::string& s) { return platform::to_oem(s); }

struct field_case {
    std::string name, type;
    int length, decimals;
};

// The size check comes first so that the loop never indexes past t.fields.
void expect_fields(const dbf_readers::table& t, const std::vector<field_case>& expected) {
    ASSERT_EQ(t.fields.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("field " + std::to_string(i + 1));
        EXPECT_EQ(t.fields[i].name, expected[i].name);
        EXPECT_EQ(t.fields[i].type, expected[i].type);
        EXPECT_EQ(t.fields[i].length, expected[i].length);
        EXPECT_EQ(t.fields[i].decimals, expected[i].decimals);
    }
}

// The number fields N<first>.. of h cells each.
void add_numbers(std::vector<field_case>& fields, int h, int width = 10, int decimals = 2) {
    // Numbering goes on from the fields already present: after C1 and C2 the first number field is
    // N3.
    const int first = static_cast<int>(fields.size()) + 1;
    for (int k = 0; k < h; ++k) fields.push_back({"N" + std::to_string(first + k), "N", width, decimals});
}

// The bytes of a dBase file as a python script sees them: the record
// count, header and record lengths, the last byte and every record.
struct dbf_bytes {
    // The -1 values stay when the script prints no C line.
    long count = -1, header = -1, record = -1;
    int last = -1;
    std::vector<std::string> records;
};

dbf_bytes python_bytes(const std::string& path) {
    // The count, header length and record length are little-endian at bytes 4 to 12; each record
    // is cut at header + i * record length and keeps its leading flag byte.
    static const char* script = R"(import sys, struct
b = open(sys.argv[1], 'rb').read()
n, hl, rl = struct.unpack('<IHH', b[4:12])
out = sys.stdout.buffer
out.write(b'C %d %d %d %d\n' % (n, hl, rl, b[-1]))
for i in range(n):
    out.write(b'R' + b[hl + i * rl: hl + (i + 1) * rl] + b'\n')
)";
    std::string out;
    EXPECT_EQ(testing_support::run_python("dbf_bytes", script, testing_support::quoted(path), out), 0) << out;
    dbf_bytes b;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        // The C line fills the counts; each R line, without its tag, is one record's bytes.
        if (line[0] == 'C') {
            std::sscanf(line.c_str(), "C %ld %ld %ld %d", &b.count, &b.header, &b.record, &b.last);
        } else if (line[0] == 'R') {
            b.records.push_back(line.substr(1));
        }
        at = end + 1;
    }
    return b;
}

// dbakonv's long form: a text field per variable, then TABCELL, and one record per cell.
TEST(DbaseLong, ARecordPerCellWithEveryVariablesText) {
    const std::string in = test_table("long.zt");
    const std::string out = dir() + "/long.dbf";
    // The trailing 0 and nullptr mean a table read from the path; 0 is success.
    ASSERT_EQ(dbakonv(in.c_str(), out.c_str(), "unit", 0, nullptr), 0);

    const dbf_readers::table t = dbf_readers::read_dbf(out);
    // Names cut to the width of their longest value text.
    expect_fields(t, {{"regio", "C", 5, 0}, {"sex", "C", 7, 0}, {"year", "C", 4, 0}, {"TABCELL", "N", 10, 2}});
    // The 3 regions times 4 sexes times 5 years give 60 records.
    ASSERT_EQ(t.records.size(), 60u);
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::string>& r = t.records[static_cast<std::size_t>(k)];
        ASSERT_EQ(r.size(), 4u);
        // Example: k = 21 is region 21 / 20 = 1 (Söder), sex 21 / 5 % 4 = 0 (men), year 21 % 5 = 1
        // (2020); only the region needs oem(), as sexes and years are ASCII.
        EXPECT_EQ(r[0], oem(regions[static_cast<std::size_t>(k / 20)]));
        EXPECT_EQ(r[1], sexes[static_cast<std::size_t>(k / 5 % 4)]);
        EXPECT_EQ(r[2], years[static_cast<std::size_t>(k % 5)]);
        EXPECT_EQ(std::stod(r[3]), cell_number(k));
    }
    // file(1) reports the record count in its description.
    EXPECT_NE(dbf_readers::file_kind(out).find("60 records"), std::string::npos) << dbf_readers::file_kind(out);

    // The bytes: 'ö' in the OEM code page, a missing-value cell as 0 with
    // the table's two decimals, the end mark.
    const dbf_bytes b = python_bytes(out);
    EXPECT_EQ(b.count, 60);
    // The record length is the flag byte plus the widths 5, 7, 4 and 10, that is 27.
    EXPECT_EQ(b.record, 1 + 5 + 7 + 4 + 10);
    EXPECT_EQ(b.last, 0x1A);
    ASSERT_EQ(b.records.size(), 60u);
    // Record 20 is the first Söder record: men, 2019, and cell (20 - 20) * 1.25 = 0, right-aligned
    // in 10 characters.
    EXPECT_EQ(b.records[20], std::string(" S\x94" "der" "men    2019      0.00"));
    // substr(17) skips the flag byte and the 16 text characters; cells 7 and 13 are the two symbol
    // cells.
    EXPECT_EQ(b.records[7].substr(17), "      0.00");
    EXPECT_EQ(b.records[13].substr(17), "      0.00");

    // gnumeric reads the same cells.
    const sheet_readers::rows rows = sheet_readers::ssconvert_csv(out, false);
    // gnumeric's first row holds the field names, so 60 records give 61 rows.
    ASSERT_EQ(rows.size(), 61u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"regio", "sex", "year", "TABCELL"}));
    // The first cell, a symbol cell, a Söder cell and the last; the region column is not compared
    // here.
    for (int k : {0, 7, 21, 59}) {
        const auto& row = rows[static_cast<std::size_t>(k) + 1];
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[1], sexes[static_cast<std::size_t>(k / 5 % 4)]);
        // Both sides go through stod, so a year that gnumeric gives as a number compares the same
        // as its text.
        EXPECT_EQ(std::stod(row[2]), std::stod(years[static_cast<std::size_t>(k % 5)]));
        EXPECT_EQ(std::stod(row[3]), cell_number(k));
    }
}

TEST(DbaseLong, NamelessVariableAndEmptyTexts) {
    // The nameless variable takes the unit name; a variable whose texts are
    // all empty gets a field of 6.
    const std::string in = table_file("nameless.zt",
                                      "STUB=\"$$SORT\";\nHEADING=\"kind\";\nVALUES(\"$$SORT\")=\"Apples\",\"Pears\";\n"
                                      "VALUES(\"kind\")=\"\";\n",
                                      "1 2", 0);
    const std::string out = dir() + "/nameless.dbf";
    ASSERT_EQ(dbakonv(in.c_str(), out.c_str(), "Fruit", 0, nullptr), 0);
    const dbf_readers::table t = dbf_readers::read_dbf(out);
    // Fruit is 6 wide for Apples; kind is 6 wide although its one text is empty; TABCELL has 0
    // decimals from DECIMALS=0.
    expect_fields(t, {{"Fruit", "C", 6, 0}, {"kind", "C", 6, 0}, {"TABCELL", "N", 10, 0}});
    ASSERT_EQ(t.records.size(), 2u);
    // The second record is Pears, the empty kind text and the cell 2.
    EXPECT_EQ(t.records[1], (std::vector<std::string>{"Pears", "", "2"}));
}

// True for a name that every reader takes as it stands: a letter first,
// then letters, digits and '_', at most 10 characters.
bool valid_field_name(const std::string& name) {
    // Only ASCII letters pass, tested by range, so bytes beyond ASCII and the locale play no part.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // name[0] is read only after the empty name is ruled out.
    if (name.empty() || name.size() > 10 || !letter(name[0])) return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

// The names as dbfread, gnumeric and LibreOffice read them, each valid, no
// two alike in any case; dbfread keys every column of a record by one.
void expect_names(const std::string& path, const std::vector<std::string>& expected, const std::string& lo_csv) {
    // read_dbf_by_header takes the names from the header's field descriptors.
    const dbf_readers::table t = dbf_readers::read_dbf_by_header(path);
    std::vector<std::string> names;
    for (const auto& f : t.fields) names.push_back(f.name);
    EXPECT_EQ(names, expected) << "dbfread";
    EXPECT_EQ(t.record_names, expected) << "dbfread's keys";
    const sheet_readers::rows rows = sheet_readers::ssconvert_csv(path, false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), expected) << "gnumeric";
    // The LibreOffice CSV is made once for every file and passed in, so this only reads its first
    // row.
    EXPECT_EQ(dbf_readers::soffice_names(lo_csv), expected) << "LibreOffice";
    std::set<std::string> keys;
    for (const std::string& name : expected) {
        EXPECT_TRUE(valid_field_name(name)) << name;
        std::string key = name;
        // Names are upper-cased before insertion, so two that differ only in case fail here;
        // insert's second is false for a repeat.
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(keys.insert(key).second) << name;
    }
}

// The long form's field names: the variables' names (the nameless one's
// the unit name) cut to their fields' widths, made valid and unique within
// 10 characters by the lowest number that keeps their first letter; the
// nameless variable without a unit name is UNIT.
TEST(DbaseNames, EveryFieldNameIsANameEveryReaderKeeps) {
    // s0 to s11 and the variables 1 and 2, with one-character values.
    std::string narrow_names, narrow_values;
    // Each of the 14 HEADING variables has one value "x", so one cell and one record.
    for (const std::string name :
         {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "s11", "1", "2"}) {
        narrow_names += (narrow_names.empty() ? "\"" : ",\"") + name + "\"";
        narrow_values += "VALUES(\"" + name + "\")=\"x\";\n";
    }
    // A width of 1 cuts each of s0 to s11 to "s", so they are told apart only by the numbers added
    // to make them unique.
    const std::string narrow = table_file("narrow.zt", "HEADING=" + narrow_names + ";\n" + narrow_values, "9", 0);
    const std::string cut = table_file(
        "cut.zt",
        "STUB=\"population area\",\"Population age\";\nHEADING=\"tabcell\";\n"
        "VALUES(\"population area\")=\"North region\",\"South region\";\n"
        "VALUES(\"Population age\")=\"young people\",\"older people\";\n"
        "VALUES(\"tabcell\")=\"year 2020\",\"year 2021\";\n",
        "1 2 3 4 5 6 7 8", 0);
    const std::string odd = table_file(
        "odd.zt",
        "STUB=\"year of birth\",\"Bev\xF6lkerung\",\"1990 total\",\"_x\",\"%\";\nHEADING=\"$$SORT\";\n"
        "VALUES(\"year of birth\")=\"born in 1950s\";\nVALUES(\"Bev\xF6lkerung\")=\"all persons\";\n"
        "VALUES(\"1990 total\")=\"a\",\"bcde\";\nVALUES(\"_x\")=\"ab\";\nVALUES(\"%\")=\"a\";\n"
        "VALUES(\"$$SORT\")=\"persons\";\n",
        "1 2", 0);
    // Worked from the widths: "year of birth" cut to 13 ("born in 1950s") and to 10 valid
    // characters is year_of_bi; Bevölkerung cut to 11 ("all persons") is Bev_lkerun; "1990 total"
    // cut to 4 ("bcde") starts with a digit and becomes V1990; "_x" becomes V_x and "%" becomes
    // V_.
    const std::vector<std::string> odd_names = {"year_of_bi", "Bev_lkerun", "V1990", "V_x", "V_"};
    // Appends the unit variable's name and TABCELL to the names of the odd table.
    auto with = [](std::vector<std::string> names, const std::string& last) {
        names.push_back(last);
        names.push_back("TABCELL");
        return names;
    };
    // A folder of its own, since the zenrun runs write their query files in it.
    const std::string d = scratch_dir("dbase_names");
    struct name_case {
        std::string name;
        std::function<int(const std::string& out)> call;
        std::vector<std::string> names;
    };
    // In the cut table, "population area" and "Population age" both come to "population" within 10
    // characters, so the second becomes Populatio1; "tabcell" clashes with TABCELL and becomes
    // tabcell1; "unit of measure" cut to 7 ("persons") becomes unit_of.
    const std::vector<name_case> cases = {
        {"s0 to s11, 1 and 2",
         [&](const std::string& out) { return dbakonv(narrow.c_str(), out.c_str(), "", 0, nullptr); },
         {"s", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "s11", "V1", "V2", "TABCELL"}},
        {"names that their cut makes equal",
         [&](const std::string& out) { return dbakonv(cut.c_str(), out.c_str(), "unit", 0, nullptr); },
         {"population", "Populatio1", "tabcell1", "TABCELL"}},
        {"a unit name to make valid",
         [&](const std::string& out) { return dbakonv(odd.c_str(), out.c_str(), "unit of measure", 0, nullptr); },
         with(odd_names, "unit_of")},
        {"a NULL unit name",
         [&](const std::string& out) { return dbakonv(odd.c_str(), out.c_str(), nullptr, 0, nullptr); },
         with(odd_names, "UNIT")},
        {"an empty unit name, dbakonv2005",
         [&](const std::string& out) { return dbakonv2005(odd.c_str(), out.c_str(), "", 0, nullptr, 0, 0); },
         with(odd_names, "UNIT")},
        {"zenrun's default UnitVar",
         [&](const std::string& out) { return export_queries::run_ini(d, "dbase1", odd, out).code; },
         with(odd_names, "UNIT")},
        {"an XML step without a unit text",
         [&](const std::string& out) { return export_queries::run_xml(d, "dbase1", odd, out).code; },
         with(odd_names, "UNIT")},
    };
    // Every file is written before any is checked, so that LibreOffice converts them all in one
    // call keyed by path.
    std::vector<std::string> outs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        outs.push_back(d + "/names" + std::to_string(i) + ".dbf");
        ASSERT_EQ(cases[i].call(outs.back()), 0) << cases[i].name;
    }
    const auto lo = dbf_readers::soffice_csv(outs, false);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        expect_names(outs[i], cases[i].names, lo.at(outs[i]));
    }

    // Every column reads back by its name.
    const dbf_readers::table t = dbf_readers::read_dbf_by_header(outs[1]);
    ASSERT_EQ(t.records.size(), 8u);
    const std::vector<std::string> areas = {"North region", "South region"}, ages = {"young people", "older people"},
                                   years = {"year 2020", "year 2021"};
    // Record k has area k / 4, age k / 2 % 2, year k % 2 and the cell k + 1 from the data 1 to 8.
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const std::map<std::string, std::string> r = dbf_readers::by_name(t, k);
        EXPECT_EQ(r.at("population"), areas[k / 4]);
        EXPECT_EQ(r.at("Populatio1"), ages[k / 2 % 2]);
        EXPECT_EQ(r.at("tabcell1"), years[k % 2]);
        EXPECT_EQ(std::stod(r.at("TABCELL")), static_cast<double>(k + 1));
    }
}

// One form of the wide export: its call, the extra statements of the test table, the fields it
// should give, and the texts of a record.
struct wide_case {
    std::string name;
    std::function<int(const char* in, const char* out)> call;
    std::string extra;  // statements of the test table
    std::vector<field_case> fields;
    // Per record: the texts of the fields before the numbers, by the
    // region and sex of the record.
    std::function<std::vector<std::string>(std::size_t region, std::size_t sex)> texts;
};

// The CODES of the test table in the same order as the values; the \xF6 codes are beyond ASCII.
const std::vector<std::string> region_codes = {"N", "S\xF6", "E"};
const std::vector<std::string> sex_codes = {"M", "W", "A", "U\xF6"};

TEST(DbaseWide, ARecordPerStubRowInEveryForm) {
    // Appends N<next> to N<next+4>, the five year cells of a stub row, each 10 wide with two
    // decimals.
    auto fields = [](std::vector<field_case> texts) {
        add_numbers(texts, 5);
        return texts;
    };
    // dbakonv2 and dbakonv3 without a MAP give one 15-wide text field per stub variable; a MAP on
    // sex puts its code before its text; dbaseConv mode 1 gives code and text of each stub
    // variable, mode 0 texts only, and mode 2 with DOUBLECOLUMN on sex gives code and text of sex
    // only.
    const std::vector<wide_case> cases = {
        {"dbakonv2", [](const char* in, const char* out) { return dbakonv2(in, out, 0, nullptr); }, "",
         fields({{"C1", "C", 15, 0}, {"C2", "C", 15, 0}}),
         [](std::size_t r, std::size_t s) { return std::vector<std::string>{oem(regions[r]), sexes[s]}; }},
        {"dbakonv3 without a MAP", [](const char* in, const char* out) { return dbakonv3(in, out, 0, nullptr); },
         "", fields({{"C1", "C", 15, 0}, {"C2", "C", 15, 0}}),
         [](std::size_t r, std::size_t s) { return std::vector<std::string>{oem(regions[r]), sexes[s]}; }},
        // The MAP codes stand as they are; one holds a letter beyond ASCII,
        // so the file is in the ANSI code page, its texts too.
        {"dbakonv3 with a MAP on the second",
         [](const char* in, const char* out) { return dbakonv3(in, out, 0, nullptr); },
         "MAP(\"sex\")=\"sexmap\";\n", fields({{"C1", "C", 15, 0}, {"C2", "C", 15, 0}, {"C3", "C", 15, 0}}),
         [](std::size_t r, std::size_t s) {
             // No oem() here: the MAP code U\xF6 keeps the whole file in ANSI.
             return std::vector<std::string>{regions[r], sex_codes[s], sexes[s]};
         }},
        {"dbaseConv mode 1",
         [](const char* in, const char* out) { return dbaseConv(in, out, 0, nullptr, "", 1, 0, ""); }, "",
         fields({{"C1", "C", 15, 0}, {"C2", "C", 15, 0}, {"C3", "C", 15, 0}, {"C4", "C", 15, 0}}),
         [](std::size_t r, std::size_t s) {
             // The sex texts are ASCII and need no conversion; the codes and regions may hold
             // \xF6.
             return std::vector<std::string>{oem(region_codes[r]), oem(regions[r]), oem(sex_codes[s]), sexes[s]};
         }},
        {"dbaseConv mode 0",
         [](const char* in, const char* out) { return dbaseConv(in, out, 0, nullptr, "", 0, 0, ""); }, "",
         fields({{"C1", "C", 15, 0}, {"C2", "C", 15, 0}}),
         [](std::size_t r, std::size_t s) { return std::vector<std::string>{oem(regions[r]), sexes[s]}; }},
        {"dbaseConv mode 2",
         [](const char* in, const char* out) { return dbaseConv(in, out, 0, nullptr, "", 2, 0, ""); },
         "DOUBLECOLUMN(\"sex\")=YES;\n", fields({{"C1", "C", 15, 0}, {"C2", "C", 15, 0}, {"C3", "C", 15, 0}}),
         [](std::size_t r, std::size_t s) {
             return std::vector<std::string>{oem(regions[r]), oem(sex_codes[s]), sexes[s]};
         }},
    };
    // Every case rewrites wide.zt with its extra statements and overwrites wide.dbf.
    for (const wide_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = test_table("wide.zt", c.extra);
        const std::string out = dir() + "/wide.dbf";
        ASSERT_EQ(c.call(in.c_str(), out.c_str()), 0);
        const dbf_readers::table t = dbf_readers::read_dbf(out);
        expect_fields(t, c.fields);
        ASSERT_EQ(t.records.size(), 12u);
        for (std::size_t row = 0; row < 12; ++row) {
            SCOPED_TRACE(row);
            // The 12 records are the stub rows: region row / 4, sex row % 4.
            std::vector<std::string> texts = c.texts(row / 4, row % 4);
            ASSERT_EQ(t.records[row].size(), texts.size() + 5);
            for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(t.records[row][i], texts[i]);
            for (std::size_t col = 0; col < 5; ++col) {
                // Cell row * 5 + col; e.g. row 4 (Söder, men), col 0 is cell 20, that is 0.
                EXPECT_EQ(std::stod(t.records[row][texts.size() + col]), cell_number(static_cast<int>(row * 5 + col)));
            }
        }
        // file(1) reports the record count in its description.
        EXPECT_NE(dbf_readers::file_kind(out).find("12 records"), std::string::npos);
    }
}

// Every dBase export names the code page of its texts in the header's
// language driver byte: 850 (0x02), in which the texts are converted; 1252
// (0x03) for a dbakonv3 file whose MAP codes hold a letter beyond ASCII,
// which stand as the table has them, the texts with them. dbfread with no
// encoding given, gnumeric and LibreOffice read the letters back.
TEST(DbaseCodePage, EveryExportNamesThePageOfItsTexts) {
    // Three region texts with letters beyond ASCII in ANSI bytes; each table below adds different
    // CODES and MAP statements.
    const std::string head = "STUB=\"region\";\nHEADING=\"year\";\n"
                             "VALUES(\"region\")=\"H\xE9rault\",\"caf\xE9 d\xE9j\xE0 vu\",\"Bev\xF6lkerung\";\n"
                             "VALUES(\"year\")=\"2020\",\"2021\";\n";
    // ASCII codes and no MAP.
    const std::string plain =
        table_file("page-plain.zt", head + "CODES(\"region\")=\"H\",\"C\",\"B\";\n", "1 2 3 4 5 6");
    // ASCII codes with a MAP.
    const std::string mapped = table_file(
        "page-map.zt", head + "CODES(\"region\")=\"H\",\"C\",\"B\";\nMAP(\"region\")=\"m\";\n", "1 2 3 4 5 6");
    // Codes that hold a letter beyond ASCII, with a MAP: the one case that keeps the file in 1252.
    const std::string lettered = table_file(
        "page-letters.zt", head + "CODES(\"region\")=\"H\xE9\",\"C\xE0\",\"B\xF6\";\nMAP(\"region\")=\"m\";\n",
        "1 2 3 4 5 6");
    // The texts every reader should give back, in UTF-8.
    const std::vector<std::string> regions = {"Hérault", "café déjà vu", "Bevölkerung"};
    // The texts of the records (as UTF-8) before their numbers.
    auto long_rows = [&] {
        // Three regions times two years give six long-form records: region k / 2, and 2020 for
        // even k.
        std::vector<std::vector<std::string>> rows;
        for (std::size_t k = 0; k < 6; ++k) rows.push_back({regions[k / 2], k % 2 == 0 ? "2020" : "2021"});
        return rows;
    };
    auto wide_rows = [&](const std::vector<std::string>& codes) {
        // One wide record per region; when codes are given the code comes before the text.
        std::vector<std::vector<std::string>> rows;
        for (std::size_t r = 0; r < 3; ++r) {
            rows.push_back(codes.empty() ? std::vector<std::string>{regions[r]}
                                         : std::vector<std::string>{codes[r], regions[r]});
        }
        return rows;
    };
    struct page_case {
        std::string name;
        std::function<int(const std::string& out)> call;
        int driver;
        std::vector<std::vector<std::string>> texts;
    };
    // Only dbakonv3 with codes beyond ASCII gives driver 3; dbaseConv with the same codes converts
    // them and gives 2.
    const std::vector<page_case> cases = {
        {"dbakonv", [&](const std::string& out) { return dbakonv(plain.c_str(), out.c_str(), "u", 0, nullptr); }, 2,
         long_rows()},
        {"dbakonv2005",
         [&](const std::string& out) { return dbakonv2005(plain.c_str(), out.c_str(), "u", 0, nullptr, 0, 0); }, 2,
         long_rows()},
        {"dbakonv2", [&](const std::string& out) { return dbakonv2(plain.c_str(), out.c_str(), 0, nullptr); }, 2,
         wide_rows({})},
        {"dbakonv3 without a MAP",
         [&](const std::string& out) { return dbakonv3(plain.c_str(), out.c_str(), 0, nullptr); }, 2, wide_rows({})},
        {"dbakonv3 with ASCII MAP codes",
         [&](const std::string& out) { return dbakonv3(mapped.c_str(), out.c_str(), 0, nullptr); }, 2,
         wide_rows({"H", "C", "B"})},
        {"dbakonv3 with MAP codes beyond ASCII",
         [&](const std::string& out) { return dbakonv3(lettered.c_str(), out.c_str(), 0, nullptr); }, 3,
         wide_rows({"Hé", "Cà", "Bö"})},
        {"dbaseConv with codes beyond ASCII",
         [&](const std::string& out) { return dbaseConv(lettered.c_str(), out.c_str(), 0, nullptr, "", 1, 0, ""); }, 2,
         wide_rows({"Hé", "Cà", "Bö"})},
    };
    const std::string d = scratch_dir("dbase_pages");
    std::vector<std::string> outs, in_850, in_1252;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        outs.push_back(d + "/page" + std::to_string(i) + ".dbf");
        ASSERT_EQ(cases[i].call(outs.back()), 0) << cases[i].name;
        (cases[i].driver == 3 ? in_1252 : in_850).push_back(outs.back());
    }
    // The 850 and 1252 files go to LibreOffice as separate batches, false for the first and true
    // for the second, and their maps are merged by path.
    std::map<std::string, std::string> lo = dbf_readers::soffice_csv(in_850, false);
    lo.merge(dbf_readers::soffice_csv(in_1252, true));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const page_case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Byte 29 of the dBase header is the language driver byte.
        EXPECT_EQ(static_cast<unsigned char>(read_bytes(outs[i]).at(29)), c.driver);
        const dbf_readers::table t = dbf_readers::read_dbf_by_header(outs[i]);
        EXPECT_EQ(t.language_driver, c.driver);
        const sheet_readers::rows gnumeric = sheet_readers::ssconvert_csv(outs[i], false);
        const sheet_readers::rows libreoffice = sheet_readers::parse_csv(lo.at(outs[i]));
        ASSERT_EQ(t.records.size(), c.texts.size());
        ASSERT_EQ(gnumeric.size(), c.texts.size() + 1);
        ASSERT_EQ(libreoffice.size(), c.texts.size() + 1);
        for (std::size_t r = 0; r < c.texts.size(); ++r) {
            SCOPED_TRACE(r);
            const std::vector<std::string>& want = c.texts[r];
            // Keeps only the leading text columns, as many as want has, so that number columns are
            // not compared; min guards a short row.
            auto texts = [&want](const std::vector<std::string>& row) {
                return std::vector<std::string>(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(
                                                                               std::min(want.size(), row.size())));
            };
            EXPECT_EQ(texts(t.records[r]), want) << "dbfread";
            EXPECT_EQ(texts(gnumeric[r + 1]), want) << "gnumeric";
            EXPECT_EQ(texts(libreoffice[r + 1]), want) << "LibreOffice";
        }
    }
}

// Without a STUB every wide form gives no text field and one record of the five cells, N1 to N5.
TEST(DbaseWide, WithoutStubOneRecordOfNumbers) {
    const std::string in = table_file("nostub.zt", "HEADING=\"year\";\nVALUES(\"year\")=" + quoted_list(years) + ";\n",
                                      cells(5));
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        const std::string out = dir() + "/nostub.dbf";
        const int code = form == 0   ? dbakonv2(in.c_str(), out.c_str(), 0, nullptr)
                         : form == 1 ? dbakonv3(in.c_str(), out.c_str(), 0, nullptr)
                                     : dbaseConv(in.c_str(), out.c_str(), 0, nullptr, "", 1, 0, "");
        ASSERT_EQ(code, 0);
        const dbf_readers::table t = dbf_readers::read_dbf(out);
        std::vector<field_case> fields;
        add_numbers(fields, 5);
        expect_fields(t, fields);
        ASSERT_EQ(t.records.size(), 1u);
        ASSERT_EQ(t.records[0].size(), 5u);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(std::stod(t.records[0][static_cast<std::size_t>(k)]), cell_number(k));
    }
}

// The number fields' width follows the widest number printed with the table's decimals, from 10
// up.
TEST(DbaseNumbers, FieldsWidenSoThatNoNumberIsLost) {
    struct width_case {
        std::string name;
        std::string data;
        int decimals;
        int width;  // 0: refused with 401
        int places;
    };
    // Widths worked: -999999999 and 9999999999 are 10 characters; 123456789012 is 12; -1234567.25
    // is 11; 0.123456789 with 9 decimals is 11; a 19-character number fits, while one of 20 and
    // 1e300 are refused with 401.
    const std::vector<width_case> cases = {
        {"every cell fits 10", "1 -999999999 9999999999", 0, 10, 0},
        {"twelve digits", "123456789012 1 2", 0, 12, 0},
        {"a negative of eleven characters", "-1234567.25 0 1", 2, 11, 2},
        {"nine decimals", "0.123456789 1 2", 9, 11, 9},
        {"nineteen characters", "-123456789012345678 0 0", 0, 19, 0},
        {"twenty characters", "-1234567890123456789 0 0", 0, 0, 0},
        {"a number far too large", "1e300 0 0", 0, 0, 0},
    };
    for (const width_case& c : cases) {
        SCOPED_TRACE(c.name);
        // One stub row and three years, so the three cells of a case form one record.
        const std::string in = table_file("widths.zt", "STUB=\"r\";\nHEADING=\"y\";\nVALUES(\"r\")=\"a\";\n"
                                                       "VALUES(\"y\")=\"1\",\"2\",\"3\";\n",
                                          c.data, c.decimals);
        const std::string out = dir() + "/widths.dbf";
        // The old content shows whether a refused export left the file untouched.
        write_bytes(out, "earlier");
        const int code = dbakonv2(in.c_str(), out.c_str(), 0, nullptr);
        if (c.width == 0) {
            EXPECT_EQ(code, 401);
            EXPECT_EQ(read_bytes(out), "earlier");
            continue;
        }
        ASSERT_EQ(code, 0);
        const dbf_readers::table t = dbf_readers::read_dbf(out);
        // The text field of "a" stays at 15, followed by N2 to N4.
        std::vector<field_case> fields{{"C1", "C", 15, 0}};
        add_numbers(fields, 3, c.width, c.places);
        expect_fields(t, fields);
        ASSERT_EQ(t.records.size(), 1u);
        std::vector<std::string> tokens;
        for (std::size_t at = 0; at < c.data.size();) {
            // find gives npos after the last token; min clamps it to the end of the data.
            std::size_t end = std::min(c.data.find(' ', at), c.data.size());
            tokens.push_back(c.data.substr(at, end - at));
            at = end + 1;
        }
        // k + 1 skips the text field C1.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(std::stod(t.records[0][k + 1]), std::stod(tokens[k])) << k;
    }
}

// "twenty letters here!" is 20 characters, so C1 widens from 15 to 20; with one year each record
// has one number, N2.
TEST(DbaseNumbers, TwentyLetterTextsWidenTheTextFields) {
    const std::string in =
        table_file("texts.zt",
                   "STUB=\"r\";\nHEADING=\"y\";\nVALUES(\"r\")=\"short\",\"twenty letters here!\";\n"
                   "VALUES(\"y\")=\"1\";\n",
                   "1 2");
    const std::string out = dir() + "/texts.dbf";
    ASSERT_EQ(dbakonv2(in.c_str(), out.c_str(), 0, nullptr), 0);
    const dbf_readers::table t = dbf_readers::read_dbf(out);
    expect_fields(t, {{"C1", "C", 20, 0}, {"N2", "N", 10, 2}});
    ASSERT_EQ(t.records.size(), 2u);
    EXPECT_EQ(t.records[1][0], "twenty letters here!");
}

TEST(DbaseLimits, FieldsAndRecordsBeyondTheFormatAreRefused) {
    // n texts of the given length, each its index padded with x: values(2, 5) gives
    // "0xxxx","1xxxx".
    auto values = [](int n, std::size_t length) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) {
            std::string text = std::to_string(i);
            v.push_back(text + std::string(length - text.size(), 'x'));
        }
        return quoted_list(v);
    };
    auto ones = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "1 ";
        return s;
    };
    // 2046 fields in all fit; 2047 do not.
    const std::string fits = table_file("fields-2046.zt",
                                        "STUB=\"r\";\nHEADING=\"y\";\nVALUES(\"r\")=\"a\";\nVALUES(\"y\")=" +
                                            values(2045, 5) + ";\n",
                                        ones(2045));
    // One text field and 2046 number fields make 2047 fields, one over the limit.
    const std::string over = table_file("fields-2047.zt",
                                        "STUB=\"r\";\nHEADING=\"y\";\nVALUES(\"r\")=\"a\";\nVALUES(\"y\")=" +
                                            values(2046, 5) + ";\n",
                                        ones(2046));
    // A long-form record of 300 fields of 255 characters.
    std::string many;
    // 300 fields of 255 characters make a record of 76,500 bytes, beyond the two bytes the header
    // gives the record length (read as H by the python script).
    for (int i = 0; i < 300; ++i) many += "VALUES(\"v" + std::to_string(i) + "\")=" + values(1, 255) + ";\n";
    std::string names;
    for (int i = 0; i < 300; ++i) names += (i ? ",\"v" : "\"v") + std::to_string(i) + "\"";
    const std::string wide = table_file("record.zt", "HEADING=" + names + ";\n" + many, "1");

    const std::string out = dir() + "/limits.dbf";
    EXPECT_EQ(dbakonv2(fits.c_str(), out.c_str(), 0, nullptr), 0);
    EXPECT_EQ(dbf_readers::read_dbf(out).fields.size(), 2046u);
    write_bytes(out, "earlier");
    // Both refusals must print nothing; reported collects what the library prints.
    const std::string printed = testing_support::reported([&] {
        EXPECT_EQ(dbakonv2(over.c_str(), out.c_str(), 0, nullptr), 401);
        EXPECT_EQ(dbakonv(wide.c_str(), out.c_str(), "", 0, nullptr), 401);
    });
    EXPECT_EQ(printed, "");
    // Neither refusal touched the earlier file.
    EXPECT_EQ(read_bytes(out), "earlier");
}


// Two files of one export that differ only in the date of writing.
void expect_same_file(const std::string& a, const std::string& b) {
    // Bytes 1 to 3 of a dBase header hold the date of the last update, so both get the same filler
    // before the comparison.
    std::string x = read_bytes(a), y = read_bytes(b);
    // The size checks keep replace within both strings.
    ASSERT_GE(x.size(), 4u);
    ASSERT_GE(y.size(), 4u);
    x.replace(1, 3, "ddd");
    y.replace(1, 3, "ddd");
    EXPECT_TRUE(x == y) << a << " and " << b << " differ";
}

TEST(DbaseTable, TheCallersTableGivesTheFileOfItsPathAndStaysAsItIs) {
    // The notes table is written to a file and also read into memory; both must give the same
    // dBase file.
    const std::string notes = named_tables::write(named_tables::notes, dir());
    zt_table table = std::move(testing_support::read_table_file(notes).table);
    // Copies taken before the exports, to show afterwards that the caller's notes and cells are
    // unchanged.
    const text_list note = table.note, notex = table.variables[0].notex;
    const std::vector<double> data(table.data, table.data + count_cells(table));
    const std::string a = dir() + "/by-path.dbf", b = dir() + "/by-table.dbf";
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        // The long form, dbakonv2, dbakonv3 and dbaseConv mode 1.
        auto call = [form](const char* in, const char* out, zt_table* t) {
            switch (form) {
                case 0: return dbakonv(in, out, "unit", 0, t);
                case 1: return dbakonv2(in, out, 0, t);
                case 2: return dbakonv3(in, out, 0, t);
                default: return dbaseConv(in, out, 0, t, "", 1, 0, "");
            }
        };
        ASSERT_EQ(call(notes.c_str(), a.c_str(), nullptr), 0);
        // A null path with a table uses the table.
        ASSERT_EQ(call(nullptr, b.c_str(), &table), 0);
        expect_same_file(a, b);
        // An empty path with a table also uses the table.
        ASSERT_EQ(call("", b.c_str(), &table), 0);
        expect_same_file(a, b);
    }
    EXPECT_EQ(table.note, note);
    EXPECT_EQ(table.variables[0].notex, notex);
    EXPECT_EQ(std::vector<double>(table.data, table.data + count_cells(table)), data);
}

// Streamed tokens and the same numbers in memory give one file, whatever
// the form of the token.
TEST(DbaseTable, TokensOfEveryFormAndTheirNumbersInMemoryGiveOneFile) {
    // Tokens written in unusual ways, among them a symbol cell and 2.675, which a binary double
    // cannot hold exactly.
    const std::vector<std::string> tokens = {"-0", "007", ".5", "5.", "+3", "-.25", "0.1", "0.125", "99999.99",
                                             "-1234567.5", "1e3", "1234567890123.45", "\"..\"", "2.675"};
    std::string names, data;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        names += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        data += tokens[i] + " ";
    }
    // One stub row, so dbakonv2 gives one record with one number field per token.
    const std::string in = table_file("tokens.zt", "STUB=\"r\";\nHEADING=\"y\";\nVALUES(\"r\")=\"a\";\nVALUES(\"y\")=" +
                                                       names + ";\n",
                                      data);
    zt_table table = std::move(testing_support::read_table_file(in).table);
    const std::string a = dir() + "/tokens-path.dbf", b = dir() + "/tokens-table.dbf";
    // Only dbakonv and dbakonv2; after the loop file a holds dbakonv2's output.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        auto call = [form](const char* path, const char* out, zt_table* t) {
            return form == 0 ? dbakonv(path, out, "unit", 0, t) : dbakonv2(path, out, 0, t);
        };
        ASSERT_EQ(call(in.c_str(), a.c_str(), nullptr), 0);
        ASSERT_EQ(call(nullptr, b.c_str(), &table), 0);
        expect_same_file(a, b);
    }
    // a is the wide file: field 0 is C1 and token i is field i + 1.
    const dbf_readers::table t = dbf_readers::read_dbf(a);
    ASSERT_EQ(t.records.size(), 1u);
    // 1234567890123.45 printed with two decimals is 16 characters, so every number field widens to
    // 16.
    EXPECT_EQ(t.fields.back().length, 16);  // 1234567890123.45
    // Field 6 is token 5, -.25; field 11 is token 10, 1e3.
    EXPECT_EQ(std::stod(t.records[0][6]), -0.25);
    EXPECT_EQ(std::stod(t.records[0][11]), 1000);
}

// Every named table through the long and the wide form: the numbers of the
// cells, a missing-value cell as 0 (a keyed table's rows in their order).
class DbaseNamedTables : public testing::TestWithParam<const named_tables::named_table*> {};

TEST_P(DbaseNamedTables, TheCellsReadBack) {
    const named_tables::named_table& nt = *GetParam();
    const std::string in = named_tables::write(nt, dir());
    std::vector<double> expected;
    // The long and wide exports write missing-value and nil cells as 0.
    for (double v : nt.cells) expected.push_back(is_marker_or_nil(v) ? 0 : v);

    const std::string out = dir() + "/" + nt.name + ".dbf";
    ASSERT_EQ(dbakonv(in.c_str(), out.c_str(), "unit", 0, nullptr), 0);
    dbf_readers::table t = dbf_readers::read_dbf(out);
    ASSERT_EQ(t.records.size(), expected.size());
    // In the long form the cell is the last field of each record.
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(std::stod(t.records[k].back()), expected[k]) << k;

    ASSERT_EQ(dbakonv2(in.c_str(), out.c_str(), 0, nullptr), 0);
    t = dbf_readers::read_dbf(out);
    ASSERT_FALSE(t.records.empty());
    // h is the cells per wide record; cell k is in record k / h, at the k % h-th of the last h
    // fields: with 60 cells in 12 records, h = 5 and cell 21 is in record 4.
    const std::size_t h = expected.size() / t.records.size();
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const std::vector<std::string>& r = t.records[k / h];
        EXPECT_EQ(std::stod(r[r.size() - h + k % h]), expected[k]) << k;
    }
}

// One test per named table, named by test_name.
INSTANTIATE_TEST_SUITE_P(All, DbaseNamedTables, testing::ValuesIn(named_tables::all()), named_tables::test_name);

TEST(Dbakonv2005, MissingValueCellsHoldTheCallersNumber) {
    const std::string in = test_table("symbol.zt");
    const std::string plain = dir() + "/plain.dbf", out = dir() + "/symbol.dbf";
    ASSERT_EQ(dbakonv(in.c_str(), plain.c_str(), "unit", 0, nullptr), 0);
    ASSERT_EQ(dbakonv2005(in.c_str(), out.c_str(), "unit", 0, nullptr, 0, 0), 0);
    // With both halves 0 the file equals dbakonv's but for the date.
    expect_same_file(plain, out);

    // The halves of -1.0, and of a quiet NaN.
    ASSERT_EQ(dbakonv2005(in.c_str(), out.c_str(), "unit", 0, nullptr, 0x00000000u, 0xBFF00000u), 0);
    // The low half comes first: with a high half of 0xBFF00000 the symbol cells print as -1.00,
    // while cell 8 keeps (8 - 20) * 1.25 = -15.00.
    dbf_bytes b = python_bytes(out);
    ASSERT_EQ(b.records.size(), 60u);
    EXPECT_EQ(b.records[7].substr(17), "     -1.00");
    EXPECT_EQ(b.records[13].substr(17), "     -1.00");
    EXPECT_EQ(b.records[8].substr(17), "    -15.00");
    EXPECT_EQ(std::stod(dbf_readers::read_dbf(out).records[7][3]), -1.0);

    ASSERT_EQ(dbakonv2005(in.c_str(), out.c_str(), "unit", 0, nullptr, 0x00000000u, 0x7FF80000u), 0);
    // A quiet NaN leaves the symbol cells blank, ten spaces, which dbf_readers gives as "~"; other
    // cells are unaffected.
    b = python_bytes(out);
    ASSERT_EQ(b.records.size(), 60u);
    EXPECT_EQ(b.records[7].substr(17), std::string(10, ' '));
    EXPECT_EQ(dbf_readers::read_dbf(out).records[7][3], "~");
    EXPECT_EQ(std::stod(dbf_readers::read_dbf(out).records[8][3]), -15.0);

    // A number wider than a field widens every number field.
    ASSERT_EQ(dbakonv2005(in.c_str(), out.c_str(), "unit", 0, nullptr, 0x00000000u, 0x42A00000u), 0);  // 2^43
    // A high half of 0x42A00000 is 2^43 = 8796093022208, 13 digits plus ".00", so every number
    // field widens to 16.
    const dbf_readers::table t = dbf_readers::read_dbf(out);
    EXPECT_EQ(t.fields.back().length, 16);
    EXPECT_EQ(std::stod(t.records[7][3]), 8796093022208.0);
}

TEST(DbaseFailures, NothingIsWrittenAndAnEarlierFileStays) {
    const std::string good = test_table("good.zt");
    const std::string out = dir() + "/failures.dbf";
    const std::string here = fs::current_path().string();
    struct failure_case {
        std::string name;
        std::function<int()> call;
        int code;
    };
    // Codes by case: 400 for a missing input, no input at all, or the output on the input; 105 for
    // a duplicate statement warned of by the reader; 100 for a short DATA block, in both the long
    // and the wide form.
    const std::string missing = dir() + "/missing.zt";
    const std::string short_block = test_table("short.zt", "", 1);
    const std::string twice = test_table("twice.zt", "DESCRIPTION=\"one\";\nDESCRIPTION=\"two\";\n");
    const std::vector<failure_case> cases = {
        {"no input", [&] { return dbakonv(missing.c_str(), out.c_str(), "", 0, nullptr); }, 400},
        {"neither input nor table", [&] { return dbakonv2(nullptr, out.c_str(), 0, nullptr); }, 400},
        {"an output over the input", [&] { return dbakonv3(good.c_str(), good.c_str(), 0, nullptr); }, 400},
        {"a reader warning", [&] { return dbaseConv(twice.c_str(), out.c_str(), 0, nullptr, "", 0, 0, ""); }, 105},
        {"a DATA block one cell short", [&] { return dbakonv(short_block.c_str(), out.c_str(), "", 0, nullptr); },
         100},
        {"a DATA block one cell short, wide",
         [&] { return dbakonv2(short_block.c_str(), out.c_str(), 0, nullptr); }, 100},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from "earlier", so an unchanged file shows that nothing was written.
        write_bytes(out, "earlier");
        EXPECT_EQ(c.call(), c.code);
        EXPECT_EQ(read_bytes(out), "earlier");
    }
    // A folder that does not exist and a null output path are both refused with 400.
    EXPECT_EQ(dbakonv(good.c_str(), (dir() + "/no/such/folder/x.dbf").c_str(), "", 0, nullptr), 400);
    EXPECT_EQ(dbakonv2(good.c_str(), nullptr, 0, nullptr), 400);
    // The current folder is never changed.
    EXPECT_EQ(fs::current_path().string(), here);
    // Only the output and the tables are in the folder: no file left behind.
    for (const auto& entry : fs::directory_iterator(dir())) {
        const std::string ext = entry.path().extension().string();
        EXPECT_TRUE(ext == ".zt" || ext == ".dbf" || ext == ".csv") << entry.path();
    }
}

TEST(DbaseFailures, AWriteErrorAnywhereLeavesTheEarlierFile) {
    const std::string in = test_table("faults.zt");
    const std::string out = scratch_dir("dbase_faults") + "/faults.dbf";
    std::string clean;
    // The library's error lines of the failed writes are not looked at.
    testing_support::reported([&] {
        // expect_whole_or_nothing fails writes at various points and returns the bytes of the run
        // with no failure.
        clean = testing_support::expect_whole_or_nothing(
            out, [&] { return dbakonv2(in.c_str(), out.c_str(), 0, nullptr); });
    });
    // The clean file ends with the 0x1A end mark.
    EXPECT_EQ(clean.back(), '\x1A');
}

// An output that is a symbolic link to a device or a FIFO is written
// through the link, by every dBase export and zenrun's functions alike: the
// link stays, and so does what it names.
TEST(DbaseFailures, AnOutputLinkedToADeviceOrAFifoStaysALink) {
    const std::string d = scratch_dir("dbase_links");
    const std::string in = test_table("links.zt");
    const std::string out = d + "/o.dbf";
    const std::string fifo = d + "/fifo";
    // The FIFO is made once and serves every call below.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct call_case {
        std::string name;
        std::function<int()> call;
    };
    std::vector<call_case> calls = {
        {"dbakonv", [&] { return dbakonv(in.c_str(), out.c_str(), "", 0, nullptr); }},
        {"dbakonv2", [&] { return dbakonv2(in.c_str(), out.c_str(), 0, nullptr); }},
        {"dbakonv3", [&] { return dbakonv3(in.c_str(), out.c_str(), 0, nullptr); }},
        {"dbaseConv", [&] { return dbaseConv(in.c_str(), out.c_str(), 0, nullptr, "", 0, 0, ""); }},
        {"dbakonv2005", [&] { return dbakonv2005(in.c_str(), out.c_str(), "", 0, nullptr, 0, 0); }},
    };
    for (const char* function : {"dbase1", "dbase2", "dbase3", "dbase4"}) {
        calls.push_back({std::string("zenrun ") + function,
                         [&d, &in, &out, function] { return export_queries::run_ini(d, function, in, out).code; }});
    }
    for (const call_case& c : calls) {
        SCOPED_TRACE(c.name);
        // Written through a link to /dev/null, every call succeeds.
        EXPECT_EQ(testing_support::with_output_linked_to(out, "/dev/null", c.call), 0);
        // A FIFO cannot take a file that is written at offsets: a code,
        // and the FIFO stays.
        testing_support::silenced([&] { testing_support::with_output_linked_to(out, fifo, c.call); });
    }
}

TEST(DbaseZenrun, TheFunctionsDbase1ToDbase4) {
    using export_queries::outcome;
    const std::string d = scratch_dir("dbase_zenrun");
    const std::string in = d + "/in.zt";
    // The table is copied into the zenrun folder, with a MAP on sex and DOUBLECOLUMN on region.
    write_bytes(in, read_bytes(test_table("zenrun.zt", "MAP(\"sex\")=\"m\";\nDOUBLECOLUMN(\"region\")=YES;\n")));
    const std::string out = d + "/out.dbf";
    const std::string here = fs::current_path().string();

    struct run_case {
        std::string function;
        std::string query_keys, data_keys, options;
        std::vector<std::string> names;  // the fields
    };
    // dbase1 is the long form with the names of the dbakonv test; dbase2 gives two texts and N3 to
    // N7; dbase3 adds the MAP code of sex; dbase4 with doublecolumn 2 adds a code as well, three
    // texts in all.
    const std::vector<run_case> runs = {
        {"dbase1", "UnitVar=u\r\n", "", "", {"regio", "sex", "year", "TABCELL"}},
        {"dbase2", "", "", "", {"C1", "C2", "N3", "N4", "N5", "N6", "N7"}},
        {"dbase3", "", "", "", {"C1", "C2", "C3", "N4", "N5", "N6", "N7", "N8"}},
        {"dbase4", "", "doublecolumn=2\r\n", "<doublecolumn>2</doublecolumn>\n",
         {"C1", "C2", "C3", "N4", "N5", "N6", "N7", "N8"}},
    };
    for (const run_case& r : runs) {
        SCOPED_TRACE(r.function);
        for (bool xml : {false, true}) {
            SCOPED_TRACE(xml ? "XML" : "INI");
            // XML runs pass the options; INI runs pass the query and data keys.
            auto run = [&](const std::string& input, const std::string& output) {
                return xml ? export_queries::run_xml(d, r.function, input, output, r.options)
                           : export_queries::run_ini(d, r.function, input, output, r.query_keys, r.data_keys);
            };
            // Removing the output first means the file read below is this run's.
            platform::remove_file(out);
            // The success message ends with a space.
            EXPECT_EQ(run(in, out), (outcome{0, r.function + " ended OK "}));
            const dbf_readers::table t = dbf_readers::read_dbf(out);
            std::vector<std::string> names;
            for (const auto& f : t.fields) names.push_back(f.name);
            EXPECT_EQ(names, r.names);
            EXPECT_EQ(t.records.size(), r.function == "dbase1" ? 60u : 12u);

            // Kept to show that none of the failures below changes the output.
            const std::string written = read_bytes(out);
            const std::string error = "Error from " + r.function + ": ";
            // Each failure's message is "Error from <function>: " followed by its code: 400 for a
            // missing input or folder, 105 for a reader warning, 100 for a short DATA block.
            EXPECT_EQ(run(d + "/missing.zt", out), (outcome{400, error + "400"}));
            EXPECT_EQ(run(in, d + "/no/such/folder/out.dbf"), (outcome{400, error + "400"}));
            EXPECT_EQ(run(test_table("zenrun-105.zt", "DESCRIPTION=\"a\";\nDESCRIPTION=\"b\";\n"), out),
                      (outcome{105, error + "105"}));
            EXPECT_EQ(run(test_table("zenrun-100.zt", "", 1), out), (outcome{100, error + "100"}));
            EXPECT_EQ(read_bytes(out), written);
        }
    }
    // No zenrun run changes the current folder.
    EXPECT_EQ(fs::current_path().string(), here);
}

}  // namespace
