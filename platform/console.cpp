#include "platform/console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

void console_message_wait(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (isatty(STDIN_FILENO) == 0) return;
    // One key, not a line: the terminal leaves canonical mode for the read.
    termios saved{};
    const bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (raw) {
        termios once = saved;
        once.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        once.c_cc[VMIN] = 1;
        once.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &once);
    }
    char key = 0;
    [[maybe_unused]] ssize_t n = read(STDIN_FILENO, &key, 1);
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace platform
