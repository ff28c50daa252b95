#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

using platform::c_number;
using platform::c_number_within_int;

// Both rules read the same number; they part only beyond int, where the
// query files take the nearest limit and the table files refuse.
TEST(Decimal, ReadsTheLeadingNumberAsTheCLibraryDoes) {
    struct {
        std::string text;
        int clamped;
        std::optional<int> within;
    } cases[] = {
        {"42", 42, 42},
        {"  \t\r\n\v\f+7;", 7, 7},
        {"-17xyz", -17, -17},
        {"12.7", 12, 12},
        {"1 2", 1, 1},
        {"0x1F", 0, 0},
        {"", 0, 0},
        {"abc", 0, 0},
        {"-", 0, 0},
        {"+ 5", 0, 0},
        {"--5", 0, 0},
        {"-0", 0, 0},
        {"2147483647", INT_MAX, INT_MAX},
        {"-2147483648", INT_MIN, INT_MIN},
        {"2147483648", INT_MAX, std::nullopt},
        {"-2147483649", INT_MIN, std::nullopt},
        {"99999999999999999999999999", INT_MAX, std::nullopt},
        {"-000000000000000000000000000007", -7, -7},
        {std::string("5\0" "9", 3), 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c_number(c.text), c.clamped);
        EXPECT_EQ(c_number_within_int(c.text), c.within);
    }
}
