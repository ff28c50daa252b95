// The table walkers: stub rows against a recursive walk over the STUB
// variables, heading labels over ranges of columns, note blocks in their
// fixed order, the metadata items in their order with the contents records
// each speaks of.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/reader/reader.h"
#include "exports/frame/walkers.h"
#include "platform/memstream.h"

namespace {

// Reads the text through an in-memory stream with metain; a nonzero result is recorded as a
// failure, yet the table is still returned, so the test goes on against whatever was read.
zt_table table_of(std::string text) {
    zt_table t = new_table();
    auto in = platform::open_memory(text, "r");
    EXPECT_EQ(metain(*in, t), 0);
    return t;
}

// The keywords every table here starts with; each test appends its own STUB, HEADING, VALUES and
// DATA after them.
const std::string head = "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=0;";

// What a recursive walk writes: at each value "<level:value" and, at the
// last STUB variable, "#row".
void recursive(const zt_table& t, int level, std::int64_t& row, std::string& out) {
    // Assumes the STUB variables come first in t.variables, so one level number indexes both; row
    // counts up only at the deepest level, so with STUB sizes 2, 3 and 2 the last row written is
    // #11.
    const int stubs = stub_count(t);
    const zt_variable& var = t.variables[static_cast<std::size_t>(level)];
    for (int i = 0; i < var.value_count; ++i) {
        out += "<" + std::to_string(level) + ":" + std::to_string(i);
        if (level + 1 < stubs) {
            recursive(t, level + 1, row, out);
        } else {
            out += "#" + std::to_string(row++);
        }
    }
}

TEST(StubRows, TheFlatWalkVisitsWhatARecursiveWalkVisits) {
    // STUB a, b, c with 2, 3 and 2 values gives 2*3*2 = 12 rows; the HEADING variable h plays no
    // part in the stub walk.
    const zt_table t = table_of(head +
                                "STUB=\"a\",\"b\",\"c\";HEADING=\"h\";VALUES(\"a\")=\"1\",\"2\";"
                                "VALUES(\"b\")=\"x\",\"y\",\"z\";VALUES(\"c\")=\"p\",\"q\";VALUES(\"h\")=\"u\",\"v\";"
                                "DATA=0;");
    std::string expected;
    std::int64_t row = 0;
    recursive(t, 0, row, expected);

    std::string walked;
    std::vector<int> opens;
    // Only the levels that start are written, as the recursive walk writes a value only on
    // entering it, so the two texts can match; first_start is the outermost level the row opens.
    walk_stub_rows(t, [&](const stub_row& r) {
        for (const stub_level& l : r.levels) {
            if (l.starts) walked += "<" + std::to_string(l.variable) + ":" + std::to_string(l.value);
        }
        walked += "#" + std::to_string(r.row);
        opens.push_back(r.first_start);
    });
    EXPECT_EQ(walked, expected);
    // Rows 0 and 6 open at the first level, 2 and 4 at the second.
    EXPECT_EQ(opens, (std::vector<int>{0, 2, 1, 2, 1, 2, 0, 2, 1, 2, 1, 2}));

    // Row 5 is a=0, b=2, c=1 (5/6 = 0, 5/2 % 3 = 2, 5 % 2 = 1): a value of a spans 3*2 = 6 rows
    // and one of b 2, and both end here because row 5 closes a=0's block and its b=2 pair.
    stub_row r;
    stub_row_at(t, 5, r);
    ASSERT_EQ(r.levels.size(), 3u);
    EXPECT_EQ(r.levels[0].span, 6);
    EXPECT_EQ(r.levels[1].span, 2);
    EXPECT_EQ(r.levels[1].value, 2);
    EXPECT_TRUE(r.levels[1].ends);
    EXPECT_TRUE(r.levels[0].ends);
    // Row 4 is a=0, b=2, c=0: b=2 starts here while a=0 runs on to row 5.
    stub_row_at(t, 4, r);
    EXPECT_TRUE(r.levels[1].starts);
    EXPECT_FALSE(r.levels[0].ends);
}

TEST(StubRows, ATableWithoutStubHasOneRowWithoutLevels) {
    // Without STUB the walk still calls back once, with an empty list of levels.
    const zt_table t = table_of(head + "HEADING=\"h\";VALUES(\"h\")=\"u\",\"v\";DATA=0;");
    int rows = 0;
    walk_stub_rows(t, [&](const stub_row& r) {
        EXPECT_TRUE(r.levels.empty());
        ++rows;
    });
    EXPECT_EQ(rows, 1);
}

TEST(HeadingLevels, StridesRepeatsAndLabelsOfARange) {
    const zt_table t = table_of(head +
                                "STUB=\"s\";HEADING=\"a\",\"b\";VALUES(\"s\")=\"1\";VALUES(\"a\")=\"x\",\"y\";"
                                "VALUES(\"b\")=\"p\",\"q\",\"r\";DATA=0;");
    // HEADING a (2 values) then b (3 values) makes 6 columns: a value of a covers stride 3 columns
    // once, a value of b covers 1 column and its cycle repeats once per value of a; column 4 is b
    // = 4 % 3 = 1.
    const std::vector<heading_level> levels = heading_levels(t);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].stride, 3);
    EXPECT_EQ(levels[0].repeat, 1);
    EXPECT_EQ(levels[1].stride, 1);
    EXPECT_EQ(levels[1].repeat, 2);
    EXPECT_EQ(heading_value(levels[1], 4), 1);

    // Columns 2 to 4 begin inside x: x is labelled again, over one column.
    std::string labels;
    // The range is columns 2 up to, not including, 5; columns 0 to 2 are x and 3 to 5 are y, so x
    // is reported at 2 over 1 column and y at 3 over the 2 columns left in range.
    walk_heading_labels(levels[0], 2, 5, [&](int value, std::int64_t first, std::int64_t span) {
        labels += std::to_string(value) + "@" + std::to_string(first) + "+" + std::to_string(span) + " ";
    });
    EXPECT_EQ(labels, "0@2+1 1@3+2 ");
}

TEST(NoteBlocks, TheFixedOrderWithoutAbsentLists) {
    const zt_table t = table_of(head +
                                "NOTE=\"tn\";STUB=\"s\";HEADING=\"h\";VALUES(\"s\")=\"1\",\"2\";VALUES(\"h\")=\"u\";"
                                "NOTEX(\"s\")=\"sx\";VALUENOTE(\"s\",\"2\")=\"v2\";VALUENOTEX(\"h\",\"u\")=\"ux\";"
                                "CELLNOTE(\"1\",\"u\")=\"c1\";CELLNOTEX(\"2\",\"u\")=\"cx\";DATA=0 0;");
    std::vector<std::string> seen;
    // A block carries either a list of lines or one text; each list here holds a single note, so
    // its first line names the block. The expected order is NOTE, NOTEX, VALUENOTE, VALUENOTEX,
    // CELLNOTEX, then CELLNOTE.
    walk_note_blocks(t, [&](const note_block& b) {
        seen.push_back(b.lines != nullptr ? b.lines->front() : *b.text);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"tn", "sx", "v2", "ux", "cx", "c1"}));
}

using mi = metadata_item;

// The thirteen items in the order walk_metadata takes when an export moves none.
const std::vector<mi> common_order = {mi::last_updated,        mi::source,   mi::contact,     mi::copyright,
                                      mi::units,               mi::data_type, mi::reference_period,
                                      mi::base_period,         mi::prices,   mi::day_adjustment,
                                      mi::seasonal_adjustment, mi::database, mi::matrix};

// Keeps only the item of each block, in the order walk_metadata calls back after applying moves.
std::vector<mi> walked_order(const zt_table& t, std::span<const metadata_move> moves) {
    std::vector<mi> seen;
    walk_metadata(t, [&](const metadata_block& b) { seen.push_back(b.item); }, moves);
    return seen;
}

TEST(MetadataItems, EveryItemInTheCommonOrderWithAnExportsMoves) {
    const zt_table t = table_of(head + "STUB=\"s\";VALUES(\"s\")=\"1\";DATA=0;");
    struct order_case {
        const char* what;
        std::vector<metadata_move> moves;
        std::vector<mi> order;
    };
    const std::vector<mi>& c = common_order;
    const order_case cases[] = {
        {"no moves", {}, c},
        {"two items moved back before one",
         {{mi::copyright, mi::contact}, {mi::database, mi::contact}},
         {mi::last_updated, mi::source, mi::copyright, mi::database, mi::contact, mi::units, mi::data_type,
          mi::reference_period, mi::base_period, mi::prices, mi::day_adjustment, mi::seasonal_adjustment, mi::matrix}},
        {"the last item moved to the front",
         {{mi::matrix, mi::last_updated}},
         {mi::matrix, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]}},
        {"the first item moved forward",
         {{mi::last_updated, mi::matrix}},
         {c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], mi::last_updated, mi::matrix}},
        {"an item moved before itself", {{mi::units, mi::units}}, c},
    };
    for (const order_case& oc : cases) EXPECT_EQ(walked_order(t, oc.moves), oc.order) << oc.what;
}

TEST(MetadataItems, PerContentsOnlyWithAContentsVariableAndForTheItemsItHolds) {
    const std::string stub = "STUB=\"s\";HEADING=\"h\";VALUES(\"s\")=\"a\",\"b\";VALUES(\"h\")=\"u\";";
    // Read like the first case's table; its records are cleared below, so the third case has no
    // record at all while the first keeps its table-wide one.
    zt_table bare = table_of(head + stub + "DATA=0 0;");
    bare.contents_list.clear();  // a caller's table may come without records
    struct contents_case {
        const char* what;
        zt_table table;
        std::size_t per_contents_records;  // what an item held per contents speaks of
        bool per_contents;
    };
    const contents_case cases[] = {
        {"the table-wide record", table_of(head + stub + "DATA=0 0;"), 1, false},
        {"every contents record",
         table_of(head + stub + "CONTVARIABLE=\"s\";UNITS(\"a\")=\"kg\";UNITS(\"b\")=\"g\";DATA=0 0;"), 2, true},
        {"no record at all", std::move(bare), 0, false},
    };
    // The items that stay table-wide even with a contents variable; any other item is held per
    // contents record when CONTVARIABLE is set.
    const std::vector<mi> table_wide = {mi::source, mi::copyright, mi::database, mi::matrix};
    for (const contents_case& cc : cases) {
        walk_metadata(cc.table, [&](const metadata_block& b) {
            // held is true for any item outside table_wide: it gets every record (2 here, for a
            // and b), a table-wide item at most one, and first() points at the front contents
            // record or is null when there is none.
            const bool held = std::find(table_wide.begin(), table_wide.end(), b.item) == table_wide.end();
            EXPECT_EQ(b.per_contents, held && cc.per_contents) << cc.what;
            const std::size_t records = cc.per_contents_records;
            EXPECT_EQ(b.records.size(), held ? records : std::min<std::size_t>(records, 1)) << cc.what;
            EXPECT_EQ(b.first(), b.records.empty() ? nullptr : &cc.table.contents_list.front()) << cc.what;
        });
    }
}

}  // namespace

// The rows of any run of the chain: the combinations of its values, each
// level with the rows one value spans and where a recursive walk opens.
TEST(ValueRows, AnyRunOfTheChain) {
    // Four variables a, b, c, d with 3, 2, 2 and 4 values, built by hand; first_heading = 3 makes
    // a, b and c the STUB and d the HEADING.
    zt_table t = new_table();
    for (auto [name, n] : {std::pair{"a", 3}, std::pair{"b", 2}, std::pair{"c", 2}, std::pair{"d", 4}}) {
        zt_variable v;
        v.name = name;
        for (int i = 0; i < n; ++i) {
            zt_value value;
            value.text = std::string(1, static_cast<char>('0' + i));
            v.values.push_back(std::move(value));
        }
        v.value_count = n;
        t.variables.push_back(std::move(v));
    }
    t.first_heading = 3;
    // The run from variable 1 up to, not including, 3 is b and c: 2*2 = 4 rows.
    EXPECT_EQ(value_rows(t, 1, 3), 4);
    std::vector<std::string> seen;
    // Row numbers and first_start count within the run while variable keeps its table index; c
    // spans 1 row so it starts and ends on each row, while b starts on even rows and ends on odd
    // ones.
    walk_value_rows(t, 1, 3, [&](const stub_row& r) {
        std::string s = std::to_string(r.row) + ":" + std::to_string(r.first_start);
        for (const stub_level& l : r.levels) s += " " + std::to_string(l.variable) + "=" + std::to_string(l.value) +
                                                  "/" + std::to_string(l.span) + (l.starts ? "s" : "") + (l.ends ? "e" : "");
        seen.push_back(s);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"0:0 1=0/2s 2=0/1se", "1:1 1=0/2e 2=1/1se", "2:0 1=1/2s 2=0/1se",
                                              "3:1 1=1/2e 2=1/1se"}));
    // The stub rows are the run of the STUB variables.
    stub_row a, b;
    // stub_cells gives the 3*2*2 = 12 stub rows; a run from 0 up to first_heading must open each
    // row at the same level as the stub walk.
    for (std::int64_t row = 0; row < stub_cells(t); ++row) {
        stub_row_at(t, row, a);
        value_row_at(t, 0, 3, row, b);
        EXPECT_EQ(a.first_start, b.first_start);
        EXPECT_EQ(a.levels.size(), 3u);
    }
}
