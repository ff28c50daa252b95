// The batch edits run through zenrun's query runner (and their exported
// functions where a query cannot reach a mode): each result read back by
// the reader, its cells equal to the source's; every refusal leaves an
// existing output as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/edits.h"
#include "batch/zenrun.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "platform/stream.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Region by flow, flow the contents variable; a nameless variable
// ($$SORT) in the stub when nameless is set.
std::string source_table(bool nameless = false) {
    // Region is in the stub and flow in the heading, with two values each, so DATA holds 2×2
    // cells; the ".." cell is a symbol, not a number, and lines end in CRLF.
    std::string t =
        "MATRIX=\"TX04\";\r\nSUBJECT-AREA=\"Trade\";\r\nSUBJECT-CODE=\"TX\";\r\nDESCRIPTION=\"Old description\";\r\n"
        "TITLE=\"Old title\";\r\nCONTENTS=\"Trade\";\r\nUNITS=\"tonnes\";\r\nDECIMALS=3;\r\n";
    // The nameless variable comes first in the stub, so names() lists "<nameless>" before region.
    t += nameless ? "STUB=\"$$SORT\",\"region\";\r\n" : "STUB=\"region\";\r\n";
    t += "HEADING=\"flow\";\r\nCONTVARIABLE=\"flow\";\r\n";
    // The nameless variable has the single value "Value", so it adds no cells.
    if (nameless) t += "VALUES(\"$$SORT\")=\"Value\";\r\n";
    t += "VALUES(\"region\")=\"north\",\"south\";\r\nVALUES(\"flow\")=\"Imports\",\"Exports\";\r\n"
         "UNITS(\"Imports\")=\"tonnes\";\r\nUNITS(\"Exports\")=\"kilograms\";\r\n"
         "DATA=\r\n1.25 \"..\" \r\n-3 4;\r\n";
    return t;
}

testing_support::table_reading read_table(const std::string& path) {
    return testing_support::read_table_file(path);
}

// The cells of the source, read by the same reader: an edit keeps them.
std::vector<double> source_cells(const std::string& dir, bool nameless = false) {
    // Always written to cells.zt in the test's folder and read back; an edit's cells, the ".."
    // symbol included, are compared with what the same reader makes of the unedited source, not
    // with literal numbers.
    write_bytes(dir + "/cells.zt", source_table(nameless));
    return read_table(dir + "/cells.zt").cells;
}

std::string query(const std::string& dir, const std::string& function, const std::string& in, const std::string& out,
                  const std::string& keys) {
    // The counter is shared by all tests here, so each call writes a new q<n>.ini; keys follow the
    // Function line in [Query], so a key text can open later sections, and every query writes its
    // status line to dir/status.txt.
    static int n = 0;
    std::string path = dir + "/q" + std::to_string(++n) + ".ini";
    write_bytes(path, "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + dir +
                          "/status.txt\n[Query]\nFunction=" + function + "\n" + keys);
    return path;
}

std::vector<std::string> names(const zt_table& t) {
    std::vector<std::string> out;
    // A variable without a name shows as "<nameless>", so it can stand in an expected list.
    for (const zt_variable& v : t.variables) out.push_back(v.name.value_or("<nameless>"));
    return out;
}

TEST(BatchEdits, ChangeDecimals) {
    const std::string dir = scratch_dir("edits_decimals");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    write_bytes(in, source_table());
    // value is the text given for decimals; code is the expected result; show and decimals are the
    // expected SHOWDECIMALS and DECIMALS of the output.
    struct decimals_case {
        const char* value;
        int code, show, decimals;
    };
    // The value is read by the C library's rule, as every number of a
    // query: a sign, the leading digits, what follows them left alone; a
    // value without digits sets nothing. INI key and XML element alike.
    const decimals_case cases[] = {
        {"1", 0, 1, 3},    {"4", 0, 4, 4},     {"+4", 0, 4, 4},   {"2.7", 0, 2, 3}, {"3abc", 0, 3, 3},
        {" 5 ", 0, 5, 5},  {"-0", 0, 0, 3},    {"16", 93, 0, 0},  {"-1", 93, 0, 0}, {"x", 93, 0, 0},
        {"+", 93, 0, 0},   {"", 93, 0, 0},     {"999999999", 93, 0, 0},
    };
    // The same cases run once as an INI key and once as an XML query; the XML file is rewritten at
    // the same path for each case.
    for (const bool xml : {false, true}) {
        for (const decimals_case& c : cases) {
            SCOPED_TRACE(std::string(xml ? "<decimals>" : "decimals=") + c.value);
            // An output file is present before every run, so a refusal can be seen to leave it as
            // it was.
            write_bytes(out, "existing");
            const std::string q =
                xml ? dir + "/q.xml" : query(dir, "decimals", in, out, std::string("[Data]\ndecimals=") + c.value + "\n");
            if (xml) {
                write_bytes(q, "<?xml version=\"1.0\"?>\n<ztqueries>\n<ztquery step=\"1\">\n<function>decimals"
                               "</function>\n<infile>" + in + "</infile>\n<outfile>" + out + "</outfile>\n<errorfile>" +
                                   dir + "/status.txt</errorfile>\n<decimals>" + c.value +
                                   "</decimals>\n</ztquery>\n</ztqueries>\n");
            }
            // run_query without rows uses the real exports and writes a real output.
            EXPECT_EQ(run_query(q), c.code);
            if (c.code != 0) {
                EXPECT_EQ(read_bytes(out), "existing");
                EXPECT_EQ(read_bytes(dir + "/status.txt"), "Error from decimals: " + std::to_string(c.code));
                continue;
            }
            auto r = read_table(out);
            ASSERT_EQ(r.code, 0);
            // Traced through the cases: SHOWDECIMALS takes the value, and DECIMALS rises to it but
            // never falls; "1" against DECIMALS 3 gives 1 and 3, while "4" gives 4 and 4.
            EXPECT_EQ(r.table.show_decimals, c.show);
            EXPECT_EQ(r.table.decimals, c.decimals);
            EXPECT_EQ(r.table.title, text_list{"Old title"});  // the title stays
            EXPECT_EQ(r.cells, source_cells(dir));
        }
    }
    // A table file holds SHOWDECIMALS up to 6; from 7 on a table shows its
    // DECIMALS, so 7 up to below them cannot be stored.
    std::string ten = source_table();
    // Replaces the 11 characters of "DECIMALS=3;" with "DECIMALS=10;", so the cases below start
    // from 10 decimals.
    ten.replace(ten.find("DECIMALS=3;"), 11, "DECIMALS=10;");
    write_bytes(in, ten);
    for (const decimals_case& c : {decimals_case{"8", 93, 0, 0}, decimals_case{"7", 93, 0, 0},
                                   decimals_case{"6", 0, 6, 10}, decimals_case{"10", 0, 10, 10},
                                   decimals_case{"12", 0, 12, 12}}) {
        SCOPED_TRACE(std::string("DECIMALS=10, decimals=") + c.value);
        write_bytes(out, "existing");
        EXPECT_EQ(run_query(query(dir, "decimals", in, out, std::string("[Data]\ndecimals=") + c.value + "\n")), c.code);
        if (c.code != 0) {
            EXPECT_EQ(read_bytes(out), "existing");
            continue;
        }
        auto r = read_table(out);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.table.show_decimals, c.show);
        EXPECT_EQ(r.table.decimals, c.decimals);
    }
}

TEST(BatchEdits, ChangeContentsOrDescription) {
    const std::string dir = scratch_dir("edits_contents");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    write_bytes(in, source_table());
    // One key in [Query] sets CONTENTS and makes a new title.
    EXPECT_EQ(run_query(query(dir, "chgtextcontents", in, out, "contentstext=Population\n")), 0);
    auto r = read_table(out);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.contents, "Population");
    ASSERT_FALSE(r.table.title.empty());
    EXPECT_EQ(r.table.title.front().rfind("Population", 0), 0u);  // a new automatic title
    EXPECT_EQ(r.cells, source_cells(dir));

    // Calls the export directly, because a query cannot reach this mode: mode 2 sets the
    // description, marks it as default and leaves CONTENTS as "Trade".
    EXPECT_EQ(chgtxtcontdescr(in.c_str(), out.c_str(), "New description", "", 2), 0);
    r = read_table(out);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.description, text_list{"New description"});
    EXPECT_EQ(r.table.description_default, 1);
    EXPECT_EQ(r.table.contents, "Trade");

    write_bytes(out, "existing");
    // An empty text gives 93, a quote gives 94, and an output equal to the input gives 400;
    // afterwards neither the output nor the input has changed.
    EXPECT_EQ(chgtxtcontdescr(in.c_str(), out.c_str(), "", "", 0), 93);
    EXPECT_EQ(chgtxtcontdescr(in.c_str(), out.c_str(), "a \"quoted\" text", "", 0), 94);
    EXPECT_EQ(chgtxtcontdescr(in.c_str(), in.c_str(), "Population", "", 0), 400);
    EXPECT_EQ(read_bytes(out), "existing");
    EXPECT_EQ(read_bytes(in), source_table());
}

TEST(BatchEdits, ChangeNamesContentsAndUnits) {
    const std::string dir = scratch_dir("edits_names");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    write_bytes(in, source_table(true));
    // Two entries for NoOfVar=2; extra lands in [Query] because it is placed before the [Data]
    // section.
    auto run = [&](const std::string& var1, const std::string& var2, const std::string& extra = {}) {
        return run_query(query(dir, "chgtexts", in, out,
                               "contentstext=Goods\nunittext=kg\n" + extra + "[Data]\nNoOfVar=2\n[Variables]\nVar1=" +
                                   var1 + "\nVar2=" + var2 + "\n"));
    };
    // The nameless variable takes no entry: the two names go to region and
    // flow, and CONTVARIABLE follows flow's new name.
    EXPECT_EQ(run("area", "direction"), 0);
    auto r = read_table(out);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(names(r.table), (std::vector<std::string>{"<nameless>", "area", "direction"}));
    EXPECT_EQ(r.table.contents_variable, "direction");
    EXPECT_EQ(r.table.contents, "Goods");
    // The leading line break makes the search match the table's own UNITS line, not a UNITS("…")
    // line.
    EXPECT_NE(read_bytes(out).find("\nUNITS=\"kg\";"), std::string::npos);
    EXPECT_EQ(r.cells, source_cells(dir, true));
    // An entry equal to the old name changes nothing.
    EXPECT_EQ(run("region", "trade"), 0);
    EXPECT_EQ(names(read_table(out).table), (std::vector<std::string>{"<nameless>", "region", "trade"}));

    struct refusal {
        const char* name;
        std::string var1, var2;
        int code;
    };
    // Naming region "flow" is refused with 96 even though flow is renamed in the same call; empty
    // or blank names give 93 and a quote gives 94.
    for (const refusal& c : {refusal{"a name another variable has", "flow", "x", 96},
                             refusal{"an empty name", "", "x", 93}, refusal{"a blank name", "  ", "x", 93},
                             refusal{"a quote", "a\"b", "x", 94}}) {
        SCOPED_TRACE(c.name);
        write_bytes(out, "existing");
        EXPECT_EQ(run(c.var1, c.var2), c.code);
        EXPECT_EQ(read_bytes(out), "existing");
    }
    write_bytes(out, "existing");
    // A quote in the units text is refused through the export as well.
    EXPECT_EQ(chgtxtweb(in.c_str(), out.c_str(), "a;b", "Goods", "\"kg\"", ""), 94);
    EXPECT_EQ(read_bytes(out), "existing");
}

TEST(BatchEdits, ResaveWithNewTexts) {
    const std::string dir = scratch_dir("edits_ztfile");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    write_bytes(in, source_table());
    // Two characters keep the old DESCRIPTION; an empty contents keeps the
    // old TITLE.
    EXPECT_EQ(run_query(query(dir, "ztfile", in, out, "descript=ab\nsubject=Commerce\n")), 0);
    auto r = read_table(out);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.table.description, text_list{"Old description"});
    EXPECT_EQ(r.table.title, text_list{"Old title"});
    EXPECT_EQ(r.table.subject_area, "Commerce");
    EXPECT_EQ(r.cells, source_cells(dir));

    // With descdefault=1 and contents x, the new description also becomes the title; keys=1 in
    // [Data] writes a KEYS line for the stub variable.
    EXPECT_EQ(run_query(query(dir, "ztfile", in, out,
                              "descript=A new description\ndescdefault=1\ncontents=x\n[Data]\nkeys=1\n")),
              0);
    const std::string bytes = read_bytes(out);
    EXPECT_NE(bytes.find("KEYS(\"region\")=VALUES;"), std::string::npos);
    // The reading takes the keyed rows as keyed rows.
    r = read_table(out);
    ASSERT_EQ(r.code, 0);
    // The keyed file reads back with no data error.
    EXPECT_EQ(r.data_code, 0);
    EXPECT_EQ(r.table.description, text_list{"A new description"});
    EXPECT_EQ(r.table.description_default, 1);
    EXPECT_EQ(r.table.title, text_list{"A new description"});
    EXPECT_EQ(r.cells, source_cells(dir));

    // A short DATA section, an output over its input, a quote: no output,
    // an existing one unchanged.
    std::string short_table = source_table();
    // Replaces the last row "-3 4;" with "-3;", so DATA holds three numbers for four cells.
    short_table.replace(short_table.find("-3 4;"), 5, "-3;");
    write_bytes(dir + "/short.zt", short_table);
    write_bytes(out, "existing");
    // The short DATA section ends the run with 7 before any output is written.
    EXPECT_EQ(run_query(query(dir, "ztfile", dir + "/short.zt", out, "")), 7);
    EXPECT_EQ(read_bytes(out), "existing");
    // Output equal to input returns 1 and leaves the input as it was; a quote in a text argument
    // returns 94, and a missing input returns 1.
    EXPECT_EQ(saveztweb(in.c_str(), in.c_str(), "", "", "", "0", "", "0"), 1);
    EXPECT_EQ(read_bytes(in), source_table());
    EXPECT_EQ(saveztweb(in.c_str(), out.c_str(), "", "", "a \"b\"", "0", "", "0"), 94);
    EXPECT_EQ(saveztweb((dir + "/none.zt").c_str(), out.c_str(), "", "", "", "0", "", "0"), 1);
    EXPECT_EQ(read_bytes(out), "existing");
}

TEST(BatchEdits, DeleteVariable) {
    const std::string dir = scratch_dir("edits_vardelete");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    // region (north, south, east) by flow (Imports, Exports).
    write_bytes(in, "MATRIX=\"M\";\r\nSUBJECT-AREA=\"A\";\r\nSUBJECT-CODE=\"C\";\r\nTITLE=\"T\";\r\n"
                    "CONTENTS=\"Population\";\r\nUNITS=\"persons\";\r\nDECIMALS=1;\r\nSTUB=\"region\";\r\n"
                    "HEADING=\"flow\";\r\nVALUES(\"region\")=\"north\",\"south\",\"east\";\r\n"
                    "VALUES(\"flow\")=\"Imports\",\"Exports\";\r\nDATA=\r\n1.5 2 \r\n10 20 \r\n100 200;\r\n");
    // The source cells by region row and flow column, for adding up the expected sums.
    const double cells[3][2] = {{1.5, 2}, {10, 20}, {100, 200}};
    struct delete_case {
        const char* name;
        std::string keys;
        // Indices count from 0: {0, 2} adds north and east, so Imports gives 1.5 + 100 = 101.5 and
        // Exports 2 + 200 = 202.
        std::vector<int> summed;  // the regions whose cells the result holds
    };
    // With [Remove] and north removed, only south is kept and east is dropped too, so the result
    // is south's 10 and 20 alone.
    const delete_case cases[] = {
        {"sum of the listed values", "[Use]\nValue1=1\nValue2=3\n", {0, 2}},
        {"sum of every value", "[Use]\nValue1=1,2,3\n", {0, 1, 2}},
        {"removed values, the first left kept", "[Remove]\nValue1=1\n", {1}},
    };
    for (const delete_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run_query(query(dir, "vardelete", in, out, "Variable=region\nTitleadd=total\n" + c.keys)), 0);
        auto r = read_table(out);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(names(r.table), std::vector<std::string>{"flow"});
        // Titleadd is appended to CONTENTS after ", " and followed by a space.
        EXPECT_EQ(r.table.contents, "Population, total ");
        ASSERT_EQ(r.cells.size(), 2u);
        for (int f = 0; f < 2; ++f) {
            double sum = 0;
            for (int region : c.summed) sum += cells[region][f];
            // The two cells left are the flows, in heading order.
            EXPECT_DOUBLE_EQ(r.cells[static_cast<std::size_t>(f)], sum);
        }
    }
    // The nameless variable deleted with one value kept: that value's text
    // is what the cells are, and it becomes UNITS.
    const std::string nameless = dir + "/nameless.zt";
    write_bytes(nameless, source_table(true));
    // The nameless variable is addressed here by the name Units, given both as Variable and as
    // UnitVar.
    ASSERT_EQ(run_query(query(dir, "vardelete", nameless, out, "Variable=Units\nUnitVar=Units\n[Use]\nValue1=1\n")), 0);
    auto r = read_table(out);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(names(r.table), (std::vector<std::string>{"region", "flow"}));
    EXPECT_EQ(r.table.units, "Value");
    EXPECT_EQ(r.cells, source_cells(dir, true));

    struct refusal {
        const char* name;
        std::string keys;
        int code;
    };
    // An unknown variable gives 714; an empty list, a number beyond the three values, a list that
    // is no number and removing every value all give 734; a quote in Titleadd gives 94.
    for (const refusal& c : {refusal{"no such variable", "Variable=area\n[Use]\nValue1=1\n", 714},
                             refusal{"an empty list", "Variable=region\n", 734},
                             refusal{"a number beyond the values", "Variable=region\n[Use]\nValue1=4\n", 734},
                             refusal{"a list that is no number", "Variable=region\n[Use]\nValue1=x\n", 734},
                             refusal{"every value removed", "Variable=region\n[Remove]\nValue1=1,2,3\n", 734},
                             refusal{"a quote in the added title", "Variable=region\nTitleadd=a\"b\n[Use]\nValue1=1\n",
                                     94}}) {
        SCOPED_TRACE(c.name);
        write_bytes(out, "existing");
        EXPECT_EQ(run_query(query(dir, "vardelete", in, out, c.keys)), c.code);
        // Every refusal leaves the output as it was before the run.
        EXPECT_EQ(read_bytes(out), "existing");
    }
}

}  // namespace
