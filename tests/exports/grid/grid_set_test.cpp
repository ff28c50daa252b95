// The files of one grid call are one set. On a full device, whichever
// file of the set the writes fail in (the fault hook fills the device at
// every byte of the call in turn, so each file is once the one that finds
// it full, the files before it written whole), utbild and utbild2 answer
// 2, every file of the set keeps its old bytes or does not appear, no
// other file is left, and the host's buffers stay as they were.
//
// The fault hook is the process's own, so the test links the library's
// static form and calls its C entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "support/failure_support.h"
#include "support/grid_call.h"
#include "support/named_tables.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::names_in;
using testing_support::read_bytes;
using testing_support::write_bytes;

// A call with every file it can write: the grid, its notes index and
// companion beside it, the footnote file, utbild's plain notes file, the
// graph file and the matrix with its own notes index and companion.
struct set_call : testing_support::grid_call {
    bool second_form;

    set_call(const std::string& name, bool second) : grid_call(name), second_form(second) {
        in = named_tables::write(named_tables::notes, dir);
        graph = dir + "/first.gra";
        doublecol = 1;
        decsep = ",";
        write_bytes(ini, "[Notes]\nFootnoteX=Note X\n");
    }
    int call() { return second_form ? utbild2() : utbild(); }
    // The names of the files of the set.
    std::vector<std::string> outputs() const {
        std::vector<std::string> names = {"first.gra",  "foot.txt",        "grid.txt",
                                          "notes.txt",  "notes.txttext.txt", "second.mtx",
                                          "secondnotes.txt", "secondnotes.txttext.txt"};
        if (!second_form) names.push_back("plain-notes.txt");
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(GridSet, EveryFileOfTheCallOnAFullDeviceInTurn) {
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "utbild2" : "utbild");
        set_call c(second ? "set2" : "set", second);
        const std::vector<std::string> inputs = names_in(c.dir);
        ASSERT_EQ(c.call(), 0);
        std::vector<std::string> written;
        for (const std::string& name : names_in(c.dir)) {
            if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) written.push_back(name);
        }
        ASSERT_EQ(written, c.outputs());
        std::map<std::string, std::string> clean;
        std::int64_t total = 0, smallest = INT64_MAX;
        for (const std::string& name : written) {
            clean[name] = read_bytes(c.dir + "/" + name);
            total += static_cast<std::int64_t>(clean[name].size());
            smallest = std::min(smallest, static_cast<std::int64_t>(clean[name].size()));
        }
        // A file's bytes reach the device together, when it is sealed: the
        // device filling anywhere in one file fails that file first. Steps
        // no longer than the smallest file meet every file of the set.
        ASSERT_GT(smallest, 0);

        for (bool old_there : {true, false}) {
            std::vector<std::string> expected = inputs;
            if (old_there) expected.insert(expected.end(), written.begin(), written.end());
            std::sort(expected.begin(), expected.end());
            for (std::int64_t n = 0; n <= total; n = n < total ? std::min(n + smallest, total) : total + 1) {
                SCOPED_TRACE((old_there ? "old files, writes failing after " : "no files, writes failing after ") +
                             std::to_string(n));
                for (const std::string& name : written) {
                    if (old_there) {
                        write_bytes(c.dir + "/" + name, "old " + name);
                    } else {
                        fs::remove(c.dir + "/" + name);
                    }
                }
                std::strcpy(c.info, "untouched");
                platform::fail_writes_after(n);
                const int code = c.call();
                platform::fail_writes_after(-1);
                if (n == total) {
                    // Room for every byte: the whole set, as the clean call wrote it.
                    EXPECT_EQ(code, 0);
                    for (const std::string& name : written) EXPECT_EQ(read_bytes(c.dir + "/" + name), clean[name]) << name;
                    continue;
                }
                EXPECT_EQ(code, 2);
                EXPECT_STREQ(c.info, "untouched");
                EXPECT_EQ(names_in(c.dir), expected);
                if (old_there) {
                    for (const std::string& name : written) {
                        EXPECT_EQ(read_bytes(c.dir + "/" + name), "old " + name) << name;
                    }
                }
                if (testing::Test::HasFailure()) break;
            }
        }
    }
}

}  // namespace
