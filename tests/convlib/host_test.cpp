// zenconv as a host loads it: libzenconv.so opened with dlopen, its
// conversions found by name, and nothing else exported.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "convlib/registration.h"
#include "convlib/zenconv.h"
#include "support/datafile_readers.h"
#include "support/library_names.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

const char* const library = ZEN_BINARY_DIR "/libzenconv.so";

// The names a shared library (libzenconv.so) exports, sorted; each must be
// a function.
std::vector<std::string> exported_names(const std::string& of = library) {
    std::string out;
    EXPECT_EQ(testing_support::run_command("nm -D --defined-only " + of + " 2>&1", out), 0) << out;
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        EXPECT_EQ(kind, "T") << line;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Its conversions are its rows; the other names are those that have none
// (support/library_names.h).
TEST(ZenconvHost, ExportsExactlyItsConversions) {
    const std::vector<std::string> names = exported_names();
    std::vector<std::string> expected;
    for (const export_registration* r : zenconv_registrations()) expected.emplace_back(r->export_name);
    for (const library_names::not_a_row& n : library_names::not_rows) {
        if (n.zenconv) expected.emplace_back(n.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// A host may link both libraries, and a name both export reaches only the
// first of them: they share only calls that keep no state, each setter of
// a handler is its library's own.
TEST(ZenconvHost, SharesWithZenopsOnlyCallsWithoutState) {
    const std::vector<std::string> conv = exported_names();
    const std::vector<std::string> ops = exported_names(ZEN_BINARY_DIR "/libzenops.so");
    std::vector<std::string> both;
    std::set_intersection(conv.begin(), conv.end(), ops.begin(), ops.end(), std::back_inserter(both));
    EXPECT_EQ(both, (std::vector<std::string>{"ZenGFree", "ZenInit", "utgraph"}));
}

// The contract test and the fuzz target reach every conversion of the
// library through its row; what is no conversion of a table to a format
// has none.
TEST(ZenconvHost, EveryConversionHasARegistrationRow) {
    std::vector<std::string> conversions;
    for (const std::string& name : exported_names()) {
        if (!library_names::is_not_a_row(library_names::library::zenconv, name)) conversions.push_back(name);
    }
    std::vector<std::string> rows;
    for (const export_registration* r : zenconv_registrations()) rows.emplace_back(r->export_name);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, conversions);
}

template <class F>
F find(void* lib, const char* name) {
    void* f = dlsym(lib, name);
    EXPECT_NE(f, nullptr) << name << ": " << dlerror();
    return reinterpret_cast<F>(f);
}

// The new conversions called by name write what the same calls write here.
TEST(ZenconvHost, RunsTheNewConversionsByName) {
    const std::string dir = scratch_dir("zenconv_host");
    void* lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto ns = find<int (*)(const char*, const char*, const char*, zt_table*)>(lib, "nsdkonv");
    auto sz = find<int (*)(const char*, const char*, const char*, const char*, const char*, const char*, int, int, int,
                           int)>(lib, "savezt");
    auto space = find<uint64_t (*)(int)>(lib, "SpaceSpec");
    ASSERT_TRUE(ns != nullptr && sz != nullptr && space != nullptr);

    const std::string in = dir + "/in.zt";
    write_bytes(in,
                "MATRIX=\"H\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"Counts\";DESCRIPTION=\"Old\";"
                "CONTENTS=\"c\";UNITS=\"u\";DECIMALS=0;STUB=\"id\";HEADING=\"year\";VALUES(\"id\")=\"10\",\"020\";"
                "VALUES(\"year\")=\"2023\",\"2024\";DATA=\n1 2 \n\"..\" 4;\n");
    const std::string here = fs::current_path();
    ASSERT_EQ(ns(in.c_str(), (dir + "/lib.dat").c_str(), "unit", nullptr), 0);
    ASSERT_EQ(nsdkonv(in.c_str(), (dir + "/own.dat").c_str(), "unit", nullptr), 0);
    EXPECT_EQ(fs::current_path(), here);
    for (const char* ext : {".dat", ".VAR", ".DOK"}) {
        EXPECT_EQ(read_bytes(dir + "/lib" + ext), read_bytes(dir + "/own" + ext)) << ext;
    }
    const auto r = datafile_readers::read(dir + "/lib.dat", dir + "/lib.VAR", dir + "/lib.DOK");
    EXPECT_EQ(r.keys, (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(r.rows, (std::vector<std::vector<double>>{{1, 2}, {999999999, 4}}));
    EXPECT_EQ(ns(in.c_str(), (dir + "/nodot").c_str(), "unit", nullptr), 400);

    ASSERT_EQ(sz(in.c_str(), (dir + "/lib.zt").c_str(), nullptr, nullptr, "New text", "B", 1, 1, 0, 0), 0);
    ASSERT_EQ(savezt(in.c_str(), (dir + "/own.zt").c_str(), nullptr, nullptr, "New text", "B", 1, 1, 0, 0), 0);
    EXPECT_EQ(read_bytes(dir + "/lib.zt"), read_bytes(dir + "/own.zt"));
    EXPECT_NE(read_bytes(dir + "/lib.zt").find("DESCRIPTION=\"New text\";"), std::string::npos);
    EXPECT_EQ(sz(nullptr, (dir + "/none.zt").c_str(), nullptr, nullptr, "New text", "B", 1, 1, 0, 0), 1);

    EXPECT_EQ(space(1), SpaceSpec(1));
    EXPECT_NE(space(1), 0u);
    dlclose(lib);
}

}  // namespace
