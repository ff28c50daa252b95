#include "platform/listbox.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/msgbox.h"

using namespace platform;

namespace {

long send(window_handle w, unsigned m, std::uintptr_t wp = 0, std::intptr_t lp = 0) { return send_message(w, m, wp, lp); }
std::intptr_t text(const char* s) { return reinterpret_cast<std::intptr_t>(s); }

}  // namespace

TEST(Listbox, AnswersAsTheWindowSystemsListsDo) {
    window_handle w = create_listbox();
    EXPECT_EQ(send(w, LB_GETCOUNT), 0);
    EXPECT_EQ(send(w, LB_GETCURSEL), LB_ERR) << "no current item";
    EXPECT_EQ(send(w, LB_ADDSTRING, 0, text("first")), 0);
    EXPECT_EQ(send(w, LB_ADDSTRING, 0, text("")), 1);
    EXPECT_EQ(send(w, LB_ADDSTRING, 0, text("third item")), 2);
    EXPECT_EQ(send(w, LB_GETCOUNT), 3);
    EXPECT_EQ(send(w, LB_GETTEXTLEN, 2), 10);
    char buffer[11] = {};
    EXPECT_EQ(send(w, LB_GETTEXT, 2, text(buffer)), 10);
    EXPECT_STREQ(buffer, "third item");
    EXPECT_EQ(send(w, LB_GETTEXT, 1, text(buffer)), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(send(w, LB_GETSEL, 0), 0);
    ASSERT_TRUE(listbox_select(w, 0, true));
    EXPECT_EQ(send(w, LB_GETSEL, 0), 1);
    ASSERT_TRUE(listbox_set_current(w, 2));
    EXPECT_EQ(send(w, LB_GETCURSEL), 2);
    for (unsigned m : {LB_GETSEL, LB_GETTEXT, LB_GETTEXTLEN}) {
        EXPECT_EQ(send(w, m, 3, text(buffer)), LB_ERR) << "bad index, message " << m;
    }
    EXPECT_FALSE(listbox_select(w, 3, true));
    EXPECT_EQ(send(w, LB_RESETCONTENT), 0);
    EXPECT_EQ(send(w, LB_GETCOUNT), 0);
    EXPECT_EQ(send(w, LB_GETCURSEL), LB_ERR) << "the reset drops the current item";
    destroy_listbox(w);
    for (window_handle unknown : {w, static_cast<window_handle>(nullptr)}) {
        for (unsigned m : {LB_ADDSTRING, LB_RESETCONTENT, LB_GETSEL, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCOUNT}) {
            EXPECT_EQ(send(unknown, m, 0, text("x")), LB_ERR) << "unknown handle, message " << m;
        }
    }
}

TEST(MessageBox, IsRecordedAndAnsweredAtOnce) {
    clear_message_boxes();
    EXPECT_EQ(message_box(nullptr, "1 unmatched region", "ZENTAB"), IDOK);
    EXPECT_EQ(message_box(nullptr, "Error muvde", "atber"), IDOK);
    const auto boxes = shown_message_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "1 unmatched region");
    EXPECT_EQ(boxes[1].caption, "atber");
}
