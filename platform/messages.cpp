#include "platform/messages.h"

#include <mutex>

namespace platform {

namespace {

// The host's handler, one for the process.
struct message_hook {
    std::mutex lock;
    message_handler handler = nullptr;
    void* context = nullptr;
};

message_hook& hook() {
    static message_hook h;
    return h;
}

// Hands the text to the host's handler, when one is set.
void hand_over(std::string_view text) {
    message_hook& h = hook();
    std::unique_lock<std::mutex> guard(h.lock);
    const message_handler handler = h.handler;
    void* const context = h.context;
    // The host's handler may take its time or call the library again.
    guard.unlock();
    if (handler != nullptr) handler(context, std::string(text).c_str());
}

struct message_sink {
    std::FILE* file = nullptr;  // null: kept
    std::string kept;
    std::size_t dropped = 0;
};

message_sink& sink() {
    thread_local message_sink s;
    return s;
}

}  // namespace

void send_message(std::string_view text) {
    message_sink& s = sink();
    if (s.file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), s.file);
        std::fflush(s.file);
        return;
    }
    hand_over(text);
    if (s.kept.size() + text.size() > kept_messages_limit) {
        ++s.dropped;
        return;
    }
    s.kept.append(text);
}

std::string take_messages() {
    message_sink& s = sink();
    std::string kept = std::move(s.kept);
    s.kept.clear();
    s.dropped = 0;
    return kept;
}

std::size_t dropped_messages() { return sink().dropped; }

void set_message_handler(message_handler handler, void* context) {
    message_hook& h = hook();
    std::lock_guard<std::mutex> guard(h.lock);
    h.handler = handler;
    h.context = handler == nullptr ? nullptr : context;
}

scoped_message_file::scoped_message_file(std::FILE* file) : saved_(sink().file) { sink().file = file; }

scoped_message_file::~scoped_message_file() { sink().file = saved_; }

}  // namespace platform
