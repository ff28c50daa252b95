// The time split run through zenrun's query runner: the split table read
// back, its cells in their order, and the refusals that leave no output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/codes.h"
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

// Reads a table file back through the support reader. Callers assert its code is 0 before they
// look at the table or the cells.
testing_support::table_reading read_table(const std::string& path) {
    return testing_support::read_table_file(path);
}

// Collects each value's text in the variable's value order, so whole lists can be compared in one
// expectation.
std::vector<std::string> texts(const zt_variable& v) {
    std::vector<std::string> out;
    for (const zt_value& value : v.values) out.push_back(value.text);
    return out;
}

std::vector<std::string> codes(const zt_variable& v) {
    std::vector<std::string> out;
    for (const zt_value& value : v.values) out.push_back(value.code.value_or("<none>"));
    return out;
}

// A table of region by time with periods "2001Q1".. (or months) and one
// cell per combination numbered from 1, with the statements that describe
// the time variable and name its values.
std::string time_table(int periods, bool quarters, const std::string& stub, const std::string& heading,
                       const std::string& extra = {}) {
    std::string values, timeval;
    // A year holds 4 quarters or 12 months. The same count sets both the period labels and the
    // year each one falls in.
    const int per_year = quarters ? 4 : 12;
    for (int i = 0; i < periods; ++i) {
        // The year comes from integer division by the periods per year. Quarters with i=5 give
        // 2001 + 1 = 2002, and k = 5 % 4 + 1 = 2, so the label is "2002Q2".
        std::string p = std::to_string(2001 + i / per_year) + (quarters ? "Q" : "M");
        int k = i % per_year + 1;
        // Months are padded to two digits and quarters are not. With months, i=13 gives "2002M02",
        // and i=0 gives "2001M01", which the PRECISION statement names.
        p += quarters ? std::to_string(k) : (k < 10 ? "0" : "") + std::to_string(k);
        // Each label is quoted and joined with commas. The same list serves both VALUES("Time")
        // and CODES("Time"), so codes equal texts.
        values += (i ? "," : "") + ("\"" + p + "\"");
    }
    // STUB and HEADING are spliced in as given, so callers pass quoted names. The extra statements
    // go just before CELLNOTE. The NOTE only quotes "CELLNOTE(x)" inside its text, which lets the
    // tests tell a real statement from a quotation of one.
    std::string t =
        "CHARSET=\"ANSI\";\r\nMATRIX=\"M\";\r\nSUBJECT-AREA=\"A\";\r\nSUBJECT-CODE=\"C\";\r\n"
        "TITLE=\"T\";\r\nCONTENTS=\"C\";\r\nUNITS=\"u\";\r\nDECIMALS=0;\r\n"
        "STUB=" + stub + ";\r\nHEADING=" + heading + ";\r\n"
        "VALUES(\"region\")=\"north\",\"south\";\r\nVALUES(\"Time\")=" + values + ";\r\n"
        "CODES(\"Time\")=" + values + ";\r\nPRECISION(\"Time\",\"2001" + (quarters ? "Q1" : "M01") +
        "\")=1;\r\nTIMEVAL(\"Time\")=TLIST(" + (quarters ? "Q1" : "M1") + "),\"20011\";\r\n" +
        "NOTE=\"a note; CELLNOTE(x)\";\r\n" + extra +
        "CELLNOTE(\"north\",\"*\")=\"cell note\";\r\nDATA=\r\n";
    // Two regions' rows of cells, numbered 1 to 2*periods in row order. With periods=4 the rows
    // read "1 2 3 4" and "5 6 7 8".
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < periods; ++i) t += std::to_string(r * periods + i + 1) + " ";
        t += "\r\n";
    }
    // The closing ";" on its own line ends the DATA block.
    return t + ";\r\n";
}

std::string query(const std::string& dir, const std::string& function, const std::string& in,
                  const std::string& out, const std::string& keys) {
    // The INI file is named after the function. Its status file is always dir/status.txt, so each
    // run in a directory overwrites the last run's status.
    std::string path = dir + "/" + function + ".ini";
    // The keys go after Function= in the [Query] section. A caller may open further sections, such
    // as [Text], inside them.
    write_bytes(path, "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + dir +
                          "/status.txt\n[Query]\nFunction=" + function + "\n" + keys);
    return path;
}

std::vector<std::string> years(int first, int count) {
    std::vector<std::string> out;
    // Gives first, first+1, ... as strings, which is the form the split writes for the Year texts
    // and codes.
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(first + i));
    return out;
}

TEST(TimeSplit, QuartersAndMonthsOfOneAndTwentyYears) {
    const std::string dir = scratch_dir("timesplit_kinds");
    struct split_case {
        const char* name;
        bool quarters;
        int years;
    };
    // One-year and twenty-year tables of each kind. Twenty years of months make 240 periods, and
    // NoOfPeriods always equals the variable's length, so every case is accepted.
    for (const split_case& c : {split_case{"quarters, 1 year", true, 1}, split_case{"quarters, 20 years", true, 20},
                                split_case{"months, 1 year", false, 1}, split_case{"months, 20 years", false, 20}}) {
        SCOPED_TRACE(c.name);
        const int per_year = c.quarters ? 4 : 12;
        // For example, 20 years of quarters gives 80 periods and 160 cells in the two regions.
        const int periods = c.years * per_year;
        const std::string in = dir + "/in.zt", out = dir + "/out.zt";
        write_bytes(in, time_table(periods, c.quarters, "\"region\"", "\"Time\""));
        const std::string function = c.quarters ? "splitquarters" : "splitmonths";
        const std::string q = query(dir, function, in, out,
                                    "NoOfPeriods=" + std::to_string(periods) + "\nFirstyear=2001\n");
        // A run that succeeds writes "<function> ended OK ", with a trailing blank, to the status
        // file.
        EXPECT_EQ(run_query(q), 0);
        EXPECT_EQ(read_bytes(dir + "/status.txt"), function + " ended OK ");

        auto r = read_table(out);
        ASSERT_EQ(r.code, 0);
        // The time variable becomes two variables at its own place, after region: Year, then
        // Quarter or Month.
        ASSERT_EQ(r.table.variables.size(), 3u);
        EXPECT_EQ(variable_label(r.table.variables[0]), "region");
        EXPECT_EQ(variable_label(r.table.variables[1]), "Year");
        EXPECT_EQ(variable_label(r.table.variables[2]), c.quarters ? "Quarter" : "Month");
        EXPECT_EQ(texts(r.table.variables[1]), years(2001, c.years));
        std::vector<std::string> periods_named;
        for (int k = 1; k <= per_year; ++k)
            periods_named.push_back((c.quarters ? "Quarter " : "Month ") + std::to_string(k));
        EXPECT_EQ(texts(r.table.variables[2]), periods_named);
        // Year codes equal the year texts, starting from Firstyear.
        EXPECT_EQ(codes(r.table.variables[1]), years(2001, c.years));
        // The cells keep their order: year by period within each region.
        ASSERT_EQ(r.cells.size(), static_cast<std::size_t>(2 * periods));
        // Year-major, period-minor order equals the old period order, so the cells 1 to 2*periods
        // come back in sequence without being reordered.
        for (int i = 0; i < 2 * periods; ++i) EXPECT_EQ(r.cells[i], i + 1);
        // Nothing that described the time variable or named its values
        // remains; a note that only quotes such a statement does.
        const std::string bytes = read_bytes(out);
        // No statement keyed by "Time" survives, whether VALUES, CODES, PRECISION or TIMEVAL.
        EXPECT_EQ(bytes.find("\"Time\""), std::string::npos);
        EXPECT_EQ(bytes.find("TIMEVAL"), std::string::npos);
        // Searching with the line break in front finds only a statement at the start of a line.
        // The quotation "CELLNOTE(x)" inside the NOTE is not preceded by one, so it does not
        // match.
        EXPECT_EQ(bytes.find("\r\nCELLNOTE("), std::string::npos);
        EXPECT_NE(bytes.find("NOTE=\"a note; CELLNOTE(x)\";\r\n"), std::string::npos);
        // The DATA block is copied byte for byte.
        const std::string source = read_bytes(in);
        // Everything from "DATA=" to the end of the file must match the input exactly.
        EXPECT_EQ(bytes.substr(bytes.find("DATA=")), source.substr(source.find("DATA=")));
    }
}

TEST(TimeSplit, TheTimeVariableKeepsItsPlaceInStubOrHeading) {
    const std::string dir = scratch_dir("timesplit_place");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    // Third STUB name; the other names keep their quotes.
    std::string t = time_table(4, true, "\"a\",\"b\",\"Time\"", "\"region\"",
                               "VALUES(\"a\")=\"x\";\r\nVALUES(\"b\")=\"y\";\r\n");
    const std::string note = "CELLNOTE(\"north\",\"*\")";
    // The cell note gets four coordinates so that it matches three stub variables plus one heading
    // variable.
    t.replace(t.find(note), note.size(), "CELLNOTE(\"x\",\"y\",\"*\",\"north\")");
    write_bytes(in, t);
    // Four quarters make one whole year. No Firstyear key is given.
    EXPECT_EQ(run_query(query(dir, "splitquarters", in, out, "NoOfPeriods=4\n")), 0);
    std::string bytes = read_bytes(out);
    // Time's place in the STUB is taken by "Year","Quarter", and the names before it keep their
    // quotes.
    EXPECT_NE(bytes.find("STUB=\"a\",\"b\",\"Year\",\"Quarter\";\r\nHEADING=\"region\";\r\n"),
              std::string::npos);
    auto r = read_table(out);
    ASSERT_EQ(r.code, 0);
    // Index 2 is Year, because a and b come first.
    EXPECT_EQ(texts(r.table.variables[2]), years(2000, 1));  // Firstyear defaults to 2000
}

TEST(TimeSplit, StatementsOnOneLineKeepTheirNeighbours) {
    const std::string dir = scratch_dir("timesplit_line");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    std::string t = time_table(4, true, "\"region\"", "\"Time\"");
    // The CODES statement follows VALUES on the same line: replacing one
    // must not swallow the first character of the other.
    const std::string codes_at = "\r\nCODES(\"Time\")";
    // Dropping the two line-break characters puts CODES("Time") right after the VALUES statement's
    // ";" on the same line.
    t.replace(t.find(codes_at), 2, "");
    write_bytes(in, t);
    EXPECT_EQ(run_query(query(dir, "splitquarters", in, out, "NoOfPeriods=4\nFirstyear=1999\n")), 0);
    auto r = read_table(out);
    ASSERT_EQ(r.code, 0);
    // The Year code follows Firstyear=1999 even though the CODES statement shared its line with
    // VALUES.
    EXPECT_EQ(codes(r.table.variables[1]), years(1999, 1));
    // The Quarter codes equal their texts, so neither statement lost a character when the other
    // was replaced.
    EXPECT_EQ(codes(r.table.variables[2]), texts(r.table.variables[2]));
}

TEST(TimeSplit, QueryTextsAreWrittenInTheInputsCodePage) {
    const std::string dir = scratch_dir("timesplit_oem");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    std::string t = time_table(4, true, "\"region\"", "\"Time\"");
    // Erasing everything before MATRIX removes the CHARSET statement.
    t.erase(0, t.find("MATRIX"));  // no CHARSET: the file is OEM
    write_bytes(in, t);
    // The query is ANSI: "\xe5r" is "år" in code page 1252.
    EXPECT_EQ(run_query(query(dir, "splitquarters", in, out, "NoOfPeriods=4\n[Text]\nYeartext=\xe5r\n")), 0);
    EXPECT_NE(read_bytes(out).find("\"\x86r\""), std::string::npos);  // "å" in code page 850
    auto r = read_table(out);
    ASSERT_EQ(r.code, 0);
    // Read back, the label equals the query's bytes again, so the reader turns the file's byte
    // \x86 back into \xe5.
    EXPECT_EQ(variable_label(r.table.variables[1]), "\xe5r");
}

TEST(TimeSplit, RefusalsLeaveAnExistingOutputAsItWas) {
    const std::string dir = scratch_dir("timesplit_refused");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    // Eight quarters, so the table holds two whole years.
    write_bytes(in, time_table(8, true, "\"region\"", "\"Time\""));
    struct refusal {
        const char* name;
        std::string function, keys;
        int code;
    };
    // 4 and 12 both differ from the variable's 8 periods, and 8 months are not a multiple of 12.
    // "time" in lower case is expected not to match "Time". A quote inside a text is refused too.
    const refusal cases[] = {
        {"fewer periods than the variable has", "splitquarters", "NoOfPeriods=4\n",
         batch_code::periods_not_whole_years},
        {"more periods than the variable has", "splitquarters", "NoOfPeriods=12\n",
         batch_code::periods_not_whole_years},
        {"periods that are not whole years", "splitmonths", "NoOfPeriods=8\n", batch_code::periods_not_whole_years},
        {"no such time variable", "splitquarters", "NoOfPeriods=8\nVariableName=time\n",
         batch_code::time_variable_missing},
        {"a quote in a text", "splitquarters", "NoOfPeriods=8\n[Text]\nQuarter2=Q\"2\n", batch_code::text_holds_quote},
        {"the contents variable", "splitquarters", "NoOfPeriods=8\n", batch_code::time_variable_is_contents},
    };
    // The time variable as the contents variable: the input is sound, the
    // split would leave its contents statements naming no variable.
    const std::string contents = dir + "/contents.zt";
    // This input names Time as its contents variable and gives a UNITS statement keyed by one of
    // its values.
    write_bytes(contents, time_table(8, true, "\"region\"", "\"Time\"",
                                     "CONTVARIABLE=\"Time\";\r\nUNITS(\"2001Q1\")=\"u1\";\r\n"));
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // The output file is seeded before each case, so the test can show that a refusal leaves
        // it untouched.
        write_bytes(out, "existing");
        // Only the contents case reads the contents.zt input. Every other case reads in.zt.
        const int code = run_query(query(dir, c.function, c.name == std::string("the contents variable") ? contents : in,
                                         out, c.keys));
        EXPECT_EQ(code, c.code);
        // Refusals are reported as coming from "check", followed by the case's code.
        EXPECT_EQ(read_bytes(dir + "/status.txt"), "Error from check: " + std::to_string(c.code));
        EXPECT_EQ(read_bytes(out), "existing");
    }
    // A missing input is a file error; nothing is created.
    platform::remove_file(out);
    // With no input file the run returns 400, and the output was removed first so the test can
    // show that none is created.
    EXPECT_EQ(run_query(query(dir, "splitquarters", dir + "/none.zt", out, "NoOfPeriods=8\n")), 400);
    EXPECT_FALSE(platform::file_exists(out));
}


// The two forms of the query read one set of settings: a step that gives
// every element writes the table that an INI query giving every key
// writes, and one that gives only the periods takes the same defaults.
TEST(TimeSplit, TheXmlStepReadsWhatTheIniKeysRead) {
    const std::string dir = scratch_dir("timesplit_forms");
    for (const bool quarters : {true, false}) {
        const std::string function = quarters ? "splitquarters" : "splitmonths";
        SCOPED_TRACE(function);
        const int per_year = quarters ? 4 : 12;
        const std::string in = dir + "/in.zt";
        // Two years of periods: 8 quarters or 24 months.
        write_bytes(in, time_table(2 * per_year, quarters, "\"region\"", "\"Time\""));
        const std::string periods = std::to_string(2 * per_year);
        const std::string kind = quarters ? "Quarter" : "Month", element = quarters ? "quarter" : "month";
        // Every period's text its own, so that one read for another shows.
        std::string keys = "VariableName=Time\nNoOfPeriods=" + periods + "\nFirstyear=1990\n[Text]\nYeartext=Y\n" +
                           kind + "text=P\n";
        std::string elements = "<variablename>Time</variablename>\n<noofperiods>" + periods +
                               "</noofperiods>\n<firstyear>1990</firstyear>\n<yeartext>Y</yeartext>\n<" + element +
                               "text>P</" + element + "text>\n";
        std::vector<std::string> texts_given;
        // The per-period keys are written from the last period down to the first. Inserting each
        // text at the front still leaves texts_given as p1 to pN, so matching shows the texts are
        // taken by key name, not by position in the file.
        for (int k = per_year; k >= 1; --k) {
            const std::string n = std::to_string(k), text = "p" + n;
            // For example, with quarters this writes "Quarter4=p4" first and "Quarter1=p1" last.
            keys += kind + n + "=" + text + "\n";
            elements += "<" + element + n + ">" + text + "</" + element + n + ">\n";
            texts_given.insert(texts_given.begin(), text);
        }
        struct form_case {
            const char* name;
            std::string keys, elements;
            std::vector<std::string> texts;
        };
        std::vector<std::string> texts_default;
        for (int k = 1; k <= per_year; ++k) texts_default.push_back(kind + " " + std::to_string(k));
        // The first case gives every setting and the second gives only the periods. Both forms
        // must agree in each case.
        const form_case cases[] = {
            {"every setting given", keys, elements, texts_given},
            {"the defaults", "NoOfPeriods=" + periods + "\n", "<noofperiods>" + periods + "</noofperiods>\n",
             texts_default},
        };
        for (const form_case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string ini_out = dir + "/ini.zt", xml_out = dir + "/xml.zt";
            // The INI run writes ini.zt and reports to status.txt. The XML step reports to its own
            // xml_status.txt.
            ASSERT_EQ(run_query(query(dir, function, in, ini_out, c.keys)), 0);
            const std::string xml = dir + "/q.xml";
            // The XML step carries the same file names and settings as the INI query, each as a
            // lower-case element.
            write_bytes(xml, "<?xml version=\"1.0\"?>\n<ztqueries>\n<ztquery step=\"1\">\n<function>" + function +
                                 "</function>\n<infile>" + in + "</infile>\n<outfile>" + xml_out +
                                 "</outfile>\n<errorfile>" + dir + "/xml_status.txt</errorfile>\n" + c.elements +
                                 "</ztquery>\n</ztqueries>\n");
            ASSERT_EQ(run_query(xml), 0);
            const auto r = read_table(xml_out);
            ASSERT_EQ(r.code, 0);
            ASSERT_EQ(r.table.variables.size(), 3u);
            // The period texts are p1 to pN when given, and "Quarter 1" and so on by default.
            EXPECT_EQ(texts(r.table.variables[2]), c.texts);
            // The two outputs must be byte for byte the same.
            EXPECT_EQ(read_bytes(xml_out), read_bytes(ini_out));
        }
    }
}

}  // namespace
