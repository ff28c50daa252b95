/*
 * Blocks are heap memory with their size and a lock count: locking adds one and hands out the
 * address, unlocking takes one away. Thread-local test hooks make the next allocation or lock fail
 * once, or fail the allocation after a counted number of them.
 */
#include "platform/globalmem.h"

#include <cstdlib>
#include <new>

namespace platform {

namespace {
struct memory_hooks {
    bool fail_alloc = false;
    bool fail_lock = false;
};
thread_local memory_hooks hooks;
}  // namespace

global_block::~global_block() { std::free(memory); }

namespace {
// Allocations still to succeed before one fails; -1: off.
thread_local int allocations_before_failure = -1;
}  // namespace

global_handle global_alloc(std::size_t bytes) {
    // After fail_global_alloc_after(2), the counter is 2, then 1, and the first two calls succeed.
    // The third sees 0 and returns null, and the counter drops to -1, which is off.
    if (allocations_before_failure >= 0 && allocations_before_failure-- == 0) return nullptr;
    if (hooks.fail_alloc) {
        hooks.fail_alloc = false;
        return nullptr;
    }
    auto block = std::unique_ptr<global_block>(new (std::nothrow) global_block);
    if (!block) return nullptr;
    // calloc leaves large blocks to the system's zero pages: no pass over them.
    block->memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
    // The unique_ptr deletes the block on this path, and its destructor frees the null memory.
    if (block->memory == nullptr) return nullptr;
    block->size = bytes;
    return block;
}

void* global_lock(global_block* block) {
    if (block == nullptr) return nullptr;
    if (hooks.fail_lock) {
        hooks.fail_lock = false;
        return nullptr;
    }
    ++block->locks;
    return block->memory;
}

bool global_unlock(global_block* block) {
    if (block == nullptr || block->locks == 0) return false;
    // After two locks, the first unlock leaves 1 and answers true, and the second answers false.
    // Any further unlock answers false and never drives the count below zero.
    return --block->locks > 0;
}

void global_free(global_handle& block) { block.reset(); }

void fail_next_global_alloc() { hooks.fail_alloc = true; }
void fail_global_alloc_after(int allocations) { allocations_before_failure = allocations; }
void fail_next_global_lock() { hooks.fail_lock = true; }

}  // namespace platform
