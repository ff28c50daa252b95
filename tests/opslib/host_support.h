// A host of the zenops dialogue for the tests: sixteen value lists and a
// variable list, the exports called as a host calls them, the user's
// marks, and the table files read back by an independent checker. It uses
// the public headers alone, as a host program does.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <array>
#include <string>
#include <vector>

#include "opslib/zenops.h"
#include "opslib/zenops_host.h"
#include "support/test_support.h"

namespace host_support {

// The items of a list in list order.
inline std::vector<std::string> list_items(zenops_window list) {
    std::vector<std::string> items;
    const intptr_t n = zen_send_message(list, LB_GETCOUNT, 0, 0);
    for (intptr_t i = 0; i < n; ++i) {
        const intptr_t length = zen_send_message(list, LB_GETTEXTLEN, static_cast<uintptr_t>(i), 0);
        std::string text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, '\0');
        const intptr_t got = zen_send_message(list, LB_GETTEXT, static_cast<uintptr_t>(i),
                                              reinterpret_cast<intptr_t>(text.data()));
        text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
        items.push_back(text);
    }
    return items;
}

inline intptr_t add_item(zenops_window list, const std::string& text) {
    return zen_send_message(list, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(text.c_str()));
}

struct host {
    std::array<zenops_window, 16> lists{};
    zenops_window hvars = nullptr;
    char elimout[ZENOPS_ELIMOUT_SIZE] = {};

    host() {
        for (auto& l : lists) l = zen_listbox_create();
        hvars = zen_listbox_create();
    }
    ~host() {
        srvalues(8);  // ends whatever dialogue the thread still holds
        for (auto l : lists) zen_listbox_destroy(l);
        zen_listbox_destroy(hvars);
    }
    host(const host&) = delete;
    host& operator=(const host&) = delete;

    int getvalue(const std::string& in, const std::string& out, const std::string& folder, const std::string& ini,
                 int phase, const char* lang = "", int secrecy = 0) {
        const auto& h = lists;
        return ::getvalue(in.c_str(), out.c_str(), folder.c_str(), ini.c_str(), phase, h[0], h[1], h[2], h[3], h[4],
                          h[5], h[6], h[7], h[8], h[9], h[10], h[11], h[12], h[13], h[14], h[15], elimout, secrecy,
                          lang);
    }
    int load(const std::string& in, const std::string& folder = "", const std::string& ini = "host.ini") {
        return getvalue(in, "", folder, ini, 0);
    }
    int apply(const std::string& out, int phase = 1) { return getvalue("", out, "", "", phase); }
    int srvalues(int phase, const std::string& out = "", const char* newname = "") {
        const auto& h = lists;
        return ::srvalues(out.c_str(), phase, hvars, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9],
                          h[10], h[11], h[12], h[13], h[14], h[15], newname, 0);
    }
    int getcodes(const std::string& in) {
        const auto& h = lists;
        return ::getcodes(in.c_str(), h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10], h[11],
                          h[12], h[13], h[14], h[15]);
    }

    // bvalue with the host's sixteen lists; newvalue is the host's buffer.
    int bvalue(const std::string& in, const std::string& out, const std::string& ini, int phase, int opcode,
               const char* mode, int numbering, char* newvalue, const char* base = "", const char* constant = "") {
        const auto& h = lists;
        return ::bvalue(in.c_str(), out.c_str(), ini.c_str(), phase, opcode, mode, h[0], h[1], h[2], h[3], h[4],
                        h[5], h[6], h[7], h[8], h[9], h[10], h[11], h[12], h[13], h[14], h[15], numbering, newvalue,
                        base, constant);
    }
    // tabsel with hvars as its list of tables; the value texts are copied
    // into buffers the call may change.
    int tabsel(const std::string& dbdir, const std::string& in, const std::string& out, int phase, int option,
               const std::string& ini = "", const std::string& newvar = "", std::string value1 = "",
               std::string value2 = "", std::string value3 = "", const std::string& constant = "",
               const char* mode = "m") {
        return ::tabsel(dbdir.c_str(), in.c_str(), out.c_str(), phase, hvars, option, ini.c_str(), newvar.c_str(),
                        value1.data(), value2.data(), value3.data(), constant.c_str(), mode);
    }

    // The user clears every mark of every list.
    void unselect_all() {
        for (auto l : lists) zen_send_message(l, LB_SETSEL, 0, -1);
    }

    // The user marks items of list k (0-based), or every item.
    void select(int k, const std::vector<int>& items) {
        for (int i : items) ASSERT_EQ(zen_send_message(lists[static_cast<std::size_t>(k)], LB_SETSEL, 1, i), 0) << i;
    }
    void select_all(int k) { ASSERT_EQ(zen_send_message(lists[static_cast<std::size_t>(k)], LB_SETSEL, 1, -1), 0); }
    // The user picks the item of hvars with this text.
    void pick(const std::string& text) {
        const auto items = list_items(hvars);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == text) {
                ASSERT_EQ(zen_send_message(hvars, LB_SETCURSEL, i, 0), static_cast<intptr_t>(i));
                return;
            }
        }
        FAIL() << "hvars has no item " << text;
    }
    std::vector<std::string> items(int k) const { return list_items(lists[static_cast<std::size_t>(k)]); }
    std::vector<std::string> variables() const { return list_items(hvars); }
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
