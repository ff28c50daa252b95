// Runs of whole query files: the checks of the batch program, its status
// file and exit code, and the program itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "batch/codes.h"
#include "batch/dispatch.h"
#include "batch/status.h"
#include "batch/zenrun.h"
#include "core/codes.h"
#include "exports/text/text.h"
#include "support/table_builders.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Writes body into a query file in dir and returns its path. With no name, the file gets a fresh
// numbered name, so no two calls in the process overwrite each other. A given name is reused as it
// stands, and a later call with the same name replaces that file.
std::string write_query(const std::string& dir, const std::string& body,
                        const std::string& name = {}) {
    // The static counter is shared by every test in the process, so numbering goes on from test to
    // test. The pre-increment makes the first file query1.ini.
    static int count = 0;
    std::string path = dir + "/" + (name.empty() ? "query" + std::to_string(++count) + ".ini" : name);
    write_bytes(path, body);
    return path;
}

// The excel row answers with result; every other row keeps its (absent)
// export.
dispatch_rows rows_with_excel(int& calls, int result) {
    // Each call builds its own rows from dispatch_table(), and only the ExcelConv2005 row gets a
    // new call. A case therefore never sees a call left over from another case.
    dispatch_rows rows = dispatch_table();
    // calls is captured by reference, so the caller's counter must outlive every run that uses
    // these rows. Each export adds one to it. result is captured by value and becomes the export's
    // answer.
    find_export_row(rows, "ExcelConv2005")->call = [&calls, result](const export_args&) {
        ++calls;
        return result;
    };
    return rows;
}

// Before each run the status file is filled with this text, which matches no expected line. A
// check of the file can only pass when the run replaced it.
const std::string stale = "earlier ended OK ";

TEST(ZenrunStatus, OutcomesOfInitialChecksAndExports) {
    const std::string dir = scratch_dir("zenrun_status");
    const std::string in = dir + "/a.zt";
    write_bytes(in, "MATRIX=\"a\";\r\n");
    // The symbolic link and the hard link reach the input under other names. Writing the output
    // through either one would overwrite the input, and the cases below expect such runs to be
    // refused with 713.
    fs::create_symlink(in, dir + "/link.zt");
    fs::create_hard_link(in, dir + "/hard.zt");
    const std::string status = dir + "/status.txt";

    // export_result is what the excel row returns. code is what run_query must return, and line is
    // the whole expected status file. calls is how often the export must run: 0 for a run refused
    // by the checks, 1 otherwise. An empty function leaves the Function line out.
    struct status_case {
        std::string name;
        std::string files;  // lines of [Files] besides Errorfile
        std::string function;
        int export_result;
        int code;
        std::string line;
        int calls;
    };
    const std::string both = "Infile=" + in + "\nOutfile=" + dir + "/out.xls\n";
    // The cases pin how outcomes are read. Function matches in any case, but the status line
    // repeats it as written. A negative export result still counts as OK. A result of 700 is
    // reported as the function's error, while 701 is reported as coming from the check, though the
    // export did run once.
    const std::vector<status_case> cases = {
        {"missing Infile", "Outfile=" + dir + "/out.xls\n", "excel", 0, 702, "Error from check: 702", 0},
        {"missing Outfile", "Infile=" + in + "\n", "excel", 0, 703, "Error from check: 703", 0},
        {"empty Infile", "Infile=\nOutfile=x\n", "excel", 0, 702, "Error from check: 702", 0},
        {"missing Function", both, "", 0, 704, "Error from check: 704", 0},
        {"unknown Function", both, "nosuch", 0, 704, "Error from check: 704", 0},
        {"equal paths in other case", "Infile=" + dir + "/a.zt\nOutfile=" + dir + "/A.ZT\n", "excel", 0,
         713, "Error from check: 713", 0},
        {"output through a symbolic link", "Infile=" + in + "\nOutfile=" + dir + "/link.zt\n", "excel",
         0, 713, "Error from check: 713", 0},
        {"output through a hard link", "Infile=" + in + "\nOutfile=" + dir + "/hard.zt\n", "excel", 0,
         713, "Error from check: 713", 0},
        {"same file spelled otherwise", "Infile=" + in + "\nOutfile=" + dir + "/./sub/../a.zt\n",
         "excel", 0, 713, "Error from check: 713", 0},
        {"export done", both, "excel", 0, 0, "excel ended OK ", 1},
        {"Function in capitals", both, "EXCEL", 0, 0, "EXCEL ended OK ", 1},
        {"Function in mixed case", both, "ExCeL", 7, 7, "Error from ExCeL: 7", 1},
        {"export failed", both, "excel", 400, 400, "Error from excel: 400", 1},
        {"negative result", both, "excel", -3, -3, "excel ended OK ", 1},
        {"result above 700", both, "excel", 701, 701, "Error from check: 701", 1},
        {"result 700", both, "excel", 700, 700, "Error from excel: 700", 1},
    };
    // The "same file spelled otherwise" case goes through dir/sub/.., and the system can only
    // resolve that path to a.zt when sub exists.
    fs::create_directories(dir + "/sub");
    for (const status_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(status, stale);
        // Errorfile is always the last line of [Files], after the case's own lines.
        std::string body = "[Files]\n" + c.files + "Errorfile=" + status + "\n[Query]\n";
        // An empty function writes no Function line at all. That gives the "missing Function"
        // case, which must fail with 704.
        if (!c.function.empty()) body += "Function=" + c.function + "\n";
        int calls = 0;
        // Each case gets fresh rows and a counter that starts at 0, so calls counts only this run.
        EXPECT_EQ(run_query(write_query(dir, body), rows_with_excel(calls, c.export_result)), c.code);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(read_bytes(status), c.line);
    }
}

// Without a status file every outcome is told by the exit code alone.
TEST(ZenrunStatus, EmptyErrorfileWritesNothing) {
    // Every body below names no status file, or an empty one. The refused runs and the export that
    // answers 5 must still come back as their codes.
    const std::string dir = scratch_dir("zenrun_no_status");
    struct quiet_case {
        std::string body;
        int code;
    };
    // The first body lacks Infile (702) and the second names an unknown function (704). The third
    // has Outfile differ from Infile only in case (713). The fourth reaches the export, whose
    // answer 5 becomes the code.
    const std::vector<quiet_case> cases = {
        {"[Files]\nErrorfile=\nOutfile=o\n[Query]\nFunction=excel\n", 702},
        {"[Files]\nInfile=i\nOutfile=o\n[Query]\nFunction=nosuch\n", 704},
        {"[Files]\nInfile=i\nOutfile=I\n[Query]\nFunction=excel\n", 713},
        {"[Files]\nInfile=i\nOutfile=o\n[Query]\nFunction=excel\n", 5},
    };
    for (const quiet_case& c : cases) {
        SCOPED_TRACE(c.body);
        int calls = 0;
        EXPECT_EQ(run_query(write_query(dir, c.body), rows_with_excel(calls, 5)), c.code);
    }
    // Only the query files are in the folder.
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().extension(), ".ini") << entry.path();
    }
}

// A status file that names the query, the input or the output would
// destroy that file: the run is refused and nothing is written.
TEST(ZenrunStatus, StatusFileNeverOverwritesTheQueryOrTheTables) {
    // Each named file holds known text before the run. The checks then prove that a refused run
    // left the input, the output and the query untouched.
    const std::string dir = scratch_dir("zenrun_status_names");
    const std::string in = dir + "/in.zt";
    const std::string out = dir + "/out.xls";
    const std::string query = dir + "/q.ini";
    // IN.ZT differs from the input only in case, and like the other three names it must be refused
    // with 727.
    for (const std::string& errorfile : {in, out, dir + "/IN.ZT", query}) {
        SCOPED_TRACE(errorfile);
        // Both tables are rewritten on every pass, so a run that had changed one of them shows up
        // in this pass and not in a later one.
        write_bytes(in, "table");
        write_bytes(out, "output");
        const std::string body = "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + errorfile +
                                 "\n[Query]\nFunction=excel\n";
        write_bytes(query, body);
        int calls = 0;
        // Code 727 comes with zero calls: the export never starts once the status file would name
        // one of these files.
        EXPECT_EQ(run_query(query, rows_with_excel(calls, 0)), 727);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(read_bytes(in), "table");
        EXPECT_EQ(read_bytes(out), "output");
        EXPECT_EQ(read_bytes(query), body);
    }
}

// The status writers return 0 when done and 400 when the file cannot be opened, here because its
// folder is missing.
TEST(ZenrunStatus, WritersReplaceTheFile) {
    const std::string dir = scratch_dir("zenrun_writers");
    const std::string status = dir + "/s.txt";
    // The old line is longer than any new one, so matching the whole file proves it was cut, not
    // written over in place. The written lines have no newline, and the OK line ends with a space.
    write_bytes(status, "a much longer line that was there before\r\n");
    EXPECT_EQ(write_status_error(status, "metain", 121), 0);
    EXPECT_EQ(read_bytes(status), "Error from metain: 121");
    EXPECT_EQ(write_status_error(status, "x", -5), 0);
    EXPECT_EQ(read_bytes(status), "Error from x: -5");
    EXPECT_EQ(write_status_ok(status, "text"), 0);
    EXPECT_EQ(read_bytes(status), "text ended OK ");
    EXPECT_EQ(write_status_ok(dir + "/no/such/folder/s.txt", "text"), 400);
    EXPECT_EQ(write_status_error(dir + "/no/such/folder/s.txt", "text", 3), 400);
}

// Values longer than the buffers that hold them are refused, not cut.
TEST(ZenrunLimits, LongValuesAreRefused) {
    const std::string dir = scratch_dir("zenrun_limits");
    const std::string status = dir + "/status.txt";
    const std::string files = "[Files]\nInfile=in.zt\nOutfile=out.zt\nErrorfile=" + status + "\n";
    // Worked numbers: for total 99, each is (99 - 3) / 4 = 24 and last is 96 - 72 = 24, so 4 × 24
    // + 3 = 99. For total 100, each stays 24 and last becomes 25, giving 100.
    auto text_words = [](std::size_t total) {
        // Four words with three separators, total characters in all.
        std::size_t each = (total - 3) / 4, last = total - 3 - 3 * each;
        return "[Texts]\nText1=" + std::string(each, 'a') + "\nText2=" + std::string(each, 'b') +
               "\nText3=" + std::string(each, 'c') + "\nText4=" + std::string(last, 'd') + "\n";
    };
    // With last 39 this gives 259 + 2300 + 1 + 39 = 2599 characters, and with last 40 exactly
    // 2600. That puts the two cases on either side of the limit.
    auto value_list = [](const std::string& section, std::size_t last) {
        // 259 + 23 * (1 + 99) + 1 + last characters.
        std::string s = "[" + section + "]\nValue1=" + std::string(259, '1') + "\n";
        for (int i = 2; i <= 24; ++i) s += "Value" + std::to_string(i) + "=" + std::string(99, '2') + "\n";
        return s + "Value25=" + std::string(last, '3') + "\n";
    };
    // Nine names of 249 characters, each with one separator, make 2250. A tenth name of 249 gives
    // 2499, and one of 250 gives 2500.
    auto names = [](std::size_t last) {
        std::string s = "[Data]\nNoOfVar=10\n[Variables]\n";
        for (int i = 1; i <= 9; ++i) s += "Var" + std::to_string(i) + "=" + std::string(249, 'v') + "\n";
        return s + "Var10=" + std::string(last, 'w') + "\n";
    };
    // The two keys and one separator add up: 50 + 1 + 48 = 99 and 50 + 1 + 49 = 100.
    auto gesmes = [](std::size_t first, std::size_t second) {
        return "[Gesmes]\nSender=S\nReceiver=R\nInterchangeMsg=I\nMessageRef=M\nDSN=D\nDatastruct=DS\n"
               "Conf=F\nObsStatus=A\nCodeListOrg=O\nARRvar=2\nARR1=" +
               std::string(first, 'x') + "\nARR2=" + std::string(second, 'y') + "\n";
    };
    struct limit_case {
        std::string name;
        std::string body;
        int code;  // 0: accepted
    };
    // The pairs mark where each limit lies, for example 999 against 1000 for a path and 9 against
    // 10 for textfile. Overlong single values give 722. Title words give 723, value or remove
    // lists 724, variable names 725 and the GESMES key list 726. A long UnitVar is only refused
    // for a function that reads it.
    const std::vector<limit_case> cases = {
        {"Infile of 999", "[Files]\nInfile=" + std::string(999, 'i') + "\nOutfile=o\nErrorfile=" + status +
                              "\n[Query]\nFunction=text\n",
         0},
        {"Infile of 1000", "[Files]\nInfile=" + std::string(1000, 'i') + "\nOutfile=o\nErrorfile=" + status +
                               "\n[Query]\nFunction=text\n",
         722},
        {"Outfile of 1000", "[Files]\nInfile=i\nOutfile=" + std::string(1000, 'o') + "\nErrorfile=" + status +
                                "\n[Query]\nFunction=text\n",
         722},
        {"Function of 100", files + "[Query]\nFunction=" + std::string(100, 'f') + "\n", 722},
        {"textfile of 9", files + "textfile=" + std::string(9, 't') + "\n[Query]\nFunction=text\n", 0},
        {"textfile of 10", files + "textfile=" + std::string(10, 't') + "\n[Query]\nFunction=text\n", 722},
        {"decimal point of 4", files + "[Query]\nFunction=text\n[Data]\ndecimalpoint=,,,,\n", 722},
        {"symbol of 10", files + "[Query]\nFunction=text\n[Data]\nSymbolnil=----------\n", 722},
        {"coordinates of 500",
         files + "[Query]\nFunction=kml\n[Data]\ncoordinates=" + std::string(500, 'c') + "\n", 722},
        {"UnitVar of 259", files + "[Query]\nFunction=dbase1\nUnitVar=" + std::string(259, 'u') + "\n", 0},
        {"UnitVar of 260", files + "[Query]\nFunction=dbase1\nUnitVar=" + std::string(260, 'u') + "\n", 722},
        // A value the function does not use is no reason to refuse the query.
        {"unused long value", files + "[Query]\nFunction=dbase2\nUnitVar=" + std::string(300, 'u') + "\n", 0},
        {"title words of 99", files + "[Query]\nFunction=ztfile\n" + text_words(99), 0},
        {"title words of 100", files + "[Query]\nFunction=ztfile\n" + text_words(100), 723},
        {"value list of 2599", files + "[Query]\nFunction=valueorder\n" + value_list("ValueList", 39), 0},
        {"value list of 2600", files + "[Query]\nFunction=valueorder\n" + value_list("ValueList", 40), 724},
        {"remove list of 2600", files + "[Query]\nFunction=vardelete\n" + value_list("Remove", 40), 724},
        {"variable names of 2499", files + "[Query]\nFunction=chgtexts\n" + names(249), 0},
        {"variable names of 2500", files + "[Query]\nFunction=chgtexts\n" + names(250), 725},
        {"GESMES key list of 99", files + "[Query]\nFunction=gesmes\n" + gesmes(50, 48), 0},
        {"GESMES key list of 100", files + "[Query]\nFunction=gesmes\n" + gesmes(50, 49), 726},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(status, stale);
        dispatch_rows rows = dispatch_table();
        int calls = 0;
        // Every row is replaced, so whichever function a case names is counted. The comma operator
        // adds one to calls and then returns 0 as the export's result.
        for (dispatch_row& row : rows) {
            row.call = [&calls](const export_args&) { return ++calls, 0; };
        }
        EXPECT_EQ(run_query(write_query(dir, c.body), rows), c.code);
        // An accepted query runs its export exactly once, and a refused one never reaches it.
        EXPECT_EQ(calls, c.code == 0 ? 1 : 0);
        // Only refusals have a known status line. An accepted run writes the function's OK line,
        // which differs from case to case.
        if (c.code != 0) {
            EXPECT_EQ(read_bytes(status), "Error from check: " + std::to_string(c.code));
        }
    }
}

TEST(ZenrunLimits, LongPathsWriteNothing) {
    const std::string dir = scratch_dir("zenrun_long_paths");
    // A query path of 1000 characters is refused before anything is read.
    EXPECT_EQ(run_query("/" + std::string(999, 'q')), 721);
    // A status file path of 1000 characters cannot be written to.
    const std::string body = "[Files]\nErrorfile=" + dir + "/" + std::string(999 - dir.size(), 's') +
                             "\n[Query]\nFunction=text\n";
    // The run is refused with 722, and the folder check below shows that no status file appeared.
    EXPECT_EQ(run_query(write_query(dir, body)), 722);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().extension(), ".ini") << entry.path();
    }
}

TEST(ZenrunQueryKind, XmlNamesGoToTheXmlRunner) {
    const std::string dir = scratch_dir("zenrun_xml");
    const std::string status = dir + "/status.txt";
    const std::string body = "[Files]\nOutfile=o\nErrorfile=" + status + "\n[Query]\nFunction=text\n";
    // Read as INI, these queries lack their input: 702. Read as XML, they
    // hold no step: the run does nothing and says so with 733.
    struct kind_case {
        std::string name;
        int code;
    };
    // Only names ending in .xml, in any mix of case, go to the XML runner. "q.xm", "qx" and "xml"
    // are read as INI.
    const std::vector<kind_case> cases = {
        {"Q.XML", 733}, {"q.xml", 733}, {"q.XmL", 733}, {"q.xm", 702}, {"qx", 702}, {"xml", 702},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status file is removed first, so its presence afterwards shows that this run, read
        // as INI, wrote it.
        fs::remove(status);
        EXPECT_EQ(run_query(write_query(dir, body, c.name)), c.code);
        EXPECT_EQ(fs::exists(status), c.code == 702);
    }
    // Paths of fewer than four characters are INI queries; these name no
    // file that can be read.
    EXPECT_EQ(run_query(""), batch_code::query_file_unreadable);
    EXPECT_EQ(run_query(".xm"), batch_code::query_file_unreadable);
}

// A query written by an editor that puts a byte order mark before the
// first line runs as one without it, and so does a side INI file it names
// (the aggregation file here).
TEST(ZenrunQueryKind, ByteOrderMarksBeforeTheFirstSection) {
    const std::string dir = scratch_dir("zenrun_bom");
    // These three bytes are the UTF-8 byte order mark. They are put before the first section of
    // both the query and the aggregation file.
    const std::string bom = "\xEF\xBB\xBF";
    // A table of three regions by two years whose rows of data are 1 2, 3 4 and 5 6.
    write_bytes(dir + "/in.zt",
                "MATRIX=\"M\";\r\nSUBJECT-AREA=\"A\";\r\nSUBJECT-CODE=\"C\";\r\nTITLE=\"T\";\r\nCONTENTS=\"C\";\r\n"
                "UNITS=\"u\";\r\nDECIMALS=0;\r\nSTUB=\"region\";\r\nHEADING=\"year\";\r\n"
                "VALUES(\"region\")=\"north\",\"south\",\"east\";\r\nCODES(\"region\")=\"N\",\"S\",\"E\";\r\n"
                "VALUES(\"year\")=\"2001\",\"2002\";\r\nDATA=\r\n1 2 \r\n3 4 \r\n5 6;\r\n");
    // The aggregation file groups the codes N and S as "north and south" and leaves E on its own
    // as "east".
    write_bytes(dir + "/area.agg", bom + "[Aggreg]\r\nName=area\r\n1=NS\r\n2=E\r\n[Aggtext]\r\n1=north and south\r\n"
                                         "2=east\r\n[NS]\r\n1=N\r\n2=S\r\n[E]\r\n1=E\r\n");
    const std::string status = dir + "/status.txt";
    const std::string query =
        write_query(dir, bom + "[Files]\r\nInfile=" + dir + "/in.zt\r\nOutfile=" + dir + "/out.zt\r\nErrorfile=" +
                             status + "\r\n[Query]\r\nFunction=aggvalues\r\n[Data]\r\nNoOfVar=2\r\n[Var1]\r\nValue1=A;" + dir +
                             "/area.agg;1\r\nValue2=2\r\n[Var2]\r\n"
                             "Value1=1\r\nValue2=2\r\n[Texts]\r\nText1=and\r\nText2=by\r\n");
    // ASSERT stops the test here, because every later check reads the output that only a
    // successful run writes.
    ASSERT_EQ(run_query(query), 0);
    EXPECT_EQ(read_bytes(status), "aggvalues ended OK ");
    const auto result = testing_support::read_table_file(dir + "/out.zt");
    ASSERT_EQ(result.code, 0);
    EXPECT_EQ(result.data_code, 0);
    ASSERT_EQ(result.table.variables.size(), 2u);
    EXPECT_EQ(result.table.variables[0].name, "area");
    EXPECT_EQ(testing_support::texts_of(result.table.variables[0]),
              (std::vector<std::string>{"north and south", "east"}));
    // North and south add up per year: 1 + 3 = 4 and 2 + 4 = 6. East keeps 5 and 6.
    EXPECT_EQ(result.cells, (std::vector<double>{1 + 3, 2 + 4, 5, 6}));
}

TEST(ZenrunProgram, EntryAndBuiltProgram) {
    char name[] = "zenrun";
    char* argv[] = {name, nullptr};
    // With only the program's name and no query file, the entry returns 701.
    EXPECT_EQ(zenrun_main(1, argv), 701);

    // ZEN_ZENRUN must name the built program. ASSERT ends the test when it is unset, because every
    // check below runs that program.
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    // The system keeps the low eight bits of an exit code.
    std::string output;
    // 701 % 256 is 189, the status the shell sees. The quotes keep a program path with spaces as
    // one word.
    EXPECT_EQ(run_command(std::string("'") + program + "'", output), 701 % 256);
    EXPECT_EQ(output, "");

    const std::string dir = scratch_dir("zenrun_program");
    const std::string status = dir + "/status.txt";
    write_bytes(status, stale);
    const std::string query =
        write_query(dir, "[Files]\r\nInfile=" + dir + "/a.zt\r\nOutfile=" + dir + "/A.ZT\r\nErrorfile=" +
                             status + "\r\n[Query]\r\nFunction=text\r\n");
    // 713 % 256 is 201. The built program writes the same status line as run_query does.
    EXPECT_EQ(run_command(std::string("'") + program + "' '" + query + "'", output), 713 % 256);
    EXPECT_EQ(read_bytes(status), "Error from check: 713");
}

// The built program leaves standard output empty and says on standard error,
// in one line, what ended a run that did not end OK.
TEST(ZenrunProgram, TellsWhatEndedTheRun) {
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("zenrun_stderr");
    // The example table is copied into the scratch folder, where the OK query's relative Infile
    // finds it once the command has done its cd.
    fs::copy_file(testing_support::example("population.zt"), dir + "/population.zt");
    const std::string status = dir + "/status.txt";
    const std::string ok_query = write_query(
        dir, "[Files]\nInfile=population.zt\nOutfile=population.txt\nErrorfile=" + status +
                 "\n[Query]\nFunction=text\n[Data]\nrowlength=80\npagelength=60\n");
    // a.zt and A.ZT differ only in case, so this query fails its check with 713.
    const std::string check_query = write_query(
        dir, "[Files]\nInfile=a.zt\nOutfile=A.ZT\nErrorfile=" + status + "\n[Query]\nFunction=text\n");
    // This query has no Errorfile and no Function, so it ends with 704 and writes no status file.
    const std::string quiet_query = write_query(dir, "[Files]\nInfile=a.zt\nOutfile=b.txt\n[Query]\n");
    // The step's input none.zt does not exist, so the text step fails with 2. Its errorfile still
    // gets the line "Error from text: 2".
    const std::string xml_query = write_query(
        dir, "<?xml version=\"1.0\"?>\n<ztqueries>\n<ztquery step=\"1\">\n<function>text</function>\n"
             "<infile>none.zt</infile>\n<outfile>b.txt</outfile>\n<errorfile>" + status +
                 "</errorfile>\n</ztquery>\n</ztqueries>\n",
        "q.xml");

    struct program_case {
        std::string name;
        std::string args;
        int code;            // the full code; the shell sees its low eight bits
        std::string status;  // "": no status file
        std::string err;     // the whole of standard error
    };
    // The sentence of a code follows it, as its table gives it.
    auto said = [](const char* message) { return std::string(" (") + message + ")"; };
    const std::vector<program_case> cases = {
        {"no argument", "", 701, "",
         "usage: zenrun QUERYFILE  (QUERYFILE: the INI or XML query file to run; zenrun --help lists the "
         "functions)\n"},
        {"missing query file", "'" + dir + "/none.ini'", 729, "",
         "zenrun: ended with 729" + said(batch_code_message(729)) + "; no status file written: the query file " + dir +
             "/none.ini cannot be read: No such file or directory\n"},
        {"query failing a check", "'" + check_query + "'", 713, "Error from check: 713",
         "zenrun: Error from check: 713" + said(batch_code_message(713)) + "\n"},
        {"query naming no status file", "'" + quiet_query + "'", 704, "",
         "zenrun: ended with 704" + said(batch_code_message(704)) +
             "; no status file written: the query names none ([Files] Errorfile)\n"},
        {"XML query failing a step", "'" + xml_query + "'", 2, "Error from text: 2",
         "zenrun: ended with 2" + said(text_code_message(2)) + "; input 'none.zt' (taken as '" + dir +
             "/none.zt'): No such file or directory; the status files that its steps name tell the outcome\n"},
        {"missing XML query file", "'" + dir + "/none.xml'", 400, "",
         "zenrun: ended with 400" + said(shared_code_message(400)) + "; the query file " + dir +
             "/none.xml cannot be read: No such file or directory; no step ran\n"},
        {"run that ends OK", "'" + ok_query + "'", 0, "text ended OK ", ""},
    };
    for (const program_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status file is removed first, so an empty expected status can be checked as the
        // file's absence.
        fs::remove(status);
        std::string out;
        const std::string err_path = dir + "/stderr.txt";
        // The cd makes relative names resolve in the scratch folder. Standard error goes to a
        // file, while run_command collects standard output into out.
        EXPECT_EQ(run_command("cd '" + dir + "' && '" + program + "' " + c.args + " 2>'" + err_path + "'", out),
                  c.code % 256);
        EXPECT_EQ(out, "");
        EXPECT_EQ(read_bytes(err_path), c.err);
        if (c.status.empty()) {
            EXPECT_FALSE(fs::exists(status));
        } else {
            EXPECT_EQ(read_bytes(status), c.status);
        }
    }
}

// --help and -h print the usage line and every function the rows offer,
// INI and XML alike, with the pointer to the reference; any other argument
// is a query file.
TEST(ZenrunProgram, HelpListsTheFunctionsOfTheRows) {
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("zenrun_help");
    // The function table holds the INI and XML rows that the help text is checked against.
    const zenrun_table table = zenrun_functions();
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        std::string out;
        // Help exits with 0 and writes nothing to standard error.
        EXPECT_EQ(run_command("cd '" + dir + "' && '" + program + "' " + option + " 2>'" + dir + "/err'", out), 0);
        EXPECT_EQ(read_bytes(dir + "/err"), "");
        EXPECT_EQ(out.substr(0, out.find('\n') + 1),
                  "usage: zenrun QUERYFILE  (QUERYFILE: the INI or XML query file to run; zenrun --help lists the "
                  "functions)\n");
        EXPECT_NE(out.find("docs/queries.md"), std::string::npos) << out;
        // Each name stands as a word of the INI list or of the XML list.
        const std::size_t xml_at = out.find("XML steps");
        ASSERT_NE(xml_at, std::string::npos) << out;
        // A name counts only as a whole word: a space before it, and a space or line end after it.
        // So "text" is not found inside a longer name that starts with it.
        auto listed = [&](const std::string& list, std::string_view name) {
            return list.find(" " + std::string(name) + " ") != std::string::npos ||
                   list.find(" " + std::string(name) + "\n") != std::string::npos;
        };
        const std::string ini_list = out.substr(0, xml_at), xml_list = out.substr(xml_at);
        // A row without a call is a function this build lacks.
        for (const dispatch_row& row : table.ini) {
            if (!row.call) continue;
            for (const std::string& f : row.functions) EXPECT_TRUE(listed(ini_list, f)) << f << "\n" << out;
        }
        for (const xml_row& row : table.xml) {
            if (!row.call) continue;
            for (std::string_view f : row.functions) EXPECT_TRUE(listed(xml_list, f)) << f << "\n" << out;
        }
        // gesmes is an INI function and must not appear among the XML steps.
        EXPECT_FALSE(listed(xml_list, "gesmes")) << out;
    }
    // Any other argument names a query file, a missing one here.
    std::string out;
    // --helpx is no option, so it is taken as a query file. The file is missing, giving 729, which
    // the shell sees as 217. Its message on standard error is thrown away.
    EXPECT_EQ(run_command("cd '" + dir + "' && '" + program + "' --helpx 2>/dev/null", out), 729 % 256);
    EXPECT_EQ(out, "");
}

}  // namespace
