/*
 * local_now reads the wall clock through localtime_r unless a fixed_clock on the same thread has
 * pinned a time in the thread-local state. Each fixed_clock saves the state it found and puts it
 * back when it ends.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {

namespace {

struct clock_state {
    bool fixed = false;
    local_time at;
};

clock_state& state() {
    thread_local clock_state s;
    return s;
}

}  // namespace

local_time local_now() {
    const clock_state& s = state();
    if (s.fixed) return s.at;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The previous values are read before they are overwritten, so nested fixed_clocks unwind in
// reverse order.
fixed_clock::fixed_clock(const local_time& at) : had_fixed_(state().fixed), previous_(state().at) {
    state().fixed = true;
    state().at = at;
}

fixed_clock::~fixed_clock() {
    state().fixed = had_fixed_;
    state().at = previous_;
}

}  // namespace platform
