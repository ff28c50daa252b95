// The exported conversions called from several threads at once: every call
// keeps its own state, so each output equals the output of the same call
// made alone.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "convlib/zenconv.h"
#include "core/writer/data_writer.h"
#include "exports/excel/excel.h"
#include "exports/graph/graph.h"
#include "exports/text/text.h"
#include "platform/codepage.h"
#include "support/table_text.h"
#include "support/test_support.h"

namespace {

using testing_support::fixture;
using testing_support::read_bytes;
using testing_support::scratch_dir;
using testing_support::write_bytes;

struct call {
    std::string name;
    std::string in;
    // 0 ZtReSave, 1 TextConv, 2 utgraph, 3 RelTable, 4 ExcelConv2005, 5 savezt, 6 nsdkonv, 7 SpaceSpec
    int kind;
    int flag;  // ZtReSave's and savezt's ANSI argument, TextConv's OEM argument, the iteration or the
               // data-note column; nsdkonv: 1 takes the table the caller read
};

const char* const extensions[] = {".zt", ".txt", ".mtx", ".tab", ".xls", ".zt", ".dat", ""};
const char* const dots = ".;..;...;....;.....;......;.......;-";

// The table nsdkonv takes from its caller: read once, shared by every thread.
zt_table& caller_table(const std::string& in) {
    static zt_table table = [&] {
        testing_support::table_reading r = testing_support::read_table_file(in);
        EXPECT_TRUE(r.code == 0 && r.data_code == 0) << in;
        return std::move(r.table);
    }();
    return table;
}

int run(const call& c, const std::string& out) {
    switch (c.kind) {
        case 0: return ZtReSave(c.in.c_str(), out.c_str(), c.flag);
        case 1: return TextConv(c.in.c_str(), out.c_str(), 80, 40, 0, c.flag, ",", dots, 1, 3, "*", 0, 0, 1);
        case 2: return utgraph(c.in.c_str(), out.c_str(), ",", "'", c.flag, dots, 0, 0);
        case 3: return RelTable(c.in.c_str(), out.c_str(), ".", "", 1, dots, 1, 1);
        case 4: return ExcelConv2005(c.in.c_str(), out.c_str(), nullptr, dots, 1, 3, "*", c.flag, 0, 0);
        case 5: return savezt(c.in.c_str(), out.c_str(), nullptr, nullptr, "New text", "New area", 1, c.flag, 1, 1);
        case 6:
            return c.flag == 1 ? nsdkonv(nullptr, out.c_str(), "unit", &caller_table(c.in))
                               : nsdkonv(c.in.c_str(), out.c_str(), "unit", nullptr);
        default: {
            // The total stays while the threads write.
            const std::uint64_t total = SpaceSpec(1);
            return total >> 32 == (total & 0xffffffffu) ? 0 : 1;
        }
    }
}

// What a call wrote: its file, or nsdkonv's three files.
std::string written(const call& c, const std::string& out) {
    if (c.kind == 7) return {};
    if (c.kind != 6) return read_bytes(out);
    const std::string stem = out.substr(0, out.rfind('.'));
    return read_bytes(out) + "|" + read_bytes(stem + ".VAR") + "|" + read_bytes(stem + ".DOK");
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

// A table of whole-number keys with notes and markers, in the OEM code
// page, for nsdkonv.
std::string numbered(const std::string& dir) {
    std::string t = "MATRIX=\"N\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"Gr\xf6\xdf" "e\";CONTENTS=\"c\";"
                    "UNITS=\"kg\";DECIMALS=1;STUB=\"nr\";HEADING=\"year\";VALUES(\"nr\")=";
    for (int k = 1; k <= 200; ++k) t += (k > 1 ? ",\"" : "\"") + std::to_string(k * 7) + "\"";
    t += ";VALUES(\"year\")=\"2023\",\"2024\";NOTE=\"A note<BR>in two lines\";"
         "VALUENOTE(\"year\",\"2024\")=\"Preliminary\";DATA=\n";
    for (int k = 1; k <= 200; ++k) t += std::to_string(k) + ".25 " + (k % 9 == 0 ? "\"..\"" : "-" + std::to_string(k)) + " \n";
    write_bytes(dir + "/numbered.zt", platform::to_oem(t + ";"));
    return dir + "/numbered.zt";
}

TEST(ConvThreads, EightThreadsOfMixedCallsGiveTheOutputsOfSingleCalls) {
    const std::string dir = scratch_dir("threads");
    std::vector<call> calls;
    for (const std::string& in : inputs(dir)) {
        for (int kind : {0, 1, 2, 3, 4, 5}) {
            for (int flag : {0, 1}) {
                calls.push_back({std::to_string(calls.size()), in, kind, flag});
            }
        }
    }
    const std::string with_keys = numbered(dir);
    for (int flag : {0, 1}) calls.push_back({std::to_string(calls.size()), with_keys, 6, flag});
    calls.push_back({std::to_string(calls.size()), "", 7, 0});
    // The outputs of the calls made one after another.
    std::vector<std::pair<int, std::string>> expected;
    for (const call& c : calls) {
        const std::string out = dir + "/alone" + c.name + extensions[c.kind];
        const int code = run(c, out);
        expected.emplace_back(code, code == 0 ? written(c, out) : "");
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
                const bool same = code == expected[k].first && (code != 0 || written(c, out) == expected[k].second);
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
