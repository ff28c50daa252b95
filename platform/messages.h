// The one sink of the messages the libraries have for a person: the error
// lines of the dBase and worksheet libraries, a fault a kernel finds.
//
// No library writes them to standard output (a host's or a pipeline's data
// may flow there) and none waits for a key (an unattended run has no one to
// press it). Each thread has its own sink, which keeps the messages for the
// caller to take; a program with a console (zenrun) has them written to its
// standard error for as long as a scoped_message_file lives. A host of a
// library takes them as they come through a handler of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// The messages a thread keeps for its caller are held up to this many
// bytes; later ones are counted, not kept, so that a library failing on
// every record of a large table cannot fill the memory. The message boxes
// nobody answers are kept within the same limit (msgbox.h).
inline constexpr std::size_t kept_messages_limit = std::size_t(1) << 16;

// What a sink holds of what it keeps: the bytes kept, and the texts that
// did not fit and were only counted.
struct kept_budget {
    std::size_t used = 0;
    std::size_t dropped = 0;
};

// True, the bytes counted as kept, when they fit within the limit; else
// false, and one more text is counted as dropped.
bool take_from_budget(kept_budget& budget, std::size_t bytes);

// Sends the text, as it stands, to this thread's sink: written to its file
// at once, or kept.
void send_message(std::string_view text);

// The messages this thread kept since they were last taken, in the order
// sent; forgets them.
std::string take_messages();
// Messages sent since the last take that were not kept (over the limit).
std::size_t dropped_messages();

// The host's taker of messages: called with the context it was set with,
// on the thread that sends the message, with its text (NUL-terminated).
using message_handler = void (*)(void* context, const char* text);

// One handler for the process, in place of the one before; null stops it.
// It is called with every message a sink keeps (also with those beyond the
// kept limit), not with those written to a file. Returns once no call of
// the handler it replaced runs (host_handler.h: save a set from inside a
// handler).
void set_message_handler(message_handler handler, void* context);

// For its lifetime this thread's messages go to file (null: they are
// kept); the sink it found is restored at its end.
class scoped_message_file {
public:
    explicit scoped_message_file(std::FILE* file);
    ~scoped_message_file();
    scoped_message_file(const scoped_message_file&) = delete;
    scoped_message_file& operator=(const scoped_message_file&) = delete;

private:
    std::FILE* saved_;
};

}  // namespace platform
