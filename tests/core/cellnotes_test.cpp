// Cell notes: read from a table file, listed, re-saved and carried into the
// results of table operations.
#include <gtest/gtest.h>

#include "core/cellnotes.h"
#include "core/format/notetext.h"
#include "core/writer/data_writer.h"
#include "core/derive.h"
#include "core/reader/reader.h"
#include "core/tablecopy.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace {

using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// The scratch directory is made on the first call only and shared by every test in this file.
std::string dir() {
    static std::string d = scratch_dir("cellnotes");
    return d;
}

// metain answers 0 on success. If the file cannot be opened, the failure is recorded and the empty
// table from new_table comes back, so a test fails on its contents instead of crashing.
zt_table read_file(const std::string& path) {
    zt_table t = new_table();
    auto in = platform::stream::open(path, "r");
    EXPECT_TRUE(in);
    if (in) {
        EXPECT_EQ(metain(*in, t), 0) << path;
    }
    return t;
}

zt_table read_fixture() { return read_file(fixture("cellnotes/notes.zt")); }

// A table read from a header of the given STUB, HEADING, VALUES, UNITS and
// note statements.
zt_table read_header(const std::string& statements) {
    // The counter gives every call its own file (h0.zt, h1.zt and so on), so two headers in one
    // test never overwrite each other.
    static int n = 0;
    const std::string path = dir() + "/h" + std::to_string(n++) + ".zt";
    // The caller's statements are wrapped in fixed MATRIX to DECIMALS lines and closed by a
    // one-value DATA block, so tables differ only in what the test passes.
    write_bytes(path, "MATRIX=\"M\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\nCONTENTS=\"c\";\n"
                      "DECIMALS=0;\n" + statements + "DATA=\n1;\n");
    return read_file(path);
}

// The notes of one kind as "value|value|...=text" with "*" for every value,
// after checking that every variable has one link per text.
std::vector<std::string> notes_of(const zt_table& t, bool x) {
    // x picks the CELLNOTEX kind, otherwise the CELLNOTE kind; both are walked the same way.
    const text_list& texts = x ? t.cellnotex_texts : t.cellnote_texts;
    std::vector<std::string> out;
    for (const auto& v : t.variables) {
        // The first variable whose link count differs from the text count stops the walk and
        // returns an empty list, which also fails the caller's comparison.
        EXPECT_EQ((x ? v.cellnotex_links : v.cellnote_links).size(), texts.size()) << variable_label(v);
        if ((x ? v.cellnotex_links : v.cellnote_links).size() != texts.size()) return out;
    }
    // Note k joins link k of every variable in table order. For the fixture, the first CELLNOTEX
    // gives the region value, a star for the nameless variable, then the sex value:
    // "South|*|women".
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string s;
        for (std::size_t i = 0; i < t.variables.size(); ++i) {
            const zt_variable& v = t.variables[i];
            const int value = (x ? v.cellnotex_links : v.cellnote_links)[k].value;
            if (i > 0) s += "|";
            // no_index marks a variable that the note spans entirely; any other value indexes the
            // variable's values, checked by at().
            s += value == no_index ? std::string("*") : v.values.at(static_cast<std::size_t>(value)).text;
        }
        out.push_back(s + "=" + texts[k]);
    }
    return out;
}

using notes = std::vector<std::string>;

// The text holds inline markup, a line break and a byte above 127, so reading, listing and
// re-saving are all checked on each of them.
const std::string households_text =
    "Households are <B>counted</B> once, by the address where most of their members live."
    "<BR>Caf\xe9s and hotels are not households.";

const notes fixture_x = {"South|*|women=Women of the south", "*|*|*=Every cell of the table",
                         "North|households|*=" + households_text};
const notes fixture_plain = {"East|*|*=Optional east", "*|*|men=Optional men#second line"};

std::string listing(const zt_table& t, const std::string& ini, const char* mode) {
    static int n = 0;
    const std::string path = dir() + "/list" + std::to_string(n++) + ".txt";
    {
        auto out = platform::stream::open(path, mode);
        // side_ini names the ini file that supplies labels; the tests below also pass a path that
        // does not exist.
        list_cellnotex(t, *out, platform::side_ini(ini));
        EXPECT_TRUE(out->close());
    }
    return read_bytes(path);
}

// name is nullopt for the nameless variable; values lists the values to keep, empty for none.
var_spec spec(std::optional<std::string> name, text_list values = {}) {
    var_spec s;
    s.name = std::move(name);
    s.values = std::move(values);
    return s;
}

TEST(CellNotes, ReadOneLinkPerVariableForEveryStatement) {
    const zt_table t = read_fixture();
    ASSERT_EQ(t.variables.size(), 3u);
    EXPECT_FALSE(t.variables[1].name);
    EXPECT_EQ(notes_of(t, true), fixture_x);
    EXPECT_EQ(notes_of(t, false), fixture_plain);
}

TEST(CellNotes, FreeingOneKindLeavesTheOther) {
    zt_table t = read_fixture();
    // Each kind has its own texts and links, so freeing CELLNOTE leaves every CELLNOTEX link in
    // place.
    free_cellnote(t);
    EXPECT_EQ(notes_of(t, false), notes{});
    EXPECT_EQ(notes_of(t, true), fixture_x);
    free_cellnotex(t);
    EXPECT_EQ(notes_of(t, true), notes{});
    // A single variable's links can still be freed after the table's texts are gone.
    free_cellnotex_links(t.variables[0]);
    EXPECT_TRUE(t.variables[0].cellnotex_links.empty());
}

TEST(CellNotes, ListingBytesWithTheNamelessLabelFromTheIniAndByDefault) {
    const zt_table t = read_fixture();
    // Only the label of the nameless variable changes between the two expected listings; head,
    // tail and the households block stay the same.
    const std::string tail =
        "Every cell of the table\r\n"
        "\r\n\r\n"
        "region: \r\nNorth: \r\n";
    const std::string text =
        "households: \r\n"
        "Households are counted once, by the address where most of \r\n"
        "their members live.\r\n"
        "Caf\xe9s and hotels are not households.\r\n";
    const std::string head = "\r\n\r\nregion: \r\nSouth: \r\nsex: \r\nwomen: \r\nWomen of the south\r\n";
    const std::string ini = fixture("cellnotes/labels.ini");
    // Both the binary and the text mode must give identical bytes with "\r\n" endings.
    for (const char* mode : {"wb", "w"}) {
        SCOPED_TRACE(mode);
        // The listing drops the <B> tags, turns <BR> into a new line, and breaks the long sentence
        // before "their"; with the ini, the nameless variable is labelled "Kind of count".
        EXPECT_EQ(listing(t, ini, mode), head + tail + "Kind of count: \r\n" + text);
        // A missing ini file is no error: the label falls back to "$$SORT".
        EXPECT_EQ(listing(t, dir() + "/no such.ini", mode), head + tail + "$$SORT: \r\n" + text);
    }
    // Listing re-flows a copy: the stored texts keep every character.
    EXPECT_EQ(notes_of(t, true), fixture_x);
}

TEST(CellNotes, ReSavedThreeTimesKeepEveryCharacter) {
    std::string in = fixture("cellnotes/notes.zt");
    std::vector<std::string> saved;
    for (int round = 1; round <= 3; ++round) {
        saved.push_back(dir() + "/resave" + std::to_string(round) + ".zt");
        // Each round reads the previous round's output, so the notes must survive being read back
        // from a re-saved file, not just from the fixture.
        ASSERT_EQ(ZtReSave(in.c_str(), saved.back().c_str(), 1), 0);
        const zt_table t = read_file(saved.back());
        EXPECT_EQ(notes_of(t, true), fixture_x) << round;
        EXPECT_EQ(notes_of(t, false), fixture_plain) << round;
        in = saved.back();
    }
    // The second and third outputs match byte for byte: a file that was already re-saved comes out
    // unchanged.
    EXPECT_EQ(read_bytes(saved[1]), read_bytes(saved[2]));
    // The long text is stored in pieces of at most 60 characters.
    const std::string bytes = read_bytes(saved[0]);
    EXPECT_NE(bytes.find("\"Households are <B>counted</B> once, by the address where \"\r\n\""), std::string::npos);
}

TEST(CellNotesCarry, SelectionDropsTheNoteOfAValueItDrops) {
    const zt_table s = read_fixture();
    // Keeping North and East drops South, so the note on South and women goes while the all-star
    // note and the North note stay.
    zt_table r = table_select_values(s, {spec("region", {"North", "East"})});
    EXPECT_EQ(carry_cellnotex(s, r), 0);
    EXPECT_EQ(carry_cellnote(s, r), 0);
    EXPECT_EQ(notes_of(r, true), (notes{"*|*|*=Every cell of the table", "North|households|*=" + households_text}));
    // Both CELLNOTE notes name East or no region at all, so both survive.
    EXPECT_EQ(notes_of(r, false), fixture_plain);
    EXPECT_EQ(r.variables[0].cellnote_links[0].value, 1);  // East is the second value now

    // Selecting only "persons" of the nameless variable drops the note that names households.
    zt_table persons = table_select_values(s, {spec(std::nullopt, {"persons"})});
    EXPECT_EQ(carry_cellnotex(s, persons), 0);
    EXPECT_EQ(notes_of(persons, true), (notes{fixture_x[0], fixture_x[1]}));
}

TEST(CellNotesCarry, SummingOutKeepsStarNotesAndDropsNotesNamingItsValues) {
    const zt_table s = read_fixture();
    // The general carry and the carry for a removed variable must give the same result after sex
    // is summed out.
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        zt_table r = table_drop_var(s, spec("sex"));
        ASSERT_EQ(r.variables.size(), 2u);
        EXPECT_EQ(direct ? carry_cellnotex_removed(s, r) : carry_cellnotex(s, r), 0);
        EXPECT_EQ(direct ? carry_cellnote_removed(s, r) : carry_cellnote(s, r), 0);
        // Notes that name men or women are dropped, not widened; notes with a star for sex lose
        // that column and stay.
        EXPECT_EQ(notes_of(r, true), (notes{"*|*=Every cell of the table", "North|households=" + households_text}));
        EXPECT_EQ(notes_of(r, false), (notes{"East|*=Optional east"}));
    }
    // A result variable that the source lacks could take no link: nothing
    // is carried.
    zt_table other = read_header("UNITS=\"u\";\nSTUB=\"region\";\nHEADING=\"age\";\n"
                                 "VALUES(\"region\")=\"North\",\"South\",\"East\";\nVALUES(\"age\")=\"young\";\n");
    // A return of 1 marks a result variable missing from the source; no link is made at all.
    EXPECT_EQ(carry_cellnotex(s, other), 1);
    EXPECT_EQ(notes_of(other, true), notes{});
}

TEST(CellNotesCarry, AggregatedVariablesMatchByTheirAggregationName) {
    zt_table s = read_fixture();
    op_record op;
    op.code = op_select;
    op.specs.push_back(spec("region"));
    // An aggregation name on a spec renames the matching variable; the spec with no name matches
    // the nameless variable.
    op.specs.back().aggreg.emplace();
    op.specs.back().aggreg->name = "area";
    op.specs.push_back(spec(std::nullopt));
    op.specs.back().aggreg.emplace();
    op.specs.back().aggreg->name = "kind";
    rename_vars_by_spec(s, op);
    EXPECT_EQ(s.variables[0].name, "area");
    EXPECT_FALSE(s.variables[1].name);  // the nameless variable keeps no name

    // The result holds aggregated values. Only the all-star note, whose links name no value, finds
    // a place in it.
    zt_table r = read_header("UNITS=\"persons\";\nSTUB=\"area\",\"$$SORT\";\nHEADING=\"sex\";\n"
                             "VALUES(\"area\")=\"North and South\",\"East\";\n"
                             "VALUES(\"$$SORT\")=\"persons\",\"households\";\nVALUES(\"sex\")=\"men\",\"women\";\n");
    EXPECT_EQ(carry_cellnotex(s, r), 0);
    EXPECT_EQ(notes_of(r, true), (notes{"*|*|*=Every cell of the table"}));

    // Names are matched as they were: sex -> region -> area does not run on.
    zt_table t = read_fixture();
    op.specs[0].name = "sex";
    op.specs[0].aggreg->name = "region";
    op.specs[1] = spec("region");
    op.specs[1].aggreg.emplace();
    op.specs[1].aggreg->name = "area";
    rename_vars_by_spec(t, op);
    EXPECT_EQ(t.variables[0].name, "area");
    EXPECT_EQ(t.variables[2].name, "region");
}

const std::string two_by_two = "STUB=\"region\";\nHEADING=\"sex\";\nVALUES(\"sex\")=\"men\",\"women\";\n";

TEST(CellNotesCarry, StackingLinksEachTableToItsValueOfTheNewVariable) {
    const zt_table a = read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=\"North\",\"South\";\n"
                                   "CELLNOTEX(\"South\",\"*\")=\"a south\";\nCELLNOTEX(\"*\",\"men\")=\"a men\";\n"
                                   "CELLNOTE(\"*\",\"*\")=\"a optional\";\n");
    // b's second note names a value the stacked result lacks: it is dropped,
    // not widened to every region.
    const zt_table b = read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=\"North\",\"West\";\n"
                                   "CELLNOTEX(\"*\",\"women\")=\"b women\";\nCELLNOTEX(\"West\",\"*\")=\"b west\";\n");
    // The result puts a new variable "table" in front of region and sex; its first value stands
    // for a and its second for b.
    const std::string stacked_vars = "UNITS=\"persons\";\nSTUB=\"table\",\"region\";\nHEADING=\"sex\";\n"
                                     "VALUES(\"region\")=\"North\",\"South\";\nVALUES(\"sex\")=\"men\",\"women\";\n";
    zt_table r = read_header(stacked_vars + "VALUES(\"table\")=\"first\",\"second\";\n");
    EXPECT_EQ(carry_cellnotex_pair(a, &b, r), 0);
    EXPECT_EQ(carry_cellnote_pair(a, &b, r), 0);
    // a's notes get "first" and b's get "second". b's West note is gone because West is not a
    // region of the result.
    EXPECT_EQ(notes_of(r, true), (notes{"first|South|*=a south", "first|*|men=a men", "second|*|women=b women"}));
    EXPECT_EQ(notes_of(r, false), (notes{"first|*|*=a optional"}));

    // With a constant only a's notes, on the first value.
    zt_table c = read_header(stacked_vars + "VALUES(\"table\")=\"first\",\"second\";\n");
    EXPECT_EQ(carry_cellnotex_pair(a, nullptr, c), 0);
    EXPECT_EQ(notes_of(c, true), (notes{"first|South|*=a south", "first|*|men=a men"}));

    // No new variable, or one without the second value that b needs: the
    // carry fails and nothing of either table is carried.
    zt_table flat = clone_table_struct(a);
    // A clone of a has no stacking variable, and the carry answers 2.
    EXPECT_EQ(carry_cellnotex_pair(a, &b, flat), 2);
    EXPECT_EQ(notes_of(flat, true), notes{});
    zt_table one = read_header(stacked_vars + "VALUES(\"table\")=\"first\";\n");
    // When the stacking variable lacks the value b needs, the carry answers 100, and a's notes,
    // which would fit, are not carried either.
    EXPECT_EQ(carry_cellnotex_pair(a, &b, one), 100);
    EXPECT_EQ(notes_of(one, true), notes{});
    const zt_table b_plain = read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=\"North\",\"South\";\n"
                                         "CELLNOTE(\"North\",\"*\")=\"b optional\";\n");
    EXPECT_EQ(carry_cellnote_pair(a, &b_plain, one), 100);
    EXPECT_EQ(notes_of(one, false), notes{});
    // One value is enough for a's notes alone.
    EXPECT_EQ(carry_cellnote_pair(a, nullptr, one), 0);
    EXPECT_EQ(notes_of(one, false), (notes{"first|*|*=a optional"}));
}

TEST(CellNotesCarry, FixedNamesTheStackingVariableAndChecksIt) {
    const zt_table a = read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=\"North\",\"South\";\n"
                                   "CELLNOTEX(\"South\",\"*\")=\"a south\";\n");
    // The new variable need not be the first one.
    zt_table r = read_header("UNITS=\"persons\";\nSTUB=\"region\",\"table\";\nHEADING=\"sex\";\n"
                             "VALUES(\"region\")=\"North\",\"South\";\nVALUES(\"table\")=\"x\",\"y\";\n"
                             "VALUES(\"sex\")=\"men\",\"women\";\n");
    // These calls answer 100 and 2, the codes the other carries give for a missing value and a
    // missing variable, and they link nothing.
    EXPECT_EQ(carry_cellnotex_fixed(a, r, 1, 2), 100);
    EXPECT_EQ(carry_cellnotex_fixed(a, r, 3, 0), 2);
    EXPECT_EQ(notes_of(r, true), notes{});
    // The pair carry finds the stacking variable in second place and links a's note to its first
    // value, x.
    EXPECT_EQ(carry_cellnotex_pair(a, nullptr, r), 0);
    EXPECT_EQ(notes_of(r, true), (notes{"South|x|*=a south"}));
}

TEST(CellNotesCarry, NewNamelessVariableLinksEveryNoteToTheUnitsValue) {
    zt_table s = read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=\"North\",\"South\";\n"
                             "CELLNOTEX(\"South\",\"*\")=\"south\";\nCELLNOTEX(\"*\",\"women\")=\"women\";\n"
                             "CELLNOTE(\"North\",\"men\")=\"north men\";\n");
    // Each call builds a fresh result: a copy of s's structure with a nameless variable inserted
    // before region, holding "persons" and "percent".
    auto with_new_var = [&s] {
        zt_table r = clone_table_struct(s);
        insert_variable(r, std::nullopt, spec("region"));
        add_value(r, std::nullopt, "persons");
        add_value(r, std::nullopt, "percent");
        return r;
    };
    zt_table r = with_new_var();
    ASSERT_EQ(r.variables.size(), 3u);
    // Every note is linked to the new variable's value that equals the source's UNITS text, here
    // "persons".
    EXPECT_EQ(carry_cellnotex_newvar(s, r), 0);
    EXPECT_EQ(carry_cellnote_newvar(s, r), 0);
    EXPECT_EQ(notes_of(r, true), (notes{"persons|South|*=south", "persons|*|women=women"}));
    EXPECT_EQ(notes_of(r, false), (notes{"persons|North|men=north men"}));

    // No value with the UNITS text: 100 and nothing carried.
    s.units = "households";
    zt_table none = with_new_var();
    EXPECT_EQ(carry_cellnotex_newvar(s, none), 100);
    EXPECT_EQ(notes_of(none, true), notes{});
}

TEST(CellNotesCarry, LinkingCarriesBothTablesOrNothing) {
    const zt_table a = read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=\"North\",\"South\";\n"
                                   "CELLNOTEX(\"South\",\"*\")=\"a south\";\n");
    const zt_table b = read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=\"East\",\"West\";\n"
                                   "CELLNOTEX(\"West\",\"men\")=\"b west men\";\nCELLNOTEX(\"*\",\"*\")=\"b all\";\n");
    // Builds a result with the given region values, keeping UNITS and sex as in both sources.
    auto linked = [](const std::string& regions) {
        return read_header("UNITS=\"persons\";\n" + two_by_two + "VALUES(\"region\")=" + regions + ";\n");
    };
    zt_table r = linked("\"North\",\"South\",\"East\",\"West\"");
    // a's note comes first, then b's notes in their own order, each region link pointing at its
    // place among the four regions.
    EXPECT_EQ(carry_cellnotex_both(a, b, r), 0);
    EXPECT_EQ(notes_of(r, true), (notes{"South|*=a south", "West|men=b west men", "*|*=b all"}));

    // West missing: b's carry fails with 100 and no link becomes "*".
    zt_table no_west = linked("\"North\",\"South\",\"East\"");
    // One missing value fails the whole carry, so a's note is not kept either.
    EXPECT_EQ(carry_cellnotex_both(a, b, no_west), 100);
    EXPECT_EQ(notes_of(no_west, true), notes{});
    // carry_cellnotex_same carries one table at a time, so a's note is kept while b's carry fails.
    EXPECT_EQ(carry_cellnotex_same(a, no_west), 0);
    EXPECT_EQ(carry_cellnotex_same(b, no_west), 100);
    EXPECT_EQ(notes_of(no_west, true), (notes{"South|*=a south"}));
    // Copying b's region links also fails on West and leaves the single link already there.
    EXPECT_EQ(copy_cellnotex_links(b.variables[0], no_west.variables[0]), 100);
    EXPECT_EQ(no_west.variables[0].cellnotex_links.size(), 1u);

    // A variable of the source missing in the result: 2.
    zt_table no_sex = read_header("UNITS=\"persons\";\nSTUB=\"region\";\n"
                                  "VALUES(\"region\")=\"North\",\"South\",\"East\",\"West\";\n");
    // A source variable missing from the result gives 2 for both carries, and nothing is linked.
    EXPECT_EQ(carry_cellnotex_both(a, b, no_sex), 2);
    EXPECT_EQ(carry_cellnotex_same(a, no_sex), 2);
    EXPECT_EQ(notes_of(no_sex, true), notes{});
}

}  // namespace
