// The header reader and the keyword recogniser on small table files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/reader/keywords.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "support/test_support.h"

namespace {

using testing_support::scratch_dir;
using testing_support::write_bytes;

// Each call writes to a new numbered file in one scratch directory, so no two cases in the run
// share a path.
std::string file_for(const std::string& text) {
    static int n = 0;
    static std::string dir = scratch_dir("reader");
    std::string path = dir + "/t" + std::to_string(n++) + ".zt";
    write_bytes(path, text);
    return path;
}

// Reads the header of a table file with the given text.
int read_text(const std::string& text, zt_table& table) {
    // Starts from a fresh table so that fields from an earlier read cannot pass a check.
    table = new_table();
    auto in = platform::stream::open(file_for(text), "r");
    return metain(*in, table);
}

// One statement per line, each line ending in a line feed, which is what without() splits on. It
// describes a table of two by two cells.
const std::string base_header =
    "MATRIX=\"T1\";\n"
    "SUBJECT-AREA=\"Area\";\n"
    "SUBJECT-CODE=\"AC\";\n"
    "TITLE=\"Population by region and sex\";\n"
    "CONTENTS=\"Population\";\n"
    "UNITS=\"persons\";\n"
    "DECIMALS=0;\n"
    "STUB=\"region\";\n"
    "HEADING=\"sex\";\n"
    "VALUES(\"region\")=\"North\",\"South\";\n"
    "VALUES(\"sex\")=\"men\",\"women\";\n";

// Extra statements go after the base header and before a four-cell DATA block.
std::string with(const std::string& extra) { return base_header + extra + "DATA=\n1 2\n3 4;\n"; }

// The base header without the statement that starts with `keyword`.
std::string without(const std::string& keyword) {
    // Walks the header line by line and keeps each line that does not begin with keyword; rfind
    // with position 0 is a prefix test. "TITLE" drops the TITLE line only, and "VALUES(\"sex\")"
    // drops one VALUES line.
    std::string out;
    std::size_t pos = 0;
    while (pos < base_header.size()) {
        std::size_t end = base_header.find('\n', pos);
        std::string line = base_header.substr(pos, end - pos + 1);
        if (line.rfind(keyword, 0) != 0) out += line;
        pos = end + 1;
    }
    return out + "DATA=\n1 2 3 4;\n";
}

// An empty lang uses the plain recogniser; any other uses the one that also knows keywords
// carrying that language suffix.
int scan_text(const std::string& text, const std::string& lang = "") {
    auto in = platform::stream::open(file_for(text), "r");
    return lang.empty() ? scan_keyword(*in) : scan_keyword_lang(*in, lang);
}

TEST(Reader, BaseHeaderReadsEveryField) {
    zt_table t;
    ASSERT_EQ(read_text(with(""), t), 0);
    EXPECT_EQ(t.matrix, "T1");
    EXPECT_EQ(t.subject_area, "Area");
    EXPECT_EQ(t.subject_code, "AC");
    EXPECT_EQ(t.title, (text_list{"Population by region and sex"}));
    EXPECT_EQ(t.units, "persons");
    ASSERT_EQ(t.variables.size(), 2u);
    EXPECT_EQ(t.first_heading, 1);
    EXPECT_EQ(*t.variables[0].name, "region");
    EXPECT_EQ(t.variables[0].value_count, 2);
    EXPECT_EQ(t.variables[0].stride, 2);
    EXPECT_EQ(t.variables[1].stride, 1);
    EXPECT_EQ(t.variables[1].values[1].text, "women");
    EXPECT_EQ(t.variables[0].prestext, 1);
    EXPECT_EQ(t.copyright, -1);
    EXPECT_EQ(t.rounding, -1);
    EXPECT_EQ(t.aggregation_allowed, 1);
    EXPECT_EQ(t.show_decimals, 0);
}

// metain leaves the stream just behind "DATA=", so the data loaders read on from the line feed.
TEST(Reader, StopsRightAfterData) {
    auto in = platform::stream::open(file_for(with("")), "r");
    zt_table t = new_table();
    ASSERT_EQ(metain(*in, t), 0);
    EXPECT_EQ(in->get(), '\n');
    EXPECT_EQ(in->get(), '1');
}

struct reader_case {
    const char* name;
    std::string text;
    int code;
    // Runs on the table after the read, whatever code the read gave.
    std::function<void(const zt_table&)> check = nullptr;
};

// Test listings show the case name, not the parameter's bytes.
void PrintTo(const reader_case& c, std::ostream* os) { *os << c.name; }

class ReaderCases : public ::testing::TestWithParam<reader_case> {};

TEST_P(ReaderCases, GivesCodeAndFields) {
    const reader_case& c = GetParam();
    zt_table t;
    EXPECT_EQ(read_text(c.text, t), c.code) << c.name;
    if (c.check) c.check(t);
}

// A header without DATA, which the reader refuses with 180.
std::string header_only() { return base_header; }

// The full table with one piece of text replaced.
std::string replaced(const std::string& from, const std::string& to) {
    // Replaces the first match of from, which must occur; if it does not, std::string::replace
    // throws std::out_of_range.
    std::string s = with("");
    s.replace(s.find(from), from.size(), to);
    return s;
}

// The mandatory checks come in a fixed order; the first missing one wins.
INSTANTIATE_TEST_SUITE_P(
    Mandatory, ReaderCases,
    ::testing::Values(
        reader_case{"no DATA", header_only(), 180},
        reader_case{"no MATRIX, no DATA", without("MATRIX").substr(0, without("MATRIX").find("DATA=")), 131},
        reader_case{"no MATRIX", without("MATRIX"), 131},
        reader_case{"no SUBJECT-AREA", without("SUBJECT-AREA"), 132},
        reader_case{"no SUBJECT-CODE", without("SUBJECT-CODE"), 133},
        reader_case{"no UNITS", without("UNITS"), 135},
        reader_case{"no CONTENTS", without("CONTENTS"), 136},
        reader_case{"no DECIMALS", without("DECIMALS"), 137},
        reader_case{"no TITLE nor DESCRIPTION", without("TITLE"), 130},
        reader_case{"no STUB nor HEADING",
                    "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";"
                    "UNITS=\"u\";DECIMALS=1;DATA=1;",
                    134},
        reader_case{"empty file", "", 131},
        reader_case{"variable without values", without("VALUES(\"sex\")"), 141}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so any other character of a
        // case name becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

INSTANTIATE_TEST_SUITE_P(
    Statements, ReaderCases,
    ::testing::Values(
        reader_case{"second MATRIX skipped", with("MATRIX=\"OTHER\";"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.matrix, "T1"); }},
        reader_case{"second DESCRIPTION warns, keeps first", with("DESCRIPTION=\"one\";DESCRIPTION=\"two\";"), 105,
                    [](const zt_table& t) { EXPECT_EQ(t.description, (text_list{"one"})); }},
        reader_case{"DECIMALS 16", replaced("DECIMALS=0", "DECIMALS=16"), 137},
        reader_case{"DECIMALS empty is 0", replaced("DECIMALS=0", "DECIMALS="), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.decimals, 0); }},
        reader_case{"SHOWDECIMALS 7 warns", with("SHOWDECIMALS=7;"), 138,
                    [](const zt_table& t) { EXPECT_EQ(t.show_decimals, t.decimals); }},
        reader_case{"SHOWDECIMALS above DECIMALS warns", with("SHOWDECIMALS=3;"), 138,
                    [](const zt_table& t) { EXPECT_EQ(t.show_decimals, 3); }},
        reader_case{"first warning wins", with("CONTVARIABLE=\"nosuch\";DESCRIPTION=\"a\";DESCRIPTION=\"b\";"), 160},
        reader_case{"a warning then an error gives the error", with("CONTVARIABLE=\"nosuch\";DEFAULT-GRAPH=11;"), 187},
        reader_case{"ROUNDING 10", with("ROUNDING=10;"), 0, [](const zt_table& t) { EXPECT_EQ(t.rounding, 10); }},
        reader_case{"ROUNDING 2 warns", with("ROUNDING=2;"), 206,
                    [](const zt_table& t) { EXPECT_EQ(t.rounding, -1); }},
        reader_case{"COPYRIGHT", with("COPYRIGHT=YES;"), 0, [](const zt_table& t) { EXPECT_EQ(t.copyright, 1); }},
        reader_case{"PRECISION two digits", with("PRECISION(\"sex\",\"men\")=12;"), 123,
                    [](const zt_table& t) { EXPECT_EQ(t.variables[1].values[0].precision, 1); }},
        reader_case{"PRECISION by position", with("PRECISION(\"sex\",2)=3;"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.variables[1].values[1].precision, 3); }},
        reader_case{"CODES fewer than values", with("CODES(\"region\")=\"N\";"), 0,
                    [](const zt_table& t) {
                        // Codes are given from the first value on, and a value without one keeps
                        // no code; prestext stays 1.
                        EXPECT_EQ(t.variables[0].values[0].code, "N");
                        EXPECT_FALSE(t.variables[0].values[1].code);
                        EXPECT_EQ(t.variables[0].prestext, 1);
                    }},
        reader_case{"CODES one too many", with("CODES(\"region\")=\"N\",\"S\",\"X\";"), 109,
                    [](const zt_table& t) {
                        // One code too many gives 109, and none of the codes is kept.
                        EXPECT_FALSE(t.variables[0].values[0].code);
                        EXPECT_FALSE(t.variables[0].values[1].code);
                    }},
        reader_case{"CODES before VALUES", "STUB=\"x\";CODES(\"x\")=\"a\";", 108},
        reader_case{"TEXTS and CODES both give codes", with("TEXTS(\"sex\")=\"1\",\"2\";"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.variables[1].values[1].code, "2"); }},
        reader_case{"UNITS of blanks", replaced("UNITS=\"persons\"", "UNITS=\"   \""), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.units, "?"); }},
        reader_case{"ELIMINATION text", with("ELIMINATION(\"sex\")=\"women\";ELIMINATION(\"region\")=YES;"), 0,
                    [](const zt_table& t) {
                        // ELIMINATION by text records "women", the second value, as 1, and YES
                        // sets the elimination flag.
                        EXPECT_EQ(t.variables[1].elimination_value, 1);
                        EXPECT_EQ(t.variables[0].elimination, 1);
                    }},
        reader_case{"ELIMINATION naming no value", with("ELIMINATION(\"sex\")=\"all\";"), 140},
        reader_case{"VALUENOTE by text", with("VALUENOTE(\"sex\",\"men\")=\"a\",\"b\";"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.variables[1].values[0].valuenote, (text_list{"a", "b"})); }},
        reader_case{"VALUENOTE for no value", with("VALUENOTE(\"sex\",\"kids\")=\"a\";"), 112},
        reader_case{"VALUENOTEX for no value", with("VALUENOTEX(\"sex\",\"kids\")=\"a\";"), 0},
        reader_case{"NOTE of a variable by position", with("NOTE(2)=\"n\";"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.variables[1].note, (text_list{"n"})); }},
        reader_case{"reference beyond the variables", with("NOTE(3)=\"n\";"), 111},
        reader_case{"KEYS= and KEYS(", with("KEYS=NO;KEYS(\"region\")=VALUES;"), 121},
        reader_case{"KEYS values lower case", with("KEYS(\"region\")=values;"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.variables[0].keys_mode, 1); }},
        reader_case{"KEYS codes", with("KEYS(\"region\")=CODES;"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.variables[0].keys_mode, 2); }},
        reader_case{"KEYS with a blank", with("KEYS(\"region\")= VALUES;"), 121},
        reader_case{"KEYS of a HEADING variable", with("KEYS(\"sex\")=VALUES;"), 121},
        reader_case{"KEYS=YES", with("KEYS=YES;"), 121},
        reader_case{"PARTITIONED", with("PARTITIONED(\"region\")=\"part\",2,3;PARTITIONED(\"region\")=\"rest\",5;"), 0,
                    [](const zt_table& t) {
                        // A partition without a length, such as "rest",5, keeps its start and gets
                        // length 0.
                        ASSERT_EQ(t.variables[0].partitions.size(), 2u);
                        EXPECT_EQ(t.variables[0].partitions[0].length, 3);
                        EXPECT_EQ(t.variables[0].partitions[1].start, 5);
                        EXPECT_EQ(t.variables[0].partitions[1].length, 0);
                    }},
        reader_case{"HIERARCHIES", with("HIERARCHIES(\"region\")=\"N\",\"N\":\"S\";HIERARCHYLEVELS(\"region\")=2;"
                                        "HIERARCHYNAMES(\"region\")=\"top\",\"low\";"),
                    0,
                    [](const zt_table& t) {
                        // A value named alone in HIERARCHIES gets the parent "START"; "N":"S"
                        // makes S a child of N.
                        const auto& v = t.variables[0];
                        ASSERT_EQ(v.hierarchy.size(), 2u);
                        EXPECT_EQ(v.hierarchy[0].parent, "START");
                        EXPECT_EQ(v.hierarchy[1].parent, "N");
                        EXPECT_EQ(v.hierarchy[1].child, "S");
                        EXPECT_EQ(v.has_hierarchies, 1);
                        EXPECT_EQ(v.levels, 2);
                        EXPECT_EQ(v.level_names, (text_list{"top", "low"}));
                    }},
        reader_case{"HIERARCHYLEVELS not digits", with("HIERARCHYLEVELS(\"region\")=x;"), 201},
        reader_case{"$$SORT becomes nameless and drops the units",
                    base_header.substr(0, base_header.find("HEADING")) +
                        "HEADING=\"$$SORT\";VALUES(\"region\")=\"a\";VALUES(\"$$SORT\")=\"x\",\"y\";DATA=1 2;",
                    0,
                    [](const zt_table& t) {
                        // The "$$SORT" variable loses its name, and the table's UNITS become
                        // empty.
                        EXPECT_FALSE(t.variables[1].name);
                        EXPECT_EQ(t.units, "");
                    }},
        reader_case{"MATRIX of 20 is read whole", replaced("T1", std::string(20, 'M')), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.matrix, std::string(20, 'M')); }},
        reader_case{"MATRIX of 21 is refused, not cut", replaced("T1", std::string(21, 'M')), 101},
        reader_case{"MATRIX followed by a comma", replaced("\"T1\";", "\"T1\","), 1},
        reader_case{"DECIMALS that overflows", replaced("DECIMALS=0", "DECIMALS=99999999999999999999"), 137},
        reader_case{"DECIMALS with leading zeros", replaced("DECIMALS=0", "DECIMALS=000000000000000000003"), 0,
                    [](const zt_table& t) { EXPECT_EQ(t.decimals, 3); }},
        reader_case{"DECIMALS with a letter behind its digits", replaced("DECIMALS=0", "DECIMALS=000000000001x"), 137},
        reader_case{"a 101st warning is not recorded but the first still wins",
                    with([] {
                        // 121 warnings, more than the 100 recorded; the first one's code, 160, is
                        // still returned.
                        std::string s = "CONTVARIABLE=\"nosuch\";";
                        for (int i = 0; i < 120; ++i) s += "CONTVARIABLE=\"x\";";
                        return s;
                    }()),
                    160}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

// Without TITLE, the title is the first line of DESCRIPTION alone.
TEST(Reader, TitleFromDescription) {
    zt_table t;
    std::string text = without("TITLE");
    text.insert(0, "DESCRIPTION=\"first line\",\"second\";");
    ASSERT_EQ(read_text(text, t), 0);
    EXPECT_EQ(t.title, (text_list{"first line"}));
}

TEST(Reader, TimevalRangeBuildsValues) {
    zt_table t;
    std::string text = base_header;
    // 13 is the length of HEADING="sex".
    text.replace(text.find("HEADING=\"sex\""), 13, "HEADING=\"year\"");
    // 29 covers the sex VALUES statement and the line feed after it. The range 1994 to 1996 is
    // inclusive, so it builds three values.
    text.replace(text.find("VALUES(\"sex\")=\"men\",\"women\";"), 29, "TIMEVAL(\"year\")=TLIST(A1,\"1994\"-\"1996\");");
    ASSERT_EQ(read_text(text + "DATA=1;", t), 0);
    const auto& v = t.variables[1];
    ASSERT_EQ(v.values.size(), 3u);
    EXPECT_EQ(v.values[2].text, "1996");
    EXPECT_EQ(v.time_flag, 1);
    ASSERT_EQ(t.time_list.size(), 3u);
    EXPECT_EQ(t.time_list[0].scale, "A1");
    EXPECT_EQ(t.time_list[1].period, "1995");
}

struct timeval_case {
    const char* name;
    std::string values;   // VALUES statement of "t", or empty
    std::string timeval;  // the TIMEVAL statement
    int periods;          // time entries kept (0: dropped)
};

// Test listings show the case name, not the parameter's bytes.
void PrintTo(const timeval_case& c, std::ostream* os) { *os << c.name; }

class TimevalCases : public ::testing::TestWithParam<timeval_case> {};

// The sex heading is renamed "t", and its VALUES statement is replaced by the case's VALUES and
// TIMEVAL. time_flag is checked only on a clean read, and set only when periods were kept.
TEST_P(TimevalCases, KeepOrDrop) {
    const auto& c = GetParam();
    std::string text = base_header;
    text.replace(text.find("HEADING=\"sex\""), 13, "HEADING=\"t\"");
    text.replace(text.find("VALUES(\"sex\")=\"men\",\"women\";"), 29, c.values + c.timeval);
    zt_table t;
    int code = read_text(text + "DATA=1;", t);
    EXPECT_EQ(static_cast<int>(t.time_list.size()), c.periods) << c.name;
    if (code == 0) {
        EXPECT_EQ(t.variables[1].time_flag, c.periods > 0 ? 1 : 0);
    }
}

// As the cases show, a list is kept only if its periods follow one another and their count matches
// VALUES. A range is kept only if it runs forward and reads as periods, and it may cross a year
// end; anything else drops every period.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimevalCases,
    ::testing::Values(
        timeval_case{"list of quarters", "VALUES(\"t\")=\"1994Q4\",\"1995Q1\";", "TIMEVAL(\"t\")=TLIST(Q1),\"19944\",\"19951\";", 2},
        timeval_case{"quarters with a gap", "VALUES(\"t\")=\"1994Q3\",\"1995Q1\";", "TIMEVAL(\"t\")=TLIST(Q1),\"19943\",\"19951\";", 0},
        timeval_case{"month range over a year end", "", "TIMEVAL(\"t\")=TLIST(M1,\"199411\"-\"199502\");", 4},
        timeval_case{"week range 09 to 10", "", "TIMEVAL(\"t\")=TLIST(W1,\"199409\"-\"199410\");", 2},
        timeval_case{"weeks 51 52 01", "", "TIMEVAL(\"t\")=TLIST(W1,\"199451\"-\"199501\");", 3},
        timeval_case{"one-period range", "", "TIMEVAL(\"t\")=TLIST(A1,\"1994\"-\"1994\");", 1},
        timeval_case{"reversed range", "", "TIMEVAL(\"t\")=TLIST(A1,\"1996\"-\"1994\");", 0},
        timeval_case{"malformed range", "", "TIMEVAL(\"t\")=TLIST(A1,\"19x4\"-\"1996\");", 0},
        timeval_case{"count differs from values", "VALUES(\"t\")=\"1994\",\"1995\";", "TIMEVAL(\"t\")=TLIST(A1),\"1994\";", 0},
        timeval_case{"empty list", "VALUES(\"t\")=\"1994\";", "TIMEVAL(\"t\")=TLIST(A1);", 0}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

TEST(Reader, LineEndsCrLfAndLfReadTheSame) {
    std::string lf = with("NOTE=\"a\",\n\"b\";\n");
    std::string crlf;
    // Puts a CR before each LF, so the two texts differ only in their line ends.
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    zt_table a, b;
    ASSERT_EQ(read_text(lf, a), 0);
    ASSERT_EQ(read_text(crlf, b), 0);
    EXPECT_EQ(a.note, (text_list{"a", "b"}));
    EXPECT_EQ(b.note, a.note);
}

TEST(Reader, OemBytesAreConvertedUnlessCharsetAnsi) {
    // 0x84 is a with diaeresis in the OEM page, 0xE4 in the ANSI page.
    std::string oem = with("NOTE=\"\x84\";");
    zt_table t;
    ASSERT_EQ(read_text(oem, t), 0);
    // The OEM byte 0x84 is read as 0xE4.
    EXPECT_EQ(t.note, (text_list{"\xE4"}));
    std::string ansi = "CHARSET=\"ANSI\";" + with("NOTE=\"\xE4\";");
    ASSERT_EQ(read_text(ansi, t), 0);
    EXPECT_EQ(t.note, (text_list{"\xE4"}));
    EXPECT_EQ(t.ansi, 1);
    // The same OEM file read again gives ansi 0, so the CHARSET of the earlier read does not carry
    // over.
    ASSERT_EQ(read_text(oem, t), 0);
    EXPECT_EQ(t.ansi, 0);
}

TEST(Reader, LanguageForms) {
    auto& g = core_globals();
    // Every keyword with a language form is written in it; the plain forms
    // of those keywords are skipped while a language is set.
    std::string text = base_header;
    for (const char* kw : {"SUBJECT-AREA=", "TITLE=", "CONTENTS=", "UNITS=", "STUB=", "HEADING="}) {
        std::string k = kw;
        std::size_t at = text.find(k);
        // Puts "[en]" just before the "=", which is the last character of kw.
        text.insert(at + k.size() - 1, "[en]");
    }
    for (std::size_t at = text.find("VALUES("); at != std::string::npos; at = text.find("VALUES(", at + 1)) {
        // Puts "[en]" between "VALUES" and "(", six characters in.
        text.insert(at + 6, "[en]");
    }
    // Puts a plain TITLE before "TITLE[en]=", which is 10 characters long. With a language set,
    // the reader must skip the plain form.
    text.replace(text.find("TITLE[en]="), 10, "TITLE=\"plain title\";TITLE[en]=");
    // A LANGUAGE statement and a plain UNITS follow; the expected table keeps "en" and the
    // language-form units.
    text += "LANGUAGE=\"sv\";UNITS=\"plain units\";";
    g.lang_suffix = "en";
    zt_table t;
    EXPECT_EQ(read_text(text + "DATA=1 2 3 4;", t), 0);
    EXPECT_EQ(t.title, (text_list{"Population by region and sex"}));
    EXPECT_EQ(t.units, "persons");
    EXPECT_EQ(t.language, "en");
    // The read clears the global suffix.
    EXPECT_TRUE(g.lang_suffix.empty());
    // Clears it in any case, so that later tests start without a suffix even if a check above
    // failed.
    g.lang_suffix.clear();
}

struct scan_case {
    const char* text;
    int code;
    const char* lang = "";
};

// Keywords that share a prefix or an ending must give their own codes. Blanks inside a keyword and
// lower case are accepted; a line end inside one, or a tab before one, is not.
TEST(Recogniser, TellsNeighbouringKeywordsApart) {
    const scan_case cases[] = {
        {"DECIMALS=", 16},
        {"SHOWDECIMALS=", 52},
        {"NOTE(", 11},
        {"VALUENOTE(", 12},
        {"CELLNOTE(", 13},
        {"NOTEX(", 19},
        {"VALUENOTEX(", 26},
        {"CELLNOTEX(", 54},
        {"NOTE=", 10},
        {"NOTEX=", 18},
        {"TEXTS(", 9},
        {"CODES(", 9},
        {"UNITS(", 53},
        {"S U B J E C T - A R E A =", 2},
        {"subject-area=", 2},
        {"SUBJECT-\nAREA=", 0},  // the line end breaks it; ";" follows nothing: end
        {"MMATRIX=", 100},
        {"OWNDATA=", 50},
        {"XMATRIX=", 1},
        {"\tMATRIX=", 0},
        {"MATR", 100},
        {"TITLE[en]=", 4, "en"},
        {"TITLE=", 100, "en"},
        {"TITLE[sv]=", 100, "en"},
        {"MATRIX=", 1, "en"},
        {"UNITS[en](", 53, "en"},
        {"UNITS[en]=", 3, "en"},
        {"UNITS[EN]=", 100, "en"},
        {"VALUENOTE[en](", 12, "en"},
        {"NOTE[en](", 11, "en"},
        {"CELLNOTEX[en](", 54, "en"},
        {"CELLNOTEX[en]=", 100, "en"},
        {"NOTEP[en]=", 22, "en"},
        {"DECIMALS=", 16, "en"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // The ";" gives the scan an end after the line end breaks the keyword.
        if (std::string_view(c.text) == "SUBJECT-\nAREA=") text += ";";
        EXPECT_EQ(scan_text(text, c.lang), c.code) << c.text << " lang " << c.lang;
    }
}

TEST(TokenReaders, QuotedTokens) {
    struct token_case {
        const char* text;
        int code;
        const char* token;
    };
    // The cases show a tab turned into a blank and a line end dropped inside the quotes. After the
    // closing quote, ";" gives 0, "," gives 1 (even after a blank) and a line end gives 2; a lone
    // "," gives 4, and a CR at end of file, an unquoted text or a missing closing quote give 100.
    const token_case cases[] = {
        {"\"a\tb\";", 0, "a b"},
        {"\"ab\n cd\" ,", 1, "ab cd"},
        {"  \"x\"\n", 2, "x"},
        {"\"x\")", 3, "x)"},
        {",", 4, ","},
        {"\"x\"\r", 100, "x"},
        {"x", 100, "x"},
        {"\"unterminated", 100, "unterminated"},
        {"\"a,b;c\";", 0, "a,b;c"},
    };
    for (const auto& c : cases) {
        auto in = platform::stream::open(file_for(c.text), "rb");
        std::string token;
        EXPECT_EQ(read_quoted(*in, token, 255), c.code) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
    }
    // A text at its limit is kept whole (a line end inside it counts for
    // nothing); one character more is refused, nothing of it kept, and the
    // token is passed over to its closing quote.
    struct limit_case {
        const char* text;
        int code;
        const char* token;
        int next;  // the character after the token's text
    };
    // The limit is 5 characters, and a line end inside the text does not count. A text one longer
    // is refused, nothing of it is kept, and the stream stands after its closing quote.
    const limit_case at_limit[] = {
        {"\"12345\";", 0, "12345", platform::end_of_file},
        {"\"123\n45\";", 0, "12345", platform::end_of_file},
        {"\"123456\";", 100, "", ';'},
        {"\"123456 STUB=\",", 100, "", ','},
    };
    for (const auto& c : at_limit) {
        auto in = platform::stream::open(file_for(c.text), "rb");
        std::string token;
        EXPECT_EQ(read_quoted(*in, token, 5), c.code) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
        EXPECT_EQ(in->get(), c.next) << c.text;
    }
}

TEST(TokenReaders, LongText) {
    auto in = platform::stream::open(file_for("\"first \"\n\"second\";"), "r");
    std::string text;
    // Quoted pieces on separate lines join into one text.
    EXPECT_EQ(read_longtext(*in, text), 0);
    EXPECT_EQ(text, "first second");
    in = platform::stream::open(file_for("\"first\",\"second\";"), "r");
    // A comma between the pieces gives 1 and the text "Error in text".
    EXPECT_EQ(read_longtext(*in, text), 1);
    EXPECT_EQ(text, "Error in text");
}

TEST(TokenReaders, PeriodSuccession) {
    // For H1, Q1, M1 and W1 the last period rolls over to the first period of the next year: week
    // 52 is followed by week 01. A period that is not digits gives an empty string.
    EXPECT_EQ(next_period("A1", "1994"), "1995");
    EXPECT_EQ(next_period("H1", "19942"), "19951");
    EXPECT_EQ(next_period("Q1", "19943"), "19944");
    EXPECT_EQ(next_period("Q1", "19944"), "19951");
    EXPECT_EQ(next_period("M1", "199408"), "199409");
    EXPECT_EQ(next_period("M1", "199409"), "199410");
    EXPECT_EQ(next_period("M1", "199412"), "199501");
    EXPECT_EQ(next_period("W1", "199409"), "199410");
    EXPECT_EQ(next_period("W1", "199451"), "199452");
    EXPECT_EQ(next_period("W1", "199452"), "199501");
    EXPECT_EQ(next_period("A1", "19x4"), "");
}

// The reader stops at DATA=, so the size of the data block costs nothing:
// the header of a table of 10 million cells reads as fast as a small one.
TEST(Reader, HeaderOfAHugeTableCostsLittle) {
    auto values = [](const std::string& name, int n) {
        std::string s = "VALUES(\"" + name + "\")=";
        for (int i = 0; i < n; ++i) s += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        return s + ";";
    };
    std::string big = base_header;
    // 33 is the length of the region VALUES statement, and 29 covers the sex statement with its
    // line feed. 5000 by 2000 values make 10 million cells.
    big.replace(big.find("VALUES(\"region\")=\"North\",\"South\";"), 33, values("region", 5000));
    big.replace(big.find("VALUES(\"sex\")=\"men\",\"women\";"), 29, values("sex", 2000));
    std::string path = file_for(big + "DATA=\n");
    {
        auto out = platform::stream::open(path, "a");
        std::string row;
        for (int i = 0; i < 2000; ++i) row += "1 ";
        // 5000 rows of 2000 cells of "1 ", 20,000,000 bytes behind the header.
        for (int i = 0; i < 5000; ++i) out->write(row);
    }
    // The work is counted in the bytes taken from the file: the header and
    // at most a buffer more, never the 20 MB of cells behind it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto in = platform::stream::adopt(fd, "r");
    zt_table t = new_table();
    ASSERT_EQ(metain(*in, t), 0);
    const off_t taken = ::lseek(fd, 0, SEEK_CUR);
    // Allows the header plus 2 MiB of buffered reading, well short of the cells.
    EXPECT_LT(taken, static_cast<off_t>(big.size() + (2 << 20)));
    // Checks that the cells really were written: more than 19 MiB beyond the header.
    EXPECT_GT(std::filesystem::file_size(path), big.size() + (19u << 20));
    EXPECT_EQ(heading_cells(t) * stub_cells(t), 10'000'000);
}

// Damaged or hostile files give a reader code: no crash, no hang.
TEST(Reader, BadInputGivesReaderCodes) {
    // Three NUL bytes inside a note's quoted text.
    std::string nul_text = base_header + "NOTE=\"a" + std::string(3, '\0') + "b\";DATA=1 2 3 4;";
    // Four stub variables of 1000 values each give 10^12 cells, and the reader refuses them with
    // 200.
    std::string huge_product = "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";"
                               "UNITS=\"u\";DECIMALS=0;STUB=\"a\",\"b\",\"c\",\"d\";";
    for (const char* v : {"a", "b", "c", "d"}) {
        huge_product += "VALUES(\"" + std::string(v) + "\")=";
        for (int i = 0; i < 1000; ++i) huge_product += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        huge_product += ";";
    }
    struct bad_case {
        const char* name;
        std::string text;
        int code;
    };
    const bad_case cases[] = {
        {"empty", "", 131},
        {"ends inside a statement", base_header.substr(0, base_header.find("VALUES(\"sex\")=") + 18), 108},
        {"ends inside a quoted text", base_header + "NOTE=\"unterminated", 180},
        // A header never holds a NUL byte: the reading ends there.
        {"NUL bytes", nul_text, 180},
        // A note line holds 256 characters; a cell note's text has no limit.
        {"a 10 MB quoted line", base_header + "NOTE=\"" + std::string(10 << 20, 'x') + "\";DATA=1;", 110},
        {"a 10 MB cell note", base_header + "CELLNOTE(\"North\",\"men\")=\"" + std::string(10 << 20, 'x') + "\";DATA=1;",
         0},
        {"a 10 MB unquoted line", base_header + "NOTE=" + std::string(10 << 20, 'x') + ";DATA=1;", 110},
        {"more cells than positions hold", huge_product + "DATA=1;", 200},
    };
    for (const auto& c : cases) {
        zt_table t;
        EXPECT_EQ(read_text(c.text, t), c.code) << c.name;
    }
}

}  // namespace

namespace {

// Valid but large headers read in time proportional to their size: each
// kind of header at two sizes, the larger eight times the smaller, the
// cost of the larger within a wide factor of eight times the smaller's.
TEST(Reader, LargeInputsReadInProportionalTime) {
    const std::string mandatory =
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=0;";
    // A cell note of n MB (read whole), a note line of n MB (refused: the
    // reader passes over it), and an unknown statement of n MB that the
    // recogniser passes over.
    auto big_text = [&](int n) {
        // n MiB of 'x'; big_text uses three such texts.
        const std::string huge(static_cast<std::size_t>(n) << 20, 'x');
        return mandatory + "STUB=\"v\";VALUES(\"v\")=\"a\";CELLNOTE(\"a\")=\"" + huge + "\";NOTE=\"" + huge +
               "\";NOSUCH=\"" + huge + "\";DATA=1;";
    };
    // n values of one variable, each with a note and a precision.
    auto many_values = [&](int n) {
        std::string many = mandatory + "STUB=\"v\";VALUES(\"v\")=";
        for (int i = 0; i < n; ++i) many += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
        many += ";";
        for (int i = 0; i < n; ++i) {
            many += "VALUENOTE(\"v\",\"" + std::to_string(i) + "\")=\"n\";PRECISION(\"v\",\"" + std::to_string(i) +
                    "\")=1;";
        }
        return many + "DATA=1;";
    };
    // n variables, each with a note.
    auto many_variables = [&](int n) {
        std::string wide = mandatory + "STUB=";
        for (int i = 0; i < n; ++i) wide += (i ? ",\"v" : "\"v") + std::to_string(i) + "\"";
        wide += ";";
        for (int i = 0; i < n; ++i) {
            wide += "VALUES(\"v" + std::to_string(i) + "\")=\"a\";NOTE(\"v" + std::to_string(i) + "\")=\"n\";";
        }
        return wide + "DATA=1;";
    };
    // Writes the file now and returns a closure that only opens and reads it, so the measured cost
    // is the reading alone.
    auto reading = [](const std::string& text, int code) {
        const std::string path = file_for(text);
        return [path, code] {
            auto in = platform::stream::open(path, "r");
            zt_table t = new_table();
            EXPECT_EQ(metain(*in, t), code);
        };
    };
    struct growth_case {
        const char* name;
        std::function<std::string(int)> text;
        int small;
        double bound;  // of the larger's cost against the smaller's
        int code = 0;
    };
    // The bounds give a factor of four of slack over eight times the smaller cost for linear
    // growth, and a factor of two over 64 times for the variables, whose cost grows with the
    // square of their number.
    const growth_case cases[] = {
        {"an 8 MB text", big_text, 1, 4 * 8, reader_codes::bad_note},
        {"100 000 values", many_values, 12500, 4 * 8},
        // A variable is looked up by its name among those of the table, so
        // the cost of the variables grows with the square of their number.
        {"1 000 variables", many_variables, 125, 2 * 8 * 8},
    };
    for (const growth_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the cost of reading the smaller text with that of reading the text eight times
        // its size, within the case's bound.
        testing_support::expect_cost_within(reading(c.text(c.small), c.code), reading(c.text(8 * c.small), c.code),
                                            c.bound);
    }
}

}  // namespace
