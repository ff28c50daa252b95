// Message boxes. The library shows a few failures to the user in a box
// with one OK button. A host may answer the boxes itself through a
// handler; without one no user sits at a box: each is recorded and
// answered with OK at once, so that a host run never waits. The record
// keeps the first boxes up to kept_messages_limit bytes (each box counts
// its text, its caption and its record), as a sink keeps its messages;
// later ones are counted, not kept, so that a host that shows a box on
// every call of a long run does not grow.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

inline constexpr int IDOK = 1;
inline constexpr unsigned MB_OK = 0;

struct message_box_record {
    std::string text;
    std::string caption;
};

// The host's answer to a box: called with the context it was set with, on
// the thread that shows the box; its result is the box's answer.
using message_box_handler = int (*)(void* context, const char* text, const char* caption, unsigned style);

// The handler's answer, or IDOK once the box is recorded when no handler
// is set.
int message_box(const void* owner, const std::string& text, const std::string& caption, unsigned type = MB_OK);

// One handler for the process; null goes back to recording the boxes.
// Returns once no call of the handler it replaced runs (host_handler.h:
// save a set from inside a handler).
void set_message_box_handler(message_box_handler handler, void* context);

// The boxes recorded so far, oldest first; the boxes shown since the last
// removal that were not kept (over the limit); and the removal of both
// (for the host).
std::vector<message_box_record> shown_message_boxes();
std::size_t dropped_message_boxes();
void clear_message_boxes();

}  // namespace platform
