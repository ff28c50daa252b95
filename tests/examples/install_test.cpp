// The installed libraries as a program of their users sees them: the C
// examples built against a scratch install with pkg-config alone and with
// find_package, run, and their files compared with the same calls made
// here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convlib/zenconv.h"
#include "opslib/host_support.h"
#include "opslib/zenops.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::example;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// Runs a command with its standard error joined to its output.
int run(const std::string& command, std::string& output) { return run_command(command + " 2>&1", output); }

// Runs the built example on population.zt in dir and checks what it prints
// and writes against the expected files.
void check_example_run(const std::string& env, const std::string& program, const std::string& dir) {
    SCOPED_TRACE(program);
    const std::string table = example("population.zt");
    std::string out;
    ASSERT_EQ(run(env + " '" + program + "' '" + table + "' '" + dir + "/copy.zt' '" + dir + "/pages.txt'", out), 0)
        << out;
    EXPECT_EQ(out, "ZtReSave " + table + " -> " + dir + "/copy.zt: 0\nTextConv " + dir + "/copy.zt -> " + dir +
                       "/pages.txt: 0\n");
    const std::string expected = fs::path(dir).parent_path().string() + "/expected";
    EXPECT_EQ(read_bytes(dir + "/copy.zt"), read_bytes(expected + ".zt"));
    EXPECT_EQ(read_bytes(dir + "/pages.txt"), read_bytes(expected + ".txt"));
}

// Runs the built host example on population.zt in dir: it writes the
// table that the tests' host writes with the same marks.
void check_host_run(const std::string& env, const std::string& program, const std::string& dir) {
    SCOPED_TRACE(program);
    const std::string table = example("population.zt");
    const std::string written = dir + "/selection.zt";
    std::string out;
    ASSERT_EQ(run(env + " '" + program + "' '" + table + "' '" + written + "'", out), 0) << out;
    const std::string expected = read_bytes(fs::path(dir).parent_path().string() + "/expected-selection.zt");
    EXPECT_EQ(out, "getvalue load " + table + ": 1000\ngetvalue apply -> " + written + ": 0\n" +
                       expected.substr(0, expected.find('\n') + 1));
    EXPECT_EQ(read_bytes(written), expected);
}

// One test installs once: concurrent installs of one build tree would share
// its install manifest.
TEST(InstalledLibraries, CExampleBuildsAgainstTheInstall) {
    const std::string dir = scratch_dir("install");
    const std::string prefix = dir + "/prefix";
    const std::string flags = ZEN_SANITIZER_FLAGS;
    std::string out;
    // Installed under one name and used under another: the installed files
    // find their prefix from where they lie.
    ASSERT_EQ(run("cmake --install '" ZEN_BINARY_DIR "' --prefix '" + dir + "/first'", out), 0) << out;
    fs::rename(dir + "/first", prefix);

    for (const char* file : {"bin/zenrun", "include/zenconv.h", "include/zenops.h", "include/zenops_host.h",
                             "lib/pkgconfig/zenconv.pc",
                             "lib/pkgconfig/zenops.pc", "lib/cmake/zentab/zentabConfig.cmake",
                             "lib/cmake/zentab/zentabConfigVersion.cmake"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    }
    // Each library carries its major version as SONAME, with the links a
    // loader and a linker look for.
    for (const std::string lib : {"zenconv", "zenops"}) {
        const std::string base = prefix + "/lib/lib" + lib + ".so";
        EXPECT_TRUE(fs::is_regular_file(base + ".1.0.0")) << lib;
        EXPECT_EQ(fs::read_symlink(base + ".1"), "lib" + lib + ".so.1.0.0");
        EXPECT_EQ(fs::read_symlink(base), "lib" + lib + ".so.1");
        ASSERT_EQ(run("readelf -d '" + base + ".1.0.0'", out), 0) << out;
        EXPECT_NE(out.find("Library soname: [lib" + lib + ".so.1]"), std::string::npos) << out;
    }

    // What the example must write: the same calls through the same header.
    ASSERT_EQ(ZtReSave(example("population.zt").c_str(), (dir + "/expected.zt").c_str(), 1), 0);
    ASSERT_EQ(TextConv((dir + "/expected.zt").c_str(), (dir + "/expected.txt").c_str(), 80, 60, 2, 0, ".",
                       ".;..;...;....;.....;......;.......;-", 0, 3, "", 0, 0, 1),
              0);
    EXPECT_EQ(ZenInit(), 1);
    {
        // Half of each variable's values, every other one, as the example marks.
        host_support::host h;
        ASSERT_EQ(h.getvalue(example("population.zt"), "", "", "", 0), 1000);
        for (std::size_t k = 0; k < h.lists.size(); ++k) {
            std::vector<int> items;
            for (std::size_t i = 0; i < h.items(static_cast<int>(k)).size(); i += 2) items.push_back(static_cast<int>(i));
            h.select(static_cast<int>(k), items);
        }
        ASSERT_EQ(h.getvalue("", dir + "/expected-selection.zt", "", "", 1), 0);
    }

    // pkg-config alone.
    const std::string pc = "PKG_CONFIG_PATH='" + prefix + "/lib/pkgconfig'";
    ASSERT_EQ(run(pc + " pkg-config --cflags-only-I zenops", out), 0) << out;
    ASSERT_EQ(out.substr(0, 2), "-I");
    EXPECT_EQ(fs::canonical(out.substr(2, out.find_last_not_of(" \n") - 1)), fs::canonical(prefix + "/include"));
    ASSERT_EQ(run(pc + " pkg-config --libs zenops", out), 0) << out;
    EXPECT_NE(out.find(" -lzenops"), std::string::npos) << out;
    fs::create_directories(dir + "/pc");
    ASSERT_EQ(run("cc -std=c99 -Wall -Wextra -Werror -pedantic " + flags + " '" + example("resave-and-text.c") +
                      "' $(" + pc + " pkg-config --cflags --libs zenconv) -o '" + dir + "/pc/resave-and-text'",
                  out),
              0)
        << out;
    check_example_run("LD_LIBRARY_PATH='" + prefix + "/lib'", dir + "/pc/resave-and-text", dir + "/pc");
    // Or, as the README says, linked with the library's folder as its run
    // path: it then runs without LD_LIBRARY_PATH.
    fs::create_directories(dir + "/rpath");
    ASSERT_EQ(run("cc -std=c99 -Wall -Wextra -Werror -pedantic " + flags + " '" + example("resave-and-text.c") +
                      "' $(" + pc + " pkg-config --cflags --libs zenconv) -Wl,-rpath,$(" + pc +
                      " pkg-config --variable=libdir zenconv) -o '" + dir + "/rpath/resave-and-text'",
                  out),
              0)
        << out;
    check_example_run("env -u LD_LIBRARY_PATH", dir + "/rpath/resave-and-text", dir + "/rpath");
    ASSERT_EQ(run("cc -std=c99 -Wall -Wextra -Werror -pedantic " + flags + " '" + example("host-selection.c") +
                      "' $(" + pc + " pkg-config --cflags --libs zenops) -o '" + dir + "/pc/host-selection'",
                  out),
              0)
        << out;
    check_host_run("LD_LIBRARY_PATH='" + prefix + "/lib'", dir + "/pc/host-selection", dir + "/pc");

    // find_package(zentab): the build tree's run path finds the library.
    const std::string build = dir + "/cmake";
    ASSERT_EQ(run("cmake -S '" ZEN_EXAMPLES "' -B '" + build + "' -DCMAKE_PREFIX_PATH='" + prefix +
                      "' -DCMAKE_C_FLAGS='-Werror " + flags + "' -DCMAKE_EXE_LINKER_FLAGS='" + flags +
                      "' && cmake --build '" + build + "'",
                  out),
              0)
        << out;
    check_example_run("", build + "/resave-and-text", build);
    check_host_run("", build + "/host-selection", build);
}

}  // namespace
