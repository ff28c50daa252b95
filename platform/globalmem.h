// Movable memory blocks: the storage of a table's data cells.
//
// A block is allocated zeroed, locked to get its address while it is in
// use, unlocked and freed. The handle owns the block, so a table that holds
// one frees it with itself. Tests can make the next allocation or lock fail
// to reach the out-of-memory paths.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

struct global_block {
    void* memory = nullptr;
    std::size_t size = 0;
    int locks = 0;
    global_block() = default;
    global_block(const global_block&) = delete;
    global_block& operator=(const global_block&) = delete;
    ~global_block();
};

using global_handle = std::unique_ptr<global_block>;

// A zeroed block of the given size, or null when memory is exhausted.
global_handle global_alloc(std::size_t bytes);
// The block's address, or null when it cannot be locked.
void* global_lock(global_block* block);
// Returns true while the block stays locked by earlier locks.
bool global_unlock(global_block* block);
// Frees the block (the handle is reset).
void global_free(global_handle& block);

// Test hooks: the next global_alloc (or global_lock) fails once.
void fail_next_global_alloc();
// The allocation after the next `allocations` fails once (0: the next one),
// for a failure deep in a call that allocates several blocks.
void fail_global_alloc_after(int allocations);
void fail_next_global_lock();

}  // namespace platform
