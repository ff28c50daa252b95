// Fixed-width and delimited line scanning, and date day numbers.
#include <gtest/gtest.h>

#include "exports/dbase/dbf_scan.h"

namespace {

TEST(DbfFixedScanf, FieldWidthsCutTheLine) {
    int i = 0;
    std::string s;
    float f = 0;
    char c = 0;
    // Each width takes exactly that many characters: "  42" gives 42, "Anna" with its padding
    // gives "Anna", "  3.5" gives 3.5 and %c takes 'X'; the result is the count of filled targets.
    EXPECT_EQ(fixed_scanf("  42Anna        3.5X", "%4d%10s%5f%c", {&i, &s, &f, &c}), 4);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(s, "Anna");
    EXPECT_FLOAT_EQ(f, 3.5f);
    EXPECT_EQ(c, 'X');

    long a = 0, b = 0;
    // A literal '-' in the format skips one character of the line.
    EXPECT_EQ(fixed_scanf("12-34", "%2ld-%2ld", {&a, &b}), 2);  // '-' skips one character
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);

    unsigned x = 0;
    unsigned short o = 0;
    double rest = 0;
    // "ff" read as hex is 255 and "017" read as octal is 15; %lf with no width reads the rest, "
    // -2.25".
    EXPECT_EQ(fixed_scanf("ff017 -2.25", "%2x%3ho%lf", {&x, &o, &rest}), 3);
    EXPECT_EQ(x, 255u);
    EXPECT_EQ(o, 15u);
    EXPECT_DOUBLE_EQ(rest, -2.25);

    // A target of the wrong kind ends the scan.
    std::string wrong;
    // %3d does not match the string target, so the scan stops after one value.
    EXPECT_EQ(fixed_scanf("12 34", "%2d%3d", {&i, &wrong}), 1);
}

TEST(DbfDelimScanf, TokensWithQuotesAndEscapes) {
    std::string a, b, c, d;
    int n = 0;
    double v = 0;
    // Quotes keep ';' inside "b;c", the backslash escapes the ';' in "d;e", ";;" gives an empty
    // token and the trailing CR LF is dropped.
    EXPECT_EQ(delim_scanf("a;\"b;c\";d\\;e;;12;3.5\r\n", ';', '\\', "%s %s %s %s %d %lf", {&a, &b, &c, &d, &n, &v}),
              6);
    EXPECT_EQ(a, "a");
    EXPECT_EQ(b, "b;c");
    EXPECT_EQ(c, "d;e");
    EXPECT_EQ(d, "");
    EXPECT_EQ(n, 12);
    EXPECT_DOUBLE_EQ(v, 3.5);

    std::string cut, more;
    // %3s keeps "abc" and drops the rest of that token; the next %s gets "gh" and the third finds
    // no token, so two targets count.
    EXPECT_EQ(delim_scanf("abcdef,gh", ',', '\\', "%3s%s%s", {&cut, &more, &more}), 2);
    EXPECT_EQ(cut, "abc");
    EXPECT_EQ(more, "gh");

    std::string token;
    std::size_t pos = 0;
    // pos moves past each token; a trailing delimiter yields one more empty token before false.
    EXPECT_TRUE(delim_token("x;", pos, ';', '\\', token));
    EXPECT_EQ(token, "x");
    EXPECT_TRUE(delim_token("x;", pos, ';', '\\', token));
    EXPECT_EQ(token, "");
    EXPECT_FALSE(delim_token("x;", pos, ';', '\\', token));
}

TEST(DbfScanners, TakeTheirCharactersAndMove) {
    std::string_view line = "ab   cd  -17xyz  2.5e3   Q";
    std::size_t pos = 0;
    // A width takes that many characters and trims blanks: "ab   " gives "ab" and pos moves to 5,
    // then "cd" moves it to 7.
    EXPECT_EQ(scan_str(line, pos, 5), "ab");
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(scan_str(line, pos, 2), "cd");
    // The width of 8 covers "  -17xyz"; the number stops at 'x' but pos still moves all 8 to 15.
    EXPECT_EQ(scan_long(line, pos, 8), -17);
    EXPECT_EQ(pos, 15u);
    EXPECT_DOUBLE_EQ(scan_double(line, pos, 10), 2500.0);
    // Past the end scan_char returns '\0' and leaves pos at the line's size.
    EXPECT_EQ(scan_char(line, pos), 'Q');
    EXPECT_EQ(scan_char(line, pos), '\0');
    EXPECT_EQ(pos, line.size());
    // Only the first 20 characters of a number field are read.
    pos = 0;
    // Only "00000000000000000012", the first 20 characters, is converted, though pos moves by all
    // 22.
    EXPECT_EQ(scan_long("0000000000000000001234", pos, 22), 12);
    EXPECT_EQ(pos, 22u);
}

TEST(DbfDates, DayNumbersAndBack) {
    struct date_case {
        const char* date;
        long days;
    } cases[] = {{"18991230", 0}, {"19000101", 2},     {"19700101", 25569},
                 {"20000229", 36585}, {"20000301", 36586}, {"20240131", 45322}};
    for (const auto& c : cases) {
        EXPECT_EQ(date_to_days(c.date), c.days) << c.date;
        EXPECT_EQ(days_to_date(c.days), std::string(c.date) + "\n") << c.date;
    }
    // Seconds are (days - 25569) * 86400 + 43200, the noon of that day: 19700101 gives 43200.
    EXPECT_EQ(date_to_seconds("19700101"), 43200);
    EXPECT_EQ(date_to_seconds("20000101"), 946684800 + 43200);
    // Text that is not in YYYYMMDD form gives 0.
    EXPECT_EQ(date_to_days("2024-1-1"), 0);
    // Every seventh day number up to 80000 must come back unchanged from a round trip through the
    // date text.
    for (long d = 0; d < 80000; d += 7) {
        std::string text = days_to_date(d);
        ASSERT_EQ(date_to_days(text), d) << text;
    }
}

}  // namespace
