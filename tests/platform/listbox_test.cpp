/*
 * Exercises the emulated list box through send_message with the LB_ messages, including index
 * errors, reset and unknown handles. It then checks message_box, which records each box and
 * answers IDOK. The record is kept up to a byte limit and the rest are counted. A host handler can
 * answer the boxes instead of the record.
 */
#include "platform/listbox.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/messages.h"
#include "platform/msgbox.h"

using namespace platform;

namespace {

// Funnels every message through send_message, with wParam and lParam defaulting to zero.
long send(window_handle w, unsigned m, std::uintptr_t wp = 0, std::intptr_t lp = 0) { return send_message(w, m, wp, lp); }
// Passes a string pointer as lParam, as LB_ADDSTRING and LB_GETTEXT expect.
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
    // The length counts characters without the terminating NUL, so buffer needs 11 bytes.
    EXPECT_EQ(send(w, LB_GETTEXTLEN, 2), 10);
    char buffer[11] = {};
    EXPECT_EQ(send(w, LB_GETTEXT, 2, text(buffer)), 10);
    EXPECT_STREQ(buffer, "third item");
    EXPECT_EQ(send(w, LB_GETTEXT, 1, text(buffer)), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(send(w, LB_GETSEL, 0), 0);
    // wParam is the new state and lParam the index, so this selects item 0.
    EXPECT_EQ(send(w, LB_SETSEL, 1, 0), 0);
    EXPECT_EQ(send(w, LB_GETSEL, 0), 1);
    // An index of -1 applies the state to every item, here clearing item 0.
    EXPECT_EQ(send(w, LB_SETSEL, 0, -1), 0) << "every item";
    EXPECT_EQ(send(w, LB_GETSEL, 0), 0);
    EXPECT_EQ(send(w, LB_SETCURSEL, 2), 2);
    EXPECT_EQ(send(w, LB_GETCURSEL), 2);
    for (unsigned m : {LB_GETSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_SETCURSEL}) {
        // Index 3 equals the count, one past the last item.
        EXPECT_EQ(send(w, m, 3, text(buffer)), LB_ERR) << "bad index, message " << m;
    }
    EXPECT_EQ(send(w, LB_SETSEL, 1, 3), LB_ERR);
    EXPECT_EQ(send(w, LB_GETCURSEL), 2) << "a bad index leaves the current item";
    EXPECT_EQ(send(w, LB_RESETCONTENT), 0);
    EXPECT_EQ(send(w, LB_GETCOUNT), 0);
    EXPECT_EQ(send(w, LB_GETCURSEL), LB_ERR) << "the reset drops the current item";
    EXPECT_TRUE(is_listbox(w));
    EXPECT_TRUE(destroy_listbox(w));
    EXPECT_FALSE(is_listbox(w));
    EXPECT_FALSE(destroy_listbox(w));
    // The destroyed handle and null both answer LB_ERR to every message.
    for (window_handle unknown : {w, static_cast<window_handle>(nullptr)}) {
        for (unsigned m : {LB_ADDSTRING, LB_RESETCONTENT, LB_SETSEL, LB_SETCURSEL, LB_GETSEL, LB_GETCURSEL, LB_GETTEXT,
                           LB_GETTEXTLEN, LB_GETCOUNT}) {
            EXPECT_EQ(send(unknown, m, 0, text("x")), LB_ERR) << "unknown handle, message " << m;
        }
    }
}

TEST(MessageBox, IsRecordedAndAnsweredAtOnce) {
    clear_message_boxes();
    // The box is recorded and IDOK returned without waiting for anyone.
    EXPECT_EQ(message_box(nullptr, "1 unmatched region", "ZENTAB"), IDOK);
    EXPECT_EQ(message_box(nullptr, "Error muvde", "atber"), IDOK);
    const auto boxes = shown_message_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "1 unmatched region");
    EXPECT_EQ(boxes[1].caption, "atber");
}

// Past the limit whole boxes are counted, not kept, as messages are: a host
// that sets no handler does not grow however many boxes its calls show
// (each box counts its record, so empty ones are bounded too). The first
// ones stay, in the order shown; a removal starts the record afresh.
TEST(MessageBox, KeptUpToTheLimitAndTheRestCounted) {
    const std::size_t shown = 100000;
    for (const std::string stem : {"Cannot open zt-file ", ""}) {
        clear_message_boxes();
        for (std::size_t i = 0; i < shown; ++i) {
            // With the empty stem both text and caption are empty, so each box costs only its
            // record.
            message_box(nullptr, stem.empty() ? "" : stem + std::to_string(i), stem.empty() ? "" : "Error");
        }
        const auto boxes = shown_message_boxes();
        std::size_t bytes = 0, out_of_order = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (!stem.empty() && boxes[i].text != stem + std::to_string(i)) ++out_of_order;
            // Counts each kept box the way the limit does: its record plus its text and caption
            // bytes.
            bytes += sizeof(message_box_record) + boxes[i].text.size() + boxes[i].caption.size();
        }
        EXPECT_EQ(out_of_order, 0u) << stem;
        EXPECT_LE(bytes, kept_messages_limit) << stem;
        // Full: the next box would not have fitted.
        EXPECT_GT(bytes + sizeof(message_box_record) + stem.size() + 12, kept_messages_limit) << stem;
        // Every shown box is either kept or counted as dropped, so with the full-record check
        // above, 100000 boxes overflow the limit in both rounds.
        EXPECT_EQ(boxes.size() + dropped_message_boxes(), shown) << stem;
        clear_message_boxes();
        // Clearing also resets the dropped count.
        EXPECT_EQ(dropped_message_boxes(), 0u);
        EXPECT_EQ(message_box(nullptr, "Error muvde", "atber"), IDOK);
        EXPECT_EQ(shown_message_boxes().size(), 1u);
    }
    clear_message_boxes();
}

// A host's handler answers the boxes in place of the record.
TEST(MessageBox, AHandlerAnswersInsteadOfTheRecord) {
    clear_message_boxes();
    struct seen {
        std::string text, caption;
        unsigned style = 99;
    } box;
    set_message_box_handler(
        [](void* context, const char* text, const char* caption, unsigned style) {
            *static_cast<seen*>(context) = {text, caption, style};
            // The handler's return value becomes message_box's result.
            return 7;
        },
        &box);
    EXPECT_EQ(message_box(nullptr, "Cannot open zt-file", "Error"), 7);
    EXPECT_EQ(box.text, "Cannot open zt-file");
    EXPECT_EQ(box.caption, "Error");
    // message_box called with no style passes MB_OK to the handler.
    EXPECT_EQ(box.style, MB_OK);
    EXPECT_TRUE(shown_message_boxes().empty());
    // A null handler restores recording, and the earlier box stays untouched.
    set_message_box_handler(nullptr, &box);
    EXPECT_EQ(message_box(nullptr, "Error muvde", "atber"), IDOK);
    EXPECT_EQ(box.text, "Cannot open zt-file");
    EXPECT_EQ(shown_message_boxes().size(), 1u);
}
