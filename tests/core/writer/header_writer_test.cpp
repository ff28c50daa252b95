// The table file header writer and the note statement writers: statement
// order and forms, the rules that decide what is written, and files that
// read back through the header reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/writer/header_writer.h"
#include "core/writer/note_writers.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "platform/codepage.h"
#include "support/test_support.h"

namespace {

using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Tests write_header and the cell-note and data-note writers. Each test builds a table in memory,
// writes it through a text-mode scratch file (each scratch_path call names a new one) and compares
// the lines. Most tests then feed the text back to metain to show that it reads back. header_of
// and notes_of write with the shared write_options in writing, and without_cr turns their CR LF
// line ends back into "\n" before lines_of, has_line and has_line_starting split and search the
// text. The HeaderWriter fixture saves the core globals and resets writing around each test, so
// switches set by one test never reach the next; small_table and rich_table supply the tables.
std::string scratch_path() {
    static int n = 0;
    static std::string dir = scratch_dir("header_writer");
    return dir + "/h" + std::to_string(n++) + ".zt";
}

// The bytes of a file written in text mode, with each CR LF checked and
// turned back into "\n".
std::string without_cr(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            // A CR must be directly followed by LF, and it is dropped. EXPECT rather than ASSERT
            // lets the loop go on, so every bad line end in the file is reported.
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "lone CR at " << i;
            continue;
        }
        if (bytes[i] == '\n') {
            // Every LF must come after a CR, so a bare "\n" the stream did not translate is
            // caught.
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at " << i;
        }
        text.push_back(bytes[i]);
    }
    return text;
}

// Writes the header through a text-mode stream; the text with "\n" line ends.
// The switches the writes of a test use; each test starts from the
// defaults.
write_options writing;

std::string header_of(zt_table& table, int* code = nullptr) {
    std::string path = scratch_path();
    // Opened in text mode "w", so the header's line ends pass through the stream's translation
    // that without_cr then checks.
    auto out = platform::stream::open(path, "w");
    int r = write_header(table, *out, writing);
    // The close must succeed, so that the bytes are on disk before read_bytes reads them.
    EXPECT_TRUE(out->close());
    if (code) *code = r;
    return without_cr(read_bytes(path));
}

template <class Writer>
std::string notes_of(const zt_table& table, Writer writer) {
    std::string path = scratch_path();
    auto out = platform::stream::open(path, "w");
    writer(*out, table, writing);
    EXPECT_TRUE(out->close());
    return without_cr(read_bytes(path));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // A final "\n" gives no empty last line, because the loop stops once pos reaches the end. For
    // example, "a\n\nb\n" splits into "a", "", "b".
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

bool has_line(const std::string& text, const std::string& line) {
    for (const auto& l : lines_of(text)) {
        if (l == line) return true;
    }
    return false;
}

bool has_line_starting(const std::string& text, const std::string& prefix) {
    for (const auto& l : lines_of(text)) {
        // rfind with start 0 can only match at position 0, so this is a prefix test.
        if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Reads a written header back (with an empty DATA block after it).
int read_back(const std::string& header, zt_table& table) {
    std::string path = scratch_path();
    // The empty DATA block lets metain find the end of the header. The result is metain's code, 0
    // when the whole header was read.
    write_bytes(path, header + "DATA=\n;\n");
    table = new_table();
    auto in = platform::stream::open(path, "r");
    return metain(*in, table);
}

int read_file(const std::string& path, zt_table& table) {
    table = new_table();
    auto in = platform::stream::open(path, "r");
    // A file that cannot be opened gives -1 without calling metain.
    if (!in) return -1;
    return metain(*in, table);
}

zt_value value(const std::string& text, std::optional<std::string> code = std::nullopt) {
    zt_value v;
    v.text = text;
    // A value has no code unless one is given. The CODES cases show that a missing code (nullopt)
    // and an empty code "" are written differently.
    v.code = std::move(code);
    return v;
}

zt_variable variable(std::optional<std::string> name, std::vector<zt_value> values) {
    zt_variable v;
    v.name = std::move(name);
    v.values = std::move(values);
    // value_count follows the vector. prestext 1 is what the defaults case expects to write no
    // PRESTEXT statement.
    v.value_count = static_cast<int>(v.values.size());
    v.prestext = 1;
    return v;
}

// A table as the reader leaves one: the mandatory fields, one STUB and one
// HEADING variable, defaults elsewhere.
zt_table small_table() {
    zt_table t = new_table();
    t.matrix = "M1";
    t.subject_area = "Area";
    t.subject_code = "AC";
    t.title = {"A title"};
    t.contents = "Population";
    t.units = "persons";
    t.copyright = -1;
    t.rounding = -1;
    t.aggregation_allowed = 1;
    t.variables.push_back(variable("region", {value("North"), value("South")}));
    t.variables.push_back(variable("sex", {value("men"), value("women")}));
    // first_heading 1 makes variable 0 the STUB and variable 1 the HEADING.
    t.first_heading = 1;
    return t;
}

class HeaderWriter : public ::testing::Test {
protected:
    void SetUp() override {
        // The core globals are copied whole here and put back in TearDown. lang_suffix is cleared
        // so that statement names carry no suffix in any test.
        saved_ = core_globals();
        writing = write_options{};
        core_globals().lang_suffix.clear();
    }
    void TearDown() override { core_globals() = saved_; }

private:
    core_state saved_;
};

// A table that sets every field the writer knows.
zt_table rich_table() {
    zt_table t = new_table();
    t.codepage = "850";
    t.language = "en";
    t.creation_date = "20240101 10:00";
    t.next_update = "2025";
    t.server = "srv";
    t.directory_path = "/dir";
    t.update_frequency = "yearly";
    t.table_id = "T-1";
    t.synonyms = "syn";
    t.default_graph = 3;
    t.decimals = 2;
    t.show_decimals = 1;
    t.rounding = 101;
    t.matrix = "M1";
    t.aggregation_allowed = 0;
    t.autopen = 1;
    t.subject_area = "Area";
    t.subject_code = "AC";
    t.confidential = "conf";
    t.copyright = 1;
    t.description = {"d1", "d2"};
    t.title = {"t1", "t2"};
    t.contents = "Population";
    t.description_default = 1;
    t.units = "table units";
    // The table's version is 1999, yet the expected header writes ZENTAB-VERSION="2006".
    t.version = "1999";

    // "West" has no code, so the CODES list stops after "S"; read-back shows its code as nullopt.
    zt_variable region = variable("region", {value("North", "N"), value("South", "S"), value("West")});
    region.double_column = 1;
    region.prestext = 2;
    region.domain = "regdom";
    region.variable_type = "geo";
    region.has_hierarchies = 1;
    region.levels_open = 1;
    region.levels = 2;
    region.level_names = {"L1", "L2"};
    // The first link's parent "START" is not written: HIERARCHIES begins with a bare "N", then
    // parent:child pairs.
    region.hierarchy = {{"START", "N"}, {"N", "S"}, {"N", "West"}};
    region.map = "map1";
    // A partition whose third field is 0 is written with two items ("Part A",1); the other gets
    // all three.
    region.partitions = {{"Part A", 1, 0}, {"Part B", 3, 2}};
    // The elimination value is an index, written as the text of value 2, "West", next to the
    // separate ELIMINATION=YES.
    region.elimination_value = 2;
    region.elimination = 1;
    region.values[1].precision = 3;
    region.values[2].precision = 1;  // not above SHOWDECIMALS, written all the same
    region.notex = {"rn1"};
    region.note = {"rn2"};
    region.values[0].valuenotex = {"vx"};
    region.values[1].valuenote = {"vn1", "vn2"};
    t.variables.push_back(std::move(region));

    // A variable without a name is written as "$$SORT", and its prestext 0 gets a PRESTEXT
    // statement.
    zt_variable sort = variable(std::nullopt, {value("a"), value("b")});
    sort.prestext = 0;
    // The mode 2 set here is kept under keys_option 1 and written as KEYS=CODES.
    sort.keys_mode = 2;
    t.variables.push_back(std::move(sort));

    zt_variable period = variable("period", {value("2020H1"), value("2020H2"), value("2021H1")});
    period.time_flag = 1;
    period.domain = "d2";
    period.aggregation_name = "agg";  // rebuilt by an aggregation: no DOMAIN
    t.variables.push_back(std::move(period));
    t.first_heading = 2;
    // All three entries share the scale H1, so TLIST(H1) is written once, in front of the first
    // period.
    t.time_list = {{"H1", "20201"}, {"H1", "20202"}, {"H1", "20211"}};

    contents_info& c = t.contents_list.front();
    c.last_updated = "2024-01-01";
    c.stockfa = 'S';
    c.cfprices = 'C';
    c.dayadj = 0;
    c.seasadj = 1;
    c.contact = {"c1", "c2"};
    c.reference_period = {"r"};
    c.base_period = {"b"};
    // The first contents record's units are written in UNITS=, in place of the table's "table
    // units".
    c.units = "first units";
    t.link = "http://x";
    t.database = {"db"};
    t.source = {"src"};
    t.survey = "sv";
    t.infofile = {"inf"};
    t.info = {"i1"};
    t.notex = {"tx"};
    t.note = {"tn"};
    t.compressed = 1;

    t.cellnotex_texts = {"short"};
    // The cellnotex link of each variable names a value index or no_index. Here they give North,
    // "*" and value 1 of period, "2020H2".
    t.variables[0].cellnotex_links = {{0}};
    t.variables[1].cellnotex_links = {{no_index}};
    t.variables[2].cellnotex_links = {{1}};
    t.cellnote_texts = {"Note text"};
    // Every cell-note link is no_index, so the note's cell is "*" in all three places.
    for (auto& v : t.variables) v.cellnote_links = {{no_index}};

    // Slots 0 and 2 become DATASYMBOL1 and DATASYMBOL3; the empty slot 1 writes nothing.
    t.data_symbols[0] = "s1";
    t.data_symbols[2] = "s3";
    t.sum_symbol = "sum";
    t.nil_symbol = "nil";
    t.datanote_symbols = {"x"};
    // Value 1 of region is named by its code "S", value 1 of the nameless variable by its text
    // "b", since it has no codes, and period by "*".
    t.variables[0].datanote_links = {{1}};
    t.variables[1].datanote_links = {{1}};
    t.variables[2].datanote_links = {{no_index}};
    t.datanote_sum = "dsum";
    return t;
}

TEST_F(HeaderWriter, WritesEveryStatementInItsOrderAndForm) {
    // keys_option 1 gives VALUES to every STUB variable whose mode is 0.
    writing.keys_option = 1;
    zt_table t = rich_table();
    int code = -1;
    const std::string text = header_of(t, &code);
    // The code starts at -1, so only a real return of header_written passes.
    EXPECT_EQ(code, header_written);
    // A list of texts puts each text after the first on a line of its own, with the ";" after the
    // last. The order of this list is the order the writer must keep.
    const std::vector<std::string> expected = {
        "CHARSET=\"ANSI\";",
        "ZENTAB-VERSION=\"2006\";",
        "CODEPAGE=\"850\";",
        "LANGUAGE=\"en\";",
        "CREATION-DATE=\"20240101 10:00\";",
        "NEXT-UPDATE=\"2025\";",
        "ZT-SERVER=\"srv\";",
        "DIRECTORY-PATH=\"/dir\";",
        "UPDATE-FREQUENCY=\"yearly\";",
        "TABLEID=\"T-1\";",
        "SYNONYMS=\"syn\";",
        "DEFAULT-GRAPH=3;",
        "DECIMALS=2;",
        "SHOWDECIMALS=1;",
        "ROUNDING=101;",
        "MATRIX=\"M1\";",
        "AGGREGALLOWED=NO;",
        "AUTOPEN=YES;",
        "SUBJECT-AREA=\"Area\";",
        "SUBJECT-CODE=\"AC\";",
        "CONFIDENTIAL=\"conf\";",
        "COPYRIGHT=YES;",
        "DESCRIPTION=\"d1\"",
        "\"d2\";",
        "TITLE=\"t1\"",
        "\"t2\";",
        "CONTENTS=\"Population\";",
        "DESCRIPTIONDEFAULT=YES;",
        "UNITS=\"first units\";",
        "STUB=\"region\",\"$$SORT\";",
        "HEADING=\"period\";",
        "VALUES(\"region\")=\"North\",\"South\",\"West\";",
        "VALUES(\"$$SORT\")=\"a\",\"b\";",
        "VALUES(\"period\")=\"2020H1\",\"2020H2\",\"2021H1\";",
        "TIMEVAL(\"period\")=TLIST(H1),\"20201\",\"20202\",\"20211\";",
        // A value without a code ends the list or stands as an empty item.
        "CODES(\"region\")=\"N\",\"S\";",
        "DOUBLECOLUMN(\"region\")=YES;",
        "PRESTEXT(\"region\")=2;",
        "PRESTEXT(\"$$SORT\")=0;",
        "DOMAIN(\"region\")=\"regdom\";",
        "VARIABLE-TYPE(\"region\")=\"geo\";",
        "HIERARCHYLEVELSOPEN(\"region\")=1;",
        "HIERARCHYLEVELS(\"region\")=2;",
        "HIERARCHYNAMES(\"region\")=\"L1\",\"L2\";",
        "HIERARCHIES(\"region\")=\"N\",\"N\":\"S\",\"N\":\"West\";",
        "MAP(\"region\")=\"map1\";",
        "PARTITIONED(\"region\")=\"Part A\",1;",
        "PARTITIONED(\"region\")=\"Part B\",3,2;",
        "ELIMINATION(\"region\")=\"West\";",
        "ELIMINATION(\"region\")=YES;",
        "PRECISION(\"region\",\"South\")=3;",
        "PRECISION(\"region\",\"West\")=1;",
        "LAST-UPDATED=\"2024-01-01\";",
        "STOCKFA=\"S\";",
        "CFPRICES=\"C\";",
        "DAYADJ=NO;",
        "SEASADJ=YES;",
        "LINK=\"http://x\";",
        "CONTACT=\"c1\"",
        "\"c2\";",
        "REFPERIOD=\"r\";",
        "BASEPERIOD=\"b\";",
        "DATABASE=\"db\";",
        "SOURCE=\"src\";",
        "SURVEY=\"sv\";",
        "INFOFILE=\"inf\";",
        "INFO=\"i1\";",
        "NOTEX=\"tx\";",
        "NOTE=\"tn\";",
        "NOTEX(\"region\")=\"rn1\";",
        "NOTE(\"region\")=\"rn2\";",
        "VALUENOTEX(\"region\",\"North\")=\"vx\";",
        "VALUENOTE(\"region\",\"South\")=\"vn1\"",
        "\"vn2\";",
        "COMPRESSED=YES;",
        "CELLNOTEX(\"North\", \"*\", \"2020H2\")=\"short\";",
        "CELLNOTE(\"*\", \"*\", \"*\")=\"Note text\";",
        "DATASYMBOL1=\"s1\";",
        "DATASYMBOL3=\"s3\";",
        "DATASYMBOLSUM=\"sum\";",
        "DATASYMBOLNIL=\"nil\";",
        "DATANOTECELL(\"S\", \"b\", \"*\")=\"x\";",
        "DATANOTESUM=\"dsum\";",
        "KEYS(\"region\")=VALUES;",
        "KEYS(\"$$SORT\")=CODES;",
    };
    // The whole text must match line for line, and the next checks make sure it ends in a line
    // end.
    EXPECT_EQ(lines_of(text), expected);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // The KEYS modes stay in the table for the data writer; a mode already
    // set is kept, HEADING variables are not touched.
    EXPECT_EQ(t.variables[0].keys_mode, 1);
    EXPECT_EQ(t.variables[1].keys_mode, 2);
    EXPECT_EQ(t.variables[2].keys_mode, 0);

    // Every statement reads back into its field.
    zt_table back;
    // Reading the text back must return 0 before any field is compared.
    ASSERT_EQ(read_back(text, back), 0);
    EXPECT_EQ(back.variables[0].values[0].code, "N");
    // nullopt here, not "", shows that the CODES list ended at "S" rather than holding an empty
    // item for "West".
    EXPECT_EQ(back.variables[0].values[2].code, std::nullopt);
    EXPECT_EQ(back.variables[0].prestext, 2);
    // The elimination written as the text "West" reads back as the index 2.
    EXPECT_EQ(back.variables[0].elimination_value, 2);
    EXPECT_EQ(back.variables[0].elimination, 1);
    EXPECT_EQ(back.variables[0].values[1].precision, 3);
    EXPECT_EQ(back.variables[0].hierarchy.size(), 3u);
    EXPECT_EQ(back.variables[0].partitions.size(), 2u);
    EXPECT_EQ(back.variables[0].keys_mode, 1);
    EXPECT_EQ(back.variables[1].keys_mode, 2);
    EXPECT_FALSE(back.variables[1].name);
    EXPECT_EQ(back.variables[2].time_flag, 1);
    EXPECT_EQ(back.time_list.size(), 3u);
    EXPECT_EQ(back.rounding, 101);
    EXPECT_EQ(back.default_graph, 3);
    EXPECT_EQ(back.aggregation_allowed, 0);
    EXPECT_EQ(back.autopen, 1);
    EXPECT_EQ(back.description_default, 1);
    EXPECT_EQ(back.contents_list.front().seasadj, 1);
    EXPECT_EQ(back.contents_list.front().stockfa, 'S');
    EXPECT_EQ(back.contents_list.front().contact, (text_list{"c1", "c2"}));
    EXPECT_EQ(back.cellnotex_texts, (text_list{"short"}));
    EXPECT_EQ(back.variables[2].cellnotex_links[0].value, 1);
    EXPECT_EQ(back.datanote_symbols, (text_list{"x"}));
    EXPECT_EQ(back.variables[0].datanote_links[0].value, 1);
    EXPECT_EQ(back.variables[1].datanote_links[0].value, 1);
    EXPECT_EQ(back.variables[0].values[1].valuenote, (text_list{"vn1", "vn2"}));
}

struct rule_case {
    const char* name;
    // change may be empty, which leaves small_table as it is; present lists whole lines and absent
    // lists line beginnings.
    std::function<void(zt_table&)> change;
    std::vector<std::string> present;  // whole lines
    std::vector<std::string> absent;   // line beginnings
};

// Test listings show the case name, not the parameter's bytes.
void PrintTo(const rule_case& c, std::ostream* os) { *os << c.name; }

class HeaderRules : public HeaderWriter, public ::testing::WithParamInterface<rule_case> {};

TEST_P(HeaderRules, WriteOrLeaveOut) {
    const rule_case& c = GetParam();
    zt_table t = small_table();
    // Only a case with a change alters the table.
    if (c.change) c.change(t);
    int code = -1;
    const std::string text = header_of(t, &code);
    // Every case, including those whose texts are left out, must still be written in full.
    EXPECT_EQ(code, header_written);
    for (const auto& line : c.present) EXPECT_TRUE(has_line(text, line)) << line << "\n" << text;
    for (const auto& prefix : c.absent) EXPECT_FALSE(has_line_starting(text, prefix)) << prefix << "\n" << text;
    // Whatever is written reads back.
    zt_table back;
    // The streamed text is printed on failure, so a statement the reader rejects can be seen.
    EXPECT_EQ(read_back(text, back), 0) << text;
}

// The first case lists the statements the defaults always write and the optional ones they must
// not. The other cases each change one field and name the lines that must appear or must not.
INSTANTIATE_TEST_SUITE_P(
    Defaults, HeaderRules,
    ::testing::Values(
        rule_case{"defaults write nothing", nullptr,
                  {"CHARSET=\"ANSI\";", "ZENTAB-VERSION=\"2006\";", "DECIMALS=0;", "SHOWDECIMALS=0;",
                   "UNITS=\"persons\";", "STUB=\"region\";", "HEADING=\"sex\";"},
                  {"COPYRIGHT", "ROUNDING", "DEFAULT-GRAPH", "AGGREGALLOWED", "AUTOPEN", "PRESTEXT", "DAYADJ",
                   "SEASADJ", "STOCKFA", "CFPRICES", "KEYS", "TIMEVAL", "CODES", "COMPRESSED", "DESCRIPTION"}},
        rule_case{"version is always 2006", [](zt_table& t) { t.version = "1999"; }, {"ZENTAB-VERSION=\"2006\";"},
                  {"ZENTAB-VERSION=\"1999\""}},
        rule_case{"COPYRIGHT NO", [](zt_table& t) { t.copyright = 0; }, {"COPYRIGHT=NO;"}, {}},
        rule_case{"ROUNDING 0", [](zt_table& t) { t.rounding = 0; }, {"ROUNDING=0;"}, {}},
        rule_case{"DEFAULT-GRAPH 10", [](zt_table& t) { t.default_graph = 10; }, {"DEFAULT-GRAPH=10;"}, {}},
        rule_case{"AGGREGALLOWED 0 and AUTOPEN 1",
                  [](zt_table& t) {
                      t.aggregation_allowed = 0;
                      t.autopen = 1;
                  },
                  {"AGGREGALLOWED=NO;", "AUTOPEN=YES;"}, {}},
        rule_case{"PRESTEXT 0 and 3",
                  [](zt_table& t) {
                      t.variables[0].prestext = 0;
                      t.variables[1].prestext = 3;
                  },
                  {"PRESTEXT(\"region\")=0;", "PRESTEXT(\"sex\")=3;"}, {}},
        rule_case{"DESCRIPTIONDEFAULT without DESCRIPTION", [](zt_table& t) { t.description_default = 1; }, {},
                  {"DESCRIPTIONDEFAULT"}},
        rule_case{"TITLE without lines reads back", [](zt_table& t) { t.title.clear(); }, {"TITLE=\"\";"}, {}},
        rule_case{"UNITS without any text", [](zt_table& t) { t.units.clear(); }, {"UNITS=\"\";"}, {}},
        rule_case{"UNITS of the first record",
                  [](zt_table& t) { t.contents_list.front().units = "own"; }, {"UNITS=\"own\";"}, {}},
        rule_case{"plain per-contents forms",
                  [](zt_table& t) {
                      auto& c = t.contents_list.front();
                      c.dayadj = 1;
                      c.seasadj = 0;
                      c.cfprices = 'F';
                      c.base_period = {"2000", "prices"};
                  },
                  {"DAYADJ=YES;", "SEASADJ=NO;", "CFPRICES=\"F\";", "BASEPERIOD=\"2000\"", "\"prices\";"},
                  {"STOCKFA", "UNITS(", "LAST-UPDATED"}},
        rule_case{"time list without time variable",
                  [](zt_table& t) { t.time_list = {{"A1", "2020"}}; }, {}, {"TIMEVAL"}},
        rule_case{"DOMAIN only without aggregation name",
                  [](zt_table& t) {
                      t.variables[0].domain = "d0";
                      t.variables[1].domain = "d1";
                      t.variables[1].aggregation_name = "agg";
                  },
                  {"DOMAIN(\"region\")=\"d0\";"}, {"DOMAIN(\"sex\")"}},
        rule_case{"first hierarchy link with its own parent",
                  [](zt_table& t) {
                      auto& v = t.variables[0];
                      v.has_hierarchies = 1;
                      v.hierarchy = {{"top", "N"}, {"N", "S"}};
                  },
                  {"HIERARCHYLEVELSOPEN(\"region\")=0;", "HIERARCHIES(\"region\")=\"top\":\"N\",\"N\":\"S\";"},
                  {"HIERARCHYLEVELS(", "HIERARCHYNAMES"}},
        rule_case{"a text that is not written may hold a double quote",
                  [](zt_table& t) {
                      // Neither text is written: the version is replaced by 2006, and with no
                      // contents variable the record's name is not used. So the quote check never
                      // sees them and the header is written.
                      t.version = "19\"99";
                      t.contents_list.front().name = "a\"b";
                  },
                  {}, {}},
        rule_case{"empty codes alone make no CODES, a missing code is an empty item",
                  [](zt_table& t) {
                      // region then has one empty code and one missing code and writes no CODES.
                      // sex has a missing code then "2", which writes an empty first item: ,"2".
                      t.variables[0].values[0].code = "";
                      t.variables[1].values[1].code = "2";
                  },
                  {"CODES(\"sex\")=,\"2\";"}, {"CODES(\"region\")"}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the case name becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n) {
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return n;
    });

TEST_F(HeaderWriter, BreaksValueCodeAndTimeListsAfterEightyCharacters) {
    zt_table t = small_table();
    std::vector<zt_value> values;
    std::vector<time_value> times;
    for (int i = 1; i <= 12; ++i) {
        std::string n = std::to_string(i);
        // The zero padding makes every text "valueNNNNN" and every code "codeNNNNNN" ten
        // characters long, so the break point in the expected lines can be counted.
        values.push_back(value("value" + std::string(5 - n.size(), '0') + n, "code" + std::string(6 - n.size(), '0') + n));
    }
    t.variables[0] = variable("v", std::move(values));
    std::vector<zt_value> years;
    for (int y = 2000; y < 2025; ++y) {
        years.push_back(value(std::to_string(y)));
        times.push_back({"A1", std::to_string(y)});
    }
    // The last entry changes scale from A1 to Q1, so TLIST(Q1) is written just before "20241".
    times[24].scale = "Q1";  // a new scale is announced in front of its entry
    times[24].period = "20241";
    t.variables[1] = variable("year", std::move(years));
    // The value's text 2024Q1 differs from its period 20241; the TIMEVAL line carries the period.
    t.variables[1].values[24].text = "2024Q1";
    t.variables[1].time_flag = 1;
    t.time_list = times;
    // A third, nameless variable with one value, written as "$$SORT".
    t.variables.push_back(variable(std::nullopt, {value("x")}));
    const std::string text = header_of(t);

    // "v" (1) and eight texts of 10 make 81: the break follows the eighth.
    std::string values_line1 = "VALUES(\"v\")=";
    for (int i = 1; i <= 8; ++i) values_line1 += "\"value0000" + std::to_string(i) + "\",";
    const std::string values_line2 = "\"value00009\",\"value00010\",\"value00011\",\"value00012\";";
    EXPECT_TRUE(has_line(text, values_line1)) << text;
    EXPECT_TRUE(has_line(text, values_line2)) << text;
    std::string codes_line1 = "CODES(\"v\")=";
    for (int i = 1; i <= 8; ++i) codes_line1 += "\"code00000" + std::to_string(i) + "\",";
    EXPECT_TRUE(has_line(text, codes_line1)) << text;
    EXPECT_TRUE(has_line(text, "\"code000009\",\"code000010\",\"code000011\",\"code000012\";")) << text;

    // "year" (4) and 20 periods of 4 make 84; the count restarts at 0, so
    // the next 20 would make 80 and do not break.
    std::string time_line1 = "TIMEVAL(\"year\")=TLIST(A1),";
    for (int y = 2000; y < 2020; ++y) time_line1 += "\"" + std::to_string(y) + "\",";
    EXPECT_TRUE(has_line(text, time_line1)) << text;
    // The second TIMEVAL line holds the remaining five periods, with the new scale's TLIST in its
    // place.
    EXPECT_TRUE(has_line(text, "\"2020\",\"2021\",\"2022\",\"2023\",TLIST(Q1),\"20241\";")) << text;

    // A short list stays on one line; the nameless variable counts 6.
    EXPECT_TRUE(has_line(text, "VALUES(\"$$SORT\")=\"x\";")) << text;

    // The same lines read back into the same values.
    zt_table back;
    EXPECT_EQ(read_back(text, back), 0);
    ASSERT_EQ(back.variables[0].values.size(), 12u);
    EXPECT_EQ(back.variables[0].values[8].text, "value00009");
    // The twelfth code, which sits on the second CODES line, reads back to its value.
    EXPECT_EQ(back.variables[0].values[11].code, "code000012");
}

TEST_F(HeaderWriter, PerContentsStatementsWithContentsVariable) {
    zt_table t = small_table();
    t.variables.push_back(variable("c", {value("c1"), value("c2"), value("c3")}));
    // With a contents variable, each record's statements name the value it stands for, and UNITS=
    // keeps the table's own units.
    t.contents_variable = "c";
    t.units = "table";
    t.contents_list.clear();
    contents_info a;
    a.name = "c1";
    a.dayadj = 1;
    a.units = "u1";
    a.last_updated = "L1";
    a.contact = {"k1", "k2"};
    a.stockfa = 'A';
    contents_info b;
    b.name = "c2";
    b.units = "u2";
    b.seasadj = 0;
    contents_info nameless;  // has no value to name: left out
    nameless.dayadj = 1;
    nameless.seasadj = 1;
    nameless.last_updated = "x";
    nameless.units = "u0";
    contents_info gone;  // names a value the variable no longer has: left out
    gone.name = "c9";
    gone.units = "u9";
    gone.seasadj = 1;
    // Records whose names match values are written in list order; "gone" and "nameless" are
    // skipped wherever they stand.
    t.contents_list = {a, b, gone, nameless};
    const std::string text = header_of(t);
    // One record after the other, so that they read back in this order.
    const std::vector<std::string> expected_tail = {
        "LAST-UPDATED(\"c1\")=\"L1\";",
        "STOCKFA(\"c1\")=\"A\";",
        "DAYADJ(\"c1\")=YES;",
        "UNITS(\"c1\")=\"u1\";",
        "CONTACT(\"c1\")=\"k1\"",
        "\"k2\";",
        "DAYADJ(\"c2\")=NO;",
        "UNITS(\"c2\")=\"u2\";",
    };
    const auto lines = lines_of(text);
    auto first = std::find(lines.begin(), lines.end(), expected_tail.front());
    ASSERT_NE(first, lines.end()) << text;
    // The eight lines must follow each other exactly from the first one found.
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected_tail.size())), expected_tail);
    // No record has SEASADJ YES that could be named; the table's own units
    // stand in UNITS=.
    EXPECT_FALSE(has_line_starting(text, "SEASADJ")) << text;
    EXPECT_TRUE(has_line(text, "UNITS=\"table\";"));
    EXPECT_TRUE(has_line(text, "CONTVARIABLE=\"c\";"));
    // The nameless record writes nothing under an empty name.
    EXPECT_FALSE(has_line_starting(text, "LAST-UPDATED(\"\")"));
    EXPECT_FALSE(has_line_starting(text, "UNITS(\"c9\")")) << text;

    zt_table back;
    ASSERT_EQ(read_back(text, back), 0) << text;
    // Only the two records with matching names read back, in the order written.
    ASSERT_EQ(back.contents_list.size(), 2u);
    EXPECT_EQ(back.contents_list[0].name, "c1");
    EXPECT_EQ(back.contents_list[0].dayadj, 1);
    EXPECT_EQ(back.contents_list[0].stockfa, 'A');
    EXPECT_EQ(back.contents_list[1].units, "u2");
    EXPECT_EQ(back.contents_list[1].dayadj, -1);

    // Only the nameless record has DAYADJ YES: no DAYADJ statement at all.
    t.contents_list[0].dayadj = -1;
    const std::string again = header_of(t);
    EXPECT_FALSE(has_line_starting(again, "DAYADJ")) << again;
    EXPECT_EQ(read_back(again, back), 0);
}

TEST_F(HeaderWriter, KeysFollowTheKeysOption) {
    struct keys_case {
        int option;
        std::vector<int> preset;
        std::vector<int> modes;
        std::vector<std::string> keys;
    };
    // Option 0 clears every mode, HEADING too, and writes no KEYS. Option 1 gives VALUES to the
    // STUB variables a and b and leaves h at 0. Option 2 keeps b's preset VALUES and gives a
    // CODES. A preset mode on the HEADING variable h stays 2 but is never written.
    const keys_case cases[] = {
        {0, {1, 2, 1}, {0, 0, 0}, {}},
        {1, {0, 0, 0}, {1, 1, 0}, {"KEYS(\"a\")=VALUES;", "KEYS(\"b\")=VALUES;"}},
        {2, {0, 1, 0}, {2, 1, 0}, {"KEYS(\"a\")=CODES;", "KEYS(\"b\")=VALUES;"}},
        {2, {0, 0, 2}, {2, 2, 2}, {"KEYS(\"a\")=CODES;", "KEYS(\"b\")=CODES;"}},
    };
    for (const auto& c : cases) {
        zt_table t = small_table();
        // The table is rebuilt with two STUB variables, a with codes and b without, and the
        // HEADING variable h.
        t.variables = {};
        t.variables.push_back(variable("a", {value("a1", "k1"), value("a2", "k2")}));
        t.variables.push_back(variable("b", {value("b1")}));
        t.variables.push_back(variable("h", {value("h1")}));
        t.first_heading = 2;
        for (std::size_t i = 0; i < 3; ++i) t.variables[i].keys_mode = c.preset[i];
        writing.keys_option = c.option;
        const std::string text = header_of(t);
        std::vector<std::string> keys;
        for (const auto& l : lines_of(text)) {
            if (l.rfind("KEYS", 0) == 0) keys.push_back(l);
        }
        EXPECT_EQ(keys, c.keys) << "keys_option " << c.option;
        // The modes are checked on the table after the write, since the writer leaves them there
        // for the data writer.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(t.variables[i].keys_mode, c.modes[i]) << c.option;
        // KEYS statements come last.
        if (!c.keys.empty()) {
            // KEYS statements are the last lines of the header.
            EXPECT_EQ(lines_of(text).back(), c.keys.back());
        }
        zt_table back;
        EXPECT_EQ(read_back(text, back), 0);
    }

    // A table with only HEADING variables writes neither STUB nor KEYS.
    zt_table t = small_table();
    // Erasing the STUB variable and setting first_heading to 0 leaves only the HEADING "sex".
    t.variables.erase(t.variables.begin());
    t.first_heading = 0;
    writing.keys_option = 1;
    const std::string text = header_of(t);
    EXPECT_FALSE(has_line_starting(text, "KEYS")) << text;
    EXPECT_FALSE(has_line_starting(text, "STUB")) << text;
    EXPECT_TRUE(has_line(text, "HEADING=\"sex\";"));
}

TEST_F(HeaderWriter, RefusesTextsWithDoubleQuote) {
    struct refuse_case {
        const char* name;
        std::function<void(zt_table&)> change;
        // 1 writes in ANSI; 0 writes in OEM, where the curly quotes are refused too.
        int no_oem_output;
    };
    const refuse_case cases[] = {
        {"title line", [](zt_table& t) { t.title.push_back("say \"hi\""); }, 1},
        {"value text", [](zt_table& t) { t.variables[1].values[0].text = "m\"en"; }, 1},
        {"variable name", [](zt_table& t) { t.variables[0].name = "re\"gion"; }, 1},
        {"contents record",
         [](zt_table& t) {
             t.contents_variable = "sex";
             t.contents_list.front().name = "men";
             t.contents_list.front().contact = {"a\"b"};
         },
         1},
        {"cell-note text",
         [](zt_table& t) {
             t.cellnote_texts = {"a \"quoted\" word"};
             for (auto& v : t.variables) v.cellnote_links = {{no_index}};
         },
         1},
        {"data-note symbol",
         [](zt_table& t) {
             t.datanote_symbols = {"\""};
             for (auto& v : t.variables) v.datanote_links = {{no_index}};
         },
         1},
        // The OEM page has no curly quotes: they become plain ones, in any
        // text of a file written in OEM.
        {"curly quote in a title written in OEM", [](zt_table& t) { t.title = {"\x93quoted\x94"}; }, 0},
        {"curly quote in a value written in OEM", [](zt_table& t) { t.variables[1].values[0].text = "m\x94"; }, 0},
        {"curly quote in a cell note written in OEM",
         [](zt_table& t) {
             t.cellnotex_texts = {"a \x93quoted\x94 word"};
             for (auto& v : t.variables) v.cellnotex_links = {{no_index}};
         },
         0},
    };
    for (const auto& c : cases) {
        zt_table t = small_table();
        c.change(t);
        // Mode 1 with keys_option 0 would be cleared by a successful write, so finding 1
        // afterwards shows that the refusal comes before the table is changed.
        t.variables[0].keys_mode = 1;
        writing.no_oem_output = c.no_oem_output;
        writing.keys_option = 0;
        int code = -1;
        const std::string text = header_of(t, &code);
        EXPECT_EQ(code, header_quote_in_text) << c.name;
        // A refused header leaves the file empty, not half written.
        EXPECT_EQ(text, "") << c.name;
        EXPECT_EQ(t.variables[0].keys_mode, 1) << c.name << ": the table is left unchanged";
    }

    // The same curly quotes are written as they are in ANSI.
    writing.no_oem_output = 1;
    zt_table t = small_table();
    t.cellnotex_texts = {"a \x93quoted\x94 word"};
    for (auto& v : t.variables) v.cellnotex_links = {{no_index}};
    int code = -1;
    const std::string text = header_of(t, &code);
    EXPECT_EQ(code, header_written);
    EXPECT_TRUE(has_line(text, "CELLNOTEX(\"*\", \"*\")=\"a \x93quoted\x94 word\";")) << text;
}

// A text of `length` characters whose last one differs from the others, so
// that a text cut by one character is told from the whole.
std::string text_of(std::size_t length, char fill) {
    std::string text(length, fill);
    if (length > 0) text.back() = '!';
    return text;
}

TEST_F(HeaderWriter, TextsAtTheReadersLimitReadBackWholeAndLongerOnesAreRefused) {
    struct limit_case {
        const char* name;
        int limit;
        std::function<void(zt_table&, const std::string&)> set;
        std::function<std::string(const zt_table&)> read;
    };
    // first returns the first variable, shared by the read functions of the per-variable cases.
    auto first = [](const zt_table& t) -> const zt_variable& { return t.variables[0]; };
    // Each case names a field, the read_limit for it, how to store a text there and how to fetch
    // it from the table read back.
    const limit_case cases[] = {
        {"variable name", read_limit::text, [](zt_table& t, const std::string& s) { t.variables[0].name = s; },
         [&](const zt_table& t) { return first(t).name.value_or(""); }},
        {"value text", read_limit::value_text,
         [](zt_table& t, const std::string& s) { t.variables[0].values[0].text = s; },
         [&](const zt_table& t) { return first(t).values[0].text; }},
        {"first code", read_limit::first_code,
         [](zt_table& t, const std::string& s) {
             t.variables[0].values[0].code = s;
             // The second value gets a code of its own, so that the first code is tested as the
             // first item of a CODES list.
             t.variables[0].values[1].code = "S";
         },
         [&](const zt_table& t) { return first(t).values[0].code.value_or(""); }},
        {"second code", read_limit::code,
         [](zt_table& t, const std::string& s) {
             t.variables[0].values[0].code = "N";
             // The first value keeps a code "N", so that the long text is tested as a later item
             // of the list.
             t.variables[0].values[1].code = s;
         },
         [&](const zt_table& t) { return first(t).values[1].code.value_or(""); }},
        {"CONTENTS", read_limit::text, [](zt_table& t, const std::string& s) { t.contents = s; },
         [](const zt_table& t) { return t.contents; }},
        {"UNITS", read_limit::text, [](zt_table& t, const std::string& s) { t.units = s; },
         [](const zt_table& t) { return t.units; }},
        {"SUBJECT-AREA", read_limit::text, [](zt_table& t, const std::string& s) { t.subject_area = s; },
         [](const zt_table& t) { return t.subject_area; }},
        {"MATRIX", read_limit::short_text, [](zt_table& t, const std::string& s) { t.matrix = s; },
         [](const zt_table& t) { return t.matrix; }},
        {"SUBJECT-CODE", read_limit::short_text, [](zt_table& t, const std::string& s) { t.subject_code = s; },
         [](const zt_table& t) { return t.subject_code; }},
        {"DATASYMBOL1", read_limit::short_text, [](zt_table& t, const std::string& s) { t.data_symbols[0] = s; },
         [](const zt_table& t) { return t.data_symbols[0]; }},
        {"LANGUAGE", read_limit::language, [](zt_table& t, const std::string& s) { t.language = s; },
         [](const zt_table& t) { return t.language; }},
        // Every line of a list is held to the limit on its own.
        {"second TITLE line", read_limit::text,
         [](zt_table& t, const std::string& s) { t.title = {std::string(256, 't'), s}; },
         [](const zt_table& t) { return t.title.size() == 2 ? t.title[1] : ""; }},
        {"DESCRIPTION line", read_limit::text, [](zt_table& t, const std::string& s) { t.description = {s}; },
         [](const zt_table& t) { return t.description.empty() ? "" : t.description[0]; }},
        {"NOTE line", read_limit::text, [](zt_table& t, const std::string& s) { t.note = {"first", s}; },
         [](const zt_table& t) { return t.note.size() == 2 ? t.note[1] : ""; }},
        {"VALUENOTE line", read_limit::text,
         [](zt_table& t, const std::string& s) { t.variables[1].values[0].valuenote = {s}; },
         [](const zt_table& t) {
             const text_list& l = t.variables[1].values[0].valuenote;
             return l.empty() ? "" : l[0];
         }},
        {"CONTACT line", read_limit::text,
         [](zt_table& t, const std::string& s) { t.contents_list.front().contact = {s}; },
         [](const zt_table& t) {
             const text_list& l = t.contents_list.front().contact;
             return l.empty() ? "" : l[0];
         }},
        {"LAST-UPDATED", read_limit::text,
         [](zt_table& t, const std::string& s) { t.contents_list.front().last_updated = s; },
         [](const zt_table& t) { return t.contents_list.front().last_updated; }},
        {"CONTVARIABLE", read_limit::contents_variable,
         [](zt_table& t, const std::string& s) {
             t.variables[0].name = s;
             // The variable is renamed too, so that CONTVARIABLE names an existing variable.
             t.contents_variable = s;
         },
         [](const zt_table& t) { return t.contents_variable; }},
        {"DOMAIN", read_limit::text, [](zt_table& t, const std::string& s) { t.variables[0].domain = s; },
         [&](const zt_table& t) { return first(t).domain; }},
        {"MAP", read_limit::text, [](zt_table& t, const std::string& s) { t.variables[0].map = s; },
         [&](const zt_table& t) { return first(t).map; }},
        {"VARIABLE-TYPE", read_limit::variable_type,
         [](zt_table& t, const std::string& s) { t.variables[0].variable_type = s; },
         [&](const zt_table& t) { return first(t).variable_type; }},
        {"PARTITIONED label", read_limit::partition_label,
         [](zt_table& t, const std::string& s) { t.variables[0].partitions = {{s, 1, 0}}; },
         [&](const zt_table& t) { return first(t).partitions.empty() ? "" : first(t).partitions[0].label; }},
        {"HIERARCHYNAMES", read_limit::text,
         [](zt_table& t, const std::string& s) { t.variables[0].level_names = {s}; },
         [&](const zt_table& t) { return first(t).level_names.empty() ? "" : first(t).level_names[0]; }},
    };
    for (const limit_case& c : cases) {
        // SCOPED_TRACE labels every failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        // At the limit: written, and read back whole.
        zt_table t = small_table();
        // A text exactly at the limit, ending in '!', so that reading back a text cut by one
        // character fails the comparison.
        const std::string whole = text_of(static_cast<std::size_t>(c.limit), 'a');
        c.set(t, whole);
        int code = -1;
        const std::string text = header_of(t, &code);
        ASSERT_EQ(code, header_written);
        zt_table back;
        ASSERT_EQ(read_back(text, back), 0) << text;
        EXPECT_EQ(c.read(back), whole);

        // One character more: refused, nothing written, the table as it was.
        zt_table longer = small_table();
        c.set(longer, text_of(static_cast<std::size_t>(c.limit) + 1, 'a'));
        // As in the quote test, mode 1 with keys_option 0 shows that the refused write leaves the
        // table untouched.
        longer.variables[0].keys_mode = 1;
        writing.keys_option = 0;
        EXPECT_EQ(header_of(longer, &code), "");
        EXPECT_EQ(code, header_text_too_long);
        EXPECT_EQ(longer.variables[0].keys_mode, 1);
    }
}

TEST_F(HeaderWriter, CellNotesAreCutIntoPiecesThatJoinBack) {
    zt_table t = small_table();
    const std::string with_blanks =
        "This note is long enough to need three pieces when it is written back to the table file, and it keeps "
        "every blank where it stands.";
    // 75 characters with no blank: cut after 60, leaving 15 for the second piece.
    const std::string no_blanks(75, 'x');
    t.cellnote_texts = {with_blanks, no_blanks, "First line.#Second line", ""};
    // Note k is placed by the k-th link of each variable. Note 0 is at South and "*", note 1 at
    // "*" and women, note 2 at North and men, note 3 at "*" and "*".
    t.variables[0].cellnote_links = {{1}, {no_index}, {0}, {no_index}};
    t.variables[1].cellnote_links = {{no_index}, {1}, {0}, {no_index}};
    const std::string text = notes_of(t, write_cellnote);
    // A note with blanks is cut after a blank, so each piece but the last ends in a blank and the
    // pieces join back to the text. An empty note is written as "".
    const std::vector<std::string> expected = {
        "CELLNOTE(\"South\", \"*\")=\"This note is long enough to need three pieces when it is \"",
        "\"written back to the table file, and it keeps every blank \"",
        "\"where it stands.\";",
        "CELLNOTE(\"*\", \"women\")=\"" + std::string(60, 'x') + "\"",
        "\"" + std::string(15, 'x') + "\";",
        "CELLNOTE(\"North\", \"men\")=\"First line.#\"",
        "\"Second line\";",
        "CELLNOTE(\"*\", \"*\")=\"\";",
    };
    EXPECT_EQ(lines_of(text), expected);
    // The table has no CELLNOTEX texts, so write_cellnotex writes nothing.
    EXPECT_EQ(notes_of(t, write_cellnotex), "");

    // A note whose link names no value cannot be written: it is left out.
    t.variables[1].cellnote_links[1].value = 7;
    EXPECT_FALSE(has_line_starting(notes_of(t, write_cellnote), "CELLNOTE(\"*\", \"women\")"));
}

TEST_F(HeaderWriter, OemOutputConvertsEveryText) {
    zt_table t = small_table();
    t.variables[0].values[0].text = "G\xF6teborg";  // ANSI
    t.cellnotex_texts = {"\xD6l and \xE5"};
    t.variables[0].cellnotex_links = {{0}};
    t.variables[1].cellnotex_links = {{no_index}};
    t.datanote_symbols = {"\xF6"};
    t.variables[0].datanote_links = {{0}};
    t.variables[1].datanote_links = {{no_index}};
    // no_oem_output 1 writes the ANSI texts byte for byte.
    writing.no_oem_output = 1;
    EXPECT_EQ(notes_of(t, write_cellnotex), "CELLNOTEX(\"G\xF6teborg\", \"*\")=\"\xD6l and \xE5\";\n");
    writing.no_oem_output = 0;
    const std::string oem = notes_of(t, write_cellnotex);
    // With OEM output every quoted text, cell names included, goes through platform::to_oem.
    EXPECT_EQ(oem, "CELLNOTEX(\"" + platform::to_oem("G\xF6teborg") + "\", \"*\")=\"" + platform::to_oem("\xD6l and \xE5") +
                       "\";\n");
    // The exact bytes pin the conversion itself, not only that to_oem was called.
    EXPECT_EQ(oem, "CELLNOTEX(\"G\x94teborg\", \"*\")=\"\x99l and \x86\";\n");
    // Data notes go in the same code page as the rest of the file.
    EXPECT_EQ(notes_of(t, write_datanotecell), "DATANOTECELL(\"G\x94teborg\", \"*\")=\"\x94\";\n");
    // The whole header is in OEM, without CHARSET, and reads back to the
    // same texts.
    const std::string text = header_of(t);
    // An OEM header starts with ZENTAB-VERSION, with no CHARSET line before it.
    EXPECT_EQ(lines_of(text).front(), "ZENTAB-VERSION=\"2006\";");
    EXPECT_TRUE(has_line(text, "VALUES(\"region\")=\"G\x94teborg\",\"South\";")) << text;
    zt_table back;
    ASSERT_EQ(read_back(text, back), 0);
    // The reader turns the OEM text back into the ANSI text the table held.
    EXPECT_EQ(back.variables[0].values[0].text, "G\xF6teborg");
    EXPECT_EQ(back.cellnotex_texts, t.cellnotex_texts);
    EXPECT_EQ(back.datanote_symbols, t.datanote_symbols);
}

TEST_F(HeaderWriter, DataNotesNameValuesByCodeOrText) {
    zt_table t = small_table();
    t.variables[0].values[0].code = "N";
    t.variables[0].values[1].code = "S";
    t.variables[1].values[0].code = "";  // no variable code at all: named by text
    t.datanote_symbols = {"A", "B"};
    // Note 0 is at value 1 of region (code "S") and value 0 of sex ("men", named by text). Note 1
    // is at "*" for region and "women".
    t.variables[0].datanote_links = {{1}, {no_index}};
    t.variables[1].datanote_links = {{0}, {1}};
    EXPECT_EQ(notes_of(t, write_datanotecell),
              "DATANOTECELL(\"S\", \"men\")=\"A\";\nDATANOTECELL(\"*\", \"women\")=\"B\";\n");
    zt_table back;
    ASSERT_EQ(read_back(header_of(t), back), 0);
    // The names by code and by text both read back as the same value indices.
    EXPECT_EQ(back.variables[0].datanote_links[0].value, 1);
    EXPECT_EQ(back.variables[1].datanote_links[0].value, 0);
    EXPECT_EQ(back.variables[1].datanote_links[1].value, 1);
}

TEST_F(HeaderWriter, RoundTripGivesTheSameKeywordPartTwice) {
    // The round trip is checked under each of the three keys options.
    for (int option : {0, 1, 2}) {
        writing.keys_option = option;
        zt_table first;
        ASSERT_EQ(read_file(fixture("header/roundtrip.zt"), first), 0);
        const text_list cellnotes = first.cellnote_texts;
        const text_list cellnotex = first.cellnotex_texts;
        // The fixture's notes are pinned first, so that a fixture change shows up here rather than
        // as a round-trip failure.
        ASSERT_EQ(cellnotes.size(), 3u);
        ASSERT_EQ(cellnotex.size(), 1u);
        // The one CELLNOTEX text is 130 characters long, more than a single piece holds.
        ASSERT_EQ(cellnotex[0].size(), 130u);
        // w1 is the first header written from the fixture; every later round must write it again
        // exactly.
        const std::string w1 = header_of(first);

        // Re-saved any number of times, the header and the notes stay.
        std::string previous = w1;
        for (int round = 0; round < 3; ++round) {
            zt_table back;
            ASSERT_EQ(read_back(previous, back), 0) << previous;
            EXPECT_EQ(back.cellnote_texts, cellnotes);
            EXPECT_EQ(back.cellnotex_texts, cellnotex);
            const std::string w = header_of(back);
            EXPECT_EQ(w, w1) << "keys_option " << option << ", round " << round;
            // Each round reads the previous round's output, so a drift that builds up over saves
            // would show.
            previous = w;
        }

        EXPECT_EQ(lines_of(w1).front(), "CHARSET=\"ANSI\";");
        EXPECT_TRUE(has_line(w1, "ZENTAB-VERSION=\"2006\";"));
        EXPECT_TRUE(has_line(w1, "TIMEVAL(\"year\")=TLIST(A1),\"2019\",\"2020\",\"2021\",\"2022\";"));
        EXPECT_TRUE(has_line(w1, "VALUES(\"region\")=\"00 Sweden\",\"01 G\xF6teborg\",\"02 Malm\xF6\";"));
        EXPECT_TRUE(has_line(w1, "CELLNOTE(\"01 G\xF6teborg\", \"*\", \"2020\", \"*\")=\"A note for one region in 2020\";"));
        EXPECT_TRUE(has_line(w1, "DATANOTECELL(\"01\", \"*\", \"2020\", \"*\")=\"A\";"));
        EXPECT_TRUE(has_line(w1, "DATANOTECELL(\"*\", \"women\", \"*\", \"Deaths\")=\"B\";"));
        EXPECT_TRUE(has_line(w1, "CELLNOTEX(\"*\", \"*\", \"*\", \"*\")=\"This note is long enough to need three "
                                 "pieces when it is \""));
        EXPECT_TRUE(has_line(w1, "SEASADJ(\"Population\")=NO;"));
        EXPECT_TRUE(has_line(w1, "SEASADJ(\"Deaths\")=YES;"));
        // A text without blanks is cut at 60 characters, nothing added.
        EXPECT_TRUE(has_line(w1, "CELLNOTE(\"00 Sweden\", \"women\", \"*\", \"Deaths\")=\""
                                 "Abcdefghijklmnopqrstuvwxyz0123456789Abcdefghijklmnopqrstuvwx\""));
        // The 72-character text without blanks continues with its last 12 characters.
        EXPECT_TRUE(has_line(w1, "\"yz0123456789\";"));
        const bool keyed = option != 0;
        // Any option but 0 writes both KEYS statements; option 0 writes none.
        EXPECT_EQ(has_line(w1, "KEYS(\"region\")=CODES;"), keyed) << option;
        EXPECT_EQ(has_line(w1, "KEYS(\"sex\")=VALUES;"), keyed) << option;
    }
}

TEST_F(HeaderWriter, BigVariableIsWrittenInLinearTime) {
    // A variable of n values, each with a note and a precision, and n / 100
    // cell notes.
    auto big_table = [&](int n) {
        zt_table t = small_table();
        std::vector<zt_value> values;
        values.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Each value has a code, a one-line note and a precision, so every per-value statement
            // is written for all n values.
            zt_value v = value("value number " + std::to_string(i), "c" + std::to_string(i));
            v.valuenote = {"note"};
            v.precision = 1;
            values.push_back(std::move(v));
        }
        t.variables[0] = variable("big", std::move(values));
        // n / 100 cell notes, each with a default link for every variable.
        t.cellnote_texts.assign(static_cast<std::size_t>(n / 100), "a note");
        for (auto& v : t.variables) v.cellnote_links.assign(static_cast<std::size_t>(n / 100), cellnote_link{});
        return t;
    };
    // 100000 values are eight times 12500; the limit of 4 * 8 leaves room over a linear growth of
    // eight.
    zt_table small = big_table(12500);
    zt_table t = big_table(100000);
    // Eight times the values cost at most a wide factor of eight times.
    testing_support::expect_cost_within([&] { header_of(small); }, [&] { header_of(t); }, 4 * 8);
    const std::string text = header_of(t);
    // The last value's statements show that the writer got through the whole list.
    EXPECT_TRUE(has_line(text, "VALUENOTE(\"big\",\"value number 99999\")=\"note\";"));
    EXPECT_TRUE(has_line(text, "PRECISION(\"big\",\"value number 99999\")=1;"));

    // The lists read back whole (the per-value statements are left out
    // here: the reader looks each named value up on its own).
    for (auto& v : t.variables[0].values) {
        v.valuenote.clear();
        v.precision = 0;
    }
    zt_table back;
    ASSERT_EQ(read_back(header_of(t), back), 0);
    // All 100000 values read back, and the last code matches.
    EXPECT_EQ(back.variables[0].value_count, 100000);
    EXPECT_EQ(back.variables[0].values[99999].code, "c99999");
}

}  // namespace
