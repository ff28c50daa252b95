// A host of the zenops dialogue for the tests: sixteen value lists and a
// variable list, the exports called as a host calls them, the user's
// marks, and the table files read back by an independent checker.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

#include "opslib/ops_state.h"
#include "opslib/zenops.h"
#include "platform/listbox.h"
#include "support/test_support.h"

namespace host_support {

struct host {
    value_lists lists{};
    platform::window_handle hvars = nullptr;
    char elimout[ZENOPS_ELIMOUT_SIZE] = {};

    host() {
        for (auto& l : lists) l = platform::create_listbox();
        hvars = platform::create_listbox();
    }
    ~host() {
        end_dialogue(ops_globals());
        for (auto l : lists) platform::destroy_listbox(l);
        platform::destroy_listbox(hvars);
    }
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    int getvalue(const std::string& in, const std::string& out, const std::string& folder, const std::string& ini,
                 int phase, const char* lang = "", int secrecy = 0) {
        const value_lists& h = lists;
        return ::getvalue(in.c_str(), out.c_str(), folder.c_str(), ini.c_str(), phase, h[0], h[1], h[2], h[3], h[4],
                          h[5], h[6], h[7], h[8], h[9], h[10], h[11], h[12], h[13], h[14], h[15], elimout, secrecy,
                          lang);
    }
    int load(const std::string& in, const std::string& folder = "", const std::string& ini = "host.ini") {
        return getvalue(in, "", folder, ini, 0);
    }
    int apply(const std::string& out, int phase = 1) { return getvalue("", out, "", "", phase); }
    int srvalues(int phase, const std::string& out = "", const char* newname = "") {
        const value_lists& h = lists;
        return ::srvalues(out.c_str(), phase, hvars, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9],
                          h[10], h[11], h[12], h[13], h[14], h[15], newname, 0);
    }
    int getcodes(const std::string& in) {
        const value_lists& h = lists;
        return ::getcodes(in.c_str(), h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10], h[11],
                          h[12], h[13], h[14], h[15]);
    }

    // The user marks items of list k (0-based), or every item.
    void select(int k, const std::vector<int>& items) {
        for (int i : items) ASSERT_TRUE(platform::listbox_select(lists[static_cast<std::size_t>(k)], i, true));
    }
    void select_all(int k) {
        const auto n = platform::listbox_items(lists[static_cast<std::size_t>(k)]).size();
        for (std::size_t i = 0; i < n; ++i) platform::listbox_select(lists[static_cast<std::size_t>(k)], static_cast<int>(i), true);
    }
    // The user picks the item of hvars with this text.
    void pick(const std::string& text) {
        const auto items = platform::listbox_items(hvars);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == text) {
                ASSERT_TRUE(platform::listbox_set_current(hvars, static_cast<int>(i)));
                return;
            }
        }
        FAIL() << "hvars has no item " << text;
    }
    std::vector<std::string> items(int k) const { return platform::listbox_items(lists[static_cast<std::size_t>(k)]); }
    std::vector<std::string> variables() const { return platform::listbox_items(hvars); }
};

// Checks a written table against its source with the independent reader;
// `expect` is its JSON expectation (see ztcheck.py).
inline void check_table(const std::string& source, const std::string& output, const std::string& expect) {
    std::string dir = testing_support::scratch_dir("ztcheck");
    std::string expect_path = dir + "/expect.json";
    testing_support::write_bytes(expect_path, expect);
    std::string out;
    int rc = testing_support::run_command("/usr/bin/python3 " ZEN_SOURCE_DIR "/tests/opslib/ztcheck.py '" + source +
                                              "' '" + output + "' '" + expect_path + "' 2>&1",
                                          out);
    EXPECT_EQ(rc, 0) << "the table checker (/usr/bin/python3) rejects " << output << ":\n" << out;
    EXPECT_EQ(out, "OK\n");
}

// The number of open descriptors of the process.
inline int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace host_support
