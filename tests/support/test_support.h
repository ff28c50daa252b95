// Small helpers shared by the tests: scratch folders and whole-file access.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace testing_support {

// A fresh empty folder under the build tree, removed at the end of the test
// program; name tells the folders of one program apart.
std::string scratch_dir(const std::string& name);
// The same where every user may reach it (open to all, under the system's
// folder for temporary files), for a test that runs part of itself as
// another user: the build tree may lie where only its owner may enter.
std::string shared_scratch_dir(const std::string& name);

std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, std::string_view bytes);
std::string fixture(const std::string& relative);  // path under tests/fixtures
std::string example(const std::string& relative);  // path under examples

// How many times slower than a plain optimised build this build runs
// (sanitizer builds are slower): tests that size their work by it use it.
inline constexpr int time_factor = ZEN_TIME_FACTOR;

// The processor time that f takes, in seconds: the least of `runs` runs,
// counted on the process's clock of processor time (every thread of it),
// which a machine whose cores are all busy does not stretch as it does the
// wall clock.
double processor_seconds(const std::function<void()>& f, int runs = 3);

// Checks that big costs less than `bound` times the processor time of
// small, both measured in this run: of a job whose cost grows with its size,
// big `ratio` times as large, a bound of a wide factor times ratio (a cost
// that grows with the square of the size shows as ratio times too much).
void expect_cost_within(const std::function<void()>& small, const std::function<void()>& big, double bound);

// The built zenrun program (ZEN_ZENRUN), "" when the test is run without it.
std::string zenrun_program();

// Runs a shell command; returns its exit code and standard output.
int run_command(const std::string& command, std::string& output);

// The working folder for the scope of a test (a file a query names
// relative to it), set back however the test ends.
class working_folder {
public:
    explicit working_folder(const std::string& folder);
    ~working_folder();
    working_folder(const working_folder&) = delete;
    working_folder& operator=(const working_folder&) = delete;

private:
    std::string before_;
};

}  // namespace testing_support
