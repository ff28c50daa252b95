// The host's side of the dialogue through libzenops.so: the library's list
// boxes answer the list-box messages, a handle that the library did not
// make is refused by every export that receives it, and lists are valid on
// every thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "opslib/codes.h"
#include "opslib/host_support.h"
#include "support/test_support.h"

using host_support::add_item;
using host_support::host;
using host_support::list_items;

namespace {

// Wraps zen_send_message with wparam and lparam defaulting to 0, so that the messages taking no
// arguments can be sent with the message alone.
intptr_t send(zenops_window list, unsigned message, uintptr_t wparam = 0, intptr_t lparam = 0) {
    return zen_send_message(list, message, wparam, lparam);
}

// A table with a stub "region" of three values and a heading "year" of two values with codes Y0
// and Y1. DATA gives one row of two cells per region. After a load the tests expect three items in
// list 0, and the value texts "2020" and "2021" rather than the codes in list 1.
const std::string region_table =
    "CHARSET=\"ANSI\";\nMATRIX=\"H1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Host\";\n"
    "CONTENTS=\"Population\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\n"
    "VALUES(\"region\")=\"a\",\"b\",\"d\";\nVALUES(\"year\")=\"2020\",\"2021\";\nCODES(\"year\")=\"Y0\",\"Y1\";\n"
    "DOMAIN(\"region\")=\"region\";\nDATA=\n1 2 \n30 40 \n500 600;\n";

// Walks one fresh list box through each message. Indices are 0-based, so LB_ADDSTRING returns 0, 1
// and 2. LB_GETTEXTLEN of "third item" is 10, not counting the terminator.
TEST(HostLists, AnswerTheListBoxMessages) {
    zenops_window w = zen_listbox_create();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(send(w, LB_GETCOUNT), 0);
    EXPECT_EQ(send(w, LB_GETCURSEL), LB_ERR) << "no current item";
    EXPECT_EQ(add_item(w, "first"), 0);
    EXPECT_EQ(add_item(w, ""), 1);
    EXPECT_EQ(add_item(w, "third item"), 2);
    EXPECT_EQ(send(w, LB_GETTEXTLEN, 2), 10);
    // Eleven zeroed bytes: the ten characters and room for the terminator, so EXPECT_STREQ finds
    // the end.
    char buffer[11] = {};
    EXPECT_EQ(send(w, LB_GETTEXT, 2, reinterpret_cast<intptr_t>(buffer)), 10);
    EXPECT_STREQ(buffer, "third item");

    // LB_SETSEL takes the mark in wparam and the item in lparam, with -1 standing for every item.
    // Marking all and then clearing item 2 leaves the marks 1, 1, 0.
    EXPECT_EQ(send(w, LB_SETSEL, 1, 2), 0);
    EXPECT_EQ(send(w, LB_GETSEL, 2), 1);
    EXPECT_EQ(send(w, LB_GETSEL, 0), 0);
    EXPECT_EQ(send(w, LB_SETSEL, 1, -1), 0) << "every item";
    EXPECT_EQ(send(w, LB_SETSEL, 0, 2), 0);
    EXPECT_EQ((std::vector<intptr_t>{send(w, LB_GETSEL, 0), send(w, LB_GETSEL, 1), send(w, LB_GETSEL, 2)}),
              (std::vector<intptr_t>{1, 1, 0}));
    // LB_SETCURSEL returns the new index. Index 3 of three items answers LB_ERR and leaves item 1
    // current. -1 also answers LB_ERR, but it clears the current item, as the following
    // LB_GETCURSEL shows.
    EXPECT_EQ(send(w, LB_SETCURSEL, 1), 1);
    EXPECT_EQ(send(w, LB_GETCURSEL), 1);
    EXPECT_EQ(send(w, LB_SETCURSEL, 3), LB_ERR) << "no such item: the current one stays";
    EXPECT_EQ(send(w, LB_GETCURSEL), 1);
    EXPECT_EQ(send(w, LB_SETCURSEL, static_cast<uintptr_t>(-1)), LB_ERR) << "none current, as a window system answers";
    EXPECT_EQ(send(w, LB_GETCURSEL), LB_ERR);

    // Each case names an item past the last, a null text buffer, or an item of -2, which is not
    // the -1 of every item. Each must answer LB_ERR.
    struct bad_case {
        unsigned message;
        uintptr_t wparam;
        intptr_t lparam;
    } bad[] = {{LB_GETSEL, 3, 0},          {LB_GETTEXT, 3, reinterpret_cast<intptr_t>(buffer)},
               {LB_GETTEXT, 0, 0},         {LB_GETTEXTLEN, 3, 0},
               {LB_SETSEL, 1, 3},          {LB_SETSEL, 1, -2}};
    for (const auto& c : bad) EXPECT_EQ(send(w, c.message, c.wparam, c.lparam), LB_ERR) << std::hex << c.message;
    // An unknown message is answered with 0, not with LB_ERR.
    EXPECT_EQ(send(w, 0x0400), 0) << "a message a list box does not know";
    EXPECT_EQ(send(w, LB_RESETCONTENT), 0);
    EXPECT_EQ(send(w, LB_GETCOUNT), 0);
    EXPECT_EQ(zen_listbox_destroy(w), 0);

    // Memory from malloc is a handle the library never made. Together with the destroyed w and
    // nullptr, every message must answer it with LB_ERR and destroy with ops_names_nothing. The
    // text "x" in lparam gives LB_ADDSTRING and LB_GETTEXT a real pointer, so only the handle is
    // at fault.
    void* foreign = std::malloc(64);
    for (zenops_window unknown : {w, static_cast<zenops_window>(foreign), static_cast<zenops_window>(nullptr)}) {
        for (unsigned m : {LB_ADDSTRING, LB_RESETCONTENT, LB_SETSEL, LB_SETCURSEL, LB_GETSEL, LB_GETCURSEL, LB_GETTEXT,
                           LB_GETTEXTLEN, LB_GETCOUNT}) {
            EXPECT_EQ(send(unknown, m, 0, reinterpret_cast<intptr_t>("x")), LB_ERR) << std::hex << m;
        }
        EXPECT_EQ(zen_listbox_destroy(unknown), ops_names_nothing);
    }
    std::free(foreign);
}

// Opens a dialogue with marks, then puts each bad handle in turn in list 0, list 15 and hvars.
// Every export must refuse with ops_names_nothing, and the lists, the variables and the marked
// output must stay as they were.
TEST(HostLists, AHandleTheLibraryDidNotMakeIsRefusedAndChangesNothing) {
    const std::string dir = testing_support::scratch_dir("host");
    const std::string table = dir + "/t.zt";
    testing_support::write_bytes(table, region_table);
    zenops_window destroyed = zen_listbox_create();
    // Made and then destroyed, so it is a pointer the library once handed out.
    ASSERT_EQ(zen_listbox_destroy(destroyed), 0);
    void* foreign = std::malloc(64);

    host h;
    // 1000 is the load result when the reader gives no warning.
    ASSERT_EQ(h.load(table), 1000);
    ASSERT_EQ(h.items(0).size(), 3u);
    h.select(0, {0, 2});
    h.select_all(1);
    for (zenops_window bad : {static_cast<zenops_window>(foreign), destroyed, static_cast<zenops_window>(nullptr)}) {
        // The first and the last of the sixteen list parameters.
        for (std::size_t k : {0u, 15u}) {
            const zenops_window kept = h.lists[k];
            h.lists[k] = bad;
            EXPECT_EQ(h.load(table), ops_names_nothing) << "list " << k;
            EXPECT_EQ(h.getcodes(table), ops_names_nothing) << "list " << k;
            EXPECT_EQ(h.apply(dir + "/bad.zt"), ops_names_nothing) << "list " << k;
            EXPECT_EQ(h.srvalues(1), ops_names_nothing) << "list " << k;
            // Restored after each case, so the next one starts from the real lists.
            h.lists[k] = kept;
        }
        const zenops_window hvars = h.hvars;
        h.hvars = bad;
        EXPECT_EQ(h.srvalues(1), ops_names_nothing);
        h.hvars = hvars;
    }
    EXPECT_EQ(h.items(0).size(), 3u) << "nothing added to the lists";
    EXPECT_EQ(h.items(1), (std::vector<std::string>{"2020", "2021"})) << "no codes added";
    EXPECT_TRUE(h.variables().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/bad.zt"));

    // The open dialogue is as it was: its marks apply.
    EXPECT_EQ(h.apply(dir + "/out.zt"), 0);
    // Marks 0 and 2 of list 0 keep "a" and "d"; select_all on list 1 keeps both years.
    host_support::check_table(table, dir + "/out.zt",
                              R"([{"source":"region","name":"region","values":["a","d"],"feeds":[["a"],["d"]]},
                                  {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])");

    // The end phases use no list: a host whose windows are gone still ends.
    const auto lists = h.lists;
    // Phase 3 of getvalue and phase 8 of srvalues are each run with every handle replaced by
    // foreign memory. Each ending closes the dialogue, so each needs a fresh load before it.
    const zenops_window hvars = h.hvars;
    ASSERT_EQ(h.load(table), 1000);
    h.lists.fill(foreign);
    EXPECT_EQ(h.getvalue("", "", "", "", 3), 0);
    h.lists = lists;
    ASSERT_EQ(h.load(table), 1000);
    h.lists.fill(foreign);
    h.hvars = foreign;
    EXPECT_EQ(h.srvalues(8), 0);
    char zoom[ZENOPS_ZOOMVAR_SIZE] = {};
    // zoomvar answers ops_no_state, showing no dialogue is left open after srvalues(8).
    EXPECT_EQ(zoomvar("region", zoom), ops_no_state) << "the dialogue ended";
    // The real handles go back before the destructor, which sends phase 8 again and destroys these
    // lists.
    h.lists = lists;
    h.hvars = hvars;
    std::free(foreign);
}

// The host's lists are created on this thread but loaded, marked and applied on another. The
// results are read only after join.
TEST(HostLists, AreValidOnEveryThread) {
    const std::string dir = testing_support::scratch_dir("host_threads");
    const std::string table = dir + "/t.zt";
    testing_support::write_bytes(table, region_table);
    host h;  // its lists made on this thread
    int loaded = -1, applied = -1;
    std::thread dialogue([&] {
        loaded = h.load(table);
        h.select(0, {1});
        h.select(1, {0});
        applied = h.apply(dir + "/out.zt");
    });
    dialogue.join();
    EXPECT_EQ(loaded, 1000);
    EXPECT_EQ(applied, 0);
    // The dialogue thread's load filled list 0 with region's values, which this thread reads.
    EXPECT_EQ(h.items(0), (std::vector<std::string>{"a", "b", "d"}));
    // Mark 1 of list 0 keeps "b"; mark 0 of list 1 keeps "2020".
    host_support::check_table(table, dir + "/out.zt",
                              R"([{"source":"region","name":"region","values":["b"],"feeds":[["b"]]},
                                  {"source":"year","name":"year","values":["2020"],"feeds":[["2020"]]}])");

    // Threads that fill one list at once each find their items in it.
    zenops_window shared = zen_listbox_create();
    // Four threads each add 100 items of their own digit to one list. A total of 400, with 100 of
    // each text, shows no addition was lost.
    std::vector<std::thread> fillers;
    for (int t = 0; t < 4; ++t) {
        fillers.emplace_back([shared, t] {
            for (int i = 0; i < 100; ++i) add_item(shared, std::to_string(t));
        });
    }
    for (auto& t : fillers) t.join();
    const auto items = list_items(shared);
    EXPECT_EQ(items.size(), 400u);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(std::count(items.begin(), items.end(), std::to_string(t)), 100) << t;
    EXPECT_EQ(zen_listbox_destroy(shared), 0);
}

}  // namespace
