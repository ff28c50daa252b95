#include "platform/host_handler.h"

#include <vector>

namespace platform {

namespace {

struct own_call {
    const handler_slot* slot;
    std::uint64_t generation;
};

// The calls of host handlers this thread is in, innermost last: a set
// made from inside a handler knows its own calls by them.
std::vector<own_call>& own_calls() {
    thread_local std::vector<own_call> calls;
    return calls;
}

}  // namespace

handler_slot::call_entry handler_slot::enter() {
    std::vector<own_call>& own = own_calls();
    // Room first: once the call is counted nothing may fail before it runs.
    own.push_back({this, 0});
    std::lock_guard<std::mutex> guard(lock_);
    if (handler_ == nullptr) {
        own.pop_back();
        return {};
    }
    ++running_;
    own.back().generation = generation_;
    return {handler_, context_, generation_};
}

void handler_slot::leave(const call_entry& call) {
    own_calls().pop_back();
    std::lock_guard<std::mutex> guard(lock_);
    if (call.generation == generation_) {
        --running_;
        return;
    }
    const auto at = replaced_.find(call.generation);
    if (--at->second.running == 0) replaced_.erase(at);
    ended_.notify_all();
}

bool handler_slot::older_calls_ended(std::uint64_t generation, bool inside) const {
    for (const auto& [older, calls] : replaced_) {
        if (older >= generation) break;
        if (calls.running != (inside ? calls.excused : 0)) return false;
    }
    return true;
}

void handler_slot::replace(any_handler handler, void* context) {
    const std::vector<own_call>& own = own_calls();
    std::unique_lock<std::mutex> guard(lock_);
    // The only step that can fail comes before anything changes.
    if (running_ > 0) replaced_[generation_].running += running_;
    running_ = 0;
    const std::uint64_t installed = ++generation_;
    handler_ = handler;
    context_ = handler == nullptr ? nullptr : context;
    bool inside = false;
    for (const own_call& c : own) {
        if (c.slot != this) continue;
        ++replaced_.find(c.generation)->second.excused;
        inside = true;
    }
    // Another handler setting from inside itself may wait for no call but
    // this thread's.
    if (inside) ended_.notify_all();
    ended_.wait(guard, [&] { return older_calls_ended(installed, inside); });
    for (const own_call& c : own) {
        if (c.slot == this) --replaced_.find(c.generation)->second.excused;
    }
}

}  // namespace platform
