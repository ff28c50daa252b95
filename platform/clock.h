// The local date and time, with a seam that fixes them for the calling
// thread (tests of outputs that carry the time they were made).
#pragma once

namespace platform {

struct local_time {
    int year = 0;    // four digits
    int month = 0;   // 1 to 12
    int day = 0;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    int second = 0;  // 0 to 60
};

// The current local time, or the fixed one while a fixed_clock lives on
// this thread.
local_time local_now();

// While it lives, local_now() on this thread answers `at`; the clock it
// found is back once it ends.
class fixed_clock {
public:
    explicit fixed_clock(const local_time& at);
    ~fixed_clock();
    fixed_clock(const fixed_clock&) = delete;
    fixed_clock& operator=(const fixed_clock&) = delete;

private:
    bool had_fixed_;
    local_time previous_;
};

}  // namespace platform
