// XML query files: the tag reader's rules, the header settings, the chain
// of steps with their status files, the variable lists and the options that
// carry from step to step.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/codes.h"
#include "batch/xml_query.h"
#include "batch/xml_steps.h"
#include "batch/xml_tags.h"
#include "batch/zenrun.h"
#include "core/state.h"
#include "platform/stream.h"
#include "support/table_builders.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Region has five values with one-letter codes. Time has ten quarters, 2001Q1 to 2003Q2, which its
// TIMEVAL range also spans. DECIMALS is 1.
const char* const small_table =
    "CHARSET=\"ANSI\";\r\nMATRIX=\"M\";\r\nSUBJECT-AREA=\"A\";\r\nSUBJECT-CODE=\"C\";\r\nTITLE=\"T\";\r\n"
    "CONTENTS=\"C\";\r\nUNITS=\"u\";\r\nDECIMALS=1;\r\nSTUB=\"region\";\r\nHEADING=\"Time\";\r\n"
    "VALUES(\"region\")=\"north\",\"south\",\"east\",\"west\",\"mid\";\r\n"
    "CODES(\"region\")=\"N\",\"S\",\"E\",\"W\",\"M\";\r\n"
    "VALUES(\"Time\")=\"2001Q1\",\"2001Q2\",\"2001Q3\",\"2001Q4\",\"2002Q1\",\"2002Q2\",\"2002Q3\",\"2002Q4\","
    "\"2003Q1\",\"2003Q2\";\r\nTIMEVAL(\"Time\")=TLIST(Q1,\"20011\"-\"20032\");\r\nDATA=\r\n";

// The cell at row r and column c is 10r + c + 0.5, written as text. Row 4, column 9 gives "49.5".
std::string table_with_cells() {
    std::string t = small_table;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 10; ++c) t += std::to_string(r * 10 + c) + ".5 ";
        t += "\r\n";
    }
    return t + ";\r\n";
}

// One step of a query file. An empty status leaves out the <errorfile> element.
struct step {
    std::string function, in, out, status, options;
};

// The header goes right after <ztqueries>. Steps are numbered from 1 in vector order, and each
// step's options follow its file elements.
std::string xml_file(const std::string& header, const std::vector<step>& steps) {
    std::string x = "<?xml version=\"1.0\"?>\n<ztqueries>\n" + header;
    int n = 0;
    for (const step& s : steps) {
        x += "<ztquery step=\"" + std::to_string(++n) + "\">\n<function>" + s.function + "</function>\n<infile>" +
             s.in + "</infile>\n<outfile>" + s.out + "</outfile>\n";
        // A step without an <errorfile> is used to test steps that must not run.
        if (!s.status.empty()) x += "<errorfile>" + s.status + "</errorfile>\n";
        x += s.options + "</ztquery>\n";
    }
    return x + "</ztqueries>\n";
}

std::string write_query(const std::string& dir, const std::string& body) {
    // Counts across every test in the process, so each query file gets a new name and none
    // overwrites another.
    static int count = 0;
    std::string path = dir + "/q" + std::to_string(++count) + ".xml";
    write_bytes(path, body);
    return path;
}

// The rows with a stand-in for one function that records what the run
// passes it.
xml_rows rows_recording(const char* function, std::vector<std::array<std::optional<std::string>, 16>>& slots,
                        std::vector<std::map<std::string, std::string, std::less<>>>& options, int result = 0) {
    // Copies the dispatch table and replaces only the call of the row whose first name matches.
    // The lambda captures slots and options by reference, so they must outlive the run. It records
    // the 16 selection slots and the options of each call, then returns result as the step's code.
    xml_rows rows = xml_dispatch_table();
    for (xml_row& row : rows) {
        if (row.functions.front() == std::string_view(function)) {
            row.call = [&slots, &options, result](xml_run& run, xml_tags&) {
                slots.push_back(listed_selections(run));
                options.push_back(run.options);
                return result;
            };
        }
    }
    return rows;
}

TEST(XmlTags, ReaderRules) {
    const std::string dir = scratch_dir("xml_tags");
    write_bytes(dir + "/t.xml", "<a>one</a>\n  <b>two</b>\n\t \t<c x=\"1\">three<d>\n");
    auto file = platform::stream::open(dir + "/t.xml", "r");
    xml_tags tags(*file);
    // next_element moves to the next element, while next moves to the next tag of any kind.
    ASSERT_TRUE(tags.next_element());
    EXPECT_EQ(tags.tag(), "<a>");
    EXPECT_EQ(tags.line(), 1u);
    EXPECT_EQ(tags.value(), "one");
    // The rest of the closing tag and the line end are tags that begin with
    // something else than '<'.
    ASSERT_TRUE(tags.next());
    // Reading the value consumed the '<' of the closing tag, so the next tag starts at "/a>".
    EXPECT_EQ(tags.tag(), "/a>");
    ASSERT_TRUE(tags.next());
    EXPECT_EQ(tags.tag(), "\n");
    EXPECT_EQ(tags.line(), 1u);
    // Blanks and TABs before an element are no part of it: the indented
    // elements are read as they stand.
    ASSERT_TRUE(tags.next());
    EXPECT_EQ(tags.tag(), "<b>");
    EXPECT_EQ(tags.line(), 2u);
    EXPECT_EQ(tags.value(), "two");
    // next_element passes over "/b>" and the line end to reach the third line's element.
    ASSERT_TRUE(tags.next_element());
    EXPECT_TRUE(tags.is("<c x="));
    EXPECT_EQ(tags.line(), 3u);
    EXPECT_EQ(tags.value(), "three");  // its '<' consumed: "d>" is what follows
    ASSERT_TRUE(tags.next());
    EXPECT_EQ(tags.tag(), "d>");
    // The unclosed <d> still ends with '>' on its line, so the reader reports no fault.
    EXPECT_FALSE(tags.malformed());
    EXPECT_EQ(tags.fault(), "");
}

// A damaged query ends with its code and says on which line and what is
// wrong there, and that no step ran (or how many did before it); nothing
// of the damaged step runs.
TEST(XmlQuery, MalformedFilesAreRefused) {
    const std::string dir = scratch_dir("xml_malformed");
    const std::string status = dir + "/s.txt";
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    struct bad {
        const char* name;
        std::string body;
        int code;
        std::string said;  // after the query file's path
    };
    const std::string step_head = "<function>text</function>\n<infile>" + in + "</infile>\n<outfile>" + dir +
                                  "/out.txt</outfile>\n<errorfile>" + status + "</errorfile>\n";
    const std::string text_options = "<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n";
    const std::string no_step = "; no step ran";
    const std::string one_step = "; 1 step ran before it: the status files that they name tell their outcome";
    // Each case gives its file's bytes, the code it expects and the message after the file's path.
    // Only "a later element left open" has a whole step before the damage, so only that case
    // expects one step to run.
    const bad cases[] = {
        {"a NUL byte", "<?xml version=\"1.0\"?>\n<ztquery step=\"1\">\n<function>te" + std::string(1, '\0') + "xt",
         733, " is not text zenrun reads: line 3 holds a NUL byte" + no_step},
        {"a UTF-16 byte order mark", "\xFF\xFE<\0z\0", 733,
         " is not text zenrun reads: it begins with a UTF-16 or UTF-32 byte order mark" + no_step},
        {"a 1 MB attribute", "<ztquery step=\"1\">\n<function a=\"" + std::string(1 << 20, 'x') + "\">text</function>\n",
         733, " line 2: a tag longer than 999 characters" + no_step},
        {"a 5000-character value", "<ztquery step=\"1\">\n" + step_head + "<rowlength>" + std::string(5000, '8') +
         "</rowlength>\n", 733, " line 6: the value of <rowlength> is longer than 4999 characters" + no_step},
        {"an element left open", "<ztquery step=\"1\">\n<function\n>text</function>\n", 733,
         " line 2: <function is not closed by '>' before its line ends" + no_step},
        {"a step without its status file",
         "<ztquery step=\"1\">\n<function>text</function>\n<infile>a</infile>\n<outfile>b</outfile>\n", 733,
         " line 1: the step <ztquery step=\"1\"> names no <errorfile> before the next step or the end of the file: "
         "it did not run" + no_step},
        {"a step that the file ends in", "<ztqueries>\n<ztquery step=\"1\">\n", 733,
         " line 2: the step <ztquery step=\"1\"> names no <errorfile> before the next step or the end of the file: "
         "it did not run" + no_step},
        {"a first step numbered past any number", "<ztquery step=\"99999999999999999999\">\n" + step_head, 733,
         " line 1: the step number of <ztquery step=\"99999999999999999999\"> is larger than 2147483647" + no_step},
        {"a step 1 numbered past any number", "<ztquery step=\"12147483648\">\n" + step_head, 733,
         " line 1: the step number of <ztquery step=\"12147483648\"> is larger than 2147483647" + no_step},
        {"a later step numbered past any number",
         "<ztquery step=\"1\">\n" + step_head + text_options + "<ztquery step=\"99999999999999999999\">\n" + step_head,
         733, " line 8: the step number of <ztquery step=\"99999999999999999999\"> is larger than 2147483647" + no_step},
        {"a later element left open", "<ztquery step=\"1\">\n" + step_head + text_options + "<ztquery step=\"2\">\n<infile\n",
         733, " line 9: <infile is not closed by '>' before its line ends" + one_step},
        {"a header language over three characters", "<ztqueries>\n<ztlangsuffix>toolong</ztlangsuffix>\n"
         "<ztquery step=\"1\">\n" + step_head, 722,
         " line 2: the language of <ztlangsuffix> has 7 characters, more than 3" + no_step},
        {"a function value over 99 characters", "<ztquery step=\"1\">\n<function>" + std::string(100, 'f') +
         "</function>\n", 722, " line 2: the value of <function> is longer than 99 characters" + no_step},
        {"title words over 99 characters", "<text id=\"and\">" + std::string(60, 'a') + "</text>\n<text id=\"by\">" +
         std::string(60, 'b') + "</text>\n<ztquery step=\"1\">\n" + step_head, 723,
         " line 2: the title words reach 122 characters, more than 99" + no_step},
        {"no step", "<ztqueries>\n<rounding>1</rounding>\n</ztqueries>\n", 733,
         ": no step: no line begins with <ztquery step=\"1\">" + no_step},
        {"an empty file", "", 733, ": no step: no line begins with <ztquery step=\"1\">" + no_step},
        {"a step in capitals", "<ztqueries>\n<ZTQUERY step=\"1\">\n" + step_head, 733,
         " line 2: <ZTQUERY step=\"1\"> is not read as a step: the first step begins with <ztquery step=\"1\">" +
             no_step},
        {"no step 1", "<ztqueries>\n<ztquery step=\"2\">\n" + step_head, 733,
         " line 2: <ztquery step=\"2\"> is not read as a step: the first step begins with <ztquery step=\"1\">" +
             no_step},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.name);
        // The output and status files are removed before each case, so a file found afterwards was
        // written by this case.
        std::filesystem::remove(dir + "/out.txt");
        std::filesystem::remove(status);
        const std::string query = write_query(dir, c.body);
        xml_query_end end;
        EXPECT_EQ(run_xml_query(query, xml_dispatch_table(), end), c.code);
        // Messages about the file as a whole, those starting " is not", are prefixed with "the
        // query file". All others begin with the path.
        EXPECT_EQ(end.said, (c.said.starts_with(" is not") ? "the query file " : "") + query + c.said);
        // Only a step read whole before the damage runs.
        EXPECT_EQ(std::filesystem::exists(dir + "/out.txt"), c.said.ends_with(one_step));
        EXPECT_EQ(end.steps_run, c.said.ends_with(one_step) ? 1 : 0);
    }
    xml_query_end end;
    // A missing file returns 400, and the message carries the system's error text.
    EXPECT_EQ(run_xml_query(dir + "/none.xml", xml_dispatch_table(), end), 400);
    EXPECT_EQ(end.said, "the query file " + dir + "/none.xml cannot be read: No such file or directory; no step ran");
    // A directory passed as the query file fails the same way, with its own error text.
    EXPECT_EQ(run_xml_query(dir, xml_dispatch_table(), end), 400);
    EXPECT_EQ(end.said, "the query file " + dir + " cannot be read: Is a directory; no step ran");
}

// A step without its status file does not run, and the step after it
// runs: the run ends with that step's code, and the step that did not run
// is said apart.
TEST(XmlQuery, AStepAfterADamagedOneRunsOn) {
    const std::string dir = scratch_dir("xml_after_damage");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    // Step 1 names no <errorfile> before step 2 opens, and step 2 is complete.
    const std::string query = write_query(
        dir, "<ztquery step=\"1\">\n<function>text</function>\n<infile>" + in + "</infile>\n<outfile>" + dir +
                 "/a.txt</outfile>\n<ztquery step=\"2\">\n<function>text</function>\n<infile>" + in +
                 "</infile>\n<outfile>" + dir + "/b.txt</outfile>\n<errorfile>" + dir +
                 "/s.txt</errorfile>\n<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n</ztquery>\n");
    xml_query_end end;
    // The run ends with step 2's code, 0, and with nothing said.
    EXPECT_EQ(run_xml_query(query, xml_dispatch_table(), end), 0);
    EXPECT_EQ(end.said, "");
    // The skipped step appears only as a warning, which names the query file and the step's line.
    EXPECT_EQ(end.warnings, std::vector<std::string>{query + " line 1: the step <ztquery step=\"1\"> names no "
                                                     "<errorfile> before the next step or the end of the file: it "
                                                     "did not run"});
    // Only step 2 counts as run. Step 1's output file is never made.
    EXPECT_EQ(end.steps_run, 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.txt"));
    EXPECT_EQ(read_bytes(dir + "/s.txt"), "text ended OK ");
}

TEST(XmlQuery, ChainOfStepsWithCarriedOptions) {
    const std::string dir = scratch_dir("xml_chain");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    // A text step with a decimal comma, a time split of its table, then a
    // text step of the split table: the comma carries over.
    const std::vector<step> steps = {
        {"text", in, dir + "/a.txt", dir + "/s1.txt",
         "<rowlength>132</rowlength>\n<pagelength>60</pagelength>\n<marglength>0</marglength>\n"
         "<decimalpoint>,</decimalpoint>\n"},
        {"splitquarters", in, dir + "/split.zt", dir + "/s2.txt",
         "<variablename>Time</variablename>\n<noofperiods>8</noofperiods>\n"},
        {"Text", dir + "/split.zt", dir + "/b.txt", dir + "/s3.txt", ""},
    };
    // The split refuses 8 periods of a variable of 10: the chain goes on.
    EXPECT_EQ(run_query(write_query(dir, xml_file("", steps))), 2);  // the last text step's input is missing
    // Step 1 writes its cells with the decimal comma it was given.
    EXPECT_EQ(read_bytes(dir + "/s1.txt"), "text ended OK ");
    // The split's refusal comes from the step's function here, while the INI refusals name
    // "check".
    EXPECT_EQ(read_bytes(dir + "/s2.txt"), "Error from splitquarters: " + std::to_string(batch_code::periods_not_whole_years));
    // The status names the function as the step spelled it, "Text".
    EXPECT_EQ(read_bytes(dir + "/s3.txt"), "Error from Text: 2");
    // The first cell, 0.5, printed with a decimal comma.
    EXPECT_NE(read_bytes(dir + "/a.txt").find("0,5"), std::string::npos);

    // The options stay the same. The second run differs only in its input table, which is cut to
    // two whole years.
    std::vector<step> fixed = steps;
    fixed[1].options = "<variablename>Time</variablename>\n<noofperiods>8</noofperiods>\n";
    std::string t = table_with_cells();
    // Two whole years of quarters.
    t.replace(t.find(",\"2003Q1\",\"2003Q2\""), 18, "");
    // The 8-character range end "-\"20032\"" becomes "-\"20024\"", so TIMEVAL also stops at
    // 2002Q4.
    t.replace(t.find("-\"20032\""), 8, "-\"20024\"");
    std::string cells;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 8; ++c) cells += std::to_string(r * 10 + c) + ".5 ";
        cells += "\r\n";
    }
    // "DATA=" plus its line break is 7 characters. The new five rows of eight cells replace
    // everything after them.
    t = t.substr(0, t.find("DATA=") + 7) + cells + ";\r\n";
    write_bytes(in, t);
    // All three steps now succeed. Step 3 reads the split table that step 2 wrote, so the steps
    // pass their tables on through split.zt.
    EXPECT_EQ(run_query(write_query(dir, xml_file("", fixed))), 0);
    EXPECT_EQ(read_bytes(dir + "/s2.txt"), "splitquarters ended OK ");
    EXPECT_EQ(read_bytes(dir + "/s3.txt"), "Text ended OK ");
    const std::string page = read_bytes(dir + "/b.txt");
    EXPECT_NE(page.find("Quarter 4"), std::string::npos);
    // The last cell at row 4, column 7 is 47.5, shown as "47,5".
    EXPECT_NE(page.find("47,5"), std::string::npos);  // last cell, with the carried comma
}

TEST(XmlQuery, EqualInputAndOutputEndTheChain) {
    const std::string dir = scratch_dir("xml_same");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    const std::string opts = "<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n";
    // Step 2's output "IN.zt" differs from its input only in letter case, and the run refuses it
    // as the same file.
    EXPECT_EQ(run_query(write_query(dir, xml_file("", {{"text", in, dir + "/a.txt", dir + "/s1.txt", opts},
                                                        {"text", in, dir + "/IN.zt", dir + "/s2.txt", opts},
                                                        {"text", in, dir + "/c.txt", dir + "/s3.txt", opts}}))),
              batch_code::same_in_out);
    EXPECT_EQ(read_bytes(dir + "/s1.txt"), "text ended OK ");
    EXPECT_EQ(read_bytes(dir + "/s2.txt"), "Error from check: 713");
    // Step 3 never runs, so its status file is never written.
    EXPECT_FALSE(platform::file_exists(dir + "/s3.txt"));
}

TEST(XmlQuery, AnOutputOverTheLabelFileEndsTheChain) {
    // The exports of XML steps read their labels from "*" in the working
    // folder.
    const std::string dir = scratch_dir("xml_label");
    // The working folder is saved so it can be restored before the expectations run. An early
    // failure therefore cannot leave the test in the scratch folder.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const std::string in = dir + "/in.zt";
    const std::string labels = "[Notes]\r\nLastupdated=Updated on\r\n";
    write_bytes(in, table_with_cells());
    // The labels file is named "*", and the excel step's output "*" names the same file.
    write_bytes(dir + "/*", labels);
    const std::string opts = "<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n";
    const int code = run_query(write_query(dir, xml_file("", {{"text", in, dir + "/a.txt", dir + "/s1.txt", opts},
                                                               {"excel", in, "*", dir + "/s2.txt", ""}})));
    std::filesystem::current_path(here);
    EXPECT_EQ(code, batch_code::same_in_out);
    EXPECT_EQ(read_bytes(dir + "/s1.txt"), "text ended OK ");
    EXPECT_EQ(read_bytes(dir + "/s2.txt"), "Error from check: 713");
    // The refusal leaves the labels file's bytes as they were.
    EXPECT_EQ(read_bytes(dir + "/*"), labels);
}

TEST(XmlQuery, StepsOfUnknownAndUnbuiltFunctions) {
    const std::string dir = scratch_dir("xml_unknown");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    // An unknown function and one that XML queries do not offer (ZTML, an
    // INI function) run nothing and say so; a step missing its status file
    // is skipped and the step after it still runs.
    std::string body = xml_file("", {{"nosuch", in, dir + "/a", dir + "/s1.txt", "<x>1</x>\n"},
                                     {"ZTML", in, dir + "/b", dir + "/s2.txt", ""},
                                     {"text", in, dir + "/c.txt", "", ""},
                                     {"text", in, dir + "/d.txt", dir + "/s4.txt", "<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n"}});
    EXPECT_EQ(run_query(write_query(dir, body)), 0);
    // Both the unknown function and ZTML report 704, and neither writes its output.
    EXPECT_EQ(read_bytes(dir + "/s1.txt"), "Error from nosuch: 704");
    EXPECT_EQ(read_bytes(dir + "/s2.txt"), "Error from ZTML: 704");
    EXPECT_FALSE(platform::file_exists(dir + "/b"));
    EXPECT_FALSE(platform::file_exists(dir + "/c.txt"));
    EXPECT_EQ(read_bytes(dir + "/s4.txt"), "text ended OK ");
}

TEST(XmlQuery, HeaderSettings) {
    const std::string dir = scratch_dir("xml_header");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    std::string seen_symbols, seen_words, seen_lang;
    // Only the text row's call is replaced. It records what the header set while the step ran and
    // then returns 0.
    xml_rows rows = xml_dispatch_table();
    for (xml_row& row : rows)
        if (row.functions.front() == "text")
            row.call = [&](xml_run& run, xml_tags&) {
                seen_symbols = run.export_symbols();
                seen_words = run.title_words;
                seen_lang = core_globals().lang_suffix;
                return 0;
            };
    const std::string steps = "<ztquery step=\"1\">\n<function>text</function>\n<infile>" + in +
                              "</infile>\n<outfile>o</outfile>\n<errorfile>" + dir + "/s.txt</errorfile>\n";
    // Three text ids are joined with ';' in order. The <symbol1> line is indented with a tab.
    EXPECT_EQ(run_xml_query(write_query(dir, "<ztlangsuffix>en</ztlangsuffix>\n<text id=\"and\">and</text>\n"
                                             "<text id=\"by\">by</text>\n<text id=\"unit\">unit</text>\n"
                                             "\t<symbol1>x</symbol1>\n" + steps),
                            rows),
              0);
    EXPECT_EQ(seen_words, "and;by;unit");
    EXPECT_EQ(seen_lang, "en");
    // The indented symbol element is read as it stands.
    EXPECT_EQ(seen_symbols, "x;");
    // Checked after the run, the language is empty again.
    EXPECT_EQ(core_globals().lang_suffix, "");  // the run leaves the language as it found it
    // A language value that starts with blanks is expected to leave the language empty. Each
    // symbol given is joined with ';'.
    EXPECT_EQ(run_xml_query(write_query(dir, "<ztlangsuffix>  en</ztlangsuffix>\n<symbol1>a</symbol1>\n"
                                             "<symbol2>b</symbol2>\n" + steps),
                            rows),
              0);
    EXPECT_EQ(seen_lang, "");
    EXPECT_EQ(seen_symbols, "a;b;");
    // A language of seven characters returns value_too_long.
    EXPECT_EQ(run_xml_query(write_query(dir, "<ztlangsuffix>toolong</ztlangsuffix>\n" + steps), rows),
              batch_code::value_too_long);
}

// Builds one <variable> element: its order and name, an optional <valuespecification>, and the
// values numbered from 1 in the order given.
std::string variable(int order, const std::string& name, const std::vector<std::string>& values,
                     const std::string& spec = {}) {
    std::string v = "<variable order=\"" + std::to_string(order) + "\" name=\"" + name + "\">\n";
    if (!spec.empty()) v += "<valuespecification>" + spec + "</valuespecification>\n";
    v += "<values>\n";
    int n = 0;
    for (const std::string& value : values)
        v += "<value order=\"" + std::to_string(++n) + "\">" + value + "</value>\n";
    return v + "</values>\n</variable>\n";
}

TEST(XmlQuery, SelectionVariableLists) {
    const std::string dir = scratch_dir("xml_selection");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    struct list_case {
        const char* name;
        std::string options;
        int code;
        std::string region, time;  // the two slots; "-" for absent
    };
    // Selections are numbers in the table's value order, kept in the order they were listed: W,N
    // gives 4,1. "*" selects every value and "elimination" gives "". Option 1 selects the last
    // period, 10. Option 2 with 2001Q3, the third period, selects the last three, 8,9,10. Option 3
    // runs from 2003Q1, the ninth period, giving 9,10.
    const list_case cases[] = {
        {"texts and codes", "<noofvar>2</noofvar>\n" + variable(1, "region", {"south", "mid"}) +
                                variable(2, "Time", {"2001Q2"}),
         0, "2,5", "2"},
        {"codes", "<noofvar>1</noofvar>\n" + variable(1, "region", {"W", "N"}, "code"), 0, "4,1", "-"},
        {"all and elimination", "<noofvar>2</noofvar>\n" + variable(1, "region", {"*"}) + variable(2, "Time", {"elimination"}),
         0, "1,2,3,4,5", ""},
        {"time option 1", "<timeoption>1</timeoption>\n<noofvar>2</noofvar>\n" + variable(1, "region", {"north"}) +
                              variable(2, "Time", {"2001Q1"}),
         0, "1", "10"},
        {"time option 2", "<timeoption>2</timeoption>\n<noofvar>2</noofvar>\n" + variable(1, "region", {"north"}) +
                              variable(2, "Time", {"2001Q3"}),
         0, "1", "8,9,10"},
        {"time option 3", "<timeoption>3</timeoption>\n<noofvar>2</noofvar>\n" + variable(1, "region", {"north"}) +
                              variable(2, "Time", {"2003Q1"}),
         0, "1", "9,10"},
        {"variable out of order", "<noofvar>1</noofvar>\n" + variable(2, "region", {"north"}), 716, "", ""},
        {"variable at another place", "<noofvar>1</noofvar>\n" + variable(1, "Time", {"2001Q1"}), 716, "", ""},
        {"no such variable", "<noofvar>1</noofvar>\n" + variable(1, "regio", {"north"}), 714, "", ""},
        {"no such value", "<noofvar>1</noofvar>\n" + variable(1, "region", {"nowhere"}), 715, "", ""},
    };
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::array<std::optional<std::string>, 16>> slots;
        std::vector<std::map<std::string, std::string, std::less<>>> options;
        // Both steps reach the recording call, even though the second is spelled "Selection".
        xml_rows rows = rows_recording("selection", slots, options);
        const std::string status = dir + "/s.txt";
        // A first step selects both variables, so that a later step that
        // lists one of them does not inherit the other's selection.
        const std::string first = "<noofvar>2</noofvar>\n" + variable(1, "region", {"east"}) + variable(2, "Time", {"2001Q1"});
        // Both steps share one status file, so after a refusal it holds the second step's error.
        const int code = run_xml_query(write_query(dir, xml_file("", {{"selection", in, dir + "/o1.zt", status, first},
                                                                       {"Selection", in, dir + "/o2.zt", status, c.options}})),
                                       rows);
        EXPECT_EQ(code, c.code);
        if (c.code != 0) {
            // Refusals are reported from "check" with the case's code.
            EXPECT_EQ(read_bytes(status), "Error from check: " + std::to_string(c.code));
            continue;
        }
        ASSERT_EQ(slots.size(), 2u);
        // Slot 0 is region and slot 1 is Time. value_or("-") tells an absent slot from an empty
        // one.
        EXPECT_EQ(slots[1][0].value_or("-"), c.region);
        EXPECT_EQ(slots[1][1].value_or("-"), c.time);
        // A step that lists two variables leaves the other 14 slots absent.
        for (std::size_t i = 2; i < 16; ++i) EXPECT_FALSE(slots[1][i].has_value());
    }
}

TEST(XmlQuery, CalculationFileCalculationValueOrderAndTextCode) {
    const std::string dir = scratch_dir("xml_calc");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    const std::string status = dir + "/s.txt";
    {
        std::vector<std::array<std::optional<std::string>, 16>> slots;
        std::vector<std::map<std::string, std::string, std::less<>>> options;
        xml_rows rows = rows_recording("calculation", slots, options);
        // The first calculation step of a run without an operation: 706.
        EXPECT_EQ(run_xml_query(write_query(dir, xml_file("", {{"calculation", in, dir + "/o.zt", status,
                                                                 "<includeexclude>i</includeexclude>\n"}})),
                                rows),
                  batch_code::no_operation);
        EXPECT_EQ(read_bytes(status), "Error from check: 706");
        const std::string calc = "<operation>sum</operation>\n<includeexclude>incl</includeexclude>\n"
                                 "<newvalue>both</newvalue>\n<newcode>B</newcode>\n<variable name=\"Time\">\n<values>\n"
                                 "<value order=\"1\">2001Q1</value>\n<value order=\"2\">2001Q3</value>\n</values>\n"
                                 "</variable>\n";
        // The second step gives an operation but no new value. The run expects no_newvalue rather
        // than the first step's value.
        EXPECT_EQ(run_xml_query(write_query(dir, xml_file("", {{"calculation", in, dir + "/o.zt", status, calc},
                                                                 {"calculation", in, dir + "/o2.zt", status,
                                                                  "<operation>sum</operation>\n"}})),
                                rows),
                  batch_code::no_newvalue);  // the new value belongs to the step that gave it
        // Only the first step reached the call.
        ASSERT_EQ(slots.size(), 1u);
        EXPECT_EQ(slots[0][0].value_or("-"), "");
        // Region's slot is present but empty. Time's slot lists 2001Q1 and 2001Q3 by position.
        EXPECT_EQ(slots[0][1].value_or("-"), "1,3");
        // The new value and its code are joined with '#'.
        EXPECT_EQ(options[0]["newvalue"], "both#B");
        EXPECT_EQ(options[0]["includeexclude"], "m");
    }
    {
        std::vector<std::array<std::optional<std::string>, 16>> slots;
        std::vector<std::map<std::string, std::string, std::less<>>> options;
        xml_rows rows = rows_recording("filecalculation", slots, options);
        int flag = -1;
        // Replaces the recording call so the test can read the has_constant number of the step's
        // values.
        for (xml_row& row : rows)
            if (row.functions.front() == "filecalculation")
                row.call = [&](xml_run& run, xml_tags&) {
                    flag = step_values(run, *find_operation("filecalculation")).number("has_constant");
                    options.push_back(run.options);
                    return 0;
                };
        EXPECT_EQ(run_xml_query(write_query(dir, xml_file("", {{"filecalculation", in, dir + "/o.zt", status,
                                                                 "<operation>linktab</operation>\n"}})),
                                rows),
                  0);
        // A linktab operation with no other element sets has_constant to 1 and the option constant
        // to "1".
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(options[0]["constant"], "1");
    }
    {
        std::vector<std::array<std::optional<std::string>, 16>> slots;
        std::vector<std::map<std::string, std::string, std::less<>>> options;
        xml_rows rows = rows_recording("valueorder", slots, options);
        // The order attributes 1, 2 and 10 leave a gap, and the list still follows them.
        const std::string order = "<variable name=\"region\">\n<values>\n<value order=\"1\" code=\"3\">c</value>\n"
                                  "<value order=\"2\" code=\"1\">a</value>\n<value order=\"10\" code=\"12\">b</value>\n"
                                  "</values>\n</variable>\n";
        EXPECT_EQ(run_xml_query(write_query(dir, xml_file("", {{"valueorder", in, dir + "/o.zt", status, order}})), rows), 0);
        // The codes are listed in order-attribute order: 3, 1, 12.
        EXPECT_EQ(options[0]["valuelist"], "3,1,12");
        EXPECT_EQ(options[0]["valueorder_variable"], "region");
    }
    {
        std::vector<std::array<std::optional<std::string>, 16>> slots;
        std::vector<std::map<std::string, std::string, std::less<>>> options;
        xml_rows rows = rows_recording("textcode", slots, options);
        EXPECT_EQ(run_xml_query(write_query(dir, xml_file("", {{"textcode", in, dir + "/o.zt", status,
                                                                 "<textcodeoptions>TCB</textcodeoptions>\n"}})),
                                rows),
                  0);
        // The three letters give the first three characters, 1, 2 and 3, and the rest of the 16
        // are 0.
        EXPECT_EQ(options[0]["textcodeoptions"], "1230000000000000");
    }
}

// Five steps that pass their tables on through the files they name:
// select, calculate, pivot, change the decimals, write text pages; each
// table read back and its cells computed here from the source's.
TEST(XmlQuery, FiveStepChain) {
    const std::string dir = scratch_dir("xml_five");
    const std::string in = dir + "/in.zt";
    write_bytes(in, table_with_cells());
    // Gives a source cell's value from its region row and period column, the same rule
    // table_with_cells uses.
    auto source = [](int region, int period) { return region * 10 + period + 0.5; };  // as table_with_cells
    const std::string calc = "<operation>sum</operation>\n<includeexclude>incl</includeexclude>\n"
                             "<newvalue>total</newvalue>\n<variable name=\"region\">\n<values>\n"
                             "<value order=\"1\">north</value>\n<value order=\"2\">south</value>\n</values>\n"
                             "</variable>\n";
    // Builds the same five steps around a given calculation, so the failing chain can reuse every
    // other step.
    auto steps = [&](const std::string& calculation) {
        return std::vector<step>{
            {"selection", in, dir + "/s1.zt", dir + "/st1.txt",
             "<noofvar>2</noofvar>\n" + variable(1, "region", {"north", "south", "east"}) +
                 variable(2, "Time", {"*"})},
            {"calculation", dir + "/s1.zt", dir + "/s2.zt", dir + "/st2.txt", calculation},
            {"pivotauto", dir + "/s2.zt", dir + "/s3.zt", dir + "/st3.txt", "<pivotoption>1</pivotoption>\n"},
            {"decimals", dir + "/s3.zt", dir + "/s4.zt", dir + "/st4.txt", "<decimals>2</decimals>\n"},
            {"text", dir + "/s4.zt", dir + "/s5.txt", dir + "/st5.txt",
             "<rowlength>200</rowlength>\n<pagelength>80</pagelength>\n<marglength>0</marglength>\n"},
        };
    };
    ASSERT_EQ(run_query(write_query(dir, xml_file("", steps(calc)))), 0);
    const char* functions[] = {"selection", "calculation", "pivotauto", "decimals", "text"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(read_bytes(dir + "/st" + std::to_string(k + 1) + ".txt"), std::string(functions[k]) + " ended OK ");

    auto s1 = testing_support::read_table_file(dir + "/s1.zt");
    ASSERT_EQ(s1.code, 0);
    // Three regions × ten periods make 30 cells, each matching its source cell.
    ASSERT_EQ(s1.cells.size(), 30u);
    for (int r = 0; r < 3; ++r)
        for (int t = 0; t < 10; ++t) EXPECT_EQ(s1.cells[static_cast<std::size_t>(r * 10 + t)], source(r, t));
    // The sum of north and south stands after south.
    auto s2 = testing_support::read_table_file(dir + "/s2.zt");
    ASSERT_EQ(s2.code, 0);
    EXPECT_EQ(testing_support::texts_of(s2.table.variables[0]),
              (std::vector<std::string>{"north", "south", "total", "east"}));
    // Pivoted: Time in the stub, region in the heading.
    auto s3 = testing_support::read_table_file(dir + "/s3.zt");
    ASSERT_EQ(s3.code, 0);
    ASSERT_EQ(s3.table.variables.size(), 2u);
    EXPECT_EQ(s3.table.variables[0].name, "Time");
    EXPECT_EQ(s3.table.variables[1].name, "region");
    // Maps each heading column to its source region. The total sits between south and east.
    const int regions[] = {0, 1, -1, 2};  // -1: the total
    ASSERT_EQ(s3.cells.size(), 40u);
    for (int t = 0; t < 10; ++t) {
        for (int r = 0; r < 4; ++r) {
            const double want = regions[r] < 0 ? source(0, t) + source(1, t) : source(regions[r], t);
            // Time is now in the stub, so the cell at period t and column r is at index t*4 + r.
            EXPECT_EQ(s3.cells[static_cast<std::size_t>(t * 4 + r)], want) << t << " " << r;
        }
    }
    auto s4 = testing_support::read_table_file(dir + "/s4.zt");
    ASSERT_EQ(s4.code, 0);
    EXPECT_EQ(s4.table.show_decimals, 2);
    // The decimals step changes only the decimals shown. The cells are the same as step 3's.
    EXPECT_EQ(s4.cells, s3.cells);
    // The page shows the last period's row with two decimals.
    const std::string page = read_bytes(dir + "/s5.txt");
    char row[128];
    // The last period, t=9, sums north and south: 9.5 + 19.5 = 29.0, printed as "29.00".
    std::snprintf(row, sizeof row, "%.2f", source(0, 9) + source(1, 9));
    EXPECT_NE(page.find("2003Q2"), std::string::npos);
    EXPECT_NE(page.find(row), std::string::npos) << row;

    // A middle step that fails its check ends the chain there.
    for (int k = 1; k <= 5; ++k) platform::remove_file(dir + "/st" + std::to_string(k) + ".txt");
    // s3.zt is removed so the test can show the pivot step does not run after the failure.
    platform::remove_file(dir + "/s3.zt");
    std::string bad = calc;
    // The 7 characters ">south<" become ">nowhere<", a region the table lacks.
    bad.replace(bad.find(">south<"), 7, ">nowhere<");
    EXPECT_EQ(run_query(write_query(dir, xml_file("", steps(bad)))), batch_code::value_not_in_variable);
    EXPECT_EQ(read_bytes(dir + "/st1.txt"), "selection ended OK ");
    // The calculation step's check reports 715, and the steps after it write no status files.
    EXPECT_EQ(read_bytes(dir + "/st2.txt"), "Error from check: 715");
    EXPECT_FALSE(platform::file_exists(dir + "/st3.txt"));
    EXPECT_FALSE(platform::file_exists(dir + "/s3.zt"));
}

}  // namespace
