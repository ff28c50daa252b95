// Messages on the console that wait for the user to see them.
#pragma once

#include <string_view>

namespace platform {

// Writes the text to standard output and, when standard input is a
// terminal, waits for one key press. Without a terminal (a batch run, a
// library host, input from a file or a pipe) it returns at once, so that an
// unattended run never hangs.
void console_message_wait(std::string_view text);

}  // namespace platform
