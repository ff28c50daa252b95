// Many queries at once: zenrun runs one query per process, so a folder of
// queries is run side by side with xargs -P. Runs that share the query
// folder, the label file and the output folder must lose nothing and mix
// nothing up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::run_command;
using testing_support::scratch_dir;
using testing_support::write_bytes;

constexpr int table_count = 16;

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Table n: its own title and 400 + 50 n regions of two rows each, so that
// the runs last long enough to overlap. Its first cell is 100000 + 1111 n.
std::string table_text(int n) {
    const int regions = 400 + 50 * n;
    std::string values, codes, data;
    for (int r = 1; r <= regions; ++r) {
        values += (r > 1 ? "," : "") + ("\"Region " + std::to_string(r) + "\"");
        codes += (r > 1 ? "," : "") + ("\"" + std::to_string(r) + "\"");
        for (int row = 0; row < 2; ++row) {
            for (int y = 0; y < 3; ++y) data += std::to_string(100000 + 1111 * n + 7 * r + 3 * row + y) + " ";
            data += "\n";
        }
    }
    data.back() = ';';
    return "MATRIX=\"T" + two_digits(n) + "\";\nSUBJECT-AREA=\"Population\";\nSUBJECT-CODE=\"PO\";\n"
           "TITLE=\"Population of table " + two_digits(n) + "\";\nCONTENTS=\"Population\";\nUNITS=\"persons\";\n"
           "DECIMALS=0;\nSTUB=\"region\",\"sex\";\nHEADING=\"year\";\nVALUES(\"region\")=" + values + ";\n"
           "CODES(\"region\")=" + codes + ";\nVALUES(\"sex\")=\"men\",\"women\";\n"
           "VALUES(\"year\")=\"2021\",\"2022\",\"2023\";\nLAST-UPDATED=\"20240215 09:00\";\n"
           "SOURCE=\"Population register\";\nDATA=\n" + data;
}

// The 6-digit first cell as the text page shows it with a blank as the
// thousands separator.
std::string first_cell(int n) {
    const std::string v = std::to_string(100000 + 1111 * n + 7);
    return v.substr(0, 3) + " " + v.substr(3);
}

class ZenrunSideBySide : public ::testing::Test {
protected:
    void SetUp() override {
        const char* p = std::getenv("ZEN_ZENRUN");
        ASSERT_NE(p, nullptr) << "ZEN_ZENRUN names the built program";
        program = p;
        dir = scratch_dir("side_by_side");
        fs::create_directories(dir + "/queries");
        fs::create_directories(dir + "/out");
        // One label file for every query; zenrun takes its name up to 9
        // characters, so it is named relative to the working folder.
        write_bytes(dir + "/lbl.ini", "[Notes]\nLastupdated=Updated on\n");
        for (int n = 1; n <= table_count; ++n) {
            const std::string t = "t" + two_digits(n);
            write_bytes(dir + "/" + t + ".zt", table_text(n));
            write_bytes(dir + "/queries/" + t + ".ini",
                        "[Files]\nInfile=" + t + ".zt\nOutfile=out/" + t + ".txt\nErrorfile=out/" + t +
                            ".status\ntextfile=lbl.ini\n[Query]\nFunction=text\n[Data]\nrowlength=80\n"
                            "pagelength=60\nmarglength=2\nthousand=1\ncompleteinfo=3\n");
        }
        // The reference pages: every query run alone, one after the other.
        ASSERT_EQ(run("for q in queries/*.ini; do '" + program + "' \"$q\" || exit 1; done"), "0");
        for (int n = 1; n <= table_count; ++n) reference.push_back(read_bytes(output(n)));
        fs::remove_all(dir + "/out");
        fs::create_directories(dir + "/out");
    }

    // Runs a shell command in the folder; returns what it printed.
    std::string run(const std::string& command) {
        std::string out;
        run_command("cd '" + dir + "' && { " + command + "; echo $?; } 2>&1", out);
        return out.substr(0, out.find_last_not_of('\n') + 1);
    }

    std::string output(int n) const { return dir + "/out/t" + two_digits(n) + ".txt"; }

    // Every status file says OK, every page is the reference page of its
    // own table, and the folders hold nothing else.
    void check_outputs() {
        for (int n = 1; n <= table_count; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(read_bytes(dir + "/out/t" + two_digits(n) + ".status"), "text ended OK ");
            const std::string page = read_bytes(output(n));
            EXPECT_EQ(page, reference[static_cast<std::size_t>(n - 1)]);
            EXPECT_NE(page.find("Population of table " + two_digits(n)), std::string::npos);
            EXPECT_NE(page.find(first_cell(n)), std::string::npos);
            EXPECT_NE(page.find("Updated on"), std::string::npos);
        }
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir + "/out")) {
            const std::string ext = entry.path().extension().string();
            EXPECT_TRUE(ext == ".txt" || ext == ".status") << entry.path();
            ++files;
        }
        EXPECT_EQ(files, 2 * table_count);
        EXPECT_EQ(read_bytes(dir + "/lbl.ini"), "[Notes]\nLastupdated=Updated on\n");
        for (int n = 1; n <= table_count; ++n) EXPECT_EQ(read_bytes(dir + "/t" + two_digits(n) + ".zt"), table_text(n));
    }

    std::string program;
    std::string dir;
    std::vector<std::string> reference;
};

TEST_F(ZenrunSideBySide, SixteenTablesThroughXargs) {
    // The form the README shows.
    EXPECT_EQ(run("ls queries/*.ini | xargs -P 8 -n 1 '" + program + "'"), "0");
    check_outputs();
}

// Two runs over the same folder at once, one in each direction, write the
// same pages and status files: neither loses or corrupts the other's.
TEST_F(ZenrunSideBySide, TwoRunsShareTheFolders) {
    const std::string xargs = " | xargs -P 8 -n 1 '" + program + "'";
    EXPECT_EQ(run("(ls queries/*.ini" + xargs + ") & a=$!; (ls -r queries/*.ini" + xargs +
                  ") & b=$!; wait $a; ra=$?; wait $b; echo $ra $?"),
              "0 0\n0");
    check_outputs();
}

}  // namespace
