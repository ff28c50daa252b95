// The exported conversions called from several threads at once: every call
// keeps its own state, so each output equals the output of the same call
// made alone.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "core/writer/data_writer.h"
#include "exports/excel/excel.h"
#include "exports/graph/graph.h"
#include "exports/text/text.h"
#include "platform/codepage.h"
#include "support/test_support.h"

namespace {

using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

struct call {
    std::string name;
    std::string in;
    int kind;  // 0 ZtReSave, 1 TextConv, 2 utgraph, 3 RelTable, 4 ExcelConv2005
    int flag;  // ZtReSave's ANSI argument, TextConv's OEM argument, the iteration or the data-note column
};

const char* const extensions[] = {".zt", ".txt", ".mtx", ".tab", ".xls"};
const char* const dots = ".;..;...;....;.....;......;.......;-";

int run(const call& c, const std::string& out) {
    switch (c.kind) {
        case 0: return ZtReSave(c.in.c_str(), out.c_str(), c.flag);
        case 1: return TextConv(c.in.c_str(), out.c_str(), 80, 40, 0, c.flag, ",", dots, 1, 3, "*", 0, 0, 1);
        case 2: return utgraph(c.in.c_str(), out.c_str(), ",", "'", c.flag, dots, 0, 0);
        case 3: return RelTable(c.in.c_str(), out.c_str(), ".", "", 1, dots, 1, 1);
        default: return ExcelConv2005(c.in.c_str(), out.c_str(), nullptr, dots, 1, 3, "*", c.flag, 0, 0);
    }
}

// Tables in both code pages, keyed and plain, with notes and data notes.
std::vector<std::string> inputs(const std::string& dir) {
    const std::string ansi = read_bytes(fixture("text/oem.zt"));  // CHARSET="ANSI"
    std::string oem = platform::to_oem(ansi.substr(ansi.find('\n') + 1));
    const std::string keyed_head =
        "MATRIX=\"K\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=1;"
        "STUB=\"Stadt\";HEADING=\"Jahr\";VALUES(\"Stadt\")=\"K\xf6ln\",\"M\xfcnchen\";VALUES(\"Jahr\")=\"1\",\"2\";"
        "KEYS(\"Stadt\")=VALUES;CELLNOTE(\"M\xfcnchen\",\"2\")=\"\xc4nderung\";DATA=\n\"M\xfcnchen\",3.5 4\n\"K\xf6ln\",1 2;";
    write_bytes(dir + "/ansi.zt", ansi);
    write_bytes(dir + "/oem.zt", oem);
    write_bytes(dir + "/keyed_ansi.zt", "CHARSET=\"ANSI\";" + keyed_head);
    write_bytes(dir + "/keyed_oem.zt", platform::to_oem(keyed_head));
    return {dir + "/ansi.zt", dir + "/oem.zt", dir + "/keyed_ansi.zt", dir + "/keyed_oem.zt",
            fixture("header/roundtrip.zt"), fixture("text/notes.zt"), fixture("text/pages.zt")};
}

TEST(ConvThreads, EightThreadsOfMixedCallsGiveTheOutputsOfSingleCalls) {
    const std::string dir = scratch_dir("threads");
    std::vector<call> calls;
    for (const std::string& in : inputs(dir)) {
        for (int kind : {0, 1, 2, 3, 4}) {
            for (int flag : {0, 1}) {
                calls.push_back({std::to_string(calls.size()), in, kind, flag});
            }
        }
    }
    // The outputs of the calls made one after another.
    std::vector<std::pair<int, std::string>> expected;
    for (const call& c : calls) {
        const std::string out = dir + "/alone" + c.name + extensions[c.kind];
        const int code = run(c, out);
        expected.emplace_back(code, code == 0 ? read_bytes(out) : "");
        ASSERT_EQ(code, 0) << c.in << " kind " << c.kind << " flag " << c.flag;
    }

    constexpr int threads = 8;
    constexpr int calls_per_thread = 200;
    std::atomic<int> differing{0};
    std::vector<std::string> first_difference(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < calls_per_thread; ++i) {
                // Each thread walks the calls in its own order.
                const call& c = calls[static_cast<std::size_t>(i * (2 * t + 1) + t) % calls.size()];
                const std::size_t k = static_cast<std::size_t>(&c - calls.data());
                const std::string out =
                    dir + "/t" + std::to_string(t) + "_" + c.name + extensions[c.kind];
                const int code = run(c, out);
                const bool same = code == expected[k].first && (code != 0 || read_bytes(out) == expected[k].second);
                if (!same && differing++ == 0) {
                    first_difference[static_cast<std::size_t>(t)] =
                        c.in + " kind " + std::to_string(c.kind) + " flag " + std::to_string(c.flag) + " code " +
                        std::to_string(code);
                }
            }
        });
    }
    for (std::thread& th : pool) th.join();
    std::string where;
    for (const std::string& d : first_difference) where += d;
    EXPECT_EQ(differing.load(), 0) << where;
}

}  // namespace
