// selvalues and aggvalues through zenrun under faults: their output goes
// through the one table-file write, so a device stays a device, a linked
// output's target is whole or as it was, a refused aggregation file leaves
// the output byte for byte, runs at once on one output leave one result
// whole, and a killed run leaves the old output and no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "batch/codes.h"
#include "op_queries.h"
#include "support/failure_support.h"
#include "support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using op_queries::ini_query;
using op_queries::run_zenrun;
using testing_support::file_state;
using testing_support::names_in;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::state_of;
using testing_support::write_bytes;

std::string program() {
    const char* p = std::getenv("ZEN_ZENRUN");
    return p != nullptr ? p : "";
}

// region (four values) in the stub, year (three) in the heading.
const std::string small_table =
    "MATRIX=\"M\";\nSUBJECT-AREA=\"A\";\nSUBJECT-CODE=\"C\";\nTITLE=\"t\";\nCONTENTS=\"c\";\nUNITS=\"u\";\n"
    "DECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=\"r1\",\"r2\",\"r3\",\"r4\";\n"
    "VALUES(\"year\")=\"2001\",\"2002\",\"2003\";\nDATA=\n1 2 3 \n4 5 6 \n7 8 9 \n10 11 12;\n";

std::string selvalues_keys() { return "[Data]\nNoOfVar=2\n[Var1]\nValue1=1\nValue2=3\n[Var2]\nValue1=1\nValue2=2\nValue3=3\n"; }

std::string aggvalues_keys(const std::string& agg) {
    return "[Data]\nNoOfVar=2\n[Var1]\nValue1=A;" + agg + ";1,2\n[Var2]\nValue1=1\nValue2=2\nValue3=3\n";
}

const std::string region_groups = "1=N\n2=S\n[Aggtext]\n1=North\n2=South\n[N]\n1=r1\n2=r2\n[S]\n1=r3\n2=r4\n";

// The selection of a bench table: the listed regions, every age and year,
// the listed kinds.
std::string bench_selection(const std::vector<int>& regions, const std::vector<int>& kinds) {
    auto section = [](int v, const std::vector<int>& values) {
        std::string t = "[Var" + std::to_string(v) + "]\n";
        for (std::size_t i = 0; i < values.size(); ++i)
            t += "Value" + std::to_string(i + 1) + "=" + std::to_string(values[i]) + "\n";
        return t;
    };
    std::vector<int> all;
    for (int a = 1; a <= 100; ++a) all.push_back(a);
    return "[Data]\nNoOfVar=4\n" + section(1, regions) + section(2, all) + section(3, all) + section(4, kinds);
}

// The inputs and queries of a test, apart from the output's folder.
struct setup {
    std::string inputs, outputs, in, agg, status;
    explicit setup(const std::string& name)
        : inputs(scratch_dir(name + "_in")), outputs(scratch_dir(name + "_out")), in(inputs + "/in.zt"),
          agg(inputs + "/regions.agg"), status(inputs + "/status.txt") {
        write_bytes(in, small_table);
        write_bytes(agg, "[Aggreg]\nName=area\n" + region_groups);
    }
    std::string query(const std::string& function, const std::string& out) const {
        const std::string q = inputs + "/" + function + ".ini";
        write_bytes(q, ini_query(in, out, status, function,
                                 function == "aggvalues" ? "Classcat=" + inputs + "\n" : "",
                                 function == "aggvalues" ? aggvalues_keys(agg) : selvalues_keys()));
        return q;
    }
};

// A device as the output, as a node of its own or through a link, stays
// that device: a full one fails the run with the write-failure code, the
// null device takes the table.
TEST(SelvaluesFaults, ADeviceAsTheOutputStaysThatDevice) {
    setup s("selvalues_device");
    for (const char* function : {"selvalues", "aggvalues"}) {
        struct device_case {
            const char* name;
            dev_t device;
            bool node;  // a node of its own (root only); else a link to /dev/...
            int code;
        };
        const device_case cases[] = {
            {"a full device", ::makedev(1, 7), true, 400},
            {"the null device", ::makedev(1, 3), true, 0},
            {"a link to /dev/full", ::makedev(1, 7), false, 400},
            {"a link to /dev/null", ::makedev(1, 3), false, 0},
        };
        for (const device_case& c : cases) {
            SCOPED_TRACE(std::string(function) + ", " + c.name);
            const std::string out = s.outputs + "/out.zt";
            fs::remove(out);
            if (c.node) {
                if (::geteuid() != 0) continue;
                ASSERT_EQ(::mknod(out.c_str(), S_IFCHR | 0666, c.device), 0);
            } else {
                fs::create_symlink(c.device == ::makedev(1, 7) ? "/dev/full" : "/dev/null", out);
            }
            const file_state before = state_of(out);
            const op_queries::run_outcome run = run_zenrun(s.query(function, out), s.status);
            EXPECT_EQ(run.exit_code, c.code % 256) << run.status;
            EXPECT_EQ(state_of(out), before);
            struct stat st {};
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
            EXPECT_EQ(st.st_rdev, c.device);
        }
    }
}

// An output that is a link: its target takes the whole table, or stays as
// it was when the write fails (a file-size limit), and the link stays.
TEST(SelvaluesFaults, ALinkedOutputsTargetIsWholeOrAsItWas) {
    setup s("selvalues_link");
    const std::string big = s.inputs + "/big.zt";
    write_bytes(big, testing_support::bench_like_table(1));
    const std::string direct = s.outputs + "/direct.zt";
    write_bytes(s.inputs + "/q.ini", ini_query(big, direct, s.status, "selvalues", "", bench_selection({1, 2}, {1})));
    ASSERT_EQ(run_zenrun(s.inputs + "/q.ini", s.status).exit_code, 0);
    const std::string whole = read_bytes(direct);
    ASSERT_GT(whole.size(), 100000u);
    fs::remove(direct);

    const std::string target = s.outputs + "/target.zt", link = s.outputs + "/link.zt";
    write_bytes(target, "the old table\r\n");
    fs::create_symlink("target.zt", link);
    write_bytes(s.inputs + "/q.ini", ini_query(big, link, s.status, "selvalues", "", bench_selection({1, 2}, {1})));
    const file_state target_before = state_of(target), link_before = state_of(link);
    std::string output;
    // 64 blocks of 512 bytes in the shell's units: far less than the table.
    EXPECT_EQ(run_command("ulimit -f 64; '" + program() + "' '" + s.inputs + "/q.ini' 2>/dev/null", output),
              400 % 256);
    EXPECT_EQ(read_bytes(s.status), "Error from selvalues: 400");
    EXPECT_EQ(state_of(target), target_before);
    EXPECT_EQ(state_of(link), link_before);

    EXPECT_EQ(run_zenrun(s.inputs + "/q.ini", s.status).exit_code, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "target.zt");
    EXPECT_TRUE(read_bytes(target) == whole);
    EXPECT_EQ(names_in(s.outputs), (std::vector<std::string>{"link.zt", "target.zt"}));
}

// An aggregation file that would give a text holding a double quote, or no
// name at all, is refused before anything is written: the existing output
// stays byte for byte, and no temporary file is left.
TEST(SelvaluesFaults, ARefusedAggregationFileLeavesTheOutput) {
    setup s("selvalues_agg_refused");
    const std::string out = s.outputs + "/out.zt";
    struct refused_case {
        const char* name;
        std::string file;
        int code;
        std::string status;
    };
    const refused_case cases[] = {
        {"a quote in Name", "[Aggreg]\nName=ar\"ea\n" + region_groups, 94, "Error from aggvalues: 94"},
        {"a quote in a group's text", "[Aggreg]\nName=area\n1=N\n2=S\n[Aggtext]\n1=No\"rth\n2=South\n[N]\n1=r1\n[S]\n1=r3\n",
         94, "Error from aggvalues: 94"},
        {"no Name", "[Aggreg]\n" + region_groups, batch_code::aggregation_without_name, "Error from check: 746"},
        {"an empty Name", "[Aggreg]\nName=\n" + region_groups, batch_code::aggregation_without_name,
         "Error from check: 746"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(s.agg, c.file);
        write_bytes(out, "the old table\r\n");
        const file_state before = state_of(out);
        const op_queries::run_outcome run = run_zenrun(s.query("aggvalues", out), s.status);
        EXPECT_EQ(run.exit_code, c.code % 256);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(state_of(out), before);
    }
    // Without an output before, none after.
    fs::remove(out);
    EXPECT_EQ(run_zenrun(s.query("aggvalues", out), s.status).exit_code, batch_code::aggregation_without_name % 256);
    EXPECT_TRUE(names_in(s.outputs).empty());
}

// Eight runs at once, each with its own selection, all writing one output:
// afterwards the output is one of the eight results, whole.
TEST(SelvaluesFaults, EightSelectionsWritingOneOutputLeaveOneWhole) {
    ASSERT_FALSE(program().empty()) << "ZEN_ZENRUN names the built program";
    setup s("selvalues_eight");
    const std::string big = s.inputs + "/big.zt";
    write_bytes(big, testing_support::bench_like_table(1));
    const std::string out = s.outputs + "/shared.zt";
    std::vector<std::string> results;
    std::string all;
    for (int k = 0; k < 8; ++k) {
        const std::string n = std::to_string(k);
        auto query = [&](const std::string& name, const std::string& output) {
            const std::string q = s.inputs + "/" + name + ".ini";
            write_bytes(q, ini_query(big, output, s.inputs + "/s" + n + ".txt", "selvalues", "",
                                     bench_selection({k + 1}, {1})));
            return q;
        };
        const std::string alone = s.inputs + "/alone" + n + ".zt";
        ASSERT_EQ(run_zenrun(query("alone" + n, alone), s.inputs + "/s" + n + ".txt").exit_code, 0);
        results.push_back(read_bytes(alone));
        all += "'" + program() + "' '" + query("q" + n, out) + "' & ";
    }
    std::sort(results.begin(), results.end());
    ASSERT_EQ(std::unique(results.begin(), results.end()), results.end()) << "the eight results differ";
    ASSERT_GT(results[0].size(), 50000u);
    std::string output;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(run_command(all + "wait", output), 0);
        const std::string got = read_bytes(out);
        EXPECT_TRUE(std::binary_search(results.begin(), results.end(), got)) << "an output of " << got.size() << " bytes";
        EXPECT_EQ(names_in(s.outputs), std::vector<std::string>{"shared.zt"});
    }
}

// True when the folder's file system makes unnamed files (O_TMPFILE).
bool offers_unnamed_files(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Runs on the bench table, each killed at a random moment, until twenty
// kills have landed before the run's end: the output is the old table or
// the whole result every time, never a part. Where the file system makes
// unnamed files no other file is left but, from a run killed between
// linking its result in under a hidden name and renaming that over the old
// output, that whole result; the next run removes what the killed ones
// left. The moments fall within a window
// that starts at the shorter of two whole runs and shrinks to the moment
// of any kill that came after the run's end, so that the kills land on a
// fast quiet machine and on a saturated one alike.
TEST(SelvaluesFaults, RunsKilledAtAnyMomentLeaveTheOldOutput) {
    ASSERT_FALSE(program().empty()) << "ZEN_ZENRUN names the built program";
    setup s("selvalues_killed");
    const std::string big = s.inputs + "/big.zt";
    write_bytes(big, testing_support::bench_like_table(3));
    const std::string out = s.outputs + "/out.zt";
    std::string keys = "[Data]\nNoOfVar=4\n";
    for (int v = 1; v <= 4; ++v) {
        keys += "[Var" + std::to_string(v) + "]\n";
        for (int i = 1, key = 1; i <= (v == 4 ? 3 : 100); i += v == 4 ? 1 : 2) {
            keys += "Value" + std::to_string(key++) + "=" + std::to_string(i) + "\n";
        }
    }
    const std::string query = s.inputs + "/q.ini";
    write_bytes(query, ini_query(big, out, s.status, "selvalues", "", keys));
    auto window = std::chrono::microseconds::max();
    for (int run = 0; run < 2; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(run_zenrun(query, s.status).exit_code, 0);
        window = std::min(window, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
    }
    const std::string whole = read_bytes(out);
    ASSERT_GT(whole.size(), 1000000u);
    const std::string old = "the old table\r\n";
    const bool unnamed = offers_unnamed_files(s.outputs);
    std::mt19937 random(20);
    constexpr int kills = 20, rounds = 400;
    int killed_before_the_end = 0;
    for (int round = 0; round < rounds && killed_before_the_end < kills; ++round) {
        SCOPED_TRACE(round);
        write_bytes(out, old);
        const std::string path = program();
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(query.c_str()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ), 0);
        const std::chrono::microseconds moment(
            std::uniform_int_distribution<std::int64_t>(0, std::max<std::int64_t>(window.count() - 1, 0))(random));
        std::this_thread::sleep_for(moment);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ++killed_before_the_end;
        } else {
            // The run was done before this moment: later kills come earlier.
            window = std::max(moment, std::chrono::microseconds(1));
        }
        const std::string got = read_bytes(out);
        EXPECT_TRUE(got == old || got == whole) << "an output of " << got.size() << " bytes";
        if (unnamed) {
            for (const std::string& name : names_in(s.outputs)) {
                if (name == "out.zt") continue;
                EXPECT_TRUE(name.starts_with(".out.zt.") && name.ends_with(".tmp")) << name;
                EXPECT_TRUE(read_bytes(s.outputs + "/" + name) == whole) << name << " is no whole result";
            }
        }
    }
    EXPECT_EQ(killed_before_the_end, kills) << "within " << rounds << " runs";
    // The next run leaves only its output, whatever the killed ones left.
    ASSERT_EQ(run_zenrun(query, s.status).exit_code, 0);
    EXPECT_TRUE(read_bytes(out) == whole);
    EXPECT_EQ(names_in(s.outputs), std::vector<std::string>{"out.zt"});
}

}  // namespace
