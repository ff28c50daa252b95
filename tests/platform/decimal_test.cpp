#include "platform/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

using platform::c_number;
using platform::c_number_within_int;
using platform::digits_number;

// The three rules read the same number: the first two part only beyond
// int, where the query files take the nearest limit and the table files
// refuse; the strict one takes a text of digits alone, or none.
TEST(Decimal, ReadsTheLeadingNumberAsTheCLibraryDoes) {
    struct {
        std::string text;
        int clamped;
        std::optional<int> within;
        std::optional<int> strict;
    } cases[] = {
        {"42", 42, 42, 42},
        {"  \t\r\n\v\f+7;", 7, 7, std::nullopt},
        {"-17xyz", -17, -17, std::nullopt},
        {"12.7", 12, 12, std::nullopt},
        {"1 2", 1, 1, std::nullopt},
        {"0x1F", 0, 0, std::nullopt},
        {"", 0, 0, std::nullopt},
        {"abc", 0, 0, std::nullopt},
        {"-", 0, 0, std::nullopt},
        {"+ 5", 0, 0, std::nullopt},
        {"--5", 0, 0, std::nullopt},
        {"-0", 0, 0, std::nullopt},
        {"2147483647", INT_MAX, INT_MAX, INT_MAX},
        {"-2147483648", INT_MIN, INT_MIN, std::nullopt},
        {"2147483648", INT_MAX, std::nullopt, std::nullopt},
        {"-2147483649", INT_MIN, std::nullopt, std::nullopt},
        {"99999999999999999999999999", INT_MAX, std::nullopt, std::nullopt},
        {"-000000000000000000000000000007", -7, -7, std::nullopt},
        {"000000000000000000000000000007", 7, 7, 7},
        {std::string("5\0" "9", 3), 5, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c_number(c.text), c.clamped);
        EXPECT_EQ(c_number_within_int(c.text), c.within);
        EXPECT_EQ(digits_number(c.text), c.strict);
    }
}
