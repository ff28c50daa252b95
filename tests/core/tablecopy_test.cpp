/*
 * Tests the table copying routines. clone_table_struct and copy_table_header together build a
 * header copy of a table, and clone_variable, variable_shell and clone_value copy variables and
 * values. konTVALUES joins the time lists of two tables into a result table, and
 * relink_elimination re-points a result variable's elimination index. The remaining tests cover
 * set_strides, count_cells, number_values, rename_value and copy_timeval. The helpers at the top
 * build tables, so each test starts from tables whose fields are all set or whose time lists are
 * chosen case by case.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/contents.h"
#include "core/tablecopy.h"
#include "support/table_builders.h"

namespace {

using testing_support::make_var;
using testing_support::texts_of;

// Builds a table from the given variables and heading index, then numbers the values so each
// value's index matches its position. The default first_heading of no_index means the table has no
// heading variables.
zt_table make_table(std::vector<zt_variable> variables, int first_heading = no_index) {
    zt_table t = new_table();
    t.variables = std::move(variables);
    t.first_heading = first_heading;
    number_values(t);
    return t;
}

// Collects the period strings of a table's time list in order, so tests can compare time lists
// without their scales.
std::vector<std::string> periods_of(const zt_table& t) {
    std::vector<std::string> out;
    for (const auto& e : t.time_list) out.push_back(e.period);
    return out;
}

// A table that uses every list of the model, with cells.
zt_table rich_table() {
    // Every header field, list and link below gets a non-default value, so any field the copy
    // drops or resets shows up as a failed expectation. The region variable has three values and
    // the year variable has two.
    zt_variable region = make_var("region", {"North", "South", "Total"});
    region.aggregation_name = "regions";
    region.domain = "dom";
    region.map = "map";
    region.variable_type = "type";
    region.prestext = 2;
    region.double_column = 1;
    region.longest_value = 5;
    region.elimination = 1;
    region.keys_mode = 2;
    region.elimination_value = 2;
    region.partitions = {{"part", 1, 3}};
    region.notex = {"region notex"};
    region.note = {"region note"};
    region.has_hierarchies = 1;
    region.levels_open = 1;
    region.levels = 2;
    region.level_names = {"level 1", "level 2"};
    region.hierarchy = {{"START", "Total"}, {"Total", "North"}};
    region.values[0].code = "N";
    region.values[0].precision = 2;
    region.values[0].datanote_mark = 1;
    region.values[0].valuenote = {"value note"};
    region.values[1].valuenotex = {"value notex"};
    // The per-variable note links are set here only so the tests can check that the header copy
    // leaves them empty.
    region.cellnote_links = {{0}};
    region.cellnotex_links = {{no_index}};
    region.datanote_links = {{1}};

    zt_variable year = make_var("year", {"2001", "2002"});
    year.time_flag = 1;
    year.cellnote_links = {{no_index}};
    year.cellnotex_links = {{1}};
    year.datanote_links = {{0}};

    // The table is made with heading index 1 and no variables, and the variables are pushed
    // afterwards. For that reason number_values and set_strides are called again below. They give
    // region a stride of 2, the count of year values, and year a stride of 1.
    zt_table t = make_table({}, 1);
    t.variables.push_back(std::move(region));
    t.variables.push_back(std::move(year));
    number_values(t);
    set_strides(t);
    t.subject_area = "area";
    t.subject_code = "sc";
    t.matrix = "M1";
    t.title = {"title 1", "title 2"};
    t.contents = "contents";
    t.units = "persons";
    t.decimals = 2;
    t.show_decimals = 1;
    t.auxiliary = {"aux"};
    t.notex = {"notex"};
    t.note = {"note"};
    t.description = {"description"};
    t.compressed = 1;
    t.copyright = 1;
    t.source = {"source"};
    t.database = {"database"};
    t.version = "2000";
    t.language = "en";
    t.creation_date = "20010101";
    // One A1 entry per year value, in the same order as the flagged year variable, so the header
    // copy can carry the whole list.
    t.time_list = {{"A1", "2001"}, {"A1", "2002"}};
    t.infofile = {"infofile"};
    t.cellnotex_texts = {"cell notex"};
    t.cellnote_texts = {"cell note"};
    t.contents_variable = "region";
    t.contents_list.clear();
    for (const char* name : {"North", "South", "Total"}) {
        contents_info c = new_contents_info();
        c.name = name;
        c.units = std::string("units ") + name;
        c.base_period = {"base"};
        c.contact = {"contact"};
        c.reference_period = {"ref"};
        c.last_updated = "20020202";
        c.cfprices = 'C';
        c.stockfa = 'S';
        c.seasadj = 1;
        c.dayadj = 1;
        t.contents_list.push_back(std::move(c));
    }
    t.aggregation_allowed = 1;
    t.autopen = 1;
    t.description_default = 1;
    t.confidential = "conf";
    t.codepage = "cp";
    t.languages = "en";
    // Fills all six data symbol slots with distinct strings, sym1 to sym6, so the array comparison
    // in the test checks each slot.
    for (int i = 0; i < 6; ++i) t.data_symbols[static_cast<std::size_t>(i)] = "sym" + std::to_string(i + 1);
    t.sum_symbol = "sum";
    t.nil_symbol = "nil";
    t.datanote_sum = "dns";
    t.datanote_symbols = {"dn"};
    t.datanote_cells = {{0, 3, {1, 0, 0}, "dn"}};
    t.table_id = "id";
    t.next_update = "next";
    t.server = "server";
    t.directory_path = "dir";
    t.update_frequency = "yearly";
    t.info = {"info"};
    t.link = "link";
    t.survey = "survey";
    t.default_graph = 3;
    t.synonyms = "syn";
    t.rounding = 1;
    // Six cells, which is 3 region values times 2 years. The handle owns the block and data points
    // into its locked memory. The header copy leaves both empty, and free_table clears both.
    t.data_handle = platform::global_alloc(6 * sizeof(double));
    t.data = static_cast<double*>(platform::global_lock(t.data_handle.get()));
    return t;
}

// Checks that clone_table_struct followed by copy_table_header carries each header field, contents
// entry, variable and time value. It also checks that the copy owns its own strings and lists, so
// editing it leaves the source unchanged.
TEST(TableCopy, RichTableIsCopiedCompletelyAndIndependently) {
    const zt_table source = rich_table();
    zt_table copy = clone_table_struct(source);
    // clone_table_struct alone leaves no heading index. Only copy_table_header works it out from
    // the source's heading variables.
    EXPECT_EQ(copy.first_heading, no_index);  // the header copy sets it
    // A return value of 0 is what the test treats as a successful header copy.
    ASSERT_EQ(copy_table_header(source, copy), 0);

    // Header texts, numbers and lists.
    EXPECT_EQ(copy.subject_area, "area");
    EXPECT_EQ(copy.subject_code, "sc");
    EXPECT_EQ(copy.matrix, "M1");
    EXPECT_EQ(copy.title, source.title);
    EXPECT_EQ(copy.contents, "contents");
    EXPECT_EQ(copy.units, "persons");
    EXPECT_EQ(copy.decimals, 2);
    EXPECT_EQ(copy.show_decimals, 1);
    EXPECT_EQ(copy.first_heading, 1);
    EXPECT_EQ(copy.auxiliary, source.auxiliary);
    EXPECT_EQ(copy.notex, source.notex);
    EXPECT_EQ(copy.note, source.note);
    EXPECT_EQ(copy.description, source.description);
    EXPECT_EQ(copy.copyright, 1);
    EXPECT_EQ(copy.source, source.source);
    EXPECT_EQ(copy.database, source.database);
    EXPECT_EQ(copy.version, "2000");
    EXPECT_EQ(copy.language, "en");
    EXPECT_EQ(copy.creation_date, "20010101");
    EXPECT_EQ(copy.infofile, source.infofile);
    EXPECT_EQ(copy.aggregation_allowed, 1);
    EXPECT_EQ(copy.autopen, 1);
    EXPECT_EQ(copy.description_default, 1);
    EXPECT_EQ(copy.confidential, "conf");
    EXPECT_EQ(copy.codepage, "cp");
    EXPECT_EQ(copy.data_symbols, source.data_symbols);
    EXPECT_EQ(copy.sum_symbol, "sum");
    EXPECT_EQ(copy.nil_symbol, "nil");
    EXPECT_EQ(copy.datanote_sum, "dns");
    EXPECT_EQ(copy.table_id, "id");
    EXPECT_EQ(copy.next_update, "next");
    EXPECT_EQ(copy.server, "server");
    EXPECT_EQ(copy.directory_path, "dir");
    EXPECT_EQ(copy.update_frequency, "yearly");
    EXPECT_EQ(copy.info, source.info);
    EXPECT_EQ(copy.link, "link");
    EXPECT_EQ(copy.survey, "survey");
    EXPECT_EQ(copy.default_graph, 3);
    EXPECT_EQ(copy.synonyms, "syn");
    EXPECT_EQ(copy.rounding, 1);
    // Contents.
    EXPECT_EQ(copy.contents_variable, "region");
    ASSERT_EQ(copy.contents_list.size(), 3U);
    EXPECT_EQ(copy.contents_list[2].name, "Total");
    EXPECT_EQ(copy.contents_list[2].units, "units Total");
    EXPECT_EQ(copy.contents_list[0].base_period, source.contents_list[0].base_period);
    EXPECT_EQ(copy.contents_list[0].cfprices, 'C');
    // The same time values: the whole TIMEVAL list and the flag.
    EXPECT_EQ(periods_of(copy), periods_of(source));
    EXPECT_EQ(copy.variables[1].time_flag, 1);
    // Left to the operations' carries: cells, notes, data notes, compression, languages.
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_FALSE(copy.data_handle);
    EXPECT_TRUE(copy.cellnote_texts.empty());
    EXPECT_TRUE(copy.cellnotex_texts.empty());
    EXPECT_TRUE(copy.datanote_symbols.empty());
    EXPECT_TRUE(copy.datanote_cells.empty());
    EXPECT_EQ(copy.compressed, 0);
    EXPECT_EQ(copy.languages, "");

    // Variables.
    ASSERT_EQ(copy.variables.size(), 2U);
    const zt_variable& r = copy.variables[0];
    EXPECT_EQ(r.name, "region");
    EXPECT_EQ(r.aggregation_name, "regions");
    EXPECT_EQ(r.domain, "dom");
    EXPECT_EQ(r.map, "map");
    EXPECT_EQ(r.variable_type, "type");
    EXPECT_EQ(r.value_count, 3);
    // The stride is kept from the source: 2, the number of year values after region.
    EXPECT_EQ(r.stride, 2);
    EXPECT_EQ(r.longest_value, 5);
    EXPECT_EQ(r.prestext, 2);
    EXPECT_EQ(r.double_column, 1);
    EXPECT_EQ(r.elimination, 1);
    EXPECT_EQ(r.keys_mode, 2);
    EXPECT_EQ(r.elimination_value, 2);
    ASSERT_EQ(r.partitions.size(), 1U);
    EXPECT_EQ(r.partitions[0].label, "part");
    EXPECT_EQ(r.partitions[0].length, 3);
    EXPECT_EQ(r.notex, source.variables[0].notex);
    EXPECT_EQ(r.note, source.variables[0].note);
    EXPECT_EQ(r.has_hierarchies, 1);
    EXPECT_EQ(r.levels_open, 1);
    EXPECT_EQ(r.levels, 2);
    EXPECT_EQ(r.level_names, source.variables[0].level_names);
    ASSERT_EQ(r.hierarchy.size(), 2U);
    EXPECT_EQ(r.hierarchy[1].parent, "Total");
    EXPECT_EQ(r.hierarchy[1].child, "North");
    // Note links are dropped along with the notes they point into.
    EXPECT_TRUE(r.cellnote_links.empty());
    EXPECT_TRUE(r.cellnotex_links.empty());
    EXPECT_TRUE(r.datanote_links.empty());
    EXPECT_EQ(r.time_flag, 0);
    EXPECT_EQ(texts_of(r), texts_of(source.variables[0]));
    EXPECT_EQ(r.values[0].code, "N");
    EXPECT_FALSE(r.values[1].code.has_value());
    EXPECT_EQ(r.values[0].precision, 2);
    EXPECT_EQ(r.values[2].index, 2);
    // A value's data-note mark is cleared because the copy has no data notes.
    EXPECT_EQ(r.values[0].datanote_mark, 0);
    EXPECT_EQ(r.values[0].valuenote, source.variables[0].values[0].valuenote);
    EXPECT_EQ(r.values[1].valuenotex, source.variables[0].values[1].valuenotex);

    // The copy is independent: changing it leaves the source as it was.
    copy.variables[0].values[0].text = "changed";
    *copy.variables[0].values[0].code = "X";
    copy.variables[0].hierarchy[0].child = "changed";
    copy.variables[0].partitions[0].label = "changed";
    copy.variables[0].notex[0] = "changed";
    copy.title[0] = "changed";
    copy.contents_list[0].contact[0] = "changed";
    copy.time_list[0].period = "1999";
    EXPECT_EQ(source.variables[0].values[0].text, "North");
    EXPECT_EQ(source.variables[0].values[0].code, "N");
    EXPECT_EQ(source.variables[0].hierarchy[0].child, "Total");
    EXPECT_EQ(source.variables[0].partitions[0].label, "part");
    EXPECT_EQ(source.variables[0].notex[0], "region notex");
    EXPECT_EQ(source.title[0], "title 1");
    EXPECT_EQ(source.contents_list[0].contact[0], "contact");
    EXPECT_EQ(source.time_list[0].period, "2001");

    // Freeing the copy leaves the source whole; freeing a table empties it.
    free_table(copy);
    EXPECT_TRUE(copy.variables.empty());
    EXPECT_EQ(source.variables[0].values.size(), 3U);
    // Freeing a freshly built rich table also releases its data block. It clears both the handle
    // and the data pointer.
    zt_table other = rich_table();
    free_table(other);
    EXPECT_TRUE(other.variables.empty());
    EXPECT_TRUE(other.contents_list.empty());
    EXPECT_FALSE(other.data_handle);
    EXPECT_EQ(other.data, nullptr);
    // free_variable empties the values and resets the optional name.
    zt_variable v = clone_variable(source.variables[0]);
    free_variable(v);
    EXPECT_TRUE(v.values.empty());
    EXPECT_FALSE(v.name.has_value());
}

// clone_variable zeroes the elimination flag and keys mode. It keeps elimination_value, which is 2
// here, and the level count.
TEST(TableCopy, CloneVariableLeavesTheTableOnlyFields) {
    const zt_table source = rich_table();
    zt_variable v = clone_variable(source.variables[0]);
    EXPECT_EQ(v.elimination, 0);
    EXPECT_EQ(v.keys_mode, 0);
    EXPECT_EQ(v.elimination_value, 2);
    EXPECT_EQ(v.levels, 2);
    // Hierarchy details travel only with the flag.
    zt_variable flat = make_var("x", {"a"});
    flat.levels = 4;
    flat.level_names = {"l"};
    EXPECT_EQ(clone_variable(flat).levels, 0);
    EXPECT_TRUE(clone_variable(flat).level_names.empty());
}

// A shell carries every field but those it names as left out, and those
// stand as a new variable has them.
TEST(TableCopy, VariableShellLeavesOutTheValuesAndWhatFollowsThem) {
    // Copies variable 0 out of a temporary table. Its time flag and input keys mode are set to
    // non-default values so that the shell's reset of them can be seen.
    zt_variable v = rich_table().variables[0];
    v.time_flag = 1;
    v.input_keys_mode = 2;
    const zt_variable shell = variable_shell(v);
    EXPECT_EQ(shell.name, v.name);
    EXPECT_EQ(shell.aggregation_name, v.aggregation_name);
    EXPECT_EQ(shell.stride, v.stride);
    EXPECT_EQ(shell.longest_value, v.longest_value);
    EXPECT_EQ(shell.domain, v.domain);
    EXPECT_EQ(shell.map, v.map);
    EXPECT_EQ(shell.prestext, v.prestext);
    EXPECT_EQ(shell.partitions.size(), 1u);
    EXPECT_EQ(shell.notex, v.notex);
    EXPECT_EQ(shell.note, v.note);
    EXPECT_EQ(shell.double_column, v.double_column);
    EXPECT_EQ(shell.variable_type, v.variable_type);

    // A default-constructed variable provides the reference values for each field the shell
    // resets.
    const zt_variable fresh;
    EXPECT_EQ(shell.value_count, fresh.value_count);
    EXPECT_EQ(shell.time_flag, fresh.time_flag);
    EXPECT_EQ(shell.elimination, fresh.elimination);
    EXPECT_EQ(shell.elimination_value, fresh.elimination_value);
    EXPECT_TRUE(shell.values.empty());
    EXPECT_TRUE(shell.cellnotex_links.empty());
    EXPECT_TRUE(shell.cellnote_links.empty());
    EXPECT_EQ(shell.keys_mode, fresh.keys_mode);
    EXPECT_EQ(shell.input_keys_mode, fresh.input_keys_mode);
    EXPECT_TRUE(shell.datanote_links.empty());
    EXPECT_EQ(shell.has_hierarchies, fresh.has_hierarchies);
    EXPECT_EQ(shell.levels_open, fresh.levels_open);
    EXPECT_EQ(shell.levels, fresh.levels);
    EXPECT_TRUE(shell.level_names.empty());
    EXPECT_TRUE(shell.hierarchy.empty());

    // A value's copy leaves out only its data-note mark.
    const zt_value copy = clone_value(v.values[0]);
    EXPECT_EQ(copy.text, v.values[0].text);
    EXPECT_EQ(copy.code, v.values[0].code);
    EXPECT_EQ(copy.precision, v.values[0].precision);
    EXPECT_EQ(copy.index, v.values[0].index);
    EXPECT_EQ(copy.valuenote, v.values[0].valuenote);
    EXPECT_EQ(copy.datanote_mark, 0);
}

// The destination's first heading is the position of the first destination variable named like any
// source variable from the source's first heading onward. For example, with source a,b,c and
// heading 1, the headings are b and c. Destination b,a,c gives 0, and destination a,c gives 1.
// With one heading and no namesake, the same position is kept if the destination has it. Otherwise
// the result is no_index.
TEST(TableCopy, FirstHeadingFollowsTheSourcesHeadingVariables) {
    struct heading_case {
        const char* what;
        std::vector<std::optional<std::string>> source;
        int source_first_heading;
        std::vector<std::optional<std::string>> destination;
        int expected;
    };
    const std::vector<heading_case> cases = {
        {"no heading in the source", {"a", "b"}, no_index, {"a", "b"}, no_index},
        {"namesake of the first heading", {"a", "b", "c"}, 1, {"b", "a", "c"}, 0},
        {"a further heading variable's namesake", {"a", "b", "c"}, 1, {"a", "c"}, 1},
        {"single heading without namesake: same position", {"a", "b"}, 1, {"a", "z"}, 1},
        {"single heading, destination too short", {"a", "b", "c"}, 2, {"a", "z"}, no_index},
        {"several heading variables without namesake", {"a", "b", "c"}, 1, {"a", "z", "y"}, no_index},
        {"nameless heading matches nameless", {"a", std::nullopt}, 1, {std::nullopt, "a"}, 0},
    };
    // Each variable gets a single value "1", because only the names and positions matter here.
    for (const auto& c : cases) {
        std::vector<zt_variable> sv;
        for (const auto& n : c.source) sv.push_back(make_var(n, {"1"}));
        std::vector<zt_variable> dv;
        for (const auto& n : c.destination) dv.push_back(make_var(n, {"1"}));
        zt_table s = make_table(std::move(sv), c.source_first_heading);
        zt_table d = make_table(std::move(dv));
        // The return value is ignored here. Only the recomputed heading index is checked.
        copy_table_header(s, d);
        EXPECT_EQ(d.first_heading, c.expected) << c.what;
    }
}

// The destination's time variable must hold one consecutive run of the source's time values, in
// the same order. For example, 1992,1993,1994 matches source positions 1 to 3, so those three
// periods are copied and the flag is set. 1991,1995 skips positions and 1993,1992 reverses them,
// so both give an empty list and a cleared flag.
TEST(TableCopy, HeaderTimevalKeepsOneConsecutiveRunOfYears) {
    struct timeval_case {
        const char* what;
        std::vector<std::string> kept;
        std::vector<std::string> periods;
    };
    const std::vector<timeval_case> cases = {
        {"all years", {"1991", "1992", "1993", "1994", "1995"}, {"1991", "1992", "1993", "1994", "1995"}},
        {"middle three", {"1992", "1993", "1994"}, {"1992", "1993", "1994"}},
        {"one year", {"1995"}, {"1995"}},
        {"first and last", {"1991", "1995"}, {}},
        {"out of order", {"1993", "1992"}, {}},
        {"same count, other order", {"1992", "1991", "1993", "1994", "1995"}, {}},
        {"a year the source lacks", {"1992", "1999"}, {}},
    };
    const std::vector<std::string> years = {"1991", "1992", "1993", "1994", "1995"};
    for (const auto& c : cases) {
        zt_variable year = make_var("year", years);
        year.time_flag = 1;
        zt_table s = make_table({});
        s.variables.push_back(make_var("region", {"a"}));
        s.variables.push_back(std::move(year));
        for (const auto& y : years) s.time_list.push_back({"A1", y});
        zt_table d = make_table({make_var("region", {"a"}), make_var("year", c.kept)});
        // The flag starts at 1 so that a cleared flag can only come from the header copy.
        d.variables[1].time_flag = 1;  // a flag the destination had is not kept without TIMEVAL
        copy_table_header(s, d);
        EXPECT_EQ(periods_of(d), c.periods) << c.what;
        EXPECT_EQ(d.variables[1].time_flag, c.periods.empty() ? 0 : 1) << c.what;
    }
}

// A time-flagged variable without a name gives the copy nothing to match, so no time list is
// copied.
TEST(TableCopy, HeaderTimevalNeedsANamedTimeVariable) {
    zt_variable nameless = make_var(std::nullopt, {"2001"});
    nameless.time_flag = 1;
    zt_table s = make_table({});
    s.variables.push_back(std::move(nameless));
    s.time_list = {{"A1", "2001"}};
    zt_table d = make_table({make_var(std::nullopt, {"2001"})});
    copy_table_header(s, d);
    EXPECT_TRUE(d.time_list.empty());
    // A time list without a flagged variable gives nothing either.
    zt_table s2 = make_table({make_var("year", {"2001"})});
    s2.time_list = {{"A1", "2001"}};
    zt_table d2 = make_table({make_var("year", {"2001"})});
    copy_table_header(s2, d2);
    EXPECT_TRUE(d2.time_list.empty());
}

// Builds a two-variable table: region with values a and b, and a time-flagged "period" variable.
// Each period gets one time-list entry on the given scale.
zt_table time_table(const std::string& scale, const std::vector<std::string>& periods) {
    zt_variable time = make_var("period", periods);
    time.time_flag = 1;
    zt_table t = make_table({});
    t.variables.push_back(make_var("region", {"a", "b"}));
    t.variables.push_back(std::move(time));
    for (const auto& p : periods) t.time_list.push_back({scale, p});
    return t;
}

// The result gets the first list followed by the second when the second's first period directly
// follows the first's last on their scale. Otherwise it gets an empty list and a cleared flag.
// Examples: A1 1994 to 1995, H1 19942 to 19951, Q1 19944 to 19951, and M1 199412 to 199501. For
// weeks, 199452 and also 199451 are followed by 199501, while 199450 is not.
TEST(TableCopy, KonTvaluesJoinsContinuousSeries) {
    struct join_case {
        std::string scale;
        std::vector<std::string> first;
        std::vector<std::string> second;
        bool joined;
    };
    const std::vector<join_case> cases = {
        {"A1", {"1993", "1994"}, {"1995"}, true},
        {"A1", {"1994"}, {"1996"}, false},
        {"H1", {"19941", "19942"}, {"19951"}, true},
        {"H1", {"19941"}, {"19942"}, true},
        {"H1", {"19941"}, {"19951"}, false},
        {"Q1", {"19943", "19944"}, {"19951"}, true},
        {"Q1", {"19943"}, {"19951"}, false},
        {"Q1", {"19942"}, {"19943", "19944"}, true},
        {"Q1", {"19944"}, {"19952"}, false},
        {"M1", {"199411", "199412"}, {"199501"}, true},
        {"M1", {"199410"}, {"199411"}, true},
        {"M1", {"199411"}, {"199501"}, false},
        {"W1", {"199451", "199452"}, {"199501"}, true},
        {"W1", {"199450"}, {"199501"}, false},
        {"W1", {"199449"}, {"199450"}, true},
        // After week 50 the next week of the same year also follows.
        {"W1", {"199451"}, {"199452"}, true},
        {"W1", {"199452"}, {"199553"}, false},
    };
    for (const auto& c : cases) {
        zt_table a = time_table(c.scale, c.first);
        zt_table b = time_table(c.scale, c.second);
        std::vector<std::string> all = c.first;
        all.insert(all.end(), c.second.begin(), c.second.end());
        // The result's period variable lists every period of both inputs, as a joined table would
        // have them.
        zt_table r = make_table({make_var("region", {"a", "b"}), make_var("period", all)});
        // A stale entry shows that the call replaces the result's list rather than appending to
        // it.
        r.time_list = {{"X1", "stale"}};
        // A return value of 0 is expected for every case, joined or not.
        ASSERT_EQ(konTVALUES(a, b, r), 0);
        std::vector<std::string> expected;
        if (c.joined) {
            expected = c.first;
            expected.insert(expected.end(), c.second.begin(), c.second.end());
        }
        EXPECT_EQ(periods_of(r), expected) << c.scale << " " << c.first.back() << " -> " << c.second.front();
        EXPECT_EQ(r.variables[1].time_flag, c.joined ? 1 : 0) << c.first.back();
    }
}

// Pairs that cannot be joined here leave the result's stale time list in place, whichever table is
// passed first.
TEST(TableCopy, KonTvaluesLeavesUnfitPairsAlone) {
    const std::vector<time_value> stale = {{"X1", "stale"}};
    auto result = [&] {
        zt_table r = make_table({make_var("region", {"a", "b"}), make_var("period", {"19944", "19951"})});
        r.time_list = stale;
        return r;
    };
    zt_table a = time_table("Q1", {"19944"});
    zt_table b = time_table("Q1", {"19951"});

    zt_table no_list = time_table("Q1", {"19951"});
    no_list.time_list.clear();
    zt_table r1 = result();
    konTVALUES(a, no_list, r1);
    EXPECT_EQ(periods_of(r1), std::vector<std::string>{"stale"});
    konTVALUES(no_list, a, r1);
    EXPECT_EQ(periods_of(r1), std::vector<std::string>{"stale"});

    // A time list without a flagged variable.
    zt_table unflagged = time_table("Q1", {"19951"});
    // Clearing the flag leaves the time list but no time variable to match it to.
    unflagged.variables[1].time_flag = 0;
    zt_table r2 = result();
    konTVALUES(a, unflagged, r2);
    EXPECT_EQ(periods_of(r2), std::vector<std::string>{"stale"});

    // The tables differ along another variable than time.
    zt_table other = time_table("Q1", {"19944"});
    // Region values c,d differ from a,b, so the two tables differ along a variable other than
    // time.
    other.variables[0] = make_var("region", {"c", "d"});
    zt_table r3 = result();
    konTVALUES(a, other, r3);
    EXPECT_EQ(periods_of(r3), std::vector<std::string>{"stale"});

    // Nameless variables everywhere: nothing to join, no crash.
    zt_table na = time_table("Q1", {"19944"});
    zt_table nb = time_table("Q1", {"19951"});
    na.variables[1].name.reset();
    nb.variables[1].name.reset();
    zt_table r4 = make_table({make_var("region", {"a", "b"}), make_var(std::nullopt, {"19944", "19951"})});
    // With the time variable nameless in all three tables, the call still gives the joined list
    // 19944,19951 and sets the flag.
    konTVALUES(na, nb, r4);
    EXPECT_EQ(periods_of(r4), (std::vector<std::string>{"19944", "19951"}));
    EXPECT_EQ(r4.variables[1].time_flag, 1);

    // Another scale in the second table: the result's list is dropped.
    zt_table months = time_table("M1", {"199501"});
    zt_table r5 = result();
    konTVALUES(a, months, r5);
    EXPECT_TRUE(r5.time_list.empty());

    // The same Q1 pair with nothing removed joins, as a baseline for the cases above.
    zt_table r6 = result();
    konTVALUES(a, b, r6);
    EXPECT_EQ(periods_of(r6), (std::vector<std::string>{"19944", "19951"}));
}

// The first series runs Q1 19943 and 19944, then A1 1995. The join is judged from 19944, its last
// Q1 period, to 19951. The whole first list, including 1995, is kept ahead of the second.
TEST(TableCopy, KonTvaluesEndsTheFirstSeriesAtItsFirstScale) {
    zt_table a = time_table("Q1", {"19943", "19944", "1995"});
    a.time_list[2].scale = "A1";
    zt_table b = time_table("Q1", {"19951"});
    zt_table r = make_table({make_var("region", {"a", "b"}), make_var("period", {"19943", "19944", "1995", "19951"})});
    konTVALUES(a, b, r);
    EXPECT_EQ(periods_of(r), (std::vector<std::string>{"19943", "19944", "1995", "19951"}));
}

// The result's elimination_value becomes the position, in the result's variable of the same name,
// of the first source's elimination text. For example, "Total" at index 1 in a,Total maps to index
// 2 in b,c,Total. A second source whose variable has a different text, or no elimination value,
// gives no_index. A second source without the variable leaves the old value, 7, as it was.
TEST(TableCopy, RelinkElimination) {
    auto with_elimination = [](const char* name, std::vector<std::string> values, int elimination) {
        zt_variable v = make_var(name, values);
        v.elimination_value = elimination;
        return v;
    };
    struct relink_case {
        const char* what;
        zt_variable first;
        std::optional<zt_variable> second;  // the second source's variable, if any
        bool has_second;
        int expected;
    };
    std::vector<relink_case> cases;
    // Passing no second source means only the first source's elimination text is looked up.
    cases.push_back({"no second source", with_elimination("r", {"a", "Total"}, 1), std::nullopt, false, 2});
    cases.push_back({"second source without the variable", with_elimination("r", {"a", "Total"}, 1),
                     with_elimination("other", {"x"}, no_index), true, 7});
    cases.push_back({"same text in both", with_elimination("r", {"a", "Total"}, 1),
                     with_elimination("r", {"Total", "b"}, 0), true, 2});
    cases.push_back({"other text in the second", with_elimination("r", {"a", "Total"}, 1),
                     with_elimination("r", {"All", "b"}, 0), true, no_index});
    cases.push_back({"second without ELIMINATION value", with_elimination("r", {"a", "Total"}, 1),
                     with_elimination("r", {"Total"}, no_index), true, no_index});
    cases.push_back({"first without ELIMINATION value", with_elimination("r", {"a", "Total"}, no_index),
                     std::nullopt, false, no_index});
    cases.push_back({"first lacks the variable", with_elimination("other", {"a", "Total"}, 1), std::nullopt, false,
                     no_index});
    cases.push_back({"result lacks the text", with_elimination("r", {"a", "All"}, 1), std::nullopt, false, no_index});
    for (auto& c : cases) {
        zt_table s1 = make_table({});
        s1.variables.push_back(std::move(c.first));
        zt_table s2 = make_table({});
        if (c.second) s2.variables.push_back(std::move(*c.second));
        zt_table r = make_table({make_var("r", {"b", "c", "Total"})});
        // The stale index shows whether the call rewrote the value or left it alone.
        r.variables[0].elimination_value = 7;  // stale index
        // A null pointer stands for the case with no second source.
        relink_elimination(s1, c.has_second ? &s2 : nullptr, r);
        EXPECT_EQ(r.variables[0].elimination_value, c.expected) << c.what;
    }
}

// Each variable's stride is the product of the value counts of the variables after it. c gets 1, b
// gets 4, and a gets 3*4 = 12. set_strides returns the total cell count, 2*3*4 = 24. count_cells
// from variable 1 gives 3*4 = 12. From position 3, past the last variable, it gives 1, the same as
// a table with no variables.
TEST(TableCopy, StridesCellsAndNumbers) {
    zt_table t = make_table({make_var("a", {"1", "2"}), make_var("b", {"1", "2", "3"}),
                             make_var("c", {"1", "2", "3", "4"})});
    EXPECT_EQ(set_strides(t), 24);
    EXPECT_EQ(t.variables[0].stride, 12);
    EXPECT_EQ(t.variables[1].stride, 4);
    EXPECT_EQ(t.variables[2].stride, 1);
    EXPECT_EQ(count_cells(t), 24);
    EXPECT_EQ(count_cells(t, 1), 12);
    EXPECT_EQ(count_cells(t, 3), 1);
    zt_table empty = make_table({});
    EXPECT_EQ(set_strides(empty), 1);
    // Spoiling one index shows that number_values resets each index to the value's position.
    t.variables[2].values[3].index = 0;
    number_values(t);
    EXPECT_EQ(t.variables[2].values[3].index, 3);
}

// A nullopt name selects only the nameless variable, so "y" becomes "z" there while variable a
// keeps x,y.
TEST(TableCopy, RenameValue) {
    zt_table t = make_table({make_var("a", {"x", "y"}), make_var(std::nullopt, {"x", "y"})});
    rename_value(t, std::nullopt, "y", "z");
    EXPECT_EQ(texts_of(t.variables[1]), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(texts_of(t.variables[0]), (std::vector<std::string>{"x", "y"}));
    // A missing variable or a missing value gives 0 and leaves the texts unchanged.
    EXPECT_EQ(rename_value(t, "missing", "x", "z"), 0);
    EXPECT_EQ(rename_value(t, "a", "missing", "z"), 0);
    EXPECT_EQ(texts_of(t.variables[0]), (std::vector<std::string>{"x", "y"}));
}

// Without a mask every entry is copied. With a mask, only entries whose mask slot is non-zero are
// kept, and entries past the mask's end are dropped. Here only period "2" survives.
TEST(TableCopy, CopyTimevalByMask) {
    const std::vector<time_value> list = {{"A1", "1"}, {"A1", "2"}, {"A1", "3"}};
    EXPECT_EQ(copy_timeval(list).size(), 3U);
    const std::vector<int> mask = {0, 1};  // shorter than the list: the rest is not kept
    auto kept = copy_timeval(list, &mask);
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].period, "2");
}

}  // namespace
