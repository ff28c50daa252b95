// The engine's sums read from the open input, one pass over the DATA block
// a slice at a time, against the same sums over the cells loaded first:
// the slices end inside a number and inside a marker, and every cell of
// the result must be the same double.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "engine_support.h"
#include "operations/engine.h"
#include "support/test_support.h"

namespace {

using namespace engine_support;

constexpr int regions = 10, ages = 300, years = 200;

const std::string& scratch() {
    static const std::string dir = testing_support::scratch_dir("streamed_sums");
    return dir;
}

// A token of the block: numbers with and without decimals, negative ones,
// "-", and in the regions r1 and r3 the markers, so that some sums are
// markers and the others numbers.
std::string token(std::mt19937& pick, int region) {
    const bool markers = region == 1 || region == 3;
    switch (pick() % 20 + (markers ? 0 : 4)) {
        case 0: return "\"..\"";
        case 1: return "\"...\"";
        case 2: return "\".\"";
        case 3: return "\"......\"";
        case 4: return "\"-\"";
        case 5: return "-" + std::to_string(pick() % 1000) + ".75";
        case 6: return std::to_string(pick() % 100000);
        case 7: return "0.1";
        default: return std::to_string(pick() % 1000000) + "." + std::to_string(pick() % 10);
    }
}

// The table, its DATA block laid out so that the first slice ends inside a
// number and the second inside a marker.
std::string source_path() {
    static const std::string path = [] {
        std::string head =
            "CHARSET=\"ANSI\";\nMATRIX=\"S\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Streamed\";\n"
            "CONTENTS=\"Count\";\nUNITS=\"persons\";\nDECIMALS=1;\nSTUB=\"region\",\"age\";\nHEADING=\"year\";\n";
        auto values = [](const char* name, const char* prefix, int n) {
            std::string s = "VALUES(\"" + std::string(name) + "\")=";
            for (int i = 0; i < n; ++i) s += (i ? ",\"" : "\"") + std::string(prefix) + std::to_string(i) + "\"";
            return s + ";\n";
        };
        head += values("region", "r", regions) + values("age", "a", ages) + values("year", "y", years);
        head += "DATA=";
        const std::size_t slice = cell_reader::slice_bytes;
        const std::string cut_tokens[] = {"12345.25", "\"...\""};
        std::mt19937 pick(7);
        std::string data;
        const int cells = regions * ages * years;
        std::size_t boundary = 0;
        for (int i = 0; i < cells; ++i) {
            std::string t = token(pick, i / (ages * years));
            // The token that straddles the next slice boundary, two
            // characters of it before the boundary.
            if (boundary < 2 && data.size() + t.size() + 8 >= slice * (boundary + 1)) {
                data.append(slice * (boundary + 1) - 2 - data.size(), ' ');
                t = cut_tokens[boundary++];
            }
            data += t;
            data += (i + 1) % years == 0 ? " \n" : " ";
        }
        EXPECT_EQ(boundary, 2u);
        data.back() = ';';
        std::string p = scratch() + "/source.zt";
        testing_support::write_bytes(p, head + data + "\n");
        return p;
    }();
    return path;
}

aggreg_def groups(std::vector<aggreg_group> list) {
    aggreg_def def;
    def.name = "group";
    def.groups = std::move(list);
    return def;
}

std::vector<std::uint64_t> bits(const zt_table& t) {
    std::vector<std::uint64_t> out;
    for (std::int64_t i = 0; i < count_cells(t); ++i) out.push_back(std::bit_cast<std::uint64_t>(t.data[i]));
    return out;
}

struct sum_case {
    const char* name;
    std::vector<var_spec> specs;
};

std::ostream& operator<<(std::ostream& os, const sum_case& c) { return os << c.name; }

class StreamedSums : public ::testing::TestWithParam<sum_case> {};

TEST_P(StreamedSums, AreTheLoadedSums) {
    op_record op;
    op.code = op_select;
    op.specs = GetParam().specs;
    int code = -1;
    opened streamed = open_table(source_path());
    auto from_file = transform_table(streamed.table, op, streamed.in.get(), code);
    ASSERT_TRUE(from_file) << engine_message(code);
    zt_table loaded = load_table(source_path());
    auto from_memory = transform_table(loaded, op, nullptr, code);
    ASSERT_TRUE(from_memory) << engine_message(code);
    EXPECT_EQ(bits(*from_file), bits(*from_memory));
    // The sums hold numbers and markers alike.
    bool numbers = false, markers = false;
    for (std::int64_t i = 0; i < count_cells(*from_file); ++i) {
        numbers = numbers || from_file->data[i] > 1;
        markers = markers || marker_level(from_file->data[i]) > 0;
    }
    EXPECT_TRUE(numbers);
    EXPECT_TRUE(markers);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, StreamedSums,
    ::testing::Values(
        // r2 stands in both groups; the ages are summed out.
        sum_case{"aggregated_and_summed_out",
                 {[] {
                      var_spec s = spec("region");
                      s.aggreg = groups({{"low", "L", {"r0", "r2"}}, {"high", "H", {"r2", "r3", "r9"}}});
                      return s;
                  }(),
                  spec("year")}},
        // A member named twice in one group feeds it twice: from the file
        // as the walk over the loaded cells feeds it.
        sum_case{"a_member_twice_in_a_group",
                 {[] {
                      var_spec s = spec("region");
                      s.aggreg = groups({{"twice", "T", {"r3", "r3", "r5"}}});
                      return s;
                  }(),
                  spec("age"), spec("year")}},
        sum_case{"the_last_variable_aggregated",
                 {spec("region", {"r1", "r7"}), [] {
                      var_spec s = spec("year");
                      s.aggreg = groups({{"early", "E", {"y0", "y1", "y1", "y199"}}, {"late", "L", {"y150", "y199"}}});
                      return s;
                  }()}},
        sum_case{"a_selection", {spec("region", {"r3", "r9"}), spec("year", {"y3", "y199"})}},
        sum_case{"the_ages_summed_out", {spec("region"), spec("year")}}),
    [](const ::testing::TestParamInfo<sum_case>& info) { return std::string(info.param.name); });

// The plain decimal forms are read without the general conversion: each
// must be the double that the C library's conversion gives, to the bit, or
// be refused (NaN) where that double is no number a table holds (at or
// below -9e18, where the markers lie).
TEST(CellValues, DecimalsAreTheLibrarysDoubles) {
    std::vector<std::string> texts = {"0",         "-0",         "+5",          "5.",
                                      ".5",        "-.5",        "0.1",         "0.3",
                                      "2.675",     "1.005",      "123456789012345678", "9007199254740992",
                                      "9007199254740993",        "1234567890.123456789", "12345678901234567890",
                                      "0.000000000000000000001", "99999999999999999.99", "4.35",
                                      "-999999.95", "00012.50",  "1e5",         "12.5e-3"};
    std::mt19937_64 pick(11);
    for (int i = 0; i < 200000; ++i) {
        std::string t = pick() % 3 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(pick() % 19);
        const int point = static_cast<int>(pick() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0) t += '.';
            t += static_cast<char>('0' + pick() % 10);
        }
        texts.push_back(t);
    }
    int mismatches = 0;
    for (const std::string& t : texts) {
        const double want = std::strtod(t.c_str(), nullptr);
        const double got = cell_value(t);
        const bool same = held_number(want) ? std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want)
                                            : std::isnan(got);
        if (!same) {
            if (++mismatches < 10) ADD_FAILURE() << t;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
