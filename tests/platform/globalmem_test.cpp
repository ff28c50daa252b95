#include "platform/globalmem.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;

TEST(GlobalMem, BlocksComeZeroedAndLockInPairs) {
    const std::size_t size = 3 << 20;
    global_handle h = global_alloc(size);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size, size);
    EXPECT_EQ(h->locks, 0);
    auto* bytes = static_cast<unsigned char*>(global_lock(h.get()));
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], 0) << i;
    std::memset(bytes, 0xAB, size);

    EXPECT_EQ(global_lock(h.get()), bytes);  // the block does not move
    EXPECT_EQ(h->locks, 2);
    EXPECT_TRUE(global_unlock(h.get()));   // still locked once
    EXPECT_FALSE(global_unlock(h.get()));  // now unlocked
    EXPECT_FALSE(global_unlock(h.get()));  // not locked at all
    EXPECT_EQ(h->locks, 0);

    global_free(h);
    EXPECT_FALSE(h);
    EXPECT_EQ(global_lock(nullptr), nullptr);
    EXPECT_FALSE(global_unlock(nullptr));
}

TEST(GlobalMem, EmptyBlockStillHasAnAddress) {
    global_handle h = global_alloc(0);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size, 0u);
    EXPECT_NE(global_lock(h.get()), nullptr);
}

TEST(GlobalMem, FailHooksFailOnceEach) {
    fail_next_global_alloc();
    EXPECT_FALSE(global_alloc(16));
    global_handle h = global_alloc(16);
    ASSERT_TRUE(h);

    fail_next_global_lock();
    EXPECT_EQ(global_lock(h.get()), nullptr);
    EXPECT_EQ(h->locks, 0);  // a failed lock counts nothing
    EXPECT_NE(global_lock(h.get()), nullptr);
    EXPECT_EQ(h->locks, 1);
}

// Under the address sanitizer an impossible allocation must fail the way it
// does without it (null), not abort the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

TEST(GlobalMem, ExhaustedMemoryGivesNull) {
    EXPECT_FALSE(global_alloc(static_cast<std::size_t>(-1) / 2));
}
