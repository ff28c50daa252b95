// The HTML pages, the fragment and the delimited files through zenrun: the
// functions html1, html2, asp, prnmatrix and prntable in INI queries and
// XML steps, their arguments, and the status line of every outcome. A
// failure never touches the output that was there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/zenrun.h"
#include "platform/globalmem.h"
#include "support/table_files.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// The folder is made once and kept in a static, so every query, table and status file in this file
// shares it, and status.txt is rewritten by each run.
std::string dir() {
    static std::string d = scratch_dir("html_zenrun");
    return d;
}

const std::string& head = testing_support::small_table_head;
const std::string two_by_two =
    "DECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\";";

// Writes dir()/name as head, the statements, then "DATA=\n", the data and ";\n", and returns the
// path.
std::string table(const std::string& name, const std::string& statements, const std::string& data) {
    return testing_support::small_table_file(dir(), name, statements, data);
}

std::string ini_query(const std::string& function, const std::string& in, const std::string& out,
                      const std::string& more = {}) {
    static int n = 0;
    // The counter is never reset, so no query overwrites one that an earlier test wrote.
    const std::string path = dir() + "/q" + std::to_string(++n) + ".ini";
    write_bytes(path, "[Files]\r\nInfile=" + in + "\r\nOutfile=" + out + "\r\nErrorfile=" + dir() +
                          "/status.txt\r\n[Query]\r\nFunction=" + function + "\r\n" + more);
    return path;
}

const std::vector<std::string> functions = {"html1", "html2", "asp", "prnmatrix", "prntable"};

TEST(HtmlZenrun, EveryFunctionAndItsStatusLines) {
    const std::string good = table("good.zt", two_by_two, "1.5 \"..\" 3 4");
    const std::string out = dir() + "/out.txt";
    const std::string status = dir() + "/status.txt";
    struct failure_case {
        const char* name;
        std::string in;
        std::string out;
        int code;
    };
    const std::vector<failure_case> failures = {
        {"no input", dir() + "/missing.zt", out, 400},
        // zenrun refuses an output, or the notes file beside it, over its
        // input itself (713, the check line).
        {"the notes file over the input", table("t1notes.txt", two_by_two + "DATANOTECELL(\"*\",\"*\")=\"n\";", "1 2 3 4"),
         dir() + "/t1.txt", 713},
        {"a second DESCRIPTION", table("descr.zt", "DESCRIPTION=\"d\";DESCRIPTION=\"e\";" + two_by_two, "1 2 3 4"), out,
         105},
        {"HIERARCHYLEVELS without digits", table("levels.zt", two_by_two + "HIERARCHYLEVELS(\"r\")=x;", "1 2 3 4"),
         out, 201},
        {"a 2x2 table of 3 cells", table("short.zt", two_by_two, "1 2 3"), out, 100},
    };
    for (const std::string& f : functions) {
        SCOPED_TRACE(f);
        write_bytes(out, "old");
        // Symbol2 gives the text for the ".." cell, so the second cell is written as "two".
        EXPECT_EQ(run_query(ini_query(f, good, out, "[Data]\r\nSymbol2=two\r\ndelim=tab\r\n")), 0);
        EXPECT_EQ(read_bytes(status), f + " ended OK ");
        const std::string written = read_bytes(out);
        EXPECT_NE(written.find("two"), std::string::npos) << written;
        // rfind at 0 tests the prefix: only prnmatrix and prntable write delimited rows, with tabs
        // from delim=tab.
        if (f.rfind("prn", 0) == 0) {
            EXPECT_NE(written.find("\"a\"\t1.5\ttwo\r\n"), std::string::npos) << written;
        }
        for (const failure_case& c : failures) {
            SCOPED_TRACE(c.name);
            write_bytes(c.out, "old");
            EXPECT_EQ(run_query(ini_query(f, c.in, c.out)), c.code);
            EXPECT_EQ(read_bytes(status), "Error from " + (c.code > 700 ? "check" : f) + ": " + std::to_string(c.code));
            EXPECT_EQ(read_bytes(c.out), "old");
        }
        // The output t1.txt would put its notes in t1notes.txt, which is the input. After the 713
        // the input still holds its own bytes.
        EXPECT_EQ(read_bytes(dir() + "/t1notes.txt"), head + two_by_two + "DATANOTECELL(\"*\",\"*\")=\"n\";DATA=\n1 2 3 4;\n");

        // Cell memory that cannot be had: a keyed table is loaded. A code
        // above 700 ends with the check line.
        const std::string keyed = table("keyed.zt", two_by_two + "KEYS(\"r\")=VALUES;", "\"a\",1 2\n\"b\",3 4");
        // Makes the next global memory lock fail, so loading the keyed table ends with 801.
        platform::fail_next_global_lock();
        EXPECT_EQ(run_query(ini_query(f, keyed, out)), 801);
        EXPECT_EQ(read_bytes(status), "Error from check: 801");
        EXPECT_EQ(read_bytes(out), "old");
    }

    // The reader's language code of the fragment holds 3 characters.
    write_bytes(out, "old");
    // "abcd" has four characters, one too many, so the query ends with 745 before any output is
    // written.
    EXPECT_EQ(run_query(ini_query("asp", good, out, "ztlang=abcd\r\n")), 745);
    EXPECT_EQ(read_bytes(status), "Error from check: 745");
    EXPECT_EQ(read_bytes(out), "old");
}

TEST(HtmlZenrun, XmlStepsWithTheirOptions) {
    const std::string good = table("xml.zt", two_by_two, "1.5 \"..\" 3 4000");
    std::string steps;
    int n = 0;
    // Each call appends one numbered ztquery with its own x<n>.txt output and x<n>.status file, so
    // each step can be checked on its own.
    auto step = [&](const std::string& function, const std::string& in, const std::string& options) {
        ++n;
        steps += "<ztquery step=\"" + std::to_string(n) + "\">\n<function>" + function + "</function>\n<infile>" + in +
                 "</infile>\n<outfile>" + dir() + "/x" + std::to_string(n) + ".txt</outfile>\n<errorfile>" + dir() +
                 "/x" + std::to_string(n) + ".status</errorfile>\n" + options + "</ztquery>\n";
    };
    for (const std::string& f : functions) step(f, good, f == "prnmatrix" ? "<delimiter>tab</delimiter>\n" : "");
    // Options held from an earlier step: the delimiter of prntable.
    step("prntable", good, "");
    step("asp", good,
         "<stubtype>2</stubtype>\n<completeinfo>9</completeinfo>\n<guilanguage>3x</guilanguage>\n"
         "<decimalpoint>,</decimalpoint>\n<thousand>1</thousand>\n");
    // Steps 8 and 9 fail with 400 and 100. Each writes only its own status, and the run goes on
    // past step 8.
    step("html1", dir() + "/missing.zt", "");
    step("prnmatrix", table("xshort.zt", two_by_two, "1 2 3"), "");
    const std::string query = dir() + "/q.xml";
    write_bytes(query, "<ztqueries>\n<symbol1>.</symbol1>\n<symbol2>two</symbol2>\n" + steps + "</ztqueries>\n");
    // The run returns 100, the code of step 9, the last step.
    EXPECT_EQ(run_query(query), 100);
    // Steps 1 to 5 run the functions in order, step 6 is prntable again and step 7 is asp.
    for (int i = 1; i <= 7; ++i) {
        const std::string function = i <= 5 ? functions[static_cast<std::size_t>(i - 1)] : i == 6 ? "prntable" : "asp";
        EXPECT_EQ(read_bytes(dir() + "/x" + std::to_string(i) + ".status"), function + " ended OK ") << i;
        EXPECT_NE(read_bytes(dir() + "/x" + std::to_string(i) + ".txt").find("two"), std::string::npos) << i;
    }
    EXPECT_NE(read_bytes(dir() + "/x4.txt").find("\"a\"\t1.5\ttwo\r\n"), std::string::npos);
    EXPECT_NE(read_bytes(dir() + "/x6.txt").find("\" \"\t\"x\"\t\"y\"\r\n\"a\"\t1.5\ttwo\r\n"), std::string::npos);
    const std::string fragment = read_bytes(dir() + "/x7.txt");
    EXPECT_NE(fragment.find("<%langIndex = 3%>"), std::string::npos);
    EXPECT_NE(fragment.find("<td nowrap>4 000,0</td>"), std::string::npos) << fragment;
    EXPECT_EQ(read_bytes(dir() + "/x8.status"), "Error from html1: 400");
    EXPECT_EQ(read_bytes(dir() + "/x9.status"), "Error from prnmatrix: 100");
}

TEST(HtmlZenrun, TheProgram) {
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    const std::string good = table("program.zt", two_by_two, "1 2 3 4");
    const std::string out = dir() + "/program.htm";
    std::string output;
    // The program and query paths are put in single quotes for the shell.
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + ini_query("html2", good, out) + "'", output), 0);
    EXPECT_EQ(read_bytes(dir() + "/status.txt"), "html2 ended OK ");
    EXPECT_NE(read_bytes(out).find("<TABLE BORDER>"), std::string::npos);
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + ini_query("html2", dir() + "/none.zt", out) + "' 2>&1",
                          output),
              400 % 256);  // what an exit code holds of 400
    EXPECT_EQ(read_bytes(dir() + "/status.txt"), "Error from html2: 400");
    EXPECT_NE(output.find("Error from html2: 400"), std::string::npos) << output;
}

}  // namespace
