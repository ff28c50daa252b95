// The TSD export read back by a fixed-width reader: the series of every
// stub combination with their names, texts, periods and values; the series
// INI; the checks that leave no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "exports/tsd/tsd.h"
#include "exports/kml/kml.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "platform/codepage.h"
#include "platform/memstream.h"
#include "platform/stream.h"
#include "support/test_support.h"
#include "support/tsd_readers.h"

namespace {

using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

// A table of region x sex by the periods, in ANSI.
struct series_table {
    std::string matrix = "ABC";
    std::string contents = "Output";
    std::string stub = "\"region\",\"sex\"";
    std::string values = "VALUES(\"region\")=\"North\",\"South\";\nCODES(\"region\")=\"N\",\"S\";\n"
                         "VALUES(\"sex\")=\"men\",\"women\";\n";
    std::string periods = "VALUES(\"year\")=\"1990\",\"1991\",\"1992\";\nTIMEVAL(\"year\")=TLIST(A1,\"1990\"-\"1992\");\n";
    std::string heading = "\"year\"";
    std::string extra;
    std::string data;

    std::string text() const {
        return "CHARSET=\"ANSI\";\nMATRIX=\"" + matrix + "\";\nSUBJECT-AREA=\"S\";\nSUBJECT-CODE=\"S\";\nTITLE=\"T\";\n"
               "CONTENTS=\"" + contents + "\";\nUNITS=\"u\";\nDECIMALS=1;\n" +
               (stub.empty() ? std::string() : "STUB=" + stub + ";\n") + "HEADING=" + heading + ";\n" + values + periods +
               extra + "DATA=\n" + data + ";\n";
    }
};

// n cells 1.5, 2.5, 3.5, ...
std::string numbers(int n) {
    std::string d;
    for (int k = 1; k <= n; ++k) d += std::to_string(k) + ".5 ";
    return d;
}

std::string field(double v, bool signed_room) {
    char buf[64];
    std::snprintf(buf, sizeof buf, signed_room && v < 0 ? "  %e" : "   %e", v);
    return buf;
}

// The table read into memory with its cells, its TIMEVAL list then
// replaced: a list of two scales (or of a broken one) comes only this way.
zt_table memory_table(const series_table& t, const std::vector<time_value>& times) {
    zt_table table = new_table();
    std::string bytes = t.text();
    auto in = platform::open_memory(bytes, "r");
    EXPECT_EQ(metain(*in, table), 0);
    EXPECT_EQ(read_data(table, *in), 0);
    table.time_list = times;
    table.variables.back().time_flag = 1;
    return table;
}

int run(const std::string& dir, const series_table& t, const std::string& out, int oem = 0,
        const std::string& ini = {}, int unmatched = 0) {
    const std::string in = dir + "/t.zt";
    write_bytes(in, t.text());
    return tsd_series({{.in = in, .out = out}, oem, ini, unmatched});
}

TEST(Tsd, SeriesOfEveryCombinationReadBack) {
    const std::string dir = scratch_dir("tsd_series");
    series_table t;
    t.extra = "SOURCE=\"Statistics office of the north\";\nPRECISION(\"sex\",\"women\")=2;\n";
    t.data = "1.5 -1.5 \".\" 2 3 4 5 6 7 8 9 10";
    const std::string out = dir + "/t.tsd";
    ASSERT_EQ(run(dir, t, out), 0);
    const std::vector<tsd_readers::series> s = tsd_readers::read(out);
    ASSERT_EQ(s.size(), 4u);
    const char* descriptions[] = {"region=North sex=men ", "region=North sex=women ", "region=South sex=men ",
                                  "region=South sex=women "};
    // The decimals run up with the values walked at a level: South men
    // keeps the 2 of North women only through the second level's running
    // maximum, which starts again under South.
    const int decimals[] = {1, 2, 1, 2};
    const std::vector<double> cells = {1.5, -1.5, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].name, "ABC" + std::to_string(i + 1) + std::string(12, ' '));
        EXPECT_EQ(s[i].texts, std::string("Output ") + descriptions[i]);
        EXPECT_EQ(s[i].source, "Statistics offic");
        EXPECT_EQ(s[i].first, "199001");
        EXPECT_EQ(s[i].last, "199201");
        EXPECT_EQ(s[i].scale, 'A');
        EXPECT_EQ(s[i].decimals, decimals[i]);
        ASSERT_EQ(s[i].values.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(s[i].values[k], cells[i * 3 + k]);
            EXPECT_EQ(s[i].fields[k], field(cells[i * 3 + k], true));
        }
    }
    // A negative value takes the blank of the sign; a missing one is 0.
    EXPECT_EQ(s[0].fields[1], "  -1.500000e+00");
    EXPECT_EQ(s[0].fields[2], "   0.000000e+00");
}

TEST(Tsd, PeriodsOfTheScales) {
    const std::string dir = scratch_dir("tsd_periods");
    struct period_case {
        std::string periods;
        int count;
        std::string first, last;
        char scale;
    };
    std::string years, quarters;
    for (int y = 1990; y <= 1999; ++y) {
        years += std::string(y > 1990 ? "," : "") + "\"" + std::to_string(y) + "\"";
        for (int q = 1; q <= 4; ++q) quarters += std::string(y > 1990 || q > 1 ? "," : "") + "\"" + std::to_string(y) + std::to_string(q) + "\"";
    }
    const std::vector<period_case> cases = {
        {"VALUES(\"year\")=" + years + ";\nTIMEVAL(\"year\")=TLIST(A1,\"1990\"-\"1999\");\n", 10, "199001", "199901",
         'A'},
        {"VALUES(\"year\")=" + quarters + ";\nTIMEVAL(\"year\")=TLIST(Q1,\"19901\"-\"19994\");\n", 40, "199001",
         "199904", 'Q'},
    };
    for (const period_case& c : cases) {
        SCOPED_TRACE(c.first + c.last);
        series_table t;
        t.stub = "\"region\"";
        t.values = "VALUES(\"region\")=\"North\";\n";
        t.periods = c.periods;
        t.data = numbers(c.count);
        const std::string out = dir + "/t.tsd";
        ASSERT_EQ(run(dir, t, out), 0);
        const auto s = tsd_readers::read(out);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].first, c.first);
        EXPECT_EQ(s[0].last, c.last);
        EXPECT_EQ(s[0].scale, c.scale);
        ASSERT_EQ(s[0].values.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(s[0].values.back(), c.count + 0.5);
    }
}

// Annual entries followed by quarterly ones: two series a combination, the
// second with its own header, numbered together; every series starts its
// lines of five anew.
TEST(Tsd, MixedScalesGiveTwoSeriesEach) {
    const std::string dir = scratch_dir("tsd_mixed");
    series_table t;
    t.stub = "\"region\"";
    t.values = "VALUES(\"region\")=\"North\",\"South\";\n";
    std::vector<time_value> times;
    std::string values;
    for (int y = 1990; y <= 1996; ++y) times.push_back({"A1", std::to_string(y)});
    for (int q = 1; q <= 3; ++q) times.push_back({"Q1", "1990" + std::to_string(q)});
    for (const time_value& tv : times) values += std::string(values.empty() ? "" : ",") + "\"" + tv.period + "\"";
    t.periods = "VALUES(\"year\")=" + values + ";\n";
    t.data = "1 2 3 4 5 6 7 -1.5 -2 -3 11 12 13 14 15 16 17 18 19 20";
    zt_table table = memory_table(t, times);
    const std::string out = dir + "/t.tsd";
    ASSERT_EQ(tsd_series({{.out = out, .table = &table}, 0, "", 0}), 0);
    const auto s = tsd_readers::read(out);
    ASSERT_EQ(s.size(), 4u);
    const char scales[] = {'A', 'Q', 'A', 'Q'};
    const std::size_t counts[] = {7, 3, 7, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].name, "ABC" + std::to_string(i + 1) + std::string(12, ' '));
        EXPECT_EQ(s[i].scale, scales[i]);
        EXPECT_EQ(s[i].values.size(), counts[i]);
    }
    EXPECT_EQ(s[0].first, "199001");
    EXPECT_EQ(s[0].last, "199601");
    EXPECT_EQ(s[1].first, "199001");
    EXPECT_EQ(s[1].last, "199003");
    EXPECT_EQ(s[3].values, (std::vector<double>{18, 19, 20}));
    // A negative value: two blanks in the first scale's series, three in
    // the second's.
    EXPECT_EQ(s[1].fields[0], "   -1.500000e+00");
    EXPECT_EQ(field(-1.5, true), "  -1.500000e+00");
    // Five values a line, and the second series starts its own lines.
    const std::string bytes = read_bytes(out);
    EXPECT_NE(bytes.find("e+00\r\n   6.000000e+00   7.000000e+00\r\nABC2"), std::string::npos) << bytes;

    // A third run of scales, or a quarter shorter than five characters,
    // is refused before the output exists.
    struct broken_case {
        std::vector<time_value> times;
        int code;
    };
    std::vector<time_value> third = times;
    third.back() = {"A1", "1997"};
    std::vector<time_value> short_quarter = times;
    short_quarter[8].period = "1990";
    for (const broken_case& c : {broken_case{third, 604}, broken_case{short_quarter, 603}}) {
        zt_table broken = memory_table(t, c.times);
        write_bytes(out, "kept");
        EXPECT_EQ(tsd_series({{.out = out, .table = &broken}, 0, "", 0}), c.code);
        EXPECT_EQ(read_bytes(out), "kept");
    }
}

TEST(Tsd, SeriesNamesFromTheSeriesIni) {
    const std::string root = scratch_dir("tsd_ini");
    const std::string dir = root + "/tables";
    std::filesystem::create_directories(dir);
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    write_bytes(dir + "/series.ini",
                "[series1]\nztfile=T.ZT\nTSDSelection=region=N,sex=women,\nSeriesName=" + twenty +
                    "\n[series2]\nztfile=other.zt\nTSDSelection=region=S,sex=men,\nSeriesName=Other\n"
                    "[series3]\nztfile=t.zt\nTSDSelection=REGION=s,SEX=MEN,\n"
                    "[series5]\nztfile=t.zt\nTSDSelection=region=S,sex=women,\nSeriesName=Never\n");
    series_table t;
    t.data = numbers(12);
    const std::string in = dir + "/t.zt";
    write_bytes(in, t.text());
    struct ini_case {
        int unmatched;
        std::vector<std::string> names;
    };
    const std::vector<ini_case> cases = {
        // Only the listed combinations: the 20 characters whole, a section
        // without SeriesName gives MISSING.
        {0, {twenty, "MISSING" + std::string(9, ' ')}},
        // The unlisted ones under their default names, counted with the others.
        {1, {"ABC1" + std::string(12, ' '), twenty, "MISSING" + std::string(9, ' '), "ABC4" + std::string(12, ' ')}},
    };
    for (const ini_case& c : cases) {
        SCOPED_TRACE(c.unmatched);
        const std::string out = root + "/t.tsd";
        ASSERT_EQ(tsd_series({{.in = in, .out = out}, 0, "series.ini", c.unmatched}), 0);
        const auto s = tsd_readers::read(out);
        ASSERT_EQ(s.size(), c.names.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (c.names[i].size() > 16) {
                EXPECT_EQ((s[i].name + s[i].texts).substr(0, 24), c.names[i] + "Outp");
            } else {
                EXPECT_EQ(s[i].name, c.names[i]);
            }
        }
        EXPECT_EQ(s[c.unmatched == 0 ? 0 : 1].values.front(), 4.5);
    }
    // The INI is looked for beside the input, not in the current folder.
    write_bytes(root + "/series.ini", "[series1]\nztfile=t.zt\nTSDSelection=region=N,sex=men,\nSeriesName=Here\n");
    ASSERT_EQ(tsd_series({{.in = in, .out = root + "/t.tsd"}, 0, "series.ini", 0}), 0);
    const auto first = tsd_readers::read(root + "/t.tsd");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ((first.front().name + first.front().texts).substr(0, 20), twenty);
}

TEST(Tsd, DefaultNamesAndTheirWidth) {
    const std::string dir = scratch_dir("tsd_names");
    series_table t;
    t.stub = "\"n\"";
    std::string values;
    for (int i = 1; i <= 12; ++i) values += std::string(i > 1 ? "," : "") + "\"v" + std::to_string(i) + "\"";
    t.values = "VALUES(\"n\")=" + values + ";\n";
    t.data = numbers(36);
    const std::string out = dir + "/t.tsd";
    ASSERT_EQ(run(dir, t, out), 0);
    const auto s = tsd_readers::read(out);
    ASSERT_EQ(s.size(), 12u);
    EXPECT_EQ(s[6].name, "ABC7" + std::string(12, ' '));
    EXPECT_EQ(s[11].name, "ABC12" + std::string(11, ' '));
    EXPECT_EQ(s[11].texts, "Output n=v12 ");
}

// With oem 1 the texts are the OEM bytes of the ANSI ones, in every series.
TEST(Tsd, OemTexts) {
    const std::string dir = scratch_dir("tsd_oem");
    series_table t;
    t.contents = "Gr\xf6\xdf" "e";
    t.values = "VALUES(\"region\")=\"K\xf6ln\",\"M\xfcnchen\";\nVALUES(\"sex\")=\"m\xe4nner\",\"frauen\";\n";
    t.data = numbers(12);
    const std::string out = dir + "/t.tsd";
    ASSERT_EQ(run(dir, t, out, 1), 0);
    const auto s = tsd_readers::read(out);
    ASSERT_EQ(s.size(), 4u);
    const std::string contents = platform::to_oem("Gr\xf6\xdf" "e");
    EXPECT_EQ(s[0].texts, contents + " region=" + platform::to_oem("K\xf6ln") + " sex=" + platform::to_oem("m\xe4nner") + " ");
    EXPECT_EQ(s[3].texts, contents + " region=" + platform::to_oem("M\xfcnchen") + " sex=frauen ");
    EXPECT_EQ(static_cast<unsigned char>(s[0].texts[2]), 0x94);  // CP850 o-umlaut
}

// Long texts: CONTENTS cut by the number of STUB variables, the
// description cut so that the line holds 64 characters after the name.
TEST(Tsd, TextsCutToTheirFields) {
    const std::string dir = scratch_dir("tsd_cut");
    series_table t;
    t.contents = "Contents of a length well beyond twenty one";
    t.stub = "\"a variable name\",\"b\",\"c\"";
    t.values = "VALUES(\"a variable name\")=\"a value text that is long\";\nVALUES(\"b\")=\"x\";\nVALUES(\"c\")=\"y\";\n";
    t.data = numbers(3);
    const std::string out = dir + "/t.tsd";
    ASSERT_EQ(run(dir, t, out), 0);
    const auto s = tsd_readers::read(out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].texts, "Contents of a variable=a value te b=x c=y ");
    t.stub = "\"a variable name\",\"b\"";
    t.values = "VALUES(\"a variable name\")=\"a value text that is long, longer than the line\";\nVALUES(\"b\")=\"x\";\n";
    t.extra = "";
    t.data = numbers(3);
    ASSERT_EQ(run(dir, t, out), 0);
    const auto two = tsd_readers::read(out);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].texts.size(), 64u);
    EXPECT_EQ(two[0].texts.substr(0, 22), "Contents of a length  ");
}

TEST(Tsd, TableWithoutStubVariables) {
    const std::string dir = scratch_dir("tsd_nostub");
    series_table t;
    t.stub.clear();
    t.values.clear();
    t.data = "-1 2 3";
    const std::string out = dir + "/t.tsd";
    ASSERT_EQ(run(dir, t, out, 0, "none.ini", 0), 0);
    const auto s = tsd_readers::read(out);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].name, "ABC1" + std::string(12, ' '));
    EXPECT_EQ(s[0].texts, "Output");
    EXPECT_EQ(s[0].fields[0], "   -1.000000e+00");
}

// Every refusal comes before the output exists: a file there stays as it
// was, none is made.
// The row says every check code with the TSD's sentence; 602, which the
// map exports answer too, keeps each format's own meaning in its row.
TEST(Tsd, ItsRowSaysItsCodes) {
    ASSERT_NE(arekonv_registration.codes, nullptr);
    for (int code = 600; code <= 604; ++code) {
        const char* sentence = sentence_of(arekonv_registration.codes(), code);
        ASSERT_NE(sentence, nullptr) << code;
        EXPECT_STREQ(tsd_code_message(code), sentence) << code;
    }
    EXPECT_STREQ(tsd_code_message(602), "the table has no HEADING variable, or it is not the time variable");
    EXPECT_STREQ(sentence_of(kml_registration.codes(), 602), "the table has no variables");
    EXPECT_STREQ(tsd_code_message(400), export_code_message(400));
}

TEST(Tsd, ChecksLeaveNoFile) {
    const std::string dir = scratch_dir("tsd_checks");
    struct check_case {
        std::string name;
        series_table table;
        int code;
    };
    std::vector<check_case> cases;
    series_table base;
    base.data = numbers(12);
    {
        series_table t = base;
        t.periods = "VALUES(\"year\")=\"1990\",\"1991\",\"1992\";\n";
        cases.push_back({"no TIMEVAL", t, 600});
    }
    {
        series_table t = base;
        t.periods += "VALUES(\"kind\")=\"k\";\n";
        t.heading = "\"year\",\"kind\"";
        cases.push_back({"two headings", t, 601});
    }
    {
        // The time variable stands in the stub.
        series_table t = base;
        t.stub = "\"year\",\"sex\"";
        t.heading = "\"region\"";
        t.values = "VALUES(\"sex\")=\"men\",\"women\";\nVALUES(\"region\")=\"North\",\"South\";\n";
        cases.push_back({"time in the stub", t, 602});
    }
    {
        series_table t = base;
        t.data = numbers(11);
        cases.push_back({"one cell short", t, 100});
    }
    for (check_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir + "/t.zt", c.table.text());
        const std::string out = dir + "/kept.tsd";
        write_bytes(out, "kept");
        EXPECT_EQ(arekonv((dir + "/t.zt").c_str(), out.c_str(), 0, "", 0), c.code);
        EXPECT_EQ(read_bytes(out), "kept");
        const std::string fresh = dir + "/fresh.tsd";
        EXPECT_EQ(arekonv((dir + "/t.zt").c_str(), fresh.c_str(), 0, "", 0), c.code);
        EXPECT_FALSE(platform::file_exists(fresh));
    }
    EXPECT_EQ(arekonv((dir + "/missing.zt").c_str(), (dir + "/x.tsd").c_str(), 0, "", 0), 400);
}

}  // namespace
