/*
 * Checks folder_space against statvfs on the working folder, the free_bytes arithmetic, and
 * replaced_space, which substitutes a callback for the constructing thread only, with nested
 * replacements restoring the outer one when they end.
 */
#include "platform/disk_space.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace platform;

TEST(DiskSpace, TheFolderAsStatvfsGivesIt) {
    disk_space s;
    ASSERT_TRUE(folder_space(".", s));
    EXPECT_GT(s.block_size, 0u);
    EXPECT_GE(s.total_blocks, s.free_blocks);
    EXPECT_FALSE(folder_space("/no/such/folder/anywhere", s));
}

TEST(DiskSpace, FreeBytesHoldTo64Bits) {
    EXPECT_EQ(free_bytes({40, 100, 4096}), 40 * 4096);
    // 2^50 blocks of 2^20 bytes is 2^70 bytes, beyond int64, so the result stops at the int64
    // maximum.
    EXPECT_EQ(free_bytes({std::uint64_t{1} << 50, 0, 1 << 20}), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(free_bytes({5, 5, 0}), 0);
}

TEST(DiskSpace, ReplacedForTheThreadWhileItLives) {
    disk_space real;
    ASSERT_TRUE(folder_space(".", real));
    {
        replaced_space outer([](const std::string&, disk_space& s) {
            s = {1, 2, 3};
            return true;
        });
        {
            replaced_space inner([](const std::string&, disk_space&) { return false; });
            disk_space s;
            EXPECT_FALSE(folder_space(".", s));
            // Another thread asks the file system.
            bool other = false;
            std::thread([&] { other = folder_space(".", s) && s.block_size == real.block_size; }).join();
            EXPECT_TRUE(other);
        }
        disk_space s;
        // The outer callback answers even for a missing path and fills 1, 2, 3, the third being
        // block_size.
        ASSERT_TRUE(folder_space("/no/such/folder", s));
        EXPECT_EQ(s.block_size, 3u);
    }
    disk_space s;
    EXPECT_FALSE(folder_space("/no/such/folder", s));
}
