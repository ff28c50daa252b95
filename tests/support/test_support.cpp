/*
 * Provides per-run scratch folders, whole-file byte reading and writing, fixture and example
 * paths, shell command runs, a scoped change of working folder, and processor-time measurement for
 * the tests. Two root folders are made lazily, each on the first call that needs it: one under
 * ZEN_BINARY_DIR/scratch named after the process id, and one under the system's temporary folder
 * made by mkdtemp and opened rwxr-xr-x. Both are removed with all their contents when static
 * objects are destroyed at exit. scratch_dir and shared_scratch_dir empty and remake a named
 * subfolder on each call, so a second call with the same name wipes the files of the first.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

namespace {
// A folder of this run, removed with all it holds at the run's end.
struct run_folder {
    fs::path root;
    // The error_code overload keeps a failed removal from throwing during static destruction at
    // exit.
    ~run_folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

run_folder& roots() {
    static run_folder r{[] {
        // The process id in the name keeps runs that share one build tree apart.
        fs::path root = fs::path(ZEN_BINARY_DIR) / "scratch" / ("run" + std::to_string(::getpid()));
        fs::create_directories(root);
        return root;
    }()};
    return r;
}

// rwxr-xr-x: a folder others may list and pass.
constexpr fs::perms open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

// True when every folder from the root down to dir lets others pass.
bool searchable_by_all(const fs::path& dir) {
    fs::path at;
    // Checks each prefix of the absolute path in turn: for "/tmp" it checks "/" and then "/tmp".
    // Each one must exist, be a folder and carry the others' execute bit; a failed stat counts as
    // false.
    for (const fs::path& part : fs::absolute(dir)) {
        at /= part;
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0) return false;
    }
    return true;
}

// The folders a test opens to another user: not beside the build tree,
// which may lie in a folder only its owner may enter (a home folder, a
// private temporary folder), but under the system's folder for temporary
// files.
run_folder& shared_roots() {
    static run_folder r{[] {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        // The "/tmp" fallback is used without being checked itself.
        if (ec || !searchable_by_all(base)) base = "/tmp";
        std::string templ = (base / ("zen-tests-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        // mkdtemp fills the XXXXXX with unique characters; the permissions are set afterwards to
        // open the folder to others.
        if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a folder under " + base.string());
        fs::permissions(templ, open_to_all);
        return fs::path(templ);
    }()};
    return r;
}

std::string fresh_dir(const fs::path& root, const std::string& name) {
    fs::path p = root / name;
    std::error_code ec;
    // Errors from the removal are ignored, while create_directories throws when it cannot make the
    // folder.
    fs::remove_all(p, ec);
    fs::create_directories(p);
    return p.string();
}
}  // namespace

std::string scratch_dir(const std::string& name) { return fresh_dir(roots().root, name); }

std::string shared_scratch_dir(const std::string& name) {
    const std::string dir = fresh_dir(shared_roots().root, name);
    // Each subfolder is opened as well, because the permissions of the root do not pass to the
    // folders made below it.
    fs::permissions(dir, open_to_all);
    return dir;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads in binary mode, so line ends arrive unchanged; a file that cannot be opened throws.
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_bytes(const std::string& path, std::string_view bytes) {
    // Truncates any earlier contents.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fixture(const std::string& relative) { return std::string(ZEN_FIXTURES) + "/" + relative; }
std::string example(const std::string& relative) { return std::string(ZEN_EXAMPLES) + "/" + relative; }

std::string zenrun_program() {
    // An empty text when ZEN_ZENRUN is unset.
    const char* p = std::getenv("ZEN_ZENRUN");
    return p != nullptr ? p : "";
}

// Saves the current folder before the change, and the destructor returns to it.
working_folder::working_folder(const std::string& folder) : before_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(folder);
}

working_folder::~working_folder() { std::filesystem::current_path(before_); }

int run_command(const std::string& command, std::string& output) {
    output.clear();
    // popen captures only standard output; callers add 2>&1 to get the errors too.
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int status = ::pclose(p);
    // Gives -1 when popen fails or the child did not exit normally, for example when a signal
    // ended it; otherwise it gives the exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the least of `runs` measurements of process CPU time, which counts all of the process's
// threads; with zero runs it returns 0.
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
    // For example, with small at 0.01 s and a bound of 20, the big job must take less than 0.2 s.
    EXPECT_LT(big_seconds, bound * small_seconds)
        << "the larger job took " << big_seconds << " s against " << small_seconds << " s of the smaller";
}

}  // namespace testing_support
