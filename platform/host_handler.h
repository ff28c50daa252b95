// A handler that a host sets for the whole process (its taker of messages,
// its answer to message boxes), called on any thread while the host may
// replace it from another.
//
// Setting returns only once no call of the handler it replaced runs, and
// no call of that handler begins after it: a host may free the old
// handler's context as soon as the set returns. A call takes the handler
// and is counted under one lock, which is not held while the handler runs
// (a handler may take its time, send again or set). The one exception is a
// handler that sets from inside itself: that set does not wait for its own
// call, which runs on with the old context when the set returns, nor for
// the calls of other handlers that are setting from inside themselves (two
// such would wait for each other for ever).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace platform {

// The bookkeeping of one host handler, whatever its type: the handler
// installed, the generation it belongs to (each set begins a new one) and
// the calls still running of each generation replaced.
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

private:
    struct replaced_calls {
        std::size_t running = 0;
        std::size_t excused = 0;  // of them, those waiting in a set of their own
    };

    bool older_calls_ended(std::uint64_t generation, bool inside) const;

    std::mutex lock_;
    std::condition_variable ended_;
    any_handler handler_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t generation_ = 0;
    std::size_t running_ = 0;  // calls of the installed generation
    std::map<std::uint64_t, replaced_calls> replaced_;
};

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
