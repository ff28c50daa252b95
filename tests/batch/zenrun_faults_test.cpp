// zenrun under faults and load: the files of a run never overwrite each
// other however they are spelled, several runs writing one output leave one
// of their outputs whole, inputs that never end are refused at once, and a
// status file that cannot be written is said on standard error, a
// file-size limit ends a run with its write failure, standard output on a
// pipe is written directly, an output the run could not write is kept,
// and a NUL byte in a cell refuses the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "batch/codes.h"
#include "batch/zenrun.h"
#include "exports/text/text.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

std::string program() { return testing_support::zenrun_program(); }

// Every file under a folder with its bytes (a link as its target).
std::map<std::string, std::string> snapshot(const std::string& dir) { return testing_support::files_under(dir); }

struct spelling {
    std::string label;
    std::string path;
};

// Other spellings of dir/name: "./", "//", "sub/..", relative, a symbolic
// link, and for an existing file a hard link. The links are made in
// dir/aliases.
std::vector<spelling> spellings(const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name;
    const bool exists = fs::exists(path);
    fs::create_directories(dir + "/sub");
    fs::create_directories(dir + "/aliases");
    static int links = 0;
    const std::string link = dir + "/aliases/link" + std::to_string(++links);
    fs::create_symlink(path, link);
    std::vector<spelling> s = {
        {"./", dir + "/./" + name},
        {"//", dir + "//" + name},
        {"sub/..", dir + "/sub/../" + name},
        {"relative", fs::relative(path, fs::current_path()).string()},
        {"symbolic link", link},
    };
    if (exists) {
        const std::string hard = dir + "/aliases/hard" + std::to_string(++links);
        fs::create_hard_link(path, hard);
        s.push_back({"hard link", hard});
    }
    return s;
}

TEST(ZenrunFaults, FilesOfARunNeverNameOneFile) {
    const std::string dir = scratch_dir("zenrun_pairs");
    const std::string table = read_bytes(fixture("text/pages.zt"));
    const std::string noted = read_bytes(fixture("text/notes.zt"));
    struct pair_case {
        const char* pair;
        bool exists;     // whether the file that is spelled otherwise is there
        std::string in;  // Infile, Outfile, Errorfile with {} for the spelling
        std::string out;
        std::string status;
        std::string spelled;  // the file spelled otherwise (name in dir)
        int code;
        std::string status_line;  // "" when no status file may be written
    };
    const std::vector<pair_case> cases = {
        {"input/output", true, "in.zt", "{}", "s.txt", "in.zt", 713, "Error from check: 713"},
        {"output/status", true, "in.zt", "out.txt", "{}", "out.txt", 727, ""},
        {"output/status", false, "in.zt", "new.txt", "{}", "new.txt", 727, ""},
        {"output/query", true, "in.zt", "{}", "s.txt", "q.ini", 728, "Error from check: 728"},
        {"status/query", true, "in.zt", "out.txt", "{}", "q.ini", 727, ""},
        {"status/input", true, "in.zt", "out.txt", "{}", "in.zt", 727, ""},
        {"status/notes index", true, "in.zt", "out.txt", "{}", "outnotes.txt", 727, ""},
        {"status/notes index", false, "in.zt", "new.txt", "{}", "newnotes.txt", 727, ""},
        {"input/notes index", true, "{}", "t.txt", "s.txt", "tnotes.txt", 713, "Error from check: 713"},
    };
    for (const pair_case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_bytes(dir + "/in.zt", table);
        write_bytes(dir + "/tnotes.txt", noted);  // a table named like the notes file of t.txt
        write_bytes(dir + "/out.txt", "old output");
        write_bytes(dir + "/outnotes.txt", "[cell0]\r\nnote=1\r\n");
        write_bytes(dir + "/s.txt", "old status");
        for (const spelling& s : spellings(dir, c.spelled)) {
            SCOPED_TRACE(std::string(c.pair) + (c.exists ? ", existing, " : ", not yet existing, ") + s.label);
            auto fill = [&](const std::string& field) {
                return field == "{}" ? s.path : dir + "/" + field;
            };
            const std::string query = dir + "/q.ini";
            write_bytes(query, "[Files]\nInfile=" + fill(c.in) + "\nOutfile=" + fill(c.out) +
                                   "\nErrorfile=" + fill(c.status) + "\n[Query]\nFunction=text\n");
            auto before = snapshot(dir);
            EXPECT_EQ(run_query(query), c.code);
            auto after = snapshot(dir);
            if (!c.status_line.empty()) {
                EXPECT_EQ(after[dir + "/s.txt"], c.status_line);
                after[dir + "/s.txt"] = before[dir + "/s.txt"];
            }
            EXPECT_EQ(after, before);
        }
    }
}

// Every file a query reads is kept from its output and its status file:
// match files, aggregation and value-set files, and the inputs of the
// earlier steps of an XML query. Nothing is written over one; a chain may
// still write again a file that an earlier step of it made.
TEST(ZenrunFaults, NoFileAQueryReadsIsWrittenOver) {
    const std::string dir = scratch_dir("zenrun_reads");
    const std::string table = read_bytes(fixture("text/pages.zt"));
    // One region variable is enough for the aggregation and the value set.
    const std::string regions =
        "MATRIX=\"R\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"A\";\nTITLE=\"t\";\nCONTENTS=\"c\";\nUNITS=\"u\";\n"
        "DECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"a\",\"b\";\nVALUES(\"year\")=\"1\";\n"
        "CODES(\"region\")=\"A\",\"B\";\nDOMAIN(\"region\")=\"reg\";\nDATA=\n1 2;\n";
    auto step = [&](int n, const std::string& function, const std::string& in, const std::string& out,
                    const std::string& options) {
        return "<ztquery step=\"" + std::to_string(n) + "\">\n<function>" + function + "</function>\n<infile>" + dir +
               "/" + in + "</infile>\n<outfile>" + dir + "/" + out + "</outfile>\n<errorfile>" + dir + "/s.txt" +
               "</errorfile>\n" + options + "</ztquery>\n";
    };
    const std::string text = "<rowlength>80</rowlength>\n<pagelength>60</pagelength>\n";
    struct read_case {
        const char* name;
        std::string query;  // q.ini or q.xml
        std::string body;
        int code;
        std::string status_line;  // "" when no status file may be written
    };
    const std::string files = "[Files]\nInfile=" + dir + "/r.zt\nOutfile=";
    const std::vector<read_case> cases = {
        {"filecalc output is the match file", "q.ini",
         files + dir + "/m.zt\nErrorfile=" + dir + "/s.txt\n[Query]\nFunction=filecalc\nOption=41\nInclExcl=u\n"
                 "Newvar=n\nMatchfile=" + dir + "/./m.zt\n",
         713, "Error from check: 713"},
        {"filecalc status file is the match file", "q.ini",
         files + dir + "/o.zt\nErrorfile=" + dir + "/m.zt\n[Query]\nFunction=filecalc\nOption=41\nInclExcl=u\n"
                 "Newvar=n\nMatchfile=" + dir + "/m.zt\n",
         727, ""},
        {"aggvalues output is the aggregation file", "q.ini",
         files + dir + "/sub/../a.agg\nErrorfile=" + dir + "/s.txt\n[Query]\nFunction=aggvalues\n[Data]\nNoOfVar=2\n"
                 "[Var1]\nValue1=A;" + dir + "/a.agg;1\n[Var2]\nValue1=1\n",
         713, "Error from check: 713"},
        {"textcode output is a value-set file", "q.ini",
         files + dir + "/r.vs\nErrorfile=" + dir + "/s.txt\n[Query]\nFunction=textcode\ntextcodeoptions=T\n", 713,
         "Error from check: 713"},
        {"textcode output is an aggregation file a value set names", "q.ini",
         files + dir + "/a.agg\nErrorfile=" + dir + "/s.txt\n[Query]\nFunction=textcode\ntextcodeoptions=T\n", 713,
         "Error from check: 713"},
        {"a later step writes the first step's input", "q.xml",
         step(1, "text", "in.zt", "a.txt", text) + step(2, "ztfile", "in.zt", "b.zt", "") +
             step(3, "ztfile", "b.zt", "in.zt", ""),
         713, "Error from check: 713"},
        {"a step's status file is an earlier step's input", "q.xml",
         step(1, "ztfile", "in.zt", "b.zt", "") +
             "<ztquery step=\"2\">\n<function>text</function>\n<infile>" + dir + "/b.zt</infile>\n<outfile>" + dir +
             "/c.txt</outfile>\n<errorfile>" + dir + "/in.zt</errorfile>\n" + text + "</ztquery>\n",
         727, "ztfile ended OK "},
        {"filecalculation output is its match file", "q.xml",
         step(1, "filecalculation", "r.zt", "m.zt",
              "<matchfile>" + dir + "/m.zt</matchfile>\n<operation>add</operation>\n<includeexclude>exclude"
              "</includeexclude>\n<newvar>n</newvar>\n"),
         713, "Error from check: 713"},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir + "/sub");
        write_bytes(dir + "/in.zt", table);
        write_bytes(dir + "/r.zt", regions);
        write_bytes(dir + "/m.zt", regions);
        write_bytes(dir + "/a.agg", "[Aggreg]\nName=area\n1=N\n[Aggtext]\n1=North\n[N]\n1=a\n2=b\n");
        write_bytes(dir + "/r.vs", "[Descr]\nName=R\nType=x\n[Domain]\n1=reg\n[Aggreg]\n1=a.agg\n"
                                   "[Valuecode]\n1=A\n2=B\n[Valuetext]\n1=a\n2=b\n");
        write_bytes(dir + "/s.txt", "old status");
        const std::string query = dir + "/" + c.query;
        write_bytes(query, c.query == "q.xml" ? "<?xml version=\"1.0\"?>\n<ztquery>\n" + c.body : c.body);
        auto before = snapshot(dir);
        EXPECT_EQ(run_query(query), c.code);
        auto after = snapshot(dir);
        if (!c.status_line.empty()) {
            EXPECT_EQ(after[dir + "/s.txt"], c.status_line);
        }
        for (const auto& [path, bytes] : before) {
            if (path != dir + "/s.txt") {
                EXPECT_EQ(after[path], bytes) << path;
            }
        }
    }
    // A chain may write again what an earlier step of it wrote.
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_bytes(dir + "/in.zt", table);
    const std::string query = dir + "/q.xml";
    write_bytes(query, "<?xml version=\"1.0\"?>\n<ztquery>\n" + step(1, "ztfile", "in.zt", "b.zt", "") +
                           step(2, "ztfile", "b.zt", "c.zt", "") + step(3, "ztfile", "c.zt", "b.zt", ""));
    EXPECT_EQ(run_query(query), 0);
    EXPECT_EQ(read_bytes(dir + "/in.zt"), table);
}

// Eight runs at once, each writing its own table's page to one output:
// afterwards the output is one of the eight pages, whole.
TEST(ZenrunFaults, EightRunsWritingOneOutputLeaveOneWhole) {
    ASSERT_FALSE(program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("zenrun_eight");
    const std::string out = dir + "/shared.txt";
    std::vector<std::string> pages;
    std::string all;
    for (int k = 0; k < 8; ++k) {
        std::string t = "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"table " + std::to_string(k) +
                        "\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=0;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=";
        for (int i = 0; i < 3000; ++i) t += (i ? ",\"r" : "\"r") + std::to_string(i) + "\"";
        t += ";VALUES(\"c\")=\"a\",\"b\",\"c\",\"d\";DATA=\n";
        for (int i = 0; i < 12000; ++i) t += std::to_string(k * 100000 + i) + " ";
        t += ";";
        const std::string n = std::to_string(k);
        write_bytes(dir + "/in" + n + ".zt", t);
        auto query = [&](const std::string& name, const std::string& output) {
            write_bytes(dir + "/" + name, "[Files]\nInfile=" + dir + "/in" + n + ".zt\nOutfile=" + output +
                                              "\nErrorfile=" + dir + "/s" + n + ".txt\n[Query]\nFunction=text\n");
            return dir + "/" + name;
        };
        const std::string alone = dir + "/alone" + n + ".txt";
        ASSERT_EQ(run_query(query("alone" + n + ".ini", alone)), 0);
        pages.push_back(read_bytes(alone));
        fs::remove(alone);
        all += "'" + program() + "' '" + query("q" + n + ".ini", out) + "' & ";
    }
    ASSERT_GT(pages[0].size(), 100000u);
    std::string output;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(run_command(all + "wait", output), 0);
        const std::string got = read_bytes(out);
        EXPECT_NE(std::find(pages.begin(), pages.end(), got), pages.end()) << "an output of " << got.size() << " bytes";
        for (const auto& e : fs::directory_iterator(dir)) {
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        }
    }
}

// Inputs that never end: a device, a file of NUL bytes, a FIFO without a
// writer. Each is refused without being read through, and nothing is
// written. The device and the file are too long to be read within the
// guard of the run (a terabyte of NUL bytes, sparse), so a reader that
// did not stop early would never answer its code.
TEST(ZenrunFaults, InputsThatNeverEndAreRefusedAtOnce) {
    ASSERT_FALSE(program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("zenrun_endless");
    const std::string nul = dir + "/nul.zt";
    write_bytes(nul, "");
    fs::resize_file(nul, std::uintmax_t{1} << 40);
    const std::string fifo = dir + "/fifo.zt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct endless_case {
        const char* name;
        std::string in;
        int code;
    };
    const endless_case cases[] = {
        {"/dev/zero", "/dev/zero", 2},
        {"a terabyte of NUL bytes", nul, 180},
        {"FIFO without a writer", fifo, 131},
    };
    for (const endless_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string query = dir + "/q.ini";
        write_bytes(query, "[Files]\nInfile=" + c.in + "\nOutfile=" + dir + "/out.txt\nErrorfile=" + dir +
                               "/s.txt\n[Query]\nFunction=text\n");
        std::string output;
        // Only a run that hangs meets the guard.
        EXPECT_EQ(run_command("timeout 60 '" + program() + "' '" + query + "'", output), c.code % 256);
        EXPECT_EQ(read_bytes(dir + "/s.txt"), "Error from text: " + std::to_string(c.code));
        EXPECT_FALSE(fs::exists(dir + "/out.txt"));
    }
}

// A status file that cannot be written is said in one line on standard
// error; the exit code stays the export's.
TEST(ZenrunFaults, AStatusFileThatCannotBeWrittenIsSaid) {
    ASSERT_FALSE(program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("zenrun_status_lost");
    write_bytes(dir + "/in.zt", read_bytes(fixture("text/pages.zt")));
    struct lost_case {
        const char* name;
        bool xml;
        std::string in;
        std::string status;
        int code;
    };
    const lost_case cases[] = {
        {"export done, status folder missing", false, dir + "/in.zt", dir + "/none/s.txt", 0},
        {"export failed, status folder missing", false, dir + "/missing.zt", dir + "/none/s.txt", 2},
        {"check code, status on a full disk", false, dir + "/in.zt", "/dev/full", 713},
        {"XML step done, status folder missing", true, dir + "/in.zt", dir + "/none/s.txt", 0},
        {"XML step failed, status on a full disk", true, dir + "/missing.zt", "/dev/full", 2},
    };
    for (const lost_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = c.code == 713 ? c.in : dir + "/out.txt";
        const std::string query = dir + (c.xml ? "/q.xml" : "/q.ini");
        if (c.xml) {
            write_bytes(query, "<?xml version=\"1.0\"?>\n<ztqueries>\n<ztquery step=\"1\">\n<function>text</function>\n"
                               "<infile>" + c.in + "</infile>\n<outfile>" + out + "</outfile>\n<errorfile>" +
                                   c.status + "</errorfile>\n</ztquery>\n</ztqueries>\n");
        } else {
            write_bytes(query, "[Files]\nInfile=" + c.in + "\nOutfile=" + out + "\nErrorfile=" + c.status +
                                   "\n[Query]\nFunction=text\n");
        }
        std::string said;
        EXPECT_EQ(run_command("'" + program() + "' '" + query + "' 2>&1 >/dev/null", said), c.code % 256);
        // The sentence of the code: the text pages' for the failure of a
        // text query or step, zenrun's for its check.
        const char* message = c.code == 713 ? batch_code_message(713)
                              : c.code != 0 ? text_code_message(c.code)
                                            : nullptr;
        const std::string sentence = message != nullptr ? std::string(" (") + message + ")" : std::string();
        // A failed export names the input it could not open.
        const std::string file = c.code == 2 ? "; input '" + c.in + "': No such file or directory" : "";
        EXPECT_EQ(said, "zenrun: ended with " + std::to_string(c.code) + sentence + file + "; no status file written: " +
                            c.status + " cannot be written\n");
    }
}

// The text page of a million cells under a file-size limit (ulimit -f):
// the write fails, and the run ends with the export's write-failure code in
// its status file and on standard error, the old output intact and nothing
// else left; standard output stays empty.
TEST(ZenrunFaults, AFileSizeLimitEndsWithTheWriteFailure) {
    ASSERT_FALSE(program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string inputs = scratch_dir("zenrun_fsize_in"), dir = scratch_dir("zenrun_fsize");
    write_bytes(inputs + "/in.zt", testing_support::bench_like_table(1));
    const std::string out = dir + "/out.txt", query = inputs + "/q.ini", status = inputs + "/s.txt";
    write_bytes(query, "[Files]\nInfile=" + inputs + "/in.zt\nOutfile=" + out + "\nErrorfile=" + status +
                           "\n[Query]\nFunction=text\n");
    write_bytes(out, "the old page\r\n");
    const testing_support::file_state before = testing_support::state_of(out);
    std::string printed;
    const int exit = run_command("ulimit -f 1000; '" + program() + "' '" + query + "' 2>'" + inputs + "/err.txt'",
                                 printed);
    EXPECT_EQ(exit, 2);
    EXPECT_EQ(read_bytes(status), "Error from text: 2");
    EXPECT_EQ(read_bytes(inputs + "/err.txt"),
              "zenrun: Error from text: 2 (" + std::string(text_code_message(2)) + ")\n");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(testing_support::state_of(out), before);
    // Without the limit the page is far larger than the limit let through.
    EXPECT_EQ(run_command("'" + program() + "' '" + query + "'", printed), 0);
    EXPECT_GT(fs::file_size(out), 1000u * 1024);
}

// An output named /dev/stdout or /proc/self/fd/1 while standard output is a
// pipe is written into the pipe: the bytes that arrive are the file that
// the same query writes.
TEST(ZenrunFaults, StandardOutputOnAPipeIsWrittenDirectly) {
    ASSERT_FALSE(program().empty()) << "ZEN_ZENRUN names the built program";
    const std::string dir = scratch_dir("zenrun_stdout");
    write_bytes(dir + "/in.zt", read_bytes(fixture("text/pages.zt")));
    for (const char* function : {"text", "selvalues"}) {
        SCOPED_TRACE(function);
        auto query = [&](const std::string& out) {
            const std::string q = dir + "/" + function + ".ini";
            write_bytes(q, "[Files]\nInfile=" + dir + "/in.zt\nOutfile=" + out + "\nErrorfile=" + dir +
                               "/s.txt\n[Query]\nFunction=" + function +
                               "\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n");
            return q;
        };
        std::string printed;
        ASSERT_EQ(run_command("'" + program() + "' '" + query(dir + "/file.out") + "'", printed), 0);
        const std::string file = read_bytes(dir + "/file.out");
        for (const char* out : {"/dev/stdout", "/proc/self/fd/1"}) {
            SCOPED_TRACE(out);
            EXPECT_EQ(run_command("'" + program() + "' '" + query(out) + "' | cat", printed), 0);
            EXPECT_EQ(read_bytes(dir + "/s.txt"), std::string(function) + " ended OK ");
            EXPECT_TRUE(printed == file) << printed.size() << " bytes against " << file.size();
        }
    }
}

// An old output that the run could not write (read-only, of another owner,
// in a folder the run may write) is not replaced behind its back: the run
// ends with the export's write-failure code, and the file keeps its bytes,
// owner, permissions and links. The run is made as a plain user: root may
// write every file.
TEST(ZenrunFaults, AnOutputTheRunCouldNotWriteStays) {
    const std::string dir = testing_support::shared_scratch_dir("zenrun_readonly");
    const std::string inputs = testing_support::shared_scratch_dir("zenrun_readonly_in");
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(inputs.c_str(), 0777), 0);
    write_bytes(inputs + "/in.zt", read_bytes(fixture("text/pages.zt")));
    struct readonly_case {
        const char* function;
        int code;
    };
    for (const readonly_case& c : {readonly_case{"text", 2}, readonly_case{"selvalues", 400}}) {
        SCOPED_TRACE(c.function);
        const std::string out = dir + "/out-" + c.function, query = inputs + "/" + c.function + ".ini";
        write_bytes(query, "[Files]\nInfile=" + inputs + "/in.zt\nOutfile=" + out + "\nErrorfile=" + inputs +
                               "/s-" + c.function + ".txt\n[Query]\nFunction=" + c.function +
                               "\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\n");
        write_bytes(out, "kept\r\n");
        ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
        int code = -1;
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(out.c_str(), testing_support::other_owner, testing_support::other_owner), 0);
            ASSERT_EQ(::link(out.c_str(), (out + ".link").c_str()), 0);
            const testing_support::file_state before = testing_support::state_of(out);
            code = testing_support::run_as(testing_support::plain_user, [&] { return run_query(query) % 256; });
            EXPECT_EQ(testing_support::state_of(out), before);
        } else {
            // Not root: the run's own read-only file.
            const testing_support::file_state before = testing_support::state_of(out);
            code = run_query(query) % 256;
            EXPECT_EQ(testing_support::state_of(out), before);
        }
        EXPECT_EQ(code, c.code % 256);
        EXPECT_EQ(read_bytes(inputs + "/s-" + c.function + ".txt"),
                  std::string("Error from ") + c.function + ": " + std::to_string(c.code));
    }
}

// The functions that read the cells: the query keys each needs besides its
// files, and its code for an output it cannot create.
struct cell_function {
    const char* function;
    std::string keys;
    int file_error;
};

const cell_function cell_functions[] = {
    {"text", "", 2},
    {"selvalues", "[Data]\nNoOfVar=2\n[Var1]\nValue1=1\nValue2=2\n[Var2]\nValue1=1\n", 400},
    {"aggvalues", "[Data]\nNoOfVar=2\n[Var1]\nValue1=1\nValue2=2\n[Var2]\nValue1=1\n", 400},
    {"calcvalues", "Operation=18\nInclExcl=m\nNewvalue=both\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n", 400},
    {"filecalc", "Option=42\nInclExcl=u\nConstant=1.25\n", 400},
    {"decimals", "[Data]\ndecimals=2\n", 400},
    {"ztfile", "descript=a new description\n", 1},
    {"pivotauto", "PivotAlt=1\n", 400},
    {"splitquarters", "NoOfPeriods=4\n", 400},
};

// The query of a cell function from in to out, its status file beside it.
std::string cell_function_query(const std::string& dir, const cell_function& c, const std::string& in,
                                 const std::string& out) {
    const std::string query = dir + "/q.ini";
    // Keys of [Query] go before the first section of their own.
    const std::size_t section = c.keys.find('[');
    const std::string query_keys = c.keys.substr(0, section);
    const std::string sections = section == std::string::npos ? "" : c.keys.substr(section);
    write_bytes(query, "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + dir +
                           "/s.txt\n[Query]\nFunction=" + c.function + "\n" + query_keys + sections);
    return query;
}

// A table of two rows and four quarters whose fifth cell is given.
std::string quarters_table(const std::string& fifth_cell) {
    return "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
           "DECIMALS=0;STUB=\"r\";HEADING=\"Time\";VALUES(\"r\")=\"a\",\"b\";"
           "VALUES(\"Time\")=\"2001Q1\",\"2001Q2\",\"2001Q3\",\"2001Q4\";DATA=\n1 2 3 4 \n" +
           fifth_cell + " 42 7 8;\n";
}

// A NUL byte in a cell of the DATA block refuses the table, as one in its
// header does (180), and so does a cell that is no finite number (190), in
// every function that reads the cells: nothing is written, and an old
// output stays as it was.
TEST(ZenrunFaults, ACellWithANulByteOrNoNumberIsRefused) {
    const std::string dir = scratch_dir("zenrun_nul");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    struct input_case {
        const char* name;
        std::string text;
        int code;
    };
    const input_case inputs[] = {
        {"a NUL byte", quarters_table("13" + std::string(1, '\0')), 180},
        {"1e999", quarters_table("1e999"), 190},
        {"-1e999", quarters_table("-1e999"), 190},
        {"inf", quarters_table("inf"), 190},
        {"nan", quarters_table("nan"), 190},
    };
    for (const input_case& input : inputs) {
        SCOPED_TRACE(input.name);
        write_bytes(in, input.text);
        for (const cell_function& c : cell_functions) {
            SCOPED_TRACE(c.function);
            const std::string query = cell_function_query(dir, c, in, out);
            write_bytes(out, "the old output");
            EXPECT_EQ(run_query(query), input.code);
            EXPECT_EQ(read_bytes(dir + "/s.txt"),
                      std::string("Error from ") + c.function + ": " + std::to_string(input.code));
            EXPECT_EQ(read_bytes(out), "the old output");
            fs::remove(out);
            EXPECT_EQ(run_query(query), input.code);
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// A calculation whose result overflows would write a cell that no reader
// takes back ("inf"): the one table-file writer refuses it as the reader
// refuses such a token (190), and nothing is written.
TEST(ZenrunFaults, ACalculatedCellThatIsNoFiniteNumberIsRefused) {
    const std::string dir = scratch_dir("zenrun_overflow");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    // Both rows' first quarter: their product, and either times the
    // constant, lie beyond the largest double.
    auto table = [](const std::string& big) {
        std::string t = quarters_table(big);
        return t.replace(t.find("DATA=\n1 "), 8, "DATA=\n" + big + " ");
    };
    write_bytes(in, table("1e300"));
    const cell_function overflowing[] = {
        {"calcvalues", "Operation=13\nInclExcl=m\nNewvalue=ab\nOrder=1\n[Data]\nNoOfVar=1\n[Var1]\nValue1=1\nValue2=2\n",
         400},
        {"filecalc", "Option=43\nInclExcl=u\nConstant=1" + std::string(38, '0') + "\n", 400},
    };
    for (const cell_function& c : overflowing) {
        SCOPED_TRACE(c.function);
        const std::string query = cell_function_query(dir, c, in, out);
        write_bytes(out, "the old output");
        EXPECT_EQ(run_query(query), 190);
        EXPECT_EQ(read_bytes(dir + "/s.txt"), std::string("Error from ") + c.function + ": 190");
        EXPECT_EQ(read_bytes(out), "the old output");
        fs::remove(out);
        EXPECT_EQ(run_query(query), 190);
        EXPECT_FALSE(fs::exists(out));
    }
    // Within the largest double the same queries write their tables.
    write_bytes(in, table("1e150"));
    for (const cell_function& c : overflowing) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(run_query(cell_function_query(dir, c, in, out)), 0);
        EXPECT_TRUE(fs::exists(out));
    }
}

// An output path ending in "/" (or in "/.") names a folder: it is the output
// the function cannot create, though the path without it would name a
// file. Nothing is made, and a file by that name stays as it was.
TEST(ZenrunFaults, AnOutputPathThatNamesAFolderIsRefused) {
    const std::string dir = scratch_dir("zenrun_folder_out");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt";
    write_bytes(in, quarters_table("5"));
    for (const cell_function& c : cell_functions) {
        SCOPED_TRACE(c.function);
        ASSERT_EQ(run_query(cell_function_query(dir, c, in, out)), 0);
        for (const std::string& folder : {out + "/", out + "/."}) {
            SCOPED_TRACE(folder);
            const std::string query = cell_function_query(dir, c, in, folder);
            write_bytes(out, "the old output");
            const auto before = testing_support::names_in(dir);
            EXPECT_EQ(run_query(query), c.file_error);
            EXPECT_EQ(read_bytes(out), "the old output");
            EXPECT_EQ(testing_support::names_in(dir), before);
            fs::remove(out);
            EXPECT_EQ(run_query(query), c.file_error);
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

}  // namespace
