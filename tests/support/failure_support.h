// Helpers for tests of failures: what a call reports to the message sink,
// a file-size limit that stands in for a full disk and an address-space
// limit for memory running out.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "platform/messages.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace testing_support {

// Runs f and returns the messages it sent to this thread's message sink.
// A library says nothing on standard output or standard error while it
// runs: both are checked to stay empty.
template <class F>
std::string reported(F f) {
    platform::take_messages();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a library wrote to standard error";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a library wrote to standard output";
    return platform::take_messages();
}

// Runs f on this thread with standard input a terminal that nobody types
// on (a pseudo-terminal), so that a call waiting for a key would hang.
// Returns true when f returned by itself; a call still running after
// `seconds` is freed by a key and a line end typed on the terminal and false is
// returned, so that the test fails instead of hanging.
template <class F>
bool returns_without_a_key(F f, int seconds = 5) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0) << "no pseudo-terminal";
    if (master < 0) return false;
    int terminal = -1;
    if (grantpt(master) == 0 && unlockpt(master) == 0) terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0) << "the pseudo-terminal does not open";
    const int saved = dup(STDIN_FILENO);
    if (terminal < 0 || saved < 0 || dup2(terminal, STDIN_FILENO) < 0) {
        close(master);
        return false;
    }
    close(terminal);
    EXPECT_EQ(isatty(STDIN_FILENO), 1);

    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool key_typed = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
            key_typed = write(master, "x\n", 2) == 2;
        }
    });
    f();
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(master);
    return !key_typed;
}

// While it lives, a limit of the process's resources stands (SIGXFSZ is
// ignored, so a write past a file-size limit returns an error instead of
// ending the program).
class resource_limit {
public:
    resource_limit(int resource, rlim_t value) : resource_(resource) {
        getrlimit(resource_, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        l.rlim_cur = value;
        setrlimit(resource_, &l);
    }
    ~resource_limit() {
        setrlimit(resource_, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    resource_limit(const resource_limit&) = delete;
    resource_limit& operator=(const resource_limit&) = delete;

private:
    int resource_;
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// While it lives, writes past bytes in a file fail.
class file_size_limit : public resource_limit {
public:
    explicit file_size_limit(rlim_t bytes) : resource_limit(RLIMIT_FSIZE, bytes) {}
};

// The address space the process holds now, in bytes (0: unknown).
inline rlim_t address_space_in_use() {
    std::istringstream status(read_bytes("/proc/self/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    }
    return 0;
}

// While it lives, an allocation that would take the address space more
// than room bytes beyond what it holds now fails. Under the sanitizers the
// program must let a failed allocation return null
// (allocator_may_return_null=1).
class address_space_limit : public resource_limit {
public:
    explicit address_space_limit(rlim_t room) : resource_limit(RLIMIT_AS, address_space_in_use() + room) {}
};

// Runs a call that writes the file out, once cleanly and then with the
// fault hook failing its writes after n bytes, for every n below the clean
// file's length. Every failing run must return a code other than 0, leave
// the file that was at out byte for byte, and leave no other file in out's
// folder. Returns the clean file.
inline std::string expect_whole_or_nothing(const std::string& out, const std::function<int()>& call) {
    namespace fs = std::filesystem;
    const std::string folder = fs::path(out).parent_path().string();
    const std::string old = "the file that was here\r\n";
    write_bytes(out, old);
    EXPECT_EQ(call(), 0);
    const std::string clean = read_bytes(out);
    const auto length = static_cast<std::int64_t>(clean.size());
    const auto count = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    for (std::int64_t n = 0; n < length; ++n) {
        write_bytes(out, old);
        platform::fail_writes_after(n);
        const int code = call();
        platform::fail_writes_after(-1);
        EXPECT_NE(code, 0) << "writes failing after " << n << " bytes";
        EXPECT_EQ(read_bytes(out), old) << "writes failing after " << n << " bytes";
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), count)
            << "writes failing after " << n << " bytes";
        if (testing::Test::HasFailure()) break;
    }
    return clean;
}

}  // namespace testing_support
