#include "core/format/cellformat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "exports/frame/frame.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// The symbol tests expect symbol_slot to put this cell value in slot 8 and cell_text to write it
// as the eighth symbol.
const double nil = std::bit_cast<double>(std::uint64_t{0x3A88C240C4AECB13});

// One variable for make_table; the size of precisions sets how many values the variable gets.
struct variable_setup {
    const char* name;             // nullptr: the nameless variable
    std::vector<int> precisions;  // one value per entry
};

// Stub variables are added first and heading variables after them, so first_heading is the stub
// count, or no_index when there is no heading. Each value's text is the variable name, or "v" for
// the nameless one, followed by its index: for example "A0" and "A1". Both show_decimals and
// decimals get show_decimals; in the PrecisionMap tests no column digit falls below it.
zt_table make_table(const std::vector<variable_setup>& stub, const std::vector<variable_setup>& heading, int show_decimals) {
    zt_table t = new_table();
    auto add = [&t](const variable_setup& s) {
        zt_variable v;
        if (s.name) v.name = s.name;
        for (std::size_t i = 0; i < s.precisions.size(); ++i) {
            zt_value val;
            val.text = std::string(s.name ? s.name : "v") + std::to_string(i);
            val.precision = s.precisions[i];
            v.values.push_back(val);
        }
        t.variables.push_back(std::move(v));
    };
    for (const auto& s : stub) add(s);
    t.first_heading = heading.empty() ? no_index : static_cast<int>(stub.size());
    for (const auto& s : heading) add(s);
    count_values(t);
    t.show_decimals = show_decimals;
    t.decimals = show_decimals;
    return t;
}

// The precision strings and symbol slots of the cells under test.
precision_strings& precision() {
    // Static so that a cell_rule can keep a pointer to it across calls; its contents carry over
    // from one test to the next.
    static precision_strings p;
    return p;
}
symbol_slots& symbols() {
    static symbol_slots s;
    return s;
}

// Sets the precision strings so that every cell of row 0, column 0 shows
// `shown` decimals.
void show(int shown) {
    // The count is stored as the character '0' plus the count, so counts of 10 to 15 give
    // characters past '9'. Clearing the row string means the row adds nothing, so cell (0, 0)
    // shows exactly `shown` decimals.
    precision().column_decimals = std::string(1, static_cast<char>('0' + shown));
    precision().row_decimals.clear();
}

// The rule of a writer of fixed columns (the grid): every cell that is no
// number cell is its symbol slot, every number grouped by option.
cell_rule fixed_column_rule(const symbol_slots& slots, int decimals, std::string_view point, int option,
                            int rounding) {
    // The rule keeps pointers to precision() and to slots, so both must outlive it; the statics
    // here do.
    cell_rule rule;
    rule.precision = &precision();
    rule.symbols = &slots;
    rule.decimals = decimals;
    rule.decimal_point = std::string(point);
    rule.rounding = rounding;
    rule.thousand = option;
    rule.groups_every_number = true;
    // In the symbol test, cells at or below -9e18 are written as symbols and all others as grouped
    // numbers.
    rule.symbols_from = symbol_cells::below_numbers;
    return rule;
}

// Formats v at cell (0, 0) with `decimals` stored and `shown` displayed. A nonzero return from
// format_cell is recorded as a failure, but the text is still returned so the case can report it.
std::string formatted(double v, int decimals, int shown, int rounding, const char* point = ".") {
    show(shown);
    std::string s;
    EXPECT_EQ(format_cell(precision(), 0, 0, v, s, decimals, point, rounding), 0);
    return s;
}

TEST(FormatCell, RoundingOfHalvesAndPoints) {
    struct row {
        double v;
        int decimals, shown, rounding;
        const char* point;
        const char* expected;
    };
    // Worked example: 2.45 with 2 stored and 1 shown is an exact half in the text "2.45". Rounding
    // 0 keeps the even digit 4; 2.35 rounds up to the even 4 as well, so both print "2.4". Any
    // nonzero rounding, 7 included, rounds away from zero. A point string starting with ',' gives
    // a comma, any other string gives '.', and only when a decimal is shown.
    const row cases[] = {
        // Halves at the shown precision: even digit with rounding 0,
        // away from zero otherwise.
        {2.45, 2, 1, 0, ".", "2.4"},
        {2.35, 2, 1, 0, ".", "2.4"},
        {-2.35, 2, 1, 0, ".", "-2.4"},
        {2.46, 2, 1, 0, ".", "2.5"},
        {2.45, 2, 1, 1, ".", "2.5"},
        {-2.45, 2, 1, 1, ".", "-2.5"},
        {2.45, 2, 1, 7, ".", "2.5"},
        {2.5, 1, 0, 0, ".", "2"},
        {3.5, 1, 0, 0, ".", "4"},
        {0.5, 1, 0, 0, ".", "0"},
        {2.5, 1, 0, 1, ".", "3"},
        {-0.5, 1, 0, 1, ".", "-1"},
        {9.95, 2, 1, 1, ".", "10.0"},
        {-99.95, 2, 1, 1, ".", "-100.0"},
        {999.5, 3, 0, 0, ".", "1000"},
        // The half is judged on the text at the stored decimals: 1.005 is
        // stored as 1.00499999999999989..., printed "1.005" at 3 decimals.
        {1.005, 3, 2, 1, ".", "1.01"},
        {1.005, 3, 2, 0, ".", "1.00"},
        // Integer cells never take the half path: the correctly rounded
        // fixed printing decides (ties of exact binary values go even).
        {2.5, 0, 0, 1, ".", "2"},
        {3.5, 0, 0, 1, ".", "4"},
        // Decimal comma only where decimals are shown.
        {1234.5, 2, 2, 0, ",", "1234,50"},
        {1234.5, 2, 0, 0, ",", "1234"},
        {2.45, 2, 1, 1, ",", "2,5"},
        {2.45, 2, 1, 1, "x", "2.5"},
        {2.45, 2, 1, 1, "", "2.5"},
        {1234.25, 2, 1, 0, ",,", "1234,2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatted(c.v, c.decimals, c.shown, c.rounding, c.point), c.expected)
            << c.v << " decimals " << c.decimals << " shown " << c.shown << " rounding " << c.rounding;
    }
}

TEST(FormatCell, ShownAboveStoredDecimalsAndClampedCounts) {
    // More shown decimals than stored ones: printed with the shown ones.
    EXPECT_EQ(formatted(2.25, 1, 3, 0), "2.250");
    // When more decimals are shown than are stored, the half path is skipped, so rounding 1 has
    // nothing to act on here.
    EXPECT_EQ(formatted(-7.5, 1, 6, 1), "-7.500000");
    // Counts outside 0..15 are taken as their nearest bound.
    EXPECT_EQ(formatted(0.125, 40, 3, 0), "0.125");
    // -3 stored decimals become 0, which makes this an integer cell; 2.5 takes the printf path and
    // its exact tie goes to the even 2.
    EXPECT_EQ(formatted(2.5, -3, 0, 0), "2");
    // 78 shown decimals clamp to 15, which is above the 2 stored, so 1.0 prints with 15 zeros.
    precision().column_decimals = "~";  // '0' + 78
    precision().row_decimals.clear();
    std::string s;
    format_cell(precision(), 0, 0, 1.0, s, 2, ".", 0);
    EXPECT_EQ(s, "1.000000000000000");
    // A huge number with all 15 decimals fits.
    format_cell(precision(), 0, 0, -1.7976931348623157e308, s, 15, ".", 0);
    // The most negative finite double has 309 integer digits, so the text is 1 sign + 309 digits +
    // 1 point + 15 decimals = 326 characters.
    EXPECT_EQ(s.size(), 1u + 309u + 1u + 15u);
}

// The row and column digits combine by taking the larger, and the first index is the row. Cell
// (0,0) takes max(0,1) = 1, cell (1,0) takes max(0,3) = 3, and cell (0,1) takes max(2,1) = 2.
TEST(FormatCell, RowDigitRaisesColumnDigitAndIndexesOutsideCount) {
    precision().column_decimals = "02";
    precision().row_decimals = "13";
    std::string s;
    format_cell(precision(), 0, 0, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1.2");
    format_cell(precision(), 1, 0, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1.235");
    format_cell(precision(), 0, 1, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1.23");
    // A column or row past its string adds no decimals.
    format_cell(precision(), 0, 9, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1.2");
    format_cell(precision(), 7, 9, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1");
    // Negative indexes also fall outside both strings, so 0 of the 5 stored decimals are shown and
    // the half in 1.50000 goes to the even 2.
    format_cell(precision(), -1, -1, 1.5, s, 5, ".", 0);
    EXPECT_EQ(s, "2");
}

// The rounding rule stated with Python's decimal arithmetic, and Python's
// own float printing and digit grouping: an oracle that shares no code with
// the formatter.
const char* oracle_script = R"PY(
import sys, decimal
from decimal import Decimal
decimal.getcontext().prec = 600
out = []
for line in open(sys.argv[1]):
    text, dec, shown, rnd, dp, opt = line.rstrip('\n').split('\t')
    dec, shown, rnd, opt = int(dec), int(shown), int(rnd), int(opt)
    x = float(text)
    if dec > 0 and shown < dec:
        stored = Decimal('%.*f' % (dec, x))
        mode = decimal.ROUND_HALF_EVEN if rnd == 0 else decimal.ROUND_HALF_UP
        res = format(stored.quantize(Decimal(1).scaleb(-shown), rounding=mode), 'f')
    else:
        res = '%.*f' % (shown, x)
    if dp.startswith(',') and shown > 0:
        res = res.replace('.', ',')
    if opt in (1, 2, 3):
        point = dp[0]
        head, sep_, tail = res.partition(point)
        sign = '-' if head.startswith('-') else ''
        digits = head[len(sign):]
        if len(digits) >= 3:
            head = sign + format(int(digits), ',').replace(',', {1: ' ', 2: '.', 3: ','}[opt])
        res = head + sep_ + tail
    out.append(res)
sys.stdout.write('\n'.join(out) + '\n')
)PY";

// One oracle row. The text is a decimal literal that strtod and Python's float both parse, so both
// sides work on the same double.
struct oracle_case {
    std::string text;
    int decimals, shown, rounding;
    std::string point;
    int option;
};

std::vector<oracle_case> oracle_cases() {
    std::vector<oracle_case> cases;
    // The fixed seed makes the case list the same on every run, so any oracle mismatch can be
    // reproduced.
    std::mt19937_64 rng(20240611);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* points[] = {".", ","};
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(0, 9));
        return s;
    };
    auto integer_part = [&]() {
        // Integer parts have up to 12 digits; 1 appears twice so that single-digit parts come up
        // more often.
        static const int sizes[] = {1, 1, 2, 3, 4, 6, 7, 9, 12};
        std::string s = digits(sizes[pick(0, 8)]);
        while (s.size() > 1 && s[0] == '0') s.erase(0, 1);
        return s;
    };
    for (int decimals = 1; decimals <= 15; ++decimals) {
        for (int shown = 0; shown < decimals; ++shown) {
            for (int k = 0; k < 24; ++k) {
                // An exact half, a hair below it and a hair above it.
                const int hidden = decimals - shown;
                std::string tail;
                switch (k % 3) {
                    // For decimals 3 and shown 1, hidden is 2, and the three cases give the tails
                    // "50", "49" and "51"; when hidden is 1 they give "5", "4" and "6".
                    case 0: tail = "5" + std::string(static_cast<std::size_t>(hidden - 1), '0'); break;
                    case 1: tail = hidden == 1 ? "4" : "4" + std::string(static_cast<std::size_t>(hidden - 1), '9'); break;
                    default: tail = hidden == 1 ? "6" : "5" + std::string(static_cast<std::size_t>(hidden - 2), '0') + "1"; break;
                }
                std::string text = (pick(0, 1) ? "-" : "") + integer_part() + "." + digits(shown) + tail;
                // Options 0 and 4 leave the number ungrouped, in the oracle as in group_thousands.
                int option = pick(0, 4);
                // Rounding follows k%2 while the tail follows k%3, so across the 24 cases each
                // kind of tail meets each rounding four times.
                cases.push_back({text, decimals, shown, k % 2 ? 1 : 0, points[pick(0, 1)], option});
            }
        }
    }
    // Any number at any decimals, shown above the stored decimals included.
    for (int k = 0; k < 3000; ++k) {
        // Magnitudes range from 10^-4 to 10^13, all well above the -9e18 symbol threshold.
        double magnitude = std::pow(10.0, pick(-4, 13));
        double v = std::uniform_real_distribution<double>(-magnitude, magnitude)(rng);
        char text[40];
        // 17 significant digits are enough for the text to parse back to the same double on both
        // sides.
        std::snprintf(text, sizeof text, "%.17g", v);
        // Rounding 2 is also tried; the oracle treats every nonzero rounding as half up.
        cases.push_back({text, pick(0, 15), pick(0, 15), pick(0, 2), points[pick(0, 1)], pick(0, 4)});
    }
    // Integer cells of whole and half values.
    for (int k = 0; k < 200; ++k) {
        // Integer cells never take the half path, so the oracle uses plain fixed printing on both
        // whole and .5 values.
        std::string text = std::to_string(pick(-5000, 5000)) + (k % 2 ? ".5" : "");
        cases.push_back({text, 0, pick(0, 2), pick(0, 1), points[pick(0, 1)], pick(0, 4)});
    }
    return cases;
}

// The cases go to a TSV file, the Python oracle prints one line per case, and each line must match
// format_cell followed by group_thousands, and also cell_text.
TEST(FormatCell, MatchesDecimalOracleWithGrouping) {
    const std::vector<oracle_case> cases = oracle_cases();
    const std::string dir = scratch_dir("cellformat_oracle");
    std::ostringstream list;
    for (const auto& c : cases) {
        list << c.text << '\t' << c.decimals << '\t' << c.shown << '\t' << c.rounding << '\t' << c.point << '\t'
             << c.option << '\n';
    }
    write_bytes(dir + "/cases.tsv", list.str());
    write_bytes(dir + "/oracle.py", oracle_script);
    std::string expected_text;
    // A nonzero exit from the interpreter fails the test at once and notes the path it needs.
    ASSERT_EQ(testing_support::run_command("/usr/bin/python3 " + dir + "/oracle.py " + dir + "/cases.tsv", expected_text), 0)
        << "the oracle needs /usr/bin/python3";
    std::vector<std::string> expected;
    std::istringstream lines(expected_text);
    for (std::string line; std::getline(lines, line);) expected.push_back(line);
    // Lines are compared by index, so the oracle must return exactly one line per case.
    ASSERT_EQ(expected.size(), cases.size());

    // The same cases written by the cell rule into one file.
    auto out = platform::stream::open(dir + "/cells.txt", "wb");
    ASSERT_TRUE(out);
    int mismatches = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const double v = std::strtod(c.text.c_str(), nullptr);
        show(c.shown);
        std::string number, grouped;
        format_cell(precision(), 0, 0, v, number, c.decimals, c.point, c.rounding);
        group_thousands(number, c.point, c.option, grouped);
        // Only the first 20 mismatches are reported, but all of them are counted.
        if (grouped != expected[i] && ++mismatches <= 20) {
            ADD_FAILURE() << c.text << " decimals " << c.decimals << " shown " << c.shown << " rounding "
                          << c.rounding << " point '" << c.point << "' option " << c.option << ": got " << grouped
                          << ", oracle " << expected[i];
        }
        // The same value is also run through cell_text with a fixed-column rule. No case reaches
        // the symbol range, so each line should be the grouped number.
        cell_rule rule = fixed_column_rule(symbols(), c.decimals, c.point, c.option, c.rounding);
        out->write(cell_text(rule, 0, v));
        out->put('\n');
    }
    ASSERT_TRUE(out->close());
    EXPECT_EQ(mismatches, 0);
    // Each case is followed by '\n', as each oracle line is, so the whole file must equal the
    // oracle output byte for byte.
    EXPECT_EQ(read_bytes(dir + "/cells.txt"), expected_text);
}

// Numbers of a table's size are printed without the library's exact
// conversion: each must be the text that the C library's printf gives for
// its decimals, to the last digit, halves and the sign of zero included.
TEST(FormatCell, FixedNotationIsTheLibrarysText) {
    std::mt19937_64 pick(5);
    std::vector<double> values = {0.0,    -0.0,   0.5,    1.5,     2.5,   -2.5,  0.05,  0.15,   0.25,  2.675,
                                  1.005,  1e-7,   -1e-7,  0.04,    -0.04, 999.95, 9.95, 1099511627775.5,
                                  1099511627776.0, 123456789.125, 4503599627370495.5, 1e15, 1e16, 1e300};
    for (int i = 0; i < 300000; ++i) {
        const int scale = static_cast<int>(pick() % 16);
        // Eight random digits scaled by up to 15 decimal places, for example 12345678 / 10^3 =
        // 12345.678.
        double v = static_cast<double>(pick() % 100000000) / std::pow(10.0, scale);
        if (pick() % 4 == 0) v = -v;
        // Shifting right by two clears the sign bit and the top exponent bit, so the pattern is
        // always a finite, non-negative double and never a NaN or infinity.
        if (pick() % 8 == 0) v = std::bit_cast<double>(pick() >> 2);  // any magnitude
        values.push_back(v);
    }
    int mismatches = 0;
    for (const double v : values) {
        for (int d = 0; d <= 15; ++d) {
            // 512 bytes hold 1e300's 301 integer digits with 15 decimals.
            char want[512];
            std::snprintf(want, sizeof want, "%.*f", d, v);
            // With shown equal to stored, the half path is never taken, so the text must equal
            // printf at d decimals.
            if (formatted(v, d, d, 0) != want && ++mismatches <= 10) {
                ADD_FAILURE() << std::hexfloat << v << " with " << d << " decimals: " << formatted(v, d, d, 0)
                              << ", printf " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Only the digits before the point are grouped. Options 1, 2 and 3 insert a space, '.' and ','
// every three digits; other options leave the number as it is. A leading '-' stays outside the
// groups, and three digits or fewer get no separator. out starts as "old" to show that it is
// overwritten even for empty input.
TEST(GroupThousands, Cases) {
    struct row {
        const char* number;
        const char* point;
        int option;
        const char* expected;
    };
    const row cases[] = {
        {"1234567.8", ".", 3, "1,234,567.8"},
        {"-123456", ".", 1, "-123 456"},
        {"999", ".", 3, "999"},
        {"100", ".", 3, "100"},
        {"-100000", ".", 2, "-100.000"},
        {"1234567", ".", 5, "1234567"},
        {"1234567", ".", 0, "1234567"},
        {"1234567", ".", -1, "1234567"},
        {"1234567,8", ",", 2, "1.234.567,8"},
        {"12", ".", 3, "12"},
        {"-12", ".", 3, "-12"},
        {"-1000.25", ".", 1, "-1 000.25"},
        {"1000000000", ".", 3, "1,000,000,000"},
        {"", ".", 3, ""},
        {"-", ".", 3, "-"},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        group_thousands(c.number, c.point, c.option, out);
        EXPECT_EQ(out, c.expected) << c.number << " option " << c.option;
    }
}

TEST(PrecisionMap, StubAndHeadingPrecisions) {
    // Stub: A (2 values, precisions 0 and 3) over B (3 values, 1, 0, 0).
    // Heading: C (2 values, 0 and 2) over D (2 values, 0 and 4).
    zt_table t = make_table({{"A", {0, 3}}, {"B", {1, 0, 0}}}, {{"C", {0, 2}}, {"D", {0, 4}}}, 1);
    precision_map(t, precision());
    EXPECT_EQ(precision().column_decimals, "1424");
    EXPECT_EQ(precision().row_decimals, "100333");

    // Row 0 shows 1 decimal in column 0 and 4 in column 1; row 3 shows 3.
    std::string s;
    format_cell(precision(), 0, 0, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1.2");
    format_cell(precision(), 0, 1, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1.2346");
    format_cell(precision(), 3, 0, 1.23456, s, 5, ".", 0);
    EXPECT_EQ(s, "1.235");
}

TEST(PrecisionMap, WithoutStubRowsAddNothing) {
    zt_table t = make_table({}, {{"C", {0, 3, 0}}}, 0);
    precision().row_decimals = "999";
    precision_map(t, precision());
    EXPECT_EQ(precision().column_decimals, "030");
    EXPECT_TRUE(precision().row_decimals.empty());
    std::string s;
    format_cell(precision(), 5, 1, 2.71828, s, 5, ".", 0);
    EXPECT_EQ(s, "2.718");
    format_cell(precision(), 5, 2, 2.71828, s, 5, ".", 0);
    EXPECT_EQ(s, "3");

    // Only STUB variables: one column of SHOWDECIMALS.
    zt_table u = make_table({{"A", {2, 0}}}, {}, 1);
    precision_map(u, precision());
    EXPECT_EQ(precision().column_decimals, "1");
    EXPECT_EQ(precision().row_decimals, "20");
}

TEST(Symbols, SlotWindowsAndWriters) {
    struct row {
        double cell;
        int slot;
    };
    // Slot n for n from 1 to 6 takes cells near -10^(18+n): -0.91e19 and -1.09e19 are in slot 1,
    // while -0.89e19 and -1.11e19 fall to slot 7. Slot 7 also takes zero and positive values; nil
    // takes slot 8.
    const row cases[] = {
        {-1e19, 1}, {-1.09e19, 1}, {-0.91e19, 1}, {-1e20, 2}, {-1e21, 3}, {-1e22, 4}, {-1e23, 5},
        {-1e24, 6}, {-1e25, 7},    {-1.11e19, 7}, {-0.89e19, 7}, {nil, 8}, {1e-26, 7}, {0.0, 7},
    };
    for (const auto& c : cases) EXPECT_EQ(symbol_slot(c.cell), c.slot) << c.cell;

    const std::string dir = scratch_dir("cellformat_symbols");
    symbol_slots& slots = symbols();
    // Eight slot texts, in slot order, so that slot 3 is "ccc", slot 7 is "SUM" and slot 8 is
    // "NIL".
    slots = {"a", "bb", "ccc", "d", "e", "f", "SUM", "NIL"};
    auto out = platform::stream::open(dir + "/s.txt", "wb");
    ASSERT_TRUE(out);
    // write_symbol writes only the slot text, with nothing between symbols: "ccc", "NIL", "SUM".
    write_symbol(*out, slots, -1e21);
    write_symbol(*out, slots, nil);
    write_symbol(*out, slots, -1e25);
    out->put('|');
    // A writer of fixed columns: numbers above -9e18 except the nil marker;
    // the rest are symbols.
    show(0);
    cell_rule rule = fixed_column_rule(slots, 0, ".", 3, 0);
    // -9e18 is already a symbol (slot 7, "SUM"), while -8.99e18 is still a number grouped with
    // commas by option 3.
    const double cells[] = {-9e18, -8.99e18, nil, -1e19, 12345.0};
    for (double c : cells) {
        out->write(cell_text(rule, 0, c));
        out->put('|');
    }
    ASSERT_TRUE(out->close());
    EXPECT_EQ(read_bytes(dir + "/s.txt"), "cccNILSUM|SUM|-8,990,000,000,000,000,000|NIL|a|12,345|");
}

TEST(Symbols, ListField) {
    struct row {
        const char* list;
        int n;
        const char* expected;
        int result;
    };
    // Fields are 1-based and separated by ';'. A trailing ';' ends the last field without opening
    // an empty one, so "a;;c;" has three fields, the second of them empty. A field past the end,
    // or n of 0 or less, writes "0" and returns 0.
    const row cases[] = {
        {"a;b;c", 3, "c", 1}, {"a;b;c", 4, "0", 0}, {"a;;c;", 2, "", 1}, {"a;;c;", 3, "c", 1},
        {"a;;c;", 4, "0", 0}, {"a;b", 0, "0", 0},   {"a;b", -1, "0", 0}, {"", 1, "0", 0},
        {";", 1, "", 1},      {";", 2, "0", 0},     {"x", 1, "x", 1},    {"x;y;", 2, "y", 1},
    };
    for (const auto& c : cases) {
        std::string out = "old";
        EXPECT_EQ(list_field(c.list, c.n, out), c.result) << c.list << " " << c.n;
        EXPECT_EQ(out, c.expected) << c.list << " " << c.n;
    }
    // The list may be the destination itself.
    std::string self = "p;q;r";
    // The destination may be the list itself; the field is still taken from the original text.
    EXPECT_EQ(list_field(self, 2, self), 1);
    EXPECT_EQ(self, "q");
}

TEST(Symbols, ReplaceSymbol) {
    const std::string symbols = "s1;s2;s3;s4;s5;s6;sum;nil;";
    struct row {
        const char* token;
        const char* expected;
        int result;
    };
    // A quoted token of one to seven dots selects that field of the list, and "-" selects the
    // eighth. Text after the closing quote is ignored. Eight dots, other characters, a lone quote
    // or an unquoted token give "0" and 0.
    const row cases[] = {
        {"\".\"", "s1", 1},      {"\"..\"", "s2", 1},      {"\"...\"", "s3", 1},
        {"\"....\"", "s4", 1},   {"\".....\"", "s5", 1},   {"\"......\"", "s6", 1},
        {"\".......\"", "sum", 1}, {"\"-\"", "nil", 1},    {"\"x\"", "0", 0},
        {"\"..\";", "s2", 1},    {"\"........\"", "0", 0}, {"\"", "0", 0},
        {"12", "0", 0},          {"", "0", 0},
    };
    for (const auto& c : cases) {
        std::string token = c.token;
        EXPECT_EQ(replace_symbol(token, symbols), c.result) << c.token;
        EXPECT_EQ(token, c.expected) << c.token;
    }
    // A field the string lacks is the marker's default symbol.
    std::string token = "\"-\"";
    // "a;b" has no eighth field, so the marker stays, unquoted; likewise "a" has no second field,
    // so ".." stays "..".
    EXPECT_EQ(replace_symbol(token, "a;b"), 1);
    EXPECT_EQ(token, "-");
    token = "\".......\"";
    EXPECT_EQ(replace_symbol(token, ""), 1);
    EXPECT_EQ(token, ".......");
    token = "\"..\"";
    EXPECT_EQ(replace_symbol(token, "a"), 1);
    EXPECT_EQ(token, "..");
    token = "\"..\"";
    EXPECT_EQ(replace_symbol(token, "a;;c"), 1);  // an empty field is a symbol
    EXPECT_EQ(token, "");
}

TEST(Symbols, SymbolListFromTable) {
    zt_table t = make_table({{"A", {0}}}, {}, 0);
    std::string list = "x;y";
    // While no data symbol is set, the caller's list is kept as it is.
    symbol_list(list, t);
    EXPECT_EQ(list, "x;y");  // no DATASYMBOL: the caller's string stays

    // data_symbols index 2 is slot 3. Once any slot is set, all eight fields are written, each
    // ending in ';', with one to seven dots and "-" as the defaults.
    t.data_symbols[2] = "C3";
    symbol_list(list, t);
    EXPECT_EQ(list, ".;..;C3;....;.....;......;.......;-;");

    t.data_symbols = {"1", "2", "3", "4", "5", "6"};
    t.sum_symbol = "S";
    t.nil_symbol = "N";
    symbol_list(list, t);
    EXPECT_EQ(list, "1;2;3;4;5;6;S;N;");

    zt_table only_nil = make_table({{"A", {0}}}, {}, 0);
    only_nil.nil_symbol = "nix";
    list = "a;b;c;d;e;f;g;h";
    // A nil symbol alone also rebuilds the list, replacing the caller's eight fields.
    symbol_list(list, only_nil);
    EXPECT_EQ(list, ".;..;...;....;.....;......;.......;nix;");
}

TEST(Symbols, SymbolListFromIniAndDefaults) {
    const std::string dir = scratch_dir("cellformat_ini");
    const std::string ini = dir + "/host.ini";
    // Only [Global] is read and key case does not matter. A table symbol outranks the INI one (T2
    // over "two"), and an empty INI value gives an empty field rather than the default.
    write_bytes(ini,
                "[Other]\r\nDatasymbol1=wrong\r\n"
                "[Global]\r\nDatasymbol1=one\r\nDATASYMBOL2=two\r\nDatasymbol4=\r\n"
                "Datasymbol5=abcdefghijklmnopqrstuvwxyz\r\nDatasymbolsum=total\r\nDatasymbolnil=none\r\n");
    // The profile cache is cleared so that symbol_list_ini reads the file just written.
    platform::profile_cache_clear();
    zt_table t = make_table({{"A", {0}}}, {}, 0);
    t.data_symbols[1] = "T2";
    std::string list = "old";
    symbol_list_ini(platform::side_ini(ini), list, t);
    // Slot 2 from the table, 3 and 6 defaults, 4 an empty INI value, 5 cut
    // at 19 characters.
    EXPECT_EQ(list, "one;T2;...;;abcdefghijklmnopqrs;......;total;none;");

    zt_table plain = make_table({{"A", {0}}}, {}, 0);
    // With no INI file and no table symbols, the defaults are written over the earlier list.
    symbol_list_ini(platform::side_ini(dir + "/missing.ini"), list, plain);
    EXPECT_EQ(list, ".;..;...;....;.....;......;.......;-;");
}

}  // namespace
