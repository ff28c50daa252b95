// The interactive calculation played by a host: bvalue's load into the
// value lists, its apply with the marks of the lists, a refused new value
// given again, and its failures, the written tables read back by the
// independent checker.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "opslib/codes.h"
#include "opslib/host_support.h"
#include "support/failure_support.h"
#include "support/test_support.h"

using host_support::check_table;
using host_support::host;
using testing_support::write_bytes;
namespace fs = std::filesystem;

namespace {

// Builds the leading keywords shared by every test table; rest adds the stub, values and data.
std::string header(const std::string& rest) {
    return "CHARSET=\"ANSI\";\nMATRIX=\"V1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"V\";\nTITLE=\"Values\";\n"
           "CONTENTS=\"Counts\";\nUNITS=\"number\";\nDECIMALS=0;\n" + rest;
}

// V: the values a, b and c with the cells 1, 2 and 4.
const std::string v_table = header("STUB=\"v\";\nVALUES(\"v\")=\"a\",\"b\",\"c\";\nDATA=\n1 \n2 \n4;\n");

struct folder {
    std::string dir = testing_support::scratch_dir("calculation");
    std::string ini = dir + "/host.ini";
    // Writes the host's settings file on construction, so every load in the folder can pass it.
    folder() { write_bytes(ini, "[Global]\nby=by\nand=and\n"); }
    std::string write(const std::string& name, const std::string& text) const {
        write_bytes(dir + "/" + name, text);
        return dir + "/" + name;
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// One calculation on V: load, mark the items, apply.
int calculate(host& h, const folder& f, const std::string& in, const std::string& out, int opcode, const char* mode,
              int numbering, const std::vector<int>& items, const char* value) {
    // Phase 0 loads the table into the value lists; a nonzero load code is returned at once.
    if (int r = h.bvalue(in, "", f.ini, 0, 0, "", 0, nullptr); r != 0) return r;
    h.select(0, items);
    // The value goes in a writable buffer, because bvalue may rewrite it, as the "#" case below
    // shows.
    std::string buffer = value;
    // Phase 2 applies the operation with the marks taken from the lists.
    return h.bvalue("", out, "", 2, opcode, mode, numbering, buffer.data());
}

TEST(Bvalue, CalculatesWithTheMarkedValues) {
    folder f;
    const std::string in = f.write("v.zt", v_table);
    struct calc_case {
        const char* name;
        int opcode;
        const char* mode;
        int numbering;
        std::vector<int> items;
        std::string expect;
    } cases[] = {
        {"add a and b", 11, "m", 1, {0, 1},
         R"([{"source":"v","name":"v","values":["a","b","ab","c"],"feeds":[["a"],["b"],["a","b"],["c"]]}])"},
        {"subtract in the order of the lists", 12, "m", 1, {0, 1},
         R"([{"source":"v","name":"v","values":["a","b","ab","c"],"feeds":[["a"],["b"],["a","-b"],["c"]]}])"},
        {"subtract with the first marked last", 12, "m", 0, {0, 1},
         R"([{"source":"v","name":"v","values":["a","b","ab","c"],"feeds":[["a"],["b"],["b","-a"],["c"]]}])"},
        // Every marked value is an operand, combined in turn.
        {"add every marked value in their place", 11, "u", 1, {0, 1, 2},
         R"([{"source":"v","name":"v","values":["ab"],"feeds":[["a","b","c"]]}])"},
        {"subtract every marked value in list order", 12, "m", 1, {0, 1, 2},
         R"([{"source":"v","name":"v","values":["a","b","c","ab"],"feeds":[["a"],["b"],["c"],["a","-b","-c"]]}])"},
        {"subtract every marked value, the first last", 12, "m", 0, {0, 1, 2},
         R"([{"source":"v","name":"v","values":["a","b","c","ab"],"feeds":[["a"],["b"],["c"],["b","-c","-a"]]}])"},
        {"remove checks no new value", 33, "u", 0, {1},
         R"([{"source":"v","name":"v","values":["a","c"],"feeds":[["a"],["c"]]}])"},
    };
    for (const auto& c : cases) {
        host h;
        const std::string out = f.path("out.zt");
        fs::remove(out);
        // Remove (33) makes no new value, so it gets an empty buffer. In mode "m" the new value
        // follows the last marked operand; mode "u" replaces the operands.
        ASSERT_EQ(calculate(h, f, in, out, c.opcode, c.mode, c.numbering, c.items, c.opcode == 33 ? "" : "ab"), 0)
            << c.name;
        // The checker reads both tables and compares the written one's values and the sources
        // feeding each value.
        check_table(in, out, c.expect);
        std::string again = "ab";
        EXPECT_EQ(h.bvalue("", out, "", 2, c.opcode, c.mode, c.numbering, again.data()), 400)
            << "the dialogue ended with the apply: phase 2 loads again";
    }
}

TEST(Bvalue, ARefusedNewValueIsGivenAgainWithTheOldMarks) {
    folder f;
    const std::string in = f.write("v.zt", v_table);
    host h;
    ASSERT_EQ(h.bvalue(in, "", f.ini, 0, 0, "", 0, nullptr), 0);
    EXPECT_EQ(h.items(0), (std::vector<std::string>{"a", "b", "c"}));
    h.select(0, {0, 1});
    const std::string out = f.path("sum.zt");
    char used[] = "a";
    // "a" is already a value of v, so the new value is refused.
    EXPECT_EQ(h.bvalue("", out, "", 2, 11, "m", 1, used), ops_value_used);
    char blank[] = " ";
    EXPECT_EQ(h.bvalue("", out, "", 2, 11, "m", 1, blank), ops_name_blank);
    char quoted[] = "a\"b";
    EXPECT_EQ(h.bvalue("", out, "", 2, 11, "m", 1, quoted), ops_name_quote);
    // A refused value leaves no output file.
    EXPECT_FALSE(fs::exists(out));
    // The host's marks change; the lists are not read again.
    h.unselect_all();
    h.select(0, {2});
    char good[] = "ab";
    ASSERT_EQ(h.bvalue("", out, "", 2, 11, "m", 1, good), 0);
    // The result still adds a and b, the marks of the first try, not the single mark on c.
    check_table(in, out, R"([{"source":"v","name":"v","values":["a","b","ab","c"],"feeds":[["a"],["b"],["a","b"],["c"]]}])");

    // A new value with its code: the "#" becomes a NUL in the host's buffer.
    host fresh;
    ASSERT_EQ(fresh.bvalue(in, "", f.ini, 0, 0, "", 0, nullptr), 0);
    fresh.select(0, {0, 1});
    char coded[] = "Tot#T";
    // Opcode 18 in mode "m" with numbering 0 sums the marked a and b into a value named "Tot" with
    // the code "T".
    ASSERT_EQ(fresh.bvalue("", out, "", 2, 18, "m", 0, coded), 0);
    EXPECT_STREQ(coded, "Tot");
    check_table(in, out, R"([{"source":"v","name":"v","values":["a","b","Tot","c"],"codes":["a","b","T","c"],
                              "feeds":[["a"],["b"],["a","b"],["c"]]}])");
}

TEST(Bvalue, LoadCancelAndRefusals) {
    folder f;
    const std::string in = f.write("v.zt", v_table);
    host h;
    // Phase 2 before any load is a load.
    ASSERT_EQ(h.bvalue(in, "", f.ini, 2, 0, "", 0, nullptr), 0);
    EXPECT_EQ(h.items(0).size(), 3u);
    // Phase 4 cancels the dialogue; afterwards phase 2 has nothing loaded and no input, so it
    // returns 400.
    EXPECT_EQ(h.bvalue("", "", "", 4, 0, "", 0, nullptr), 0);
    EXPECT_EQ(h.bvalue("", "", "", 2, 0, "", 0, nullptr), 400) << "cancelled: phase 2 loads again";
    EXPECT_EQ(h.bvalue(f.path("missing.zt"), "", f.ini, 0, 0, "", 0, nullptr), 400);
    const std::string warned = f.write("w.zt", header("DESCRIPTION=\"x\";\nDESCRIPTION=\"y\";\nSTUB=\"v\";\n"
                                                      "VALUES(\"v\")=\"a\";\nDATA=\n1;\n"));
    // The repeated DESCRIPTION keyword raises warning 105, which ends the load.
    EXPECT_EQ(h.bvalue(warned, "", f.ini, 0, 0, "", 0, nullptr), 105) << "a warning ends the load";
    std::string many;
    for (int k = 0; k < 17; ++k) many += std::string(k ? "," : "") + "\"x" + std::to_string(k) + "\"";
    std::string values;
    for (int k = 0; k < 17; ++k) values += "VALUES(\"x" + std::to_string(k) + "\")=\"1\";\n";
    // A table of seventeen stub variables is refused at load with ops_names_nothing.
    EXPECT_EQ(h.bvalue(f.write("many.zt", header("STUB=" + many + ";\n" + values + "DATA=\n1;\n")), "", f.ini, 0, 0,
                       "", 0, nullptr),
              ops_names_nothing);

    ASSERT_EQ(h.bvalue(in, "", f.ini, 0, 0, "", 0, nullptr), 0);
    char value[] = "n";
    EXPECT_EQ(h.bvalue("", f.path("o.zt"), "", 2, 11, "m", 1, value), ops_names_nothing) << "nothing marked";
    EXPECT_EQ(h.bvalue("", f.path("o.zt"), "", 2, 15, "m", 1, value), ops_no_state) << "no such operation";
    EXPECT_EQ(h.bvalue("", f.path("o.zt"), "", 2, 11, "x", 1, value), ops_no_state) << "no such mode";
    h.select(0, {0});
    // Opcode 13 with a single marked operand needs a number in the last argument; "abc" is refused
    // and nothing is written.
    EXPECT_EQ(h.bvalue("", f.path("o.zt"), "", 2, 13, "m", 1, value, "", "abc"), ops_name_blank)
        << "a lone operand needs a number";
    EXPECT_FALSE(fs::exists(f.path("o.zt")));
    // With the number 2 in mode "u", value n replaces a, and its feeds list a twice.
    ASSERT_EQ(h.bvalue("", f.path("o.zt"), "", 2, 13, "u", 1, value, "", "2"), 0);
    check_table(in, f.path("o.zt"), R"([{"source":"v","name":"v","values":["n","b","c"],
                                         "feeds":[["a","a"],["b"],["c"]]}])");
}

TEST(Bvalue, FailuresKeepTheTableForAnotherTry) {
    folder f;
    // One cell short: 200, nothing written, the dialogue as loaded.
    const std::string short_table = f.write("short.zt", header("STUB=\"v\";\nVALUES(\"v\")=\"a\",\"b\";\nDATA=\n1;\n"));
    {
        host h;
        std::string value = "s";
        ASSERT_EQ(h.bvalue(short_table, "", f.ini, 0, 0, "", 0, nullptr), 0);
        h.select(0, {0, 1});
        // The short table fails at apply with ops_no_memory, and phase 4 can still cancel the
        // dialogue afterwards.
        EXPECT_EQ(h.bvalue("", f.path("short-out.zt"), "", 2, 18, "m", 1, value.data()), ops_no_memory);
        EXPECT_FALSE(fs::exists(f.path("short-out.zt")));
        EXPECT_EQ(h.bvalue("", "", "", 4, 0, "", 0, nullptr), 0);
    }
    // Memory runs out for the cells (4,000,000 of them, 32 MB): 200; the
    // same apply afterwards reads the lists again and writes the table.
    constexpr int cell_total = 4'000'000;
    std::string cells;
    cells.reserve(2 * cell_total);
    // 4 values of v × 2000 of w × 500 of h give the 4,000,000 cells, each "1", the last closed by
    // ";".
    for (int i = 0; i < cell_total; ++i) cells += i + 1 < cell_total ? "1 " : "1;";
    std::string w, hv;
    for (int i = 0; i < 2000; ++i) w += std::string(i ? "," : "") + "\"w" + std::to_string(i) + "\"";
    for (int i = 0; i < 500; ++i) hv += std::string(i ? "," : "") + "\"h" + std::to_string(i) + "\"";
    const std::string big = f.write("big.zt", header("STUB=\"v\",\"w\";\nHEADING=\"h\";\nVALUES(\"v\")=\"a\",\"b\",\"c\",\"d\";\n"
                                                     "VALUES(\"w\")=" + w + ";\nVALUES(\"h\")=" + hv + ";\nDATA=\n" + cells + "\n"));
    host h;
    ASSERT_EQ(h.bvalue(big, "", f.ini, 0, 0, "", 0, nullptr), 0);
    h.select(0, {0, 1});
    std::string value = "ab";
    {
        // The limit of 16 MiB (16,777,216 bytes) is below what the cells need, so allocation fails
        // and returns null.
        testing_support::address_space_limit memory(16u << 20);
        EXPECT_EQ(h.bvalue("", f.path("big-out.zt"), "", 2, 11, "m", 1, value.data()), ops_no_memory);
    }
    EXPECT_FALSE(fs::exists(f.path("big-out.zt")));
    h.unselect_all();
    h.select(0, {2, 3});
    value = "cd";
    // After a memory failure the next apply reads the marks again, so c and d are used.
    ASSERT_EQ(h.bvalue("", f.path("big-out.zt"), "", 2, 11, "m", 1, value.data()), 0) << "state 1: the lists read again";
    EXPECT_TRUE(fs::exists(f.path("big-out.zt")));

    // An output that cannot be created: 400, and the table as loaded. (A
    // new dialogue of the host, whose lists hold only this table's values:
    // the big table's marks must not join.)
    host fresh;
    ASSERT_EQ(fresh.bvalue(f.write("v.zt", v_table), "", f.ini, 0, 0, "", 0, nullptr), 0);
    fresh.select(0, {0, 1});
    value = "ab";
    // The missing folder makes the output impossible to create; the same dialogue then applies
    // again and writes to a valid path.
    EXPECT_EQ(fresh.bvalue("", f.path("no/such/folder.zt"), "", 2, 11, "m", 1, value.data()), 400);
    value = "ab";
    ASSERT_EQ(fresh.bvalue("", f.path("v-out.zt"), "", 2, 11, "m", 1, value.data()), 0);
    check_table(f.path("v.zt"), f.path("v-out.zt"),
                R"([{"source":"v","name":"v","values":["a","b","ab","c"],"feeds":[["a"],["b"],["a","b"],["c"]]}])");
}

}  // namespace

// A failed allocation under the address-space limit returns null.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
// The ThreadSanitizer build gets the same option, so the memory test sees a null allocation under
// either sanitizer instead of a report that stops the run.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
