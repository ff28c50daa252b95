/*
 * Routes each message text to a sink that belongs to the calling thread. While a file is set on
 * the thread, the text is written there and flushed at once. Otherwise it goes to the process-wide
 * host handler, if one is set, and is added to the thread's kept text within a byte budget.
 * take_messages hands back the kept text and resets both the text and the budget.
 * scoped_message_file swaps a file into the sink and puts back the one it found.
 */
#include "platform/messages.h"

#include "platform/host_handler.h"

namespace platform {

namespace {

// The host's handler, one for the process.
host_handler<message_handler>& hook() {
    static host_handler<message_handler> h;
    return h;
}

// Hands the text to the host's handler, when one is set.
void hand_over(std::string_view text) {
    // The view is copied into a std::string because a string_view need not end in NUL, and the
    // handler is given a NUL-terminated pointer.
    hook().call([&](message_handler handler, void* context) { handler(context, std::string(text).c_str()); });
}

struct message_sink {
    std::FILE* file = nullptr;  // null: kept
    std::string kept;
    kept_budget budget;
};

message_sink& sink() {
    thread_local message_sink s;
    return s;
}

}  // namespace

bool take_from_budget(kept_budget& budget, std::size_t bytes) {
    // This compares against the limit minus what is used, not used plus bytes, so a huge size
    // cannot wrap around. used never passes the limit, so the subtraction stays in range. For
    // example, with 65,530 bytes used, a 10-byte text fails and only dropped grows.
    if (bytes > kept_messages_limit - budget.used) {
        ++budget.dropped;
        return false;
    }
    budget.used += bytes;
    return true;
}

void send_message(std::string_view text) {
    message_sink& s = sink();
    if (s.file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), s.file);
        std::fflush(s.file);
        return;
    }
    hand_over(text);
    if (take_from_budget(s.budget, text.size())) s.kept.append(text);
}

std::string take_messages() {
    message_sink& s = sink();
    // A moved-from string is left valid but unspecified, so clear makes it empty for the next
    // messages.
    std::string kept = std::move(s.kept);
    s.kept.clear();
    s.budget = kept_budget{};
    return kept;
}

std::size_t dropped_messages() { return sink().budget.dropped; }

void set_message_handler(message_handler handler, void* context) { hook().set(handler, context); }

scoped_message_file::scoped_message_file(std::FILE* file) : saved_(sink().file) { sink().file = file; }

scoped_message_file::~scoped_message_file() { sink().file = saved_; }

}  // namespace platform
