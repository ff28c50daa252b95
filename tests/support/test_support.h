// Small helpers shared by the tests: scratch folders and whole-file access.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// A fresh empty folder under the build tree, removed at the end of the test
// program; name tells the folders of one program apart.
std::string scratch_dir(const std::string& name);

std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, std::string_view bytes);
std::string fixture(const std::string& relative);  // path under tests/fixtures
std::string example(const std::string& relative);  // path under examples

// How many times slower than a plain optimised build this build runs
// (sanitizer builds are slower); time bounds of tests are multiplied by it.
inline constexpr int time_factor = ZEN_TIME_FACTOR;

// Runs a shell command; returns its exit code and standard output.
int run_command(const std::string& command, std::string& output);

}  // namespace testing_support
