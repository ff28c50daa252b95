// Message boxes. The library shows a few failures to the user in a box
// with one OK button. No user sits at a box here: each is recorded and
// answered with OK at once, so that a host run never waits.
#pragma once

#include <string>
#include <vector>

namespace platform {

inline constexpr int IDOK = 1;
inline constexpr unsigned MB_OK = 0;

struct message_box_record {
    std::string text;
    std::string caption;
};

// Records the box and returns IDOK.
int message_box(const void* owner, const std::string& text, const std::string& caption, unsigned type = MB_OK);

// The boxes shown so far, oldest first, and their removal (for the host).
std::vector<message_box_record> shown_message_boxes();
void clear_message_boxes();

}  // namespace platform
