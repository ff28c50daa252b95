// What an operation's result keeps of its source's notes, after it is
// written as a table file and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_support.h"
#include "operations/engine.h"
#include "support/test_support.h"

namespace {

using namespace engine_support;

// The source table has stub region × flow and heading year, with flow as the contents variable. It
// carries notes of every kind at table, variable, value and cell level. The cells run region-major
// in rows a/Imports, a/Exports, b/Imports and so on, two years per row, holding 1 to 12 in order.
const char* const source_text =
    "CHARSET=\"ANSI\";\nMATRIX=\"N1\";\nSUBJECT-AREA=\"Trade\";\nSUBJECT-CODE=\"TR\";\nTITLE=\"Notes\";\n"
    "CONTENTS=\"Trade\";\nUNITS=\"tonnes\";\nDECIMALS=0;\nSTUB=\"region\",\"flow\";\nHEADING=\"year\";\n"
    "CONTVARIABLE=\"flow\";\n"
    "VALUES(\"region\")=\"a\",\"b\",\"c\";\nVALUES(\"flow\")=\"Imports\",\"Exports\";\n"
    "VALUES(\"year\")=\"2000\",\"2001\";\n"
    "NOTE(\"region\")=\"about regions\";\nVALUENOTE(\"region\",\"b\")=\"b is new\";\n"
    "VALUENOTEX(\"flow\",\"Exports\")=\"exports by value\";\n"
    "NOTEX=\"table notex\";\nNOTE=\"table note\";\n"
    "LAST-UPDATED(\"Imports\")=\"20240110\";\nLAST-UPDATED(\"Exports\")=\"2024\";\n"
    "UNITS(\"Imports\")=\"tonnes\";\nUNITS(\"Exports\")=\"kilograms\";\n"
    "CONTACT(\"Exports\")=\"Trade desk\";\n"
    "CELLNOTE(\"b\",\"*\",\"2001\")=\"b in 2001\";\nCELLNOTE(\"c\",\"*\",\"*\")=\"all of c\";\n"
    "CELLNOTEX(\"*\",\"Exports\",\"*\")=\"every export\";\n"
    "DATANOTECELL(\"b\",\"Imports\",\"*\")=\"A\";\nDATANOTECELL(\"*\",\"Exports\",\"2000\")=\"B\";\n"
    "DATANOTECELL(\"c\",\"*\",\"*\")=\"C\";\n"
    "DATA=\n1 2 \n3 4 \n5 6 \n7 8 \n9 10 \n11 12;\n";

// The notes of one kind as (text, linked value texts per variable, "*" for
// every value).
using note = std::pair<std::string, std::vector<std::string>>;

// For each note k this reads the k-th link of every variable through the member pointer and turns
// `no_index` into "*". It assumes each variable's link list is at least as long as `texts`.
std::vector<note> notes_of(const zt_table& t, const text_list& texts,
                           std::vector<cellnote_link> zt_variable::*links) {
    std::vector<note> out;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        note n{texts[k], {}};
        for (const auto& v : t.variables) {
            const int i = (v.*links)[k].value;
            n.second.push_back(i == no_index ? "*" : v.values[static_cast<std::size_t>(i)].text);
        }
        out.push_back(std::move(n));
    }
    return out;
}

// The source is written anew on every call, and only its header is read before the engine streams
// the cells. A failed operation returns null and leaves `back` untouched, so callers must assert
// on the result before reading `back`.
std::unique_ptr<zt_table> run_and_reread(const std::vector<var_spec>& specs, const std::string& name,
                                         zt_table& back) {
    static const std::string dir = testing_support::scratch_dir("carries");
    const std::string in = dir + "/source.zt";
    testing_support::write_bytes(in, source_text);
    opened o = open_table(in);
    op_record op;
    op.code = op_select;
    op.specs = specs;
    int code = -1;
    auto result = transform_table(o.table, op, o.in.get(), code);
    EXPECT_TRUE(result) << engine_message(code);
    if (!result) return nullptr;
    const std::string out = dir + "/" + name + ".zt";
    save_table(*result, out);
    back = load_table(out);
    return result;
}

TEST(Carries, SelectionKeepsTheNotesOfWhatItKeeps) {
    zt_table back = new_table();
    ASSERT_TRUE(run_and_reread({spec("region", {"a", "b"}), spec("flow"), spec("year")}, "selected", back));
    EXPECT_EQ(back.note, text_list{"table note"});
    EXPECT_EQ(back.notex, text_list{"table notex"});
    ASSERT_EQ(back.variables.size(), 3u);
    EXPECT_EQ(back.variables[0].note, text_list{"about regions"});
    EXPECT_EQ(back.variables[0].values[1].valuenote, text_list{"b is new"});
    EXPECT_EQ(back.variables[1].values[1].valuenotex, text_list{"exports by value"});
    // "all of c" and datanote "C" name region c, which the selection drops, so only notes on kept
    // values or on "*" remain.
    EXPECT_EQ(notes_of(back, back.cellnote_texts, &zt_variable::cellnote_links),
              (std::vector<note>{{"b in 2001", {"b", "*", "2001"}}}));
    EXPECT_EQ(notes_of(back, back.cellnotex_texts, &zt_variable::cellnotex_links),
              (std::vector<note>{{"every export", {"*", "Exports", "*"}}}));
    EXPECT_EQ(notes_of(back, back.datanote_symbols, &zt_variable::datanote_links),
              (std::vector<note>{{"A", {"b", "Imports", "*"}}, {"B", {"*", "Exports", "2000"}}}));
    // One contents record per value of the contents variable.
    EXPECT_EQ(back.contents_variable, "flow");
    ASSERT_EQ(back.contents_list.size(), 2u);
    EXPECT_EQ(back.contents_list[0].name, "Imports");
    EXPECT_EQ(back.contents_list[0].units, "tonnes");
    EXPECT_EQ(back.contents_list[0].last_updated, "20240110");
    EXPECT_EQ(back.contents_list[1].units, "kilograms");
    EXPECT_EQ(back.contents_list[1].contact, text_list{"Trade desk"});
    // Keeping regions a and b keeps the first eight source cells in their order, so cell 7 is
    // still 8.
    EXPECT_EQ(back.data[0], 1);
    EXPECT_EQ(back.data[7], 8);
}

// Region is absent from the specs, so it is summed out, and only Exports is chosen from flow.
TEST(Carries, SummingOutKeepsOnlyNotesOfEveryValue) {
    zt_table back = new_table();
    ASSERT_TRUE(run_and_reread({spec("flow", {"Exports"}), spec("year")}, "summed", back));
    ASSERT_EQ(back.variables.size(), 2u);
    // Notes that name one region are gone; those for every region stay.
    EXPECT_TRUE(back.cellnote_texts.empty());
    EXPECT_EQ(notes_of(back, back.cellnotex_texts, &zt_variable::cellnotex_links),
              (std::vector<note>{{"every export", {"Exports", "*"}}}));
    EXPECT_EQ(notes_of(back, back.datanote_symbols, &zt_variable::datanote_links),
              (std::vector<note>{{"B", {"Exports", "2000"}}}));
    // The one contents value left is the table's contents: its statements
    // become the table's own.
    EXPECT_EQ(back.contents_variable, "");
    // The table's UNITS now come from the Exports value's own UNITS statement, not from the source
    // table's "tonnes".
    EXPECT_EQ(back.units, "kilograms");
    ASSERT_EQ(back.contents_list.size(), 1u);
    EXPECT_EQ(back.contents_list[0].last_updated, "2024");
    EXPECT_EQ(back.contents_list[0].contact, text_list{"Trade desk"});
    // Exports in 2000 is 3 for region a, 7 for b and 11 for c.
    EXPECT_EQ(back.data[0], 3 + 7 + 11);
}

}  // namespace
