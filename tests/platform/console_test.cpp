#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

// Standard input from a pipe that never brings a key: the message is shown
// and the call returns at once instead of waiting.
TEST(Console, NoTerminalNoWait) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(dup2(fds[0], STDIN_FILENO), 0);
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    platform::console_message_wait("press a key");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "press a key");
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(fds[0]);
    close(fds[1]);
    EXPECT_LT(took, std::chrono::seconds(2));
}
