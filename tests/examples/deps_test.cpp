// The package check that every build runs first, against stand-in dpkg,
// apt-get and id commands placed first on the PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

class DepsScript : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir("deps");
        fs::create_directories(dir + "/bin");
        // dpkg -s: a package named in "missing" is unknown, one in "removed"
        // left only its configuration behind, every other one is installed.
        stand_in("dpkg",
                 "[ \"$1\" = -s ] || exit 2\n"
                 "if grep -qx \"$2\" '" + dir + "/missing'; then echo \"package '$2' is not installed\" >&2; exit 1; fi\n"
                 "if grep -qx \"$2\" '" + dir + "/removed'; then s='deinstall ok config-files'; else s='install ok installed'; fi\n"
                 "printf 'Package: %s\\nStatus: %s\\n' \"$2\" \"$s\"\n");
        // apt-get logs its arguments; install takes the packages off both
        // lists, or fails when "broken" exists.
        stand_in("apt-get",
                 "echo \"$*\" >> '" + dir + "/apt.log'\n"
                 "[ \"$1\" = install ] || exit 0\n"
                 "[ ! -e '" + dir + "/broken' ] || exit 100\n"
                 "for a in \"$@\"; do case $a in install|-*) ;; *)\n"
                 "  for f in missing removed; do grep -vx \"$a\" '" + dir + "/'$f > '" + dir + "/tmp' || true;"
                 " mv '" + dir + "/tmp' '" + dir + "/'$f; done;;\n"
                 "esac; done\n");
        stand_in("id", "[ \"$1\" = -u ] && cat '" + dir + "/uid'\n");
        write_bytes(dir + "/missing", "");
        write_bytes(dir + "/removed", "");
        write_bytes(dir + "/apt.log", "");
        write_bytes(dir + "/uid", "0\n");
    }

    void stand_in(const std::string& name, const std::string& body) {
        const std::string path = dir + "/bin/" + name;
        write_bytes(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }

    // Runs the script; returns its exit code, with what it printed on each
    // stream.
    int run(std::string& out, std::string& err) {
        const int code = run_command("cd '" ZEN_SOURCE_DIR "' && PATH='" + dir + "/bin':\"$PATH\" .ci/deps 2>'" +
                                         dir + "/err'",
                                     out);
        err = read_bytes(dir + "/err");
        return code;
    }

    std::string dir;
};

TEST_F(DepsScript, InstallsWhatIsMissingOnceAsRoot) {
    write_bytes(dir + "/missing", "gnumeric\ntidy\n");
    write_bytes(dir + "/removed", "file\n");
    std::string out, err;
    EXPECT_EQ(run(out, err), 0) << err;
    EXPECT_EQ(out, "Installing the packages the build and the tests need: gnumeric tidy file\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_bytes(dir + "/apt.log"), "-qq update\ninstall -y -qq gnumeric tidy file\n");

    // Everything is there now: a second run does nothing and says nothing.
    EXPECT_EQ(run(out, err), 0);
    EXPECT_EQ(out + err, "");
    EXPECT_EQ(read_bytes(dir + "/apt.log"), "-qq update\ninstall -y -qq gnumeric tidy file\n");
}

TEST_F(DepsScript, WithoutRootPrintsTheInstallLineAndFails) {
    write_bytes(dir + "/missing", "libgtest-dev\npkg-config\n");
    write_bytes(dir + "/uid", "1000\n");
    std::string out, err;
    EXPECT_NE(run(out, err), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err,
              "zentab needs packages that are missing here; as root, run:\n"
              "  apt-get install -y pkg-config libgtest-dev\n");
    EXPECT_EQ(read_bytes(dir + "/apt.log"), "");
}

// A failed installation must not let the build go on as if all were there.
TEST_F(DepsScript, FailedInstallFails) {
    write_bytes(dir + "/missing", "cmake\n");
    write_bytes(dir + "/broken", "");
    std::string out, err;
    EXPECT_NE(run(out, err), 0);
    EXPECT_EQ(read_bytes(dir + "/apt.log"), "-qq update\ninstall -y -qq cmake\n");
}

}  // namespace
