#include "platform/msgbox.h"

#include <mutex>

#include "platform/host_handler.h"

namespace platform {

namespace {
struct box_log {
    host_handler<message_box_handler> handler;
    std::mutex lock;
    std::vector<message_box_record> boxes;
};
box_log& log() {
    static box_log l;
    return l;
}
}  // namespace

int message_box(const void*, const std::string& text, const std::string& caption, unsigned type) {
    box_log& l = log();
    int answer = IDOK;
    if (l.handler.call([&](message_box_handler handler, void* context) {
            answer = handler(context, text.c_str(), caption.c_str(), type);
        })) {
        return answer;
    }
    std::lock_guard<std::mutex> guard(l.lock);
    l.boxes.push_back({text, caption});
    return IDOK;
}

void set_message_box_handler(message_box_handler handler, void* context) { log().handler.set(handler, context); }

std::vector<message_box_record> shown_message_boxes() {
    box_log& l = log();
    std::lock_guard<std::mutex> guard(l.lock);
    return l.boxes;
}

void clear_message_boxes() {
    box_log& l = log();
    std::lock_guard<std::mutex> guard(l.lock);
    l.boxes.clear();
}

}  // namespace platform
