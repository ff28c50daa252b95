#include "platform/msgbox.h"

#include <mutex>

namespace platform {

namespace {
struct box_log {
    std::mutex lock;
    std::vector<message_box_record> boxes;
};
box_log& log() {
    static box_log l;
    return l;
}
}  // namespace

int message_box(const void*, const std::string& text, const std::string& caption, unsigned) {
    box_log& l = log();
    std::lock_guard<std::mutex> guard(l.lock);
    l.boxes.push_back({text, caption});
    return IDOK;
}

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
