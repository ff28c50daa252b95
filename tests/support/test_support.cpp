#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

namespace {
struct scratch_root {
    fs::path root;
    scratch_root() {
        root = fs::path(ZEN_BINARY_DIR) / "scratch" / ("run" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    ~scratch_root() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};
scratch_root& roots() {
    static scratch_root r;
    return r;
}
}  // namespace

std::string scratch_dir(const std::string& name) {
    fs::path p = roots().root / name;
    std::error_code ec;
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string();
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fixture(const std::string& relative) { return std::string(ZEN_FIXTURES) + "/" + relative; }
std::string example(const std::string& relative) { return std::string(ZEN_EXAMPLES) + "/" + relative; }

int run_command(const std::string& command, std::string& output) {
    output.clear();
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double processor_seconds(const std::function<void()>& f, int runs) {
    auto now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double least = 0;
    for (int i = 0; i < runs; ++i) {
        const double start = now();
        f();
        const double took = now() - start;
        least = i == 0 ? took : std::min(least, took);
    }
    return least;
}

void expect_cost_within(const std::function<void()>& small, const std::function<void()>& big, double bound) {
    const double small_seconds = processor_seconds(small);
    const double big_seconds = processor_seconds(big);
    EXPECT_LT(big_seconds, bound * small_seconds)
        << "the larger job took " << big_seconds << " s against " << small_seconds << " s of the smaller";
}

}  // namespace testing_support
