// Helpers for tests of failures: what a call reports to the message sink,
// a file-size limit that stands in for a full disk, an address-space limit
// for memory running out, a call made as another user, and the state of a
// file before and after a call.
#pragma once

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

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

// Runs f with standard output and standard error caught and dropped, and
// the messages it sent to this thread's sink taken: for calls whose
// messages a test does not look at.
template <class F>
void silenced(F f) {
    platform::take_messages();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    (void)testing::internal::GetCapturedStderr();
    (void)testing::internal::GetCapturedStdout();
    platform::take_messages();
}

// Runs f on this thread with standard input a terminal on which a key and
// a line end are already typed, so that a call that waits for a key would
// take them. Returns true when f took nothing from the terminal: the typed
// bytes are all still there when it returns. No clock is involved: a call
// that waits finds its key at once and the count shows it.
template <class F>
bool returns_without_a_key(F f) {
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
    EXPECT_EQ(isatty(STDIN_FILENO), 1);
    // What the terminal holds for its reader once the typed line arrived
    // (the terminal's line discipline hands it over on its own thread).
    auto waiting = [&] {
        int n = 0;
        return ioctl(terminal, FIONREAD, &n) == 0 ? n : -1;
    };
    EXPECT_EQ(write(master, "x\n", 2), 2);
    for (int tries = 0; waiting() < 2 && tries < 100000; ++tries) sched_yield();
    EXPECT_EQ(waiting(), 2) << "the typed key did not reach the terminal";
    f();
    const bool untouched = waiting() == 2;
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(terminal);
    close(master);
    return untouched;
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

// The user that owns the files a test makes "of another owner", and the
// user a test writes as when it must not be root (root may write every
// file, so a permission check would never show under it).
inline constexpr uid_t other_owner = 65534;
inline constexpr uid_t plain_user = 1000;

// Runs f in a child process as the user uid (with that number as its only
// group) and returns f's result (0 to 255), or -1 when the child could not
// become that user or did not end normally. The caller must be root.
inline int run_as(uid_t uid, const std::function<int()>& f) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0 || ::geteuid() != uid) {
            ::_exit(255);
        }
        ::_exit(f() & 0xff);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// What a test compares of a file before and after a call: its kind, bytes,
// owner, permissions and number of links, and the names in its folder (so
// that a temporary file left behind shows).
struct file_state {
    mode_t kind = 0;
    std::string bytes;
    uid_t owner = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    std::vector<std::string> folder;
    bool operator==(const file_state&) const = default;
};

// Every file under a folder with its bytes (a link as its target): what a
// call must leave as it found it.
inline std::map<std::string, std::string> files_under(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (e.is_symlink()) {
            files[e.path().string()] = "-> " + std::filesystem::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            files[e.path().string()] = read_bytes(e.path().string());
        }
    }
    return files;
}

inline std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The state of path (its links not followed for the kind; the bytes only
// of a regular file).
inline file_state state_of(const std::string& path) {
    file_state s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return s;
    s.kind = st.st_mode & S_IFMT;
    s.owner = st.st_uid;
    s.mode = st.st_mode & 07777;
    s.links = st.st_nlink;
    if (S_ISREG(st.st_mode)) s.bytes = read_bytes(path);
    s.folder = names_in(std::filesystem::path(path).parent_path().string());
    return s;
}

inline std::ostream& operator<<(std::ostream& o, const file_state& s) {
    o << "kind " << std::oct << s.kind << " mode " << s.mode << std::dec << " owner " << s.owner << " links "
      << s.links << " bytes " << s.bytes.size() << " folder";
    for (const auto& n : s.folder) o << " " << n;
    return o;
}

// Runs call with out a symbolic link to target (a device or a FIFO) and
// checks that the link and what it names stay as they were: the output is
// written through the link, never put in its place. Returns the call's
// result.
inline int with_output_linked_to(const std::string& out, const std::string& target, const std::function<int()>& call) {
    namespace fs = std::filesystem;
    std::error_code none;
    fs::remove(out, none);
    fs::create_symlink(target, out);
    struct stat before {};
    EXPECT_EQ(::lstat(target.c_str(), &before), 0) << target;
    const int code = call();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out))) << out << " is no longer a link";
    if (fs::is_symlink(fs::symlink_status(out))) {
        EXPECT_EQ(fs::read_symlink(out).string(), target);
    }
    struct stat after {};
    EXPECT_EQ(::lstat(target.c_str(), &after), 0) << target;
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << target << " changed its kind";
    EXPECT_EQ(after.st_rdev, before.st_rdev) << target;
    fs::remove(out, none);
    return code;
}

// A table laid out as the bench program's: 100 regions and 100 ages in the
// stub, 100 years and `kinds` kinds in the heading (a million cells per
// kind), numbers with one decimal, whole numbers and ".." markers.
inline std::string bench_like_table(int kinds) {
    std::string t =
        "CHARSET=\"ANSI\";\r\nMATRIX=\"BENCH\";\r\nSUBJECT-AREA=\"Benchmark\";\r\nSUBJECT-CODE=\"BE\";\r\n"
        "TITLE=\"Generated table\";\r\nCONTENTS=\"Count\";\r\nUNITS=\"number\";\r\nDECIMALS=1;\r\n"
        "STUB=\"region\",\"age\";\r\nHEADING=\"year\",\"kind\";\r\n";
    auto values = [&](const char* name, const char* prefix, int n) {
        t += std::string("VALUES(\"") + name + "\")=";
        for (int i = 0; i < n; ++i) t += std::string(i ? ",\"" : "\"") + prefix + std::to_string(i) + "\"";
        t += ";\r\n";
    };
    values("region", "r", 100);
    values("age", "a", 100);
    values("year", "", 100);
    values("kind", "k", kinds);
    t += "DATA=\r\n";
    const std::int64_t row = 100LL * kinds, cells = 100LL * 100 * row;
    unsigned state = 12345;
    for (std::int64_t i = 0; i < cells; ++i) {
        state = state * 1103515245u + 12345u;
        const unsigned r = state >> 8;
        if (r % 50 == 0) {
            t += "\"..\"";
        } else if (r % 7 == 0) {
            t += std::to_string(r % 100000);
        } else {
            t += std::to_string((r % 10000000) / 10) + "." + std::to_string(r % 10);
        }
        t += i + 1 == cells ? ";\r\n" : (i + 1) % row == 0 ? " \r\n" : " ";
    }
    return t;
}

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
