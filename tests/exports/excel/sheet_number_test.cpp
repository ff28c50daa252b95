// The worksheet's numbers at their shown decimals: the short way (a token
// that rounding keeps) gives what format_cell's text reads back as, bit for
// bit, on tokens of every length, sign and number of decimals.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "core/reader/datablock.h"
#include "exports/excel/sheet_number.h"

namespace {

// Compares the bytes rather than using ==, so 0.0 and -0.0 count as different results.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SheetNumber, TheShortWayGivesWhatTheTextGives) {
    std::mt19937_64 random(20240229);
    precision_strings precision;
    std::string text, token;
    int kept = 0;
    // Each token has 1 to 17 digits, 0 to 7 of them after a point, and a minus sign one time in
    // three.
    for (int i = 0; i < 400000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 17);
        const int decimals_of_token = static_cast<int>(random() % 8);
        token.clear();
        if (random() % 3 == 0) token += '-';
        for (int k = 0; k < digits; ++k) {
            // The point goes before the last decimals_of_token digits; when that would put it
            // before the first digit, the token stays whole. With digits 3 and decimals 1 this
            // gives a token like "12.5".
            if (k == digits - decimals_of_token && k > 0) token += '.';
            token += static_cast<char>('0' + random() % 10);
        }
        const int shown = static_cast<int>(random() % 9);
        const int stored = static_cast<int>(random() % 10);
        const int rounding = static_cast<int>(random() % 2);
        // Column 0 shows 0 to 8 decimals, held as one digit character.
        precision.column_decimals.assign(1, static_cast<char>('0' + shown));
        const double v = cell_value(token);
        format_cell(precision, 0, 0, v, text, stored, ".", rounding);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        EXPECT_TRUE(same_bits(formatted_value(text), expected)) << text;
        const double got = shown_number(precision, 0, 0, v, token, stored, rounding, text);
        // ASSERT stops at the first mismatch, so one fault does not print 400000 failures.
        ASSERT_TRUE(same_bits(got, expected)) << token << " shown " << shown << " stored " << stored;
        if (rounding_keeps(token, shown)) ++kept;
    }
    // Both ways were taken, many times.
    EXPECT_GT(kept, 50000);
}

TEST(SheetNumber, WhatRoundingKeeps) {
    struct keep_case {
        const char* token;
        int shown;
        bool keeps;
    };
    const keep_case cases[] = {
        {"2.4", 1, true},       {"-2.4", 3, true},   {"2.45", 1, false},       {"12", 0, true},
        {"0.05", 2, true},      {"1e3", 3, false},   {"\"1\"", 2, false},      {"", 2, false},
        {"-", 1, false},        {"1.2.3", 5, false}, {"12345678901234", 0, true},
        {"123456789012345", 0, false},               {"1234567890.1", 4, true}, {"1234567890.1", 5, false},
    };
    // The cases agree with a limit of 14 digits in all. "1234567890.1" keeps at 4 shown decimals
    // (10+4) but not at 5 (10+5), and 14 whole digits keep but 15 do not.
    for (const keep_case& c : cases) EXPECT_EQ(rounding_keeps(c.token, c.shown), c.keeps) << c.token << " " << c.shown;
}

}  // namespace
