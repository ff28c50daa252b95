// The exported conversions called from several threads at once: every call
// keeps its own state, so each output equals the output of the same call
// made alone. And the host's handlers replaced while threads send to them:
// no call of a replaced handler runs once its set has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <thread>

#include "convlib/zenconv.h"
#include "core/writer/data_writer.h"
#include "exports/dbase/dbf.h"
#include "exports/excel/excel.h"
#include "exports/graph/graph.h"
#include "exports/lotus/wks.h"
#include "exports/text/text.h"
#include "platform/codepage.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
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

// The context of one handler set by a swapping host: its payload is
// poisoned once the set that replaced the handler returned, and a call of
// the handler that ran on then or began later finds it so.
struct swap_context {
    int payload = 1;  // plain: a late call races with the poisoning, which ThreadSanitizer sees
    std::atomic<bool> retired{false};
    std::atomic<long> calls{0};
    std::atomic<int> running{0};
};

std::atomic<long> late_calls{0};

void take_swapped(void* context) {
    swap_context& c = *static_cast<swap_context*>(context);
    c.running.fetch_add(1);
    // The payload is read over a while, so that a call still running when
    // its context is poisoned finds it poisoned.
    bool late = false;
    for (int i = 0; i < 64; ++i) late = late || c.retired.load() || c.payload != 1;
    if (late) late_calls.fetch_add(1);
    c.calls.fetch_add(1);
    c.running.fetch_sub(1);
}

// A handler of the host and what calls it: the taker of messages, called
// with the error lines the dBase and worksheet libraries send, and the
// answer to message boxes.
struct swapped_handler {
    const char* name;
    void (*set)(swap_context* context);  // null: none
    void (*call)(int i);
};

const swapped_handler swapped_handlers[] = {
    {"message handler",
     [](swap_context* context) {
         platform::set_message_handler(
             context == nullptr ? nullptr : +[](void* c, const char*) { take_swapped(c); }, context);
     },
     [](int i) {
         if (i % 2 == 0) dbf_error(13);
         else wks_error(38);
         if (i % 256 == 0) platform::take_messages();
     }},
    {"message box handler",
     [](swap_context* context) {
         platform::set_message_box_handler(context == nullptr ? nullptr : +[](void* c, const char*, const char*, unsigned) {
             take_swapped(c);
             return platform::IDOK;
         }, context);
     },
     [](int) { platform::message_box(nullptr, "Cannot open zt-file", "Error"); }},
};

// A host swaps its handler again and again while four threads call it, and
// after each set returns poisons the old handler's context: no call of the
// old handler is still running then, and none begins later. Every handler
// is called before it is replaced, so that each swap meets calls under
// way.
TEST(ConvThreads, AReplacedHandlerNoLongerRunsOnceItsSetReturns) {
    constexpr int senders = 4;
    constexpr int swaps = 2000;
    for (const swapped_handler& h : swapped_handlers) {
        late_calls = 0;
        std::vector<std::unique_ptr<swap_context>> contexts;
        contexts.push_back(std::make_unique<swap_context>());
        h.set(contexts.back().get());
        std::atomic<bool> stop{false};
        std::vector<std::thread> pool;
        for (int t = 0; t < senders; ++t) {
            pool.emplace_back([&] {
                // A pause now and then lets the swapping thread take the
                // handler's lock among the senders.
                for (int i = 0; !stop.load(); ++i) {
                    h.call(i);
                    if (i % 16 == 0) std::this_thread::yield();
                }
                platform::take_messages();
            });
        }
        long still_running = 0;
        auto retire = [&](swap_context& old) {
            old.retired = true;
            if (old.running.load() != 0) ++still_running;
            old.payload = -1;
        };
        for (int k = 0; k < swaps; ++k) {
            swap_context& old = *contexts.back();
            while (old.calls.load() == 0) std::this_thread::yield();
            contexts.push_back(std::make_unique<swap_context>());
            h.set(contexts.back().get());
            retire(old);
        }
        h.set(nullptr);
        retire(*contexts.back());
        stop = true;
        for (std::thread& th : pool) th.join();
        long calls = 0;
        for (const auto& c : contexts) calls += c->calls.load();
        EXPECT_EQ(late_calls.load(), 0) << h.name << ": late calls of " << calls;
        EXPECT_EQ(still_running, 0) << h.name << ": sets returned while a call of the old handler ran, of " << swaps;
        EXPECT_GE(calls, swaps) << h.name;
        std::printf("%s: %ld late calls of %ld, %d swaps\n", h.name, late_calls.load(), calls, swaps);
    }
    platform::clear_message_boxes();
}

// Two handler calls on two threads that each set a handler from inside
// themselves once both run: the message handler setting itself on both, and
// the message handler setting the box handler while the box handler sets
// the message handler. No set waits for its own call nor for the other's,
// which is setting as well (they would wait for each other for ever), and
// both calls go on.
TEST(ConvThreads, HandlersThatSetFromInsideThemselvesGoOn) {
    struct inside_state {
        std::atomic<int> inside{0};
        std::atomic<int> returned{0};
    };
    // Each waits until both calls run, then sets.
    static constexpr auto both_inside = [](void* context) -> inside_state& {
        inside_state& s = *static_cast<inside_state*>(context);
        s.inside.fetch_add(1);
        while (s.inside.load() < 2) std::this_thread::yield();
        return s;
    };
    static constexpr auto sets_message_handler = [](void* context, const char*) {
        inside_state& s = both_inside(context);
        platform::set_message_handler(nullptr, nullptr);
        s.returned.fetch_add(1);
    };
    static constexpr auto sets_box_handler = [](void* context, const char*) {
        inside_state& s = both_inside(context);
        platform::set_message_box_handler(nullptr, nullptr);
        s.returned.fetch_add(1);
    };
    static constexpr auto box_sets_message_handler = [](void* context, const char*, const char*, unsigned) {
        inside_state& s = both_inside(context);
        platform::set_message_handler(nullptr, nullptr);
        s.returned.fetch_add(1);
        return platform::IDOK;
    };
    struct setting_case {
        const char* name;
        platform::message_handler message;
        platform::message_box_handler box;  // null: none
        void (*second)();                   // what the second thread calls
    };
    const setting_case cases[] = {
        {"a handler setting itself", +sets_message_handler, nullptr, [] { platform::send_message("b"); }},
        {"two handlers setting each other", +sets_box_handler, +box_sets_message_handler,
         [] { platform::message_box(nullptr, "Cannot open zt-file", "Error"); }},
    };
    for (const setting_case& c : cases) {
        auto state = std::make_shared<inside_state>();
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        // Detached, so that a deadlock fails the test instead of hanging it.
        std::thread([c, state, done] {
            platform::set_message_handler(c.message, state.get());
            if (c.box != nullptr) platform::set_message_box_handler(c.box, state.get());
            std::thread a([] {
                platform::send_message("a");
                platform::take_messages();
            });
            std::thread b([&] {
                c.second();
                platform::take_messages();
            });
            a.join();
            b.join();
            done->set_value();
        }).detach();
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(60 * testing_support::time_factor)),
                  std::future_status::ready)
            << c.name << ": a set from inside a handler waits for ever";
        EXPECT_EQ(state->returned.load(), 2) << c.name;
        platform::set_message_handler(nullptr, nullptr);
        platform::set_message_box_handler(nullptr, nullptr);
    }
}

}  // namespace
