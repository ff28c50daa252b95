// A handler that a host sets for the whole process (its taker of messages,
// its answer to message boxes), called on any thread while the host may
// replace it from another.
//
// Setting returns only once no call of the handler it replaced runs, and
// no call of that handler begins after it: a host may free the old
// handler's context as soon as the set returns. A call takes the handler
// and is counted under one lock, which is not held while the handler runs
// (a handler may take its time, send again or set).
//
// The one exception is a set made on a thread that is running a call of a
// host handler, of any handler of either shared library (each has its own
// copy of this code): that set does not wait for the calls of the handler
// it replaced that are themselves waiting in a set, its own call among
// them, which run on with the old context once the set returns. Two such
// sets would otherwise wait for each other for ever (a message handler
// setting the box handler while the box handler sets the message handler,
// on two threads). It waits for every other call, and a set made outside
// every handler waits for all of them. No set then waits for a thread that
// waits itself: a set made inside a handler waits only for threads that
// are not in a set, and one made outside every handler runs no call that
// another could wait for.
//
// While a thread waits in a set, every call it is running counts as
// waiting in the slot of that call. The slots of the other library are
// reached through the function each library exports for it
// (zenconv_calls_waiting_in_set, zenops_calls_waiting_in_set), looked up
// in the other library among those the process has loaded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace platform {

// The bookkeeping of one host handler, whatever its type: the handler
// installed, the generation it belongs to (each set begins a new one) and
// the calls still running of each generation.
class handler_slot {
public:
    using any_handler = void (*)();

    // A call of the handler that was installed when it began; a null
    // handler: none was, and nothing is counted.
    struct call_entry {
        any_handler handler = nullptr;
        void* context = nullptr;
        std::uint64_t generation = 0;
    };

    handler_slot() = default;
    handler_slot(const handler_slot&) = delete;
    handler_slot& operator=(const handler_slot&) = delete;

    // Takes the installed handler and counts its call; each entered call
    // (one with a handler) is left once it has returned.
    call_entry enter();
    void leave(const call_entry& call);

    // Installs the handler (null: none; its context is then dropped) and
    // waits as the header's first lines say.
    void replace(any_handler handler, void* context);

    // Counts a running call of the generation as waiting in a set (or no
    // longer): what a set waits for changes, so the waiting sets look again.
    void count_waiting(std::uint64_t generation, bool waiting);

private:
    struct calls {
        std::size_t running = 0;
        std::size_t waiting = 0;  // of them, those whose thread waits in a set
    };

    bool older_calls_ended(std::uint64_t generation, bool inside) const;

    std::mutex lock_;
    std::condition_variable ended_;
    any_handler handler_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t generation_ = 0;
    calls installed_;  // of the installed generation
    std::map<std::uint64_t, calls> replaced_;
};

// Counts every call of a host handler of this library that the calling
// thread is running as waiting in a set (or no longer); returns how many
// it is running. Each shared library exports it for the other's sets.
std::size_t count_this_threads_calls_waiting(bool waiting) noexcept;

// A host handler of type Handler, a pointer to a function whose first
// argument is its context.
template <class Handler>
class host_handler {
public:
    // Calls call(handler, context) with the installed handler and returns
    // true; false, calling nothing, when none is installed.
    template <class Call>
    bool call(Call&& call) {
        const handler_slot::call_entry entry = slot_.enter();
        if (entry.handler == nullptr) return false;
        struct leaving {
            handler_slot& slot;
            const handler_slot::call_entry& entry;
            ~leaving() { slot.leave(entry); }
        } leave{slot_, entry};
        call(reinterpret_cast<Handler>(entry.handler), entry.context);
        return true;
    }

    void set(Handler handler, void* context) {
        slot_.replace(reinterpret_cast<handler_slot::any_handler>(handler), context);
    }

private:
    handler_slot slot_;
};

}  // namespace platform
