// ZtReSave under faults: a re-save that fails at any point leaves no output
// and an existing file at the output's path as it was.
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/writer/data_writer.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

const std::string head =
    "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
    "DECIMALS=1;STUB=\"r\";HEADING=\"c\";VALUES(\"r\")=\"a\",\"b\";VALUES(\"c\")=\"x\",\"y\",\"z\";";

TEST(ZtReSaveFaults, EveryFailedWriteLeavesTheOldFile) {
    const std::string dir = scratch_dir("resave_faults");
    const std::string out = dir + "/out.zt";
    // A table with every kind of statement, and one in the OEM code page
    // written both ways.
    struct resave_case {
        std::string in;
        int ansi;
    };
    for (const resave_case& c : {resave_case{fixture("header/roundtrip.zt"), 1}, resave_case{fixture("text/oem.zt"), 0},
                                 resave_case{fixture("text/oem.zt"), 1}}) {
        const std::string& in = c.in;
        const int ansi = c.ansi;
        {
            SCOPED_TRACE(in + " ansi " + std::to_string(ansi));
            const std::string clean = testing_support::expect_whole_or_nothing(
                out, [&] { return ZtReSave(in.c_str(), out.c_str(), ansi); });
            EXPECT_NE(clean.find("DATA="), std::string::npos);
        }
    }
}

TEST(ZtReSaveFaults, RefusedTablesAndFullDisksWriteNothing) {
    const std::string dir = scratch_dir("resave_refused");
    const std::string in = dir + "/in.zt";
    const std::string out = dir + "/out.zt";
    struct refused_case {
        const char* name;
        std::string input;
        int code;
    };
    const std::string nul(1, '\0');
    const refused_case cases[] = {
        {"DATA block cut before its last cell", head + "DATA=\n1 2 3 4 5;", 7},
        {"file ends inside the DATA block", head + "DATA=\n1 2 3", 7},
        {"a reader warning", head + "DESCRIPTION=\"a\";DESCRIPTION=\"b\";DATA=1 2 3 4 5 6;", 105},
        {"a NUL byte in the header", head + std::string("NOTE=\"\0\";DATA=1 2 3 4 5 6;", 25), 180},
        {"a NUL byte in a cell", head + "DATA=1 2 3" + nul + " 4 5 6;", 180},
        {"a NUL byte in a keyed row read again",
         head + "KEYS(\"r\")=VALUES;DATA=\n\"a\",1 2 3" + nul + "\n\"b\",4 5 6;", 180},
        {"a NUL byte in a keyed row copied as it stands",
         "CHARSET=\"ANSI\";" + head + "KEYS(\"r\")=VALUES;DATA=\n\"a\",1 2 3 \n\"b\",4 5" + nul + " 6;", 180},
        // A cell that is no finite number, in the three ways the cells are
        // written: copied token by token, keyed rows read again, keyed rows
        // copied as they stand.
        {"a cell 1e999", head + "DATA=1 2 3 1e999 5 6;", 190},
        {"a cell -1e999", head + "DATA=1 2 3 -1e999 5 6;", 190},
        {"a cell inf in a keyed row read again", head + "KEYS(\"r\")=VALUES;DATA=\n\"a\",1 2 inf\n\"b\",4 5 6;", 190},
        {"a cell nan in a keyed row copied as it stands",
         "CHARSET=\"ANSI\";" + head + "KEYS(\"r\")=VALUES;DATA=\n\"a\",1 2 3 \n\"b\",4 nan 6;", 190},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(in, c.input);
        write_bytes(out, "kept");
        EXPECT_EQ(ZtReSave(in.c_str(), out.c_str(), 1), c.code);
        EXPECT_EQ(read_bytes(out), "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    }
    // A full disk.
    write_bytes(in, head + "DATA=1 2 3 4 5 6;");
    EXPECT_EQ(ZtReSave(in.c_str(), "/dev/full", 1), 6);
    // An output name longer than the folder takes cannot be opened.
    EXPECT_EQ(ZtReSave(in.c_str(), (dir + "/" + std::string(1000, 'o')).c_str(), 1), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

}  // namespace

namespace {

// Runs ZtReSave on its own thread and gives its result, or -1 when it has
// not returned within the time (the thread is then left to the end of the
// program, so that a hang fails the test instead of stopping it).
int resave_within(const std::string& in, const std::string& out, std::chrono::milliseconds time) {
    auto result = std::make_shared<std::promise<int>>();
    std::future<int> done = result->get_future();
    std::thread([=] { result->set_value(ZtReSave(in.c_str(), out.c_str(), 1)); }).detach();
    if (done.wait_for(time) != std::future_status::ready) return -1;
    return done.get();
}

}  // namespace

TEST(ZtReSaveFaults, InputsThatNeverEndAreRefusedAtOnce) {
    const std::string dir = scratch_dir("resave_endless");
    const std::string out = dir + "/out.zt";
    // A terabyte of NUL bytes (sparse): a reader that did not stop at the
    // first would not answer within the guard.
    const std::string nul = dir + "/nul.zt";
    write_bytes(nul, "");
    fs::resize_file(nul, std::uintmax_t{1} << 40);
    const std::string fifo = dir + "/fifo.zt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string endless = dir + "/endless.zt";
    ASSERT_EQ(::mkfifo(endless.c_str(), 0600), 0);
    // A writer that sends a header that never reaches DATA=, until the
    // reader goes. The test holds a reading end of its own, so that the
    // writer is connected before the reader opens the FIFO (a reader that
    // came first would see no writer, and the writer would wait for ever).
    const int holder = ::open(endless.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    std::size_t sent = 0;
    std::atomic<bool> connected{false};
    std::thread writer([&] {
        int fd = ::open(endless.c_str(), O_WRONLY);
        connected = true;
        // Statements the reader does not know, which its recogniser still
        // reads character by character: they too reach the size bound
        // within seconds.
        std::string chunk = head;
        while (chunk.size() < (1u << 16)) chunk += "NOSUCH=\"abcdefghij\";\n";
        ::signal(SIGPIPE, SIG_IGN);
        while (fd >= 0 && ::write(fd, chunk.data(), chunk.size()) > 0) sent += chunk.size();
        if (fd >= 0) ::close(fd);
    });
    while (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    struct endless_case {
        const char* name;
        std::string in;
        int code;
    };
    const endless_case cases[] = {
        {"/dev/zero", "/dev/zero", 1},
        {"a folder", dir, 1},
        {"a terabyte of NUL bytes", nul, 180},
        {"FIFO without a writer", fifo, 131},
        {"a header of more than 256 MB", endless, 180},
    };
    for (const endless_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a call that hangs meets the guard.
        EXPECT_EQ(resave_within(c.in, out, std::chrono::seconds(60 * testing_support::time_factor)), c.code);
        EXPECT_FALSE(fs::exists(out));
    }
    // With no reader left, the writer's next write fails and it ends. The
    // reader took 256 MB of the endless header and stopped: what was sent
    // is that, what the reader read ahead and what the FIFO holds.
    ::close(holder);
    writer.join();
    EXPECT_GT(sent, std::size_t{256} << 20);
    EXPECT_LT(sent, std::size_t{264} << 20);
}
