/*
 * Answers each message box through the process-wide host handler when one is set. Without one, it
 * records the box's text and caption in a single shared log and answers IDOK. The handler, the log
 * and its budget live together in one function-local static. The recording path, the readers and
 * clear_message_boxes all take the same mutex, so threads can show boxes at the same time.
 */
#include "platform/msgbox.h"

#include <mutex>

#include "platform/host_handler.h"
#include "platform/messages.h"

namespace platform {

namespace {
struct box_log {
    host_handler<message_box_handler> handler;
    std::mutex lock;
    std::vector<message_box_record> boxes;
    kept_budget budget;
};
box_log& log() {
    static box_log l;
    return l;
}
}  // namespace

int message_box(const void*, const std::string& text, const std::string& caption, unsigned type) {
    box_log& l = log();
    int answer = IDOK;
    // When call reports that a handler took the box, its answer is returned and nothing is
    // recorded or counted.
    if (l.handler.call([&](message_box_handler handler, void* context) {
            answer = handler(context, text.c_str(), caption.c_str(), type);
        })) {
        return answer;
    }
    std::lock_guard<std::mutex> guard(l.lock);
    // The record's own size counts as well as its text and caption, so even boxes with empty
    // strings use up the budget in the end.
    if (take_from_budget(l.budget, sizeof(message_box_record) + text.size() + caption.size())) {
        l.boxes.push_back({text, caption});
    }
    return IDOK;
}

void set_message_box_handler(message_box_handler handler, void* context) { log().handler.set(handler, context); }

std::vector<message_box_record> shown_message_boxes() {
    box_log& l = log();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.boxes;
}

std::size_t dropped_message_boxes() {
    box_log& l = log();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.budget.dropped;
}

void clear_message_boxes() {
    box_log& l = log();
    std::lock_guard<std::mutex> guard(l.lock);
    // The vector's room goes too: a cleared record holds nothing.
    std::vector<message_box_record>().swap(l.boxes);
    // Resetting the budget also sets the dropped count back to zero, so dropped_message_boxes
    // counts from here.
    l.budget = kept_budget{};
}

}  // namespace platform
