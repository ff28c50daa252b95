/*
 * Checks that local_now follows the system clock, that a fixed_clock pins it for its thread until
 * destroyed, with nested ones restoring the outer, while other threads keep real time.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

using namespace platform;

TEST(Clock, FixedForTheThreadWhileItLives) {
    const std::time_t before = std::time(nullptr);
    const local_time now = local_now();
    std::tm tm{};
    localtime_r(&before, &tm);
    EXPECT_EQ(now.year, tm.tm_year + 1900);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    {
        fixed_clock outer({2001, 2, 3, 4, 5, 6});
        EXPECT_EQ(local_now().minute, 5);
        {
            fixed_clock inner({1999, 12, 31, 23, 59, 0});
            EXPECT_EQ(local_now().year, 1999);
            // Another thread keeps the real clock.
            int other = 0;
            std::thread([&] { other = local_now().year; }).join();
            // Checked against the year read at the start, so it holds unless the year turns
            // mid-test.
            EXPECT_EQ(other, tm.tm_year + 1900);
        }
        EXPECT_EQ(local_now().year, 2001);
        EXPECT_EQ(local_now().second, 6);
    }
    EXPECT_EQ(local_now().year, tm.tm_year + 1900);
}
