#include "platform/msgbox.h"

#include <mutex>

namespace platform {

namespace {
struct box_log {
    std::mutex lock;
    message_box_handler handler = nullptr;
    void* context = nullptr;
    std::vector<message_box_record> boxes;
};
box_log& log() {
    static box_log l;
    return l;
}
}  // namespace

int message_box(const void*, const std::string& text, const std::string& caption, unsigned type) {
    box_log& l = log();
    std::unique_lock<std::mutex> guard(l.lock);
    if (l.handler != nullptr) {
        const message_box_handler handler = l.handler;
        void* const context = l.context;
        // The host's handler may take its time or call the library again.
        guard.unlock();
        return handler(context, text.c_str(), caption.c_str(), type);
    }
    l.boxes.push_back({text, caption});
    return IDOK;
}

void set_message_box_handler(message_box_handler handler, void* context) {
    box_log& l = log();
    std::lock_guard<std::mutex> guard(l.lock);
    l.handler = handler;
    l.context = handler == nullptr ? nullptr : context;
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
