// The promises every export keeps, tested once over every row of
// zenconv_registrations() (the exports' rows and the conversion library's),
// each row through its zenrun functions (its call when zenrun offers it
// none) and its C entry point: a DATA block cut short is refused with the
// row's code for it (100), also one whose rows are glued by their line
// ends (a line end alone separates no cells), and zenrun's sentence for it
// says which of the two it was; a NUL byte in a cell with 180 and a cell that is
// no finite number (1e999, -1e999, inf, nan) or a number a marker would be
// (-1e19, -5e19, 1e-30) with 190; a missing input, an
// output in a missing folder, an output path ending in "/", an output that
// is the input or a link to it are refused (zenrun's 713 for the last two)
// and the input stays; a full device, by its name or through a link, fails and leaves no
// file; on a full file system the old output stays byte for byte; an
// output that is a link to /dev/null is written through and stays a link;
// an output that names a file the row reads besides its input (the label,
// series or code INI, the coordinates file), by its name, through a link or
// as a hard link, is refused as one over the input and that file stays byte for
// byte. Every failure leaves the old output, the old companion files of a row
// that writes some, and no other file. A new export joins by its
// registration row alone.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "batch/codes.h"
#include "batch/dispatch.h"
#include "batch/zenrun.h"
#include "convlib/registration.h"
#include "core/codes.h"
#include "fuzz/export_choice.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;

// A table that every export takes: the one STUB variable has whole
// numbers as its texts (the data file's keys) and carries a MAP (the map
// exports), the one HEADING variable is the time variable with its TIMEVAL
// (GESMES, TSD), and a marker among the numbers.
std::string contract_table(const std::string& data) {
    return "MATRIX=\"CT01\";\nSUBJECT-AREA=\"Contracts\";\nSUBJECT-CODE=\"CT\";\nTITLE=\"Sales by region and year\";\n"
           "CONTENTS=\"Sales\";\nUNITS=\"units\";\nDECIMALS=1;\nSTUB=\"region\";\nHEADING=\"year\";\n"
           "VALUES(\"region\")=\"1\",\"2\";\nCODES(\"region\")=\"N\",\"S\";\n"
           "VALUES(\"year\")=\"2001\",\"2002\",\"2003\";\nTIMEVAL(\"year\")=TLIST(A1,\"2001\"-\"2003\");\n"
           "MAP(\"region\")=\"m\";\nDATA=\n" +
           data;
}

const char* const coordinates =
    "[N]\nLon1=10.0\nLat1=50.0\nLon2=11.0\nLat2=51.0\n[S]\nLon1=12.5\nLat1=40.0\nLon2=13.0\nLat2=41.0\n"
    "[Style1]\nid=first\nlinecolor=ff0000ff\nwidth=2\npolycolor=7f00ff00\n[LookAt]\nlongitude=12\n"
    "[maps]\npart1=<html>\nwidth=500px\nheight=300px\n[center]\nlat=50\nlon=10\nzoom=5\n[Icon]\nhttp=icon.png\n";

// The label INI of the queries, in the folder of the contract files.
const char* const label_ini = "lbl.ini";

// What stands at an output before a call that must fail.
const std::string old_output = "the old output\r\n";

// The cells that no table holds (no finite number, or a number a marker
// would be), each where a block holds it.
struct non_finite_file {
    std::string name, path;
};

struct contract_files {
    std::string dir, good, short_block, glued, nul, status;
    // The eight markers as quoted symbols, six in each.
    std::vector<std::string> markers;
    std::vector<non_finite_file> non_finite;
};

const contract_files& files() {
    static const contract_files f = [] {
        contract_files c;
        c.dir = testing_support::scratch_dir("contract");
        c.good = c.dir + "/good.zt";
        c.short_block = c.dir + "/short.zt";
        c.glued = c.dir + "/glued.zt";
        c.nul = c.dir + "/nul.zt";
        c.status = c.dir + "/status.txt";
        write_bytes(c.good, contract_table("1.5 2 3 \n4 \"..\" 6;\n"));
        for (const char* data : {"\".\" \"..\" \"...\" \n\"....\" \".....\" \"......\";\n",
                                 "\".......\" \"-\" 3 \n\"..\" 5 \".\";\n"}) {
            c.markers.push_back(c.dir + "/markers-" + std::to_string(c.markers.size()) + ".zt");
            write_bytes(c.markers.back(), contract_table(data));
        }
        write_bytes(c.short_block, contract_table("1.5 2 3 \n4 \"..\";\n"));
        // "3\n4" is the one cell 34.
        write_bytes(c.glued, contract_table("1.5 2 3\n4 \"..\" 6;\n"));
        write_bytes(c.nul, contract_table(std::string("1.5 2 3 \n4 13") + '\0' + "42 6;\n"));
        for (const auto& [name, data] : {std::pair{"1e999 in the last cell", "1.5 2 3 \n4 \"..\" 1e999;\n"},
                                         std::pair{"-1e999 in the first cell", "-1e999 2 3 \n4 \"..\" 6;\n"},
                                         std::pair{"inf in a cell", "1.5 2 inf \n4 \"..\" 6;\n"},
                                         std::pair{"NaN in the last cell", "1.5 2 3 \n4 \"..\" NaN;\n"},
                                         // Numbers that every writer would take for a marker.
                                         std::pair{"-1e19 in a cell", "1.5 -1e19 3 \n4 \"..\" 6;\n"},
                                         std::pair{"-5e19 in the last cell", "1.5 2 3 \n4 \"..\" -5e19;\n"},
                                         std::pair{"1e-30 in the first cell", "1e-30 2 3 \n4 \"..\" 6;\n"}}) {
            const std::string path = c.dir + "/non-finite-" + std::to_string(c.non_finite.size()) + ".zt";
            write_bytes(path, contract_table(data));
            c.non_finite.push_back({std::string("a cell that no table holds: ") + name, path});
        }
        fs::create_directories(c.dir + "/coordinates");
        write_bytes(c.dir + "/coordinates/m.txt", coordinates);
        // The TSD series INI beside the inputs names one series of the
        // complete table; the others are left out.
        write_bytes(c.dir + "/series.ini", "[series1]\r\nztfile=GOOD.ZT\r\nTSDSelection=region=N,\r\n"
                                           "SeriesName=North sales\r\n");
        // The label INI (named relative to the working folder: a query
        // takes 9 characters of its name) and the GESMES code file.
        write_bytes(c.dir + "/" + label_ini, "[Notes]\r\nLastupdated=Updated on\r\n[Global]\r\n$$SORT=Contents\r\n");
        write_bytes(c.dir + "/codes.ini", "[region]\r\nN=NORTH\r\n");
        return c;
    }();
    return f;
}

// The query of function on in and out, with every key an export of the
// rows needs: those of zenconv's own exports under their arguments' names
// (the TSD series INI, the dBase marker -1 in its two halves, the re-save's
// texts).
std::string write_query(const std::string& function, const std::string& in, const std::string& out) {
    const contract_files& f = files();
    const std::string path = f.dir + "/query.ini";
    write_bytes(path, "[Files]\r\nInfile=" + in + "\r\nOutfile=" + out + "\r\nErrorfile=" + f.status +
                          "\r\ntextfile=" + label_ini + "\r\n[Query]\r\nFunction=" + function +
                          "\r\nUnitVar=region\r\nseriesini=series.ini\r\n"
                          "writeUnmatched=0\r\nlow=0\r\nhigh=-1074790400\r\ndescript=Re-saved\r\nsubject=Other\r\n"
                          "setsubject=1\r\nansi=1\r\n[Data]\r\ncoordinates=" + f.dir + "/coordinates\r\n"
                          "[Gesmes]\r\nSender=SND\r\nReceiver=RCV\r\nInterchangeMsg=IC1\r\n"
                          "MessageRef=MR1\r\nDSN=DS1\r\nDatastruct=STR\r\nConf=F\r\nObsStatus=A\r\nCodeListOrg=ORG\r\n"
                          "ARRvar=1\r\nARR1=Q\r\nCodeFile=" + f.dir + "/codes.ini\r\n");
    return path;
}

// One way to run a row: a zenrun function, or the row's call or its C
// entry point with the arguments zenrun would read for the row's first
// function.
struct way {
    std::string name;
    bool zenrun = false;
    std::function<int(const std::string& in, const std::string& out)> run;
};

std::vector<way> ways_of(const export_registration& row) {
    std::vector<way> ways;
    for (std::string_view function : row.functions) {
        const std::string f(function);
        ways.push_back({"zenrun " + f, true, [f](const std::string& in, const std::string& out) {
                            int code = 0;
                            testing_support::silenced([&] { code = run_query(write_query(f, in, out)); });
                            return code;
                        }});
    }
    const export_registration* r = &row;
    const std::string function = row.functions.empty() ? std::string() : std::string(row.functions.front());
    auto by_args = [r, function](int (*call)(const named_args&)) {
        return [r, function, call](const std::string& in, const std::string& out) {
            ini_query q;
            q.path = write_query(function, in, out);
            q.infile = in;
            q.outfile = out;
            named_args args;
            if (const int code = read_named_args(q, *r, args); code != 0) return code;
            int code = 0;
            testing_support::silenced([&] { code = call(args); });
            return code;
        };
    };
    // zenrun covers the call of a row it offers.
    if (row.functions.empty() && row.call != nullptr) ways.push_back({"call", false, by_args(row.call)});
    if (row.c_entry != nullptr) ways.push_back({std::string(row.export_name), false, by_args(row.c_entry)});
    return ways;
}

// The output and the companion files the row writes beside it.
std::vector<std::string> files_of(const export_registration& row, const std::string& out) {
    std::vector<std::string> all{out};
    if (row.companions != nullptr) {
        for (std::string& companion : row.companions(out)) all.push_back(std::move(companion));
    }
    return all;
}

void write_old(const std::vector<std::string>& outputs) {
    for (const std::string& path : outputs) write_bytes(path, old_output);
}

bool old_kept(const std::vector<std::string>& outputs) {
    for (const std::string& path : outputs) {
        if (read_bytes(path) != old_output) return false;
    }
    return true;
}

// The outcome of a call made in a child process on a full file system.
struct full_outcome {
    int code = -1;
    bool old_kept = false;
    bool folder_kept = false;
};

// Runs call in a child process whose output folder is full: a tmpfs of a
// page for each output, each holding its old file, where the machine lets
// the test mount one (a mount namespace of the child's own), else the
// folder as it is under a file-size limit below the output's length.
full_outcome on_full_disk(const std::string& folder, const std::vector<std::string>& outputs,
                          std::size_t clean_size, const std::function<int()>& call) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        const std::string size = "size=" + std::to_string(4 * outputs.size()) + "k";
        const bool mounted = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
        write_old(outputs);
        const auto before = testing_support::names_in(folder);
        if (!mounted) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(clean_size / 2), RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        full_outcome o;
        o.code = call();
        o.old_kept = old_kept(outputs);
        o.folder_kept = testing_support::names_in(folder) == before;
        ::_exit(::write(pipe_ends[1], &o, sizeof o) == sizeof o ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    full_outcome o;
    const bool read = child > 0 && ::read(pipe_ends[0], &o, sizeof o) == sizeof o;
    ::close(pipe_ends[0]);
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    return read ? o : full_outcome{};
}

class ExportContract : public testing::TestWithParam<const export_registration*> {};

TEST_P(ExportContract, EveryPromiseThroughZenrunAndTheCEntry) {
    const export_registration& row = *GetParam();
    ASSERT_NE(row.c_entry, nullptr) << "the row names no C entry point";
    const contract_files& f = files();
    const int file_error = row.file_error;
    for (const way& w : ways_of(row)) {
        SCOPED_TRACE(w.name);
        const std::string folder = f.dir + "/out";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string out = folder + "/o.txt";
        const std::vector<std::string> outputs = files_of(row, out);

        write_old(outputs);
        ASSERT_EQ(w.run(f.good, out), 0) << "a complete table";
        const std::string clean = read_bytes(out);
        for (const std::string& written : outputs) ASSERT_NE(read_bytes(written), old_output) << written;

        // Each failure leaves the old outputs and nothing else.
        struct failure_case {
            const char* name;
            std::string in;
            int code;
        };
        std::vector<failure_case> failures = {
            {"a DATA block one cell short", f.short_block, row.short_input},
            {"rows glued by their line ends", f.glued, row.short_input},
            {"a NUL byte in a cell", f.nul, 180},
            {"a missing input", f.dir + "/missing.zt", file_error},
        };
        for (const non_finite_file& n : f.non_finite) failures.push_back({n.name.c_str(), n.path, 190});
        for (const failure_case& c : failures) {
            SCOPED_TRACE(c.name);
            write_old(outputs);
            const auto before = testing_support::names_in(folder);
            EXPECT_EQ(w.run(c.in, out), c.code);
            EXPECT_TRUE(old_kept(outputs)) << "the old output is not kept";
            EXPECT_EQ(testing_support::names_in(folder), before);
        }

        // An output that is the input, by its name or through a link.
        const std::string victim = folder + "/victim.zt";
        const std::string link = folder + "/link.txt";
        write_bytes(victim, read_bytes(f.good));
        fs::create_symlink(victim, link);
        for (const std::string& over : {victim, link}) {
            SCOPED_TRACE("an output over the input: " + over);
            const auto before = testing_support::names_in(folder);
            EXPECT_EQ(w.run(victim, over), w.zenrun ? batch_code::same_in_out : file_error);
            EXPECT_TRUE(read_bytes(victim) == read_bytes(f.good)) << "the input is changed";
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
            EXPECT_EQ(testing_support::names_in(folder), before);
        }
        fs::remove(link);
        fs::remove(victim);

        EXPECT_NE(w.run(f.good, "/dev/full"), 0) << "a device that is full";
        for (const std::string& path : outputs) fs::remove(path);
        const auto without_outputs = testing_support::names_in(folder);
        EXPECT_NE(testing_support::with_output_linked_to(out, "/dev/full", [&] { return w.run(f.good, out); }), 0)
            << "an output that links to a device that is full";
        EXPECT_EQ(testing_support::names_in(folder), without_outputs) << "a full device: a file left behind";
        const full_outcome full =
            on_full_disk(folder, outputs, clean.size(), [&] { return w.run(f.good, out); });
        EXPECT_NE(full.code, 0) << "a full file system";
        EXPECT_NE(full.code, -1) << "the child did not report";
        EXPECT_TRUE(full.old_kept) << "a full file system: the old output is not kept byte for byte";
        EXPECT_TRUE(full.folder_kept) << "a full file system: a file left behind";

        EXPECT_EQ(testing_support::with_output_linked_to(out, "/dev/null", [&] { return w.run(f.good, out); }), 0)
            << "an output that links to /dev/null";

        const std::string nowhere = folder + "/no/such/folder/o.txt";
        EXPECT_EQ(w.run(f.good, nowhere), file_error) << "a missing output folder";
        EXPECT_FALSE(fs::exists(folder + "/no"));

        // An output path that names a folder is no file to create, though
        // the path without its "/" would be one: the old output stays.
        for (const std::string& folder_path : {out + "/", out + "/."}) {
            SCOPED_TRACE("an output path that names a folder: " + folder_path);
            write_old(outputs);
            const auto before = testing_support::names_in(folder);
            EXPECT_EQ(w.run(f.good, folder_path), file_error);
            EXPECT_TRUE(old_kept(outputs)) << "the old output is not kept";
            EXPECT_EQ(testing_support::names_in(folder), before);
            for (const std::string& path : outputs) fs::remove(path);
            const auto without = testing_support::names_in(folder);
            EXPECT_EQ(w.run(f.good, folder_path), file_error) << "without an old output";
            EXPECT_EQ(testing_support::names_in(folder), without) << "a file made where none was";
        }
    }
}

std::string row_name(const testing::TestParamInfo<const export_registration*>& info) {
    return std::string(info.param->export_name);
}

// The sentence of a short block that zenrun says: the one that names the
// line end when a token held one inside it, else the one that names the
// missing cells.
TEST_P(ExportContract, AShortBlockSaysWhyThroughZenrun) {
    const export_registration& row = *GetParam();
    const contract_files& f = files();
    for (std::string_view function : row.functions) {
        SCOPED_TRACE(function);
        for (const bool glued : {false, true}) {
            run_end end;
            int code = 0;
            const std::string query = write_query(std::string(function), glued ? f.glued : f.short_block,
                                                  f.dir + "/said.txt");
            testing_support::silenced([&] { code = run_query(query, zenrun_functions(), end); });
            EXPECT_EQ(code, row.short_input);
            EXPECT_STREQ(end.message,
                         glued ? load_code::short_glued_block_sentence : load_code::short_block_sentence);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRegisteredExport, ExportContract, testing::ValuesIn(zenconv_registrations()), row_name);

// A marker whose symbol the caller's symbols string lacks (the string is
// empty or short) is written with its default symbol, the dot form that
// zenrun passes: every row that takes a symbols string writes, through its
// call and its C entry, what it writes for the eight default symbols, byte
// for byte in every file.
class ExportSymbols : public testing::TestWithParam<const export_registration*> {};

TEST_P(ExportSymbols, ASymbolTheStringLacksIsTheDefaultOne) {
    const export_registration& row = *GetParam();
    const contract_files& f = files();
    const std::string function = row.functions.empty() ? std::string() : std::string(row.functions.front());
    const std::string folder = f.dir + "/symbols";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string out = folder + "/o.txt";
    const std::vector<std::string> outputs = files_of(row, out);
    auto written = [&](int (*call)(const named_args&), const std::string& in, const std::string& symbols) {
        ini_query q;
        q.path = write_query(function, in, out);
        q.infile = in;
        q.outfile = out;
        named_args args;
        EXPECT_EQ(read_named_args(q, row, args), 0);
        args.set("symbols", symbols);
        int code = -1;
        testing_support::silenced([&] { code = call(args); });
        EXPECT_EQ(code, 0) << "symbols \"" << symbols << "\"";
        std::vector<std::string> bytes;
        for (const std::string& path : outputs) bytes.push_back(read_bytes(path));
        return bytes;
    };
    for (int (*call)(const named_args&) : {row.call, row.c_entry}) {
        if (call == nullptr) continue;
        for (const std::string& in : f.markers) {
            SCOPED_TRACE(in);
            const std::vector<std::string> dots = written(call, in, ".;..;...;....;.....;......;.......;-");
            for (const std::string& symbols :
                 {std::string(), std::string("."), std::string(".;..;...;....;.....;......;.......")}) {
                SCOPED_TRACE("symbols \"" + symbols + "\"");
                EXPECT_EQ(written(call, in, symbols), dots);
            }
        }
    }
}

std::vector<const export_registration*> rows_with_symbols() {
    std::vector<const export_registration*> rows;
    for (const export_registration* row : zenconv_registrations()) {
        const auto& args = row->args;
        if (std::any_of(args.begin(), args.end(), [](const export_arg& a) { return a.name == "symbols"; })) {
            rows.push_back(row);
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryRowWithSymbols, ExportSymbols, testing::ValuesIn(rows_with_symbols()), row_name);

// The files a row reads besides its input, by the arguments its query
// gives on the complete table.
std::vector<std::string> reads_of(const export_registration& row) {
    ini_query q;
    q.path = write_query(row.functions.empty() ? std::string() : std::string(row.functions.front()), files().good,
                         files().dir + "/o.txt");
    q.infile = files().good;
    q.outfile = files().dir + "/o.txt";
    named_args args;
    if (read_named_args(q, row, args) != 0) return {};
    return row.reads(args);
}

// The label INI is named relative to the working folder.
using testing_support::working_folder;

class ExportReads : public testing::TestWithParam<const export_registration*> {};

TEST_P(ExportReads, AnOutputOverAFileItReadsIsRefused) {
    const export_registration& row = *GetParam();
    const contract_files& f = files();
    const working_folder here(f.dir);
    const std::vector<std::string> reads = reads_of(row);
    ASSERT_FALSE(reads.empty()) << "the row names no file it reads";
    const std::string folder = f.dir + "/out";
    for (const std::string& read : reads) {
        SCOPED_TRACE(read);
        ASSERT_TRUE(fs::is_regular_file(read)) << "the contract files hold every file a row reads";
        const std::string kept = read_bytes(read);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string link = folder + "/link.txt";
        const std::string hard = folder + "/hard.txt";
        fs::create_symlink(fs::absolute(read), link);
        fs::create_hard_link(read, hard);
        for (const way& w : ways_of(row)) {
            SCOPED_TRACE(w.name);
            for (const std::string& over : {read, link, hard}) {
                SCOPED_TRACE("an output over it: " + over);
                const auto before = testing_support::names_in(folder);
                EXPECT_EQ(w.run(f.good, over), w.zenrun ? batch_code::same_in_out : row.file_error);
                EXPECT_TRUE(read_bytes(read) == kept) << "the file it reads is changed";
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
                EXPECT_EQ(fs::hard_link_count(read), 2u);
                EXPECT_EQ(testing_support::names_in(folder), before);
            }
        }
        fs::remove_all(folder);
    }
}

std::vector<const export_registration*> rows_that_read() {
    std::vector<const export_registration*> rows;
    for (const export_registration* row : zenconv_registrations()) {
        if (row->reads != nullptr) rows.push_back(row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryRowThatReadsMore, ExportReads, testing::ValuesIn(rows_that_read()), row_name);

// The exports fuzz target writes each input through the row it chooses:
// every row is chosen by some seed of its corpus, so that a new export is
// fuzzed from the start of every run.
TEST(ExportFuzzSeeds, EveryRowIsChosenBySomeSeed) {
    const std::vector<const export_registration*> rows = zenconv_registrations();
    std::set<std::string_view> chosen;
    for (const auto& entry : fs::directory_iterator(ZEN_SOURCE_DIR "/tests/fuzz/exports")) {
        const std::string seed = read_bytes(entry.path().string());
        const export_choice choice = choose_export(rows, seed);
        ASSERT_NE(choice.row, nullptr);
        EXPECT_NE(choice.rest.size(), seed.size()) << entry.path() << " names no row on its first line";
        chosen.insert(choice.row->export_name);
    }
    for (const export_registration* row : rows) EXPECT_TRUE(chosen.count(row->export_name)) << row->export_name;
}

}  // namespace
