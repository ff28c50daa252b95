// The test listing a newcomer reads: every case of a table-driven test is
// named by its case, never by the bytes of its parameter.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/test_support.h"

namespace {

TEST(TestListing, NamesCarryNoParameterBytes) {
    std::string out;
    ASSERT_EQ(testing_support::run_command("cd '" ZEN_BINARY_DIR "' && ctest -N 2>&1", out), 0) << out;
    std::istringstream lines(out);
    std::string line;
    int tests = 0;
    while (std::getline(lines, line)) {
        if (line.find("Test #") == std::string::npos) continue;
        ++tests;
        // gtest prints a parameter without a printer as "N-byte object <..>".
        EXPECT_EQ(line.find("-byte object"), std::string::npos) << line;
    }
    EXPECT_GT(tests, 0) << out;
}

}  // namespace
