// The selection dialogue played by a host: getvalue's load, apply and end,
// srvalues' aggregation by value sets, zoomvar and getcodes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "opslib/codes.h"
#include "opslib/host_support.h"
#include "support/failure_support.h"
#include "support/test_support.h"

using host_support::check_table;
using host_support::host;
using testing_support::read_bytes;
using testing_support::write_bytes;

namespace {

// Builds a table's text from fixed keywords shared by every table here, then the given stub and
// heading, then rest. Stub and heading are spliced in as given, so callers pass names already
// quoted and comma-separated, as "\"p\",\"q\"". rest must carry the VALUES lines and the DATA
// block with its closing semicolon.
std::string header(const std::string& stub, const std::string& heading, const std::string& rest) {
    return "CHARSET=\"ANSI\";\nMATRIX=\"S1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Selection\";\n"
           "CONTENTS=\"Population\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=" + stub + ";\nHEADING=" + heading + ";\n" + rest;
}

// region (a, b, d) by year, region serving the domain of r.vs.
const std::string region_table = header("\"region\"", "\"year\"",
                                        "VALUES(\"region\")=\"a\",\"b\",\"d\";\nVALUES(\"year\")=\"2020\",\"2021\";\n"
                                        "DOMAIN(\"region\")=\"REGION\";\nDOMAIN(\"year\")=\"YEAR\";\n"
                                        "DATA=\n1 2 \n30 40 \n500 600;\n");

// Three variables, none eliminable but the last.
const std::string three_table = header("\"p\",\"q\"", "\"s\"",
                                       "VALUES(\"p\")=\"p1\",\"p2\";\nVALUES(\"q\")=\"q1\",\"q2\";\n"
                                       "VALUES(\"s\")=\"s1\",\"s2\",\"s3\";\nELIMINATION(\"s\")=YES;\n"
                                       "DATA=\n1 2 3 \n4 5 6 \n7 8 9 \n10 11 12;\n");

// One scratch folder per instance; each test builds its own, and every helper writes under that
// one dir.
struct folder {
    std::string dir = testing_support::scratch_dir("selection");
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes text under name and returns the full path, so a test can keep the path in one step.
    std::string write(const std::string& name, const std::string& text) const {
        write_bytes(path(name), text);
        return path(name);
    }
    // The value sets of region: r.vs offering the grouping Area of a.ini.
    std::string value_sets() const {
        // The vs subfolder holds the value set r.vs and the grouping a.ini it points to.
        const std::string vs = dir + "/vs";
        std::filesystem::create_directories(vs);
        write_bytes(vs + "/r.vs", "[Descr]\nName=R\nType=x\n[Domain]\n1=region\n[Aggreg]\n1=a.ini\n");
        // Group N holds a, b and c while region_table has a, b and d. So aggregating region by
        // Area leaves d unmatched, which is the single unmatched value the message boxes below
        // count.
        write_bytes(vs + "/a.ini", "[Aggreg]\nName=Area\n1=N\n[Aggtext]\n1=North\n[N]\n1=a\n2=b\n3=c\n");
        return vs;
    }
    // A folder with one empty file and no value set, so a load pointed at it finds nothing that
    // fits region.
    std::string empty_folder() const {
        std::filesystem::create_directories(dir + "/none");
        write_bytes(dir + "/none/readme.txt", "");
        return dir + "/none";
    }
};

// The user aggregates region by the grouping Area of the loaded table.
void choose_area(host& h) {
    // Phases run in this order, each pick made between them: 1 then a pick of region, 2 and 3,
    // then a pick of Area and 4. An ASSERT that fails here returns only from this helper, and the
    // calling test goes on.
    ASSERT_EQ(h.srvalues(1), 0);
    h.pick("region");
    ASSERT_EQ(h.srvalues(2), 0);
    ASSERT_EQ(h.srvalues(3), 0);
    h.pick("Area");
    ASSERT_EQ(h.srvalues(4), 0);
}

// Each case loads into a fresh host, checks the load's result and the first variable's list, then
// ends the dialogue.
TEST(GetvalueLoad, ResultsOfTheLoad) {
    folder f;
    const std::string vs = f.value_sets();
    const std::string table = f.write("t.zt", region_table);
    const std::string warned = f.write("w.zt", header("\"region\"", "\"year\"",
                                                        "DESCRIPTION=\"x\";\nDESCRIPTION=\"y\";\n"
                                                        "VALUES(\"region\")=\"a\",\"b\";\nVALUES(\"year\")=\"2020\";\n"
                                                        "DOMAIN(\"region\")=\"region\";\nDATA=\n1 \n2;\n"));
    struct load_case {
        const char* name;
        std::string in, folder;
        int result;
    } cases[] = {
        {"a fitting value set", table, vs, 0},
        {"an empty folder", table, f.empty_folder(), 1000},
        {"warning 105 with a fitting set", warned, vs, 105},
        {"warning 105 without", warned, f.empty_folder(), 1105},
    };
    // A new host per case, so no dialogue carries over from one case to the next.
    for (const auto& c : cases) {
        host h;
        // The expected results follow the cases: 0 and 1000 for the plain table with and without a
        // fitting set, 105 and 1105 for the warned one.
        EXPECT_EQ(h.load(c.in, c.folder), c.result) << c.name;
        // region_table lists three regions and the warned table two. The comparison adds 1 only
        // for region_table: 2 + true is 3, 2 + false is 2.
        EXPECT_EQ(h.items(0).size(), 2u + (c.in == table)) << c.name;
        // Phase 3 of getvalue ends the dialogue; it returns 0 here after each kind of load.
        EXPECT_EQ(h.getvalue("", "", "", "", 3), 0) << c.name;
    }
}

// A table the reader rejects drops the dialogue held before it, while an input that is not there
// leaves the held dialogue usable.
TEST(GetvalueLoad, ReaderErrorsKeepNothingAndAMissingInputKeepsTheDialogue) {
    folder f;
    const std::string table = f.write("t.zt", region_table);
    const std::string no_values = f.write("e141.zt", header("\"region\",\"x\"", "\"year\"",
                                                              "VALUES(\"region\")=\"a\";\nVALUES(\"year\")=\"1\";\nDATA=\n1;\n"));
    {
        host h;
        // Loaded with no value-set folder, the table gives 1000, as the empty folder does above.
        ASSERT_EQ(h.load(table), 1000);
        // The stub names x, but the table gives no VALUES for x.
        EXPECT_EQ(h.load(no_values), 141);
        // Preset so that a zoomvar that wrote anything would show.
        char buffer[ZENOPS_ZOOMVAR_SIZE] = "kept";
        EXPECT_EQ(zoomvar("region", buffer), ops_no_state) << "the earlier dialogue is released";
        EXPECT_EQ(h.getvalue("", "", "", "", 3), 0) << "an end with no dialogue has nothing to end";
    }
    host h;
    ASSERT_EQ(h.load(table), 1000);
    // The missing file fails with 400. The selection and apply below still run against the table
    // loaded just before.
    EXPECT_EQ(h.load(f.path("missing.zt")), 400);
    h.select_all(0);
    h.select_all(1);
    EXPECT_EQ(h.apply(f.path("out.zt")), 0) << "the open dialogue stays after a missing input";
    check_table(table, f.path("out.zt"),
                R"([{"source":"region","name":"region","values":["a","b","d"],"feeds":[["a"],["b"],["d"]]},
                    {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])");
}

// Checks the elimination line built at load time and that refused loads leave the earlier dialogue
// in place.
TEST(GetvalueLoad, EliminationLineAndRefusedArguments) {
    folder f;
    const std::string table = f.write("abc.zt", header("\"A\",\"B\"", "\"C\"",
                                                         "VALUES(\"A\")=\"a1\",\"a2\";\nVALUES(\"B\")=\"b1\";\n"
                                                         "VALUES(\"C\")=\"c1\",\"c2\";\nELIMINATION(\"A\")=\"a2\";\n"
                                                         "ELIMINATION(\"B\")=YES;\nHIERARCHIES(\"C\")=\"c1\":\"c2\";\n"
                                                         "HIERARCHYLEVELSOPEN(\"C\")=2;\nDATA=\n1 2 \n3 4;\n"));
    host h;
    ASSERT_EQ(h.load(table), 1000);
    // The whole line is compared as one string, covering the three variables and C's hierarchy
    // settings.
    EXPECT_STREQ(h.elimout, "1 2 3 ;C;2");
    EXPECT_EQ(h.items(0), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(h.items(2), (std::vector<std::string>{"c1", "c2"}));

    // Refused arguments change nothing: the dialogue above stays.
    std::string names, values, cells;
    // Builds 17 stub variables v0..v16, each with the single value x, so with the heading h the
    // table has 18 variables and 17 cells of 1.
    for (int i = 0; i < 17; ++i) {
        names += (i ? "," : "") + std::string("\"v") + std::to_string(i) + "\"";
        values += "VALUES(\"v" + std::to_string(i) + "\")=\"x\";\n";
        cells += "1 ";
    }
    const std::string wide = f.write("wide.zt", header(names, "\"h\"", values + "VALUES(\"h\")=\"y\";\nDATA=\n" + cells + ";\n"));
    // load, getcodes and getvalue all refuse here with ops_names_nothing. The zoomvar calls after
    // them show the first table's dialogue still answers.
    EXPECT_EQ(h.load(wide), ops_names_nothing);
    EXPECT_EQ(h.getcodes(wide), ops_names_nothing);
    EXPECT_EQ(h.getvalue(table, "", "", "", 0, "abc"), ops_names_nothing);
    char buffer[ZENOPS_ZOOMVAR_SIZE] = "";
    // zoomvar copies A's ELIMINATION value a2 into the buffer.
    EXPECT_EQ(zoomvar("A", buffer), 0);
    EXPECT_STREQ(buffer, "a2");
    std::strcpy(buffer, "kept");
    EXPECT_EQ(zoomvar("B", buffer), 0);
    EXPECT_STREQ(buffer, "kept") << "a variable without ELIMINATION value leaves the buffer";
    // A null variable name is refused with ops_names_nothing rather than read.
    EXPECT_EQ(zoomvar(nullptr, buffer), ops_names_nothing);
}

// p and q are not eliminable and s is. An apply with p and q left empty fails before writing; once
// they are marked it succeeds.
TEST(GetvalueApply, UneliminableVariablesThenTheSelection) {
    folder f;
    const std::string table = f.write("three.zt", three_table);
    host h;
    ASSERT_EQ(h.load(table), 1000);
    // Marks only s2, leaving p and q empty.
    h.select(2, {1});
    EXPECT_EQ(h.apply(f.path("out.zt")), 2) << "the last variable that cannot be eliminated";
    EXPECT_FALSE(std::filesystem::exists(f.path("out.zt")));
    // Adds the missing marks, p2 and both q values, to the s2 kept from before; the dialogue
    // survived the refused apply.
    h.select(0, {1});
    h.select(1, {0, 1});
    EXPECT_EQ(h.apply(f.path("out.zt")), 0);
    check_table(table, f.path("out.zt"),
                R"([{"source":"p","name":"p","values":["p2"],"feeds":[["p2"]]},
                    {"source":"q","name":"q","values":["q1","q2"],"feeds":[["q1"],["q2"]]},
                    {"source":"s","name":"s","values":["s2"],"feeds":[["s2"]]}])");
    // A successful apply ends the dialogue, so a second apply has no state to work on.
    EXPECT_EQ(h.apply(f.path("out.zt")), ops_no_state) << "the apply ended the dialogue";

    // Eliminated by summing: nothing marked in s.
    host fresh;
    // A new host for the summing case; the previous one's dialogue is gone.
    ASSERT_EQ(fresh.load(table), 1000);
    fresh.select_all(0);
    // Nothing is marked in s, and s is eliminable, so its three values are summed into each output
    // cell.
    fresh.select(1, {1});
    EXPECT_EQ(fresh.apply(f.path("sum.zt")), 0);
    check_table(table, f.path("sum.zt"),
                R"([{"source":"p","name":"p","values":["p1","p2"],"feeds":[["p1"],["p2"]]},
                    {"source":"q","name":"q","values":["q2"],"feeds":[["q2"]]},
                    {"source":"s","sum":["s1","s2","s3"]}])");
}

// The user's selection of the repeat cases: p1, every q, s1 and s3.
void mark_selection(host& h) {
    // Indexes count from 0: p gets p1, q gets both values, s gets s1 and s3.
    h.select(0, {0});
    h.select_all(1);
    h.select(2, {0, 2});
}

// What a first apply of this selection writes, from a fresh dialogue.
std::string direct_apply(const std::string& table, const std::string& out) {
    host h;
    EXPECT_EQ(h.load(table), 1000);
    mark_selection(h);
    EXPECT_EQ(h.apply(out), 0);
    return read_bytes(out);
}

// The values v0, v1, .. of a variable, quoted and comma-separated.
std::string numbered_values(const std::string& prefix, int count) {
    // For prefix p and count 3 this builds "p0","p1","p2", with a comma before each value after
    // the first.
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\"";
    return out;
}

// Failed applies (missing folder, full disk, memory refused, overlong cell) each leave the
// dialogue for another apply or an end.
TEST(GetvalueApply, FailuresLeaveTheDialogueForARepeat) {
    folder f;
    const std::string table = f.write("three.zt", three_table);
    const std::string expected = direct_apply(table, f.path("direct.zt"));
    {
        host h;
        ASSERT_EQ(h.load(table), 1000);
        mark_selection(h);
        // The output's folder does not exist, so the apply fails with 400 and the selection stays.
        EXPECT_EQ(h.apply(f.path("missing/out.zt")), 400);
        // A write that fails as on a full disk leaves the file that was there.
        write_bytes(f.path("again.zt"), "old");
        {
            // Caps the file size at 100 bytes while this scope lasts, so writing the output fails
            // as on a full disk; the cap ends with the block.
            testing_support::file_size_limit full(100);
            EXPECT_EQ(h.apply(f.path("again.zt")), 400);
        }
        // The failed write replaced nothing: again.zt still holds old.
        EXPECT_EQ(read_bytes(f.path("again.zt")), "old");
        // With the cap lifted, the same dialogue applies again and writes exactly what a first
        // apply writes.
        EXPECT_EQ(h.apply(f.path("again.zt")), 0);
        EXPECT_EQ(read_bytes(f.path("again.zt")), expected);
    }
    // A keyed table, and the same cells as a plain DATA block for the checker.
    const std::string keyed = f.write("keyed.zt", header("\"p\",\"q\"", "\"s\"",
                                                           "VALUES(\"p\")=\"p1\",\"p2\";\nVALUES(\"q\")=\"q1\",\"q2\";\n"
                                                           "VALUES(\"s\")=\"s1\",\"s2\",\"s3\";\nELIMINATION(\"s\")=YES;\n"
                                                           "KEYS(\"p\")=VALUES;\nKEYS(\"q\")=VALUES;\nDATA=\n"
                                                           "\"p1\",\"q1\",1 2 3\n\"p1\",\"q2\",4 5 6\n"
                                                           "\"p2\",\"q1\",7 8 9\n\"p2\",\"q2\",10 11 12;\n"));
    // Each keyed row gives p and q by value and then s's three cells. These are the cells of
    // three_table, so the plain table can check the result.
    direct_apply(keyed, f.path("k.zt"));
    const std::string plain = f.write("keyed-plain.zt", three_table);
    check_table(plain, f.path("k.zt"),
                R"([{"source":"p","name":"p","values":["p1"],"feeds":[["p1"]]},
                    {"source":"q","name":"q","values":["q1","q2"],"feeds":[["q1"],["q2"]]},
                    {"source":"s","name":"s","values":["s1","s3"],"feeds":[["s1"],["s3"]]}])");
    // A keyed table whose block of cells (2000 x 1000 x 1000, 16 GB) cannot
    // be had: 801, and the dialogue stays as it was for another try or a
    // cancel.
    std::string cells;
    // The only keyed row, p0 and q0, gets 1000 cells, one per s value.
    for (int i = 0; i < 1000; ++i) cells += "1 ";
    const std::string huge = f.write("huge.zt", header("\"p\",\"q\"", "\"s\"",
                                                         "VALUES(\"p\")=" + numbered_values("p", 2000) + ";\n"
                                                         "VALUES(\"q\")=" + numbered_values("q", 1000) + ";\n"
                                                         "VALUES(\"s\")=" + numbered_values("s", 1000) + ";\n"
                                                         "KEYS(\"p\")=VALUES;\nKEYS(\"q\")=VALUES;\nDATA=\n"
                                                         "\"p0\",\"q0\"," + cells + ";\n"));
    {
        host h;
        ASSERT_EQ(h.load(huge), 1000);
        // Marks the first value of p, q and s.
        for (int k = 0; k < 3; ++k) h.select(k, {0});
        ASSERT_GT(testing_support::address_space_in_use(), 0u);
        {
            // Caps the address space at 1 GiB (1 << 30 bytes) for this scope only, well under the
            // 16 GB block.
            testing_support::address_space_limit memory(rlim_t{1} << 30);
            // Both tries fail the same way with 801, so the first failure left the dialogue as it
            // was.
            EXPECT_EQ(h.apply(f.path("h.zt")), 801);
            EXPECT_EQ(h.apply(f.path("h.zt")), 801) << "the table's keys are read as in the first try";
        }
        // No output file appears after either failed try.
        EXPECT_FALSE(std::filesystem::exists(f.path("h.zt")));
        EXPECT_EQ(h.getvalue("", "", "", "", 3), 0);
    }
    // A cell of 30 characters ends the streamed selection.
    const std::string long_cell = f.write("long.zt", header("\"p\"", "\"s\"",
                                                            "VALUES(\"p\")=\"p1\";\nVALUES(\"s\")=\"s1\",\"s2\";\n"
                                                            "DATA=\n123456789012345678901234567890 2;\n"));
    host h;
    ASSERT_EQ(h.load(long_cell), 1000);
    h.select_all(0);
    h.select_all(1);
    // The overlong cell ends the apply with 1 and nothing is written.
    EXPECT_EQ(h.apply(f.path("long-out.zt")), 1);
    EXPECT_FALSE(std::filesystem::exists(f.path("long-out.zt")));
    EXPECT_EQ(h.getvalue("", "", "", "", 3), 0) << "the dialogue stays open after the failure";
}

// The message boxes shown to the host's handler, answered OK.
struct box_catcher {
    // One shown box: its text, caption and style as passed to the handler.
    struct box {
        std::string text, caption;
        unsigned style;
    };
    std::vector<box> boxes;
    // Matches the handler's signature. context is the catcher registered below, and every box is
    // recorded and answered with IDOK.
    static int answer(void* context, const char* text, const char* caption, unsigned int style) {
        static_cast<box_catcher*>(context)->boxes.push_back({text, caption, style});
        return IDOK;
    }
    // Registers this catcher for the whole of its life, so it must outlive any host call expected
    // to show a box. The destructor clears the handler.
    box_catcher() { zenops_set_message_box_handler(&answer, this); }
    ~box_catcher() { zenops_set_message_box_handler(nullptr, nullptr); }
};

// The user aggregates region into Area, keeps North and every year, and
// applies: srvalues 7's result.
int area_dialogue(host& h, const std::string& table, const std::string& vs, const std::string& ini,
                  const std::string& out) {
    // Runs phase 0 with the table, value sets and ini, then phases 1 to 4 with a pick after 1
    // (region) and after 3 (Area); an empty pick means none. It returns the first nonzero result.
    // Otherwise it marks North and every year and returns phase 7's result, which writes out.
    const int loaded = h.getvalue(table, "", vs, ini, 0);
    if (loaded != 0) return loaded;
    for (const auto& [phase, pick] : {std::pair{1, "region"}, std::pair{2, ""}, std::pair{3, "Area"}, std::pair{4, ""}}) {
        // Stops at the first phase that does not return 0, so the caller sees which step failed.
        if (const int r = h.srvalues(phase); r != 0) return r;
        if (*pick != '\0') h.pick(pick);
    }
    h.select(0, {0});
    h.select_all(1);
    return h.srvalues(7, out);
}

// Drives the aggregation from load to written output and checks the one message box it shows.
TEST(Srvalues, HostRunAggregatesRegionIntoArea) {
    folder f;
    const std::string vs = f.value_sets();
    const std::string table = f.write("t.zt", region_table);
    const std::string ini = f.write("host.ini", "[Global]\nand=and\nby=by\n");
    // Named like host.ini with MSG in place of ini; it holds the word used in the unmatched-value
    // box.
    f.write("host.MSG", "[general]\nlessreg=unmatched\n");
    box_catcher catcher;
    host h;
    ASSERT_EQ(h.getvalue(table, "", vs, ini, 0), 0);
    EXPECT_EQ(h.srvalues(1), 0);
    EXPECT_EQ(h.variables(), std::vector<std::string>{"region"});
    h.pick("region");
    EXPECT_EQ(h.srvalues(2), 0);
    EXPECT_EQ(h.srvalues(3), 0);
    // Phase 3 adds the grouping Area after region in the same list; it does not replace region.
    EXPECT_EQ(h.variables(), (std::vector<std::string>{"region", "Area"})) << "lists are only appended to";
    h.pick("Area");
    EXPECT_EQ(h.srvalues(4), 0);
    // a and b fall in N and become North; d fits no group, so North is the only item.
    EXPECT_EQ(h.items(0), std::vector<std::string>{"North"});
    h.select(0, {0});
    h.select_all(1);
    EXPECT_EQ(h.srvalues(7, f.path("area.zt")), 0);
    check_table(table, f.path("area.zt"),
                R"([{"source":"region","name":"Area","values":["North"],"feeds":[["a","b"]]},
                    {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])");
    // The table gave DOMAIN("year")="YEAR"; the written table holds it as "year".
    EXPECT_NE(read_bytes(f.path("area.zt")).find("DOMAIN(\"year\")=\"year\";"), std::string::npos)
        << "the listing lower-cases the DOMAIN texts";
    // One box: 1 is the count of unmatched values, d, followed by the message file's word and the
    // variable's name.
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, "1 unmatched region");
    EXPECT_EQ(catcher.boxes[0].caption, "ZENTAB");
    EXPECT_EQ(catcher.boxes[0].style, static_cast<unsigned>(MB_OK));
    // After phase 7, phase 1 and getvalue's apply are both refused until the dialogue is ended.
    EXPECT_EQ(h.srvalues(1), ops_no_state) << "after the apply only the end works";
    EXPECT_EQ(h.apply(f.path("again.zt")), ops_no_state);
    EXPECT_EQ(h.srvalues(8), 0);
    EXPECT_EQ(h.srvalues(8), 0) << "an end with no dialogue has nothing to end";

    // Without a handler the box is answered at once and the run goes on.
    zenops_set_message_box_handler(nullptr, nullptr);
    host again;
    EXPECT_EQ(area_dialogue(again, table, vs, ini, f.path("area2.zt")), 0);
    EXPECT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(read_bytes(f.path("area2.zt")), read_bytes(f.path("area.zt")));
}

// The message file is the ini path with "MSG" for its last three
// characters, whatever they are.
TEST(Srvalues, TheUnmatchedBoxTakesItsWordFromTheMessageFile) {
    // The message file name is derived from the ini path's last three characters, which are
    // replaced whatever they are.
    folder f;
    const std::string vs = f.value_sets();
    const std::string table = f.write("t.zt", region_table);
    f.write("host.MSG", "[general]\nlessreg=left over\n");
    // host.ini, host.abc and host.MSG all end in three characters that become MSG, so each reads
    // host.MSG.
    for (const std::string ini : {"host.ini", "host.abc", "host.MSG"}) {
        box_catcher catcher;
        host h;
        EXPECT_EQ(area_dialogue(h, table, vs, f.path(ini), f.path("out.zt")), 0) << ini;
        ASSERT_EQ(catcher.boxes.size(), 1u) << ini;
        EXPECT_EQ(catcher.boxes[0].text, "1 left over region") << ini;
    }
    box_catcher catcher;
    host h;
    // other.ini leads to other.MSG, which does not exist, so the box shows the key name lessreg
    // instead of a word.
    EXPECT_EQ(area_dialogue(h, table, vs, f.path("other.ini"), f.path("out.zt")), 0);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].text, "1 lessreg region") << "no message file: the key's name";
}

// A failed apply keeps the user's aggregation: the host can name another
// output and apply again, which writes what a first apply writes. The
// group of a and b takes b's PRECISION: 1 + 0.5 is 1.5.
TEST(Srvalues, AFailedApplyKeepsTheAggregationForARepeat) {
    // The area's cells are the sums of a and b per year: 1 + 0.5 is 1.5 and 2 + 0.5 is 2.5, kept
    // to one decimal.
    folder f;
    const std::string vs = f.value_sets();
    const std::string table =
        f.write("tenths.zt", header("\"region\"", "\"year\"",
                                    "VALUES(\"region\")=\"a\",\"b\",\"d\";\nVALUES(\"year\")=\"2020\",\"2021\";\n"
                                    "DOMAIN(\"region\")=\"REGION\";\nPRECISION(\"region\",\"b\")=1;\n"
                                    "DATA=\n1 2 \n0.5 0.5 \n500 600;\n"));
    // Loads, aggregates by Area and marks North and every year. A failing ASSERT leaves only this
    // lambda.
    auto choose = [&](host& h) {
        ASSERT_EQ(h.getvalue(table, "", vs, "host.ini", 0), 0);
        choose_area(h);
        h.select(0, {0});
        h.select_all(1);
    };
    std::string first;
    {
        host h;
        choose(h);
        ASSERT_EQ(h.srvalues(7, f.path("first.zt")), 0);
        first = read_bytes(f.path("first.zt"));
    }
    const std::string area = R"([{"source":"region","name":"Area","values":["North"],"feeds":[["a","b"]]},
                                 {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])";
    check_table(table, f.path("first.zt"), area);
    // Checks only the part from DATA= on, where the summed cells are.
    const std::string data = first.substr(first.find("DATA="));
    EXPECT_NE(data.find("1.5 "), std::string::npos) << data;
    // 2.5 is the last cell, so it ends the block with the semicolon.
    EXPECT_NE(data.find("2.5;"), std::string::npos) << data;

    host h;
    choose(h);
    // The missing folder fails with 400 and keeps the aggregation.
    EXPECT_EQ(h.srvalues(7, f.path("missing/out.zt")), 400);
    write_bytes(f.path("full.zt"), "old");
    {
        // The 100-byte cap makes the write fail; the capped file keeps its old content.
        testing_support::file_size_limit full(100);
        EXPECT_EQ(h.srvalues(7, f.path("full.zt")), 400);
    }
    EXPECT_EQ(read_bytes(f.path("full.zt")), "old");
    // The list still shows the grouped value after both failures.
    EXPECT_EQ(h.items(0), std::vector<std::string>{"North"}) << "the aggregated variable is still shown";
    EXPECT_EQ(h.srvalues(7, f.path("again.zt")), 0);
    // The repeat writes exactly what the first host's first apply wrote.
    EXPECT_EQ(read_bytes(f.path("again.zt")), first);
}

// region with codes A, B, D shown as set by PRESTEXT.
std::string coded_region(int prestext) {
    // prestext is written as PRESTEXT's number for region; only region gets CODES.
    return header("\"region\"", "\"year\"",
                  "VALUES(\"region\")=\"a\",\"b\",\"d\";\nCODES(\"region\")=\"A\",\"B\",\"D\";\n"
                  "PRESTEXT(\"region\")=" + std::to_string(prestext) + ";\nVALUES(\"year\")=\"2020\",\"2021\";\n"
                  "DOMAIN(\"region\")=\"region\";\nDATA=\n1 2 \n30 40 \n500 600;\n");
}

// Checks which phases each state refuses, the naming of a grouping and the undo.
TEST(Srvalues, NamesUndoAndRefusedPhases) {
    folder f;
    const std::string vs = f.value_sets();
    const std::string coded = f.write("coded.zt", coded_region(1));
    host h;
    EXPECT_EQ(h.srvalues(2), ops_no_state) << "no dialogue";
    ASSERT_EQ(h.getvalue(coded, "", vs, "host.ini", 0), 0);
    // Before a variable has been taken by phase 2, phases 3, 4, 5 and 11 have no state to act on.
    for (int phase : {3, 4, 5, 11}) EXPECT_EQ(h.srvalues(phase), ops_no_state) << "no variable chosen, phase " << phase;
    // Nothing is picked in hvars yet.
    EXPECT_EQ(h.srvalues(2), ops_names_nothing) << "hvars has no current item";
    host_support::add_item(h.hvars, "nosuch");
    h.pick("nosuch");
    EXPECT_EQ(h.srvalues(2), ops_names_nothing) << "the item names no variable";
    ASSERT_EQ(h.srvalues(1), 0);
    h.pick("region");
    // region has codes and PRESTEXT 1, so phase 2 answers ops_shows_codes instead of 0.
    EXPECT_EQ(h.srvalues(2), ops_shows_codes);
    // Naming (6) and undo (9) need a grouping that phase 4 has built.
    EXPECT_EQ(h.srvalues(6, "", "x"), ops_no_state) << "no grouping built yet";
    EXPECT_EQ(h.srvalues(9), ops_no_state);
    // The current item is still region, which is not one of the groupings.
    EXPECT_EQ(h.srvalues(4), ops_names_nothing) << "the current item names no grouping";
    ASSERT_EQ(h.srvalues(3), 0);
    h.pick("Area");
    ASSERT_EQ(h.srvalues(4), 0);
    struct name_case {
        const char* name;
        int result;
    } names[] = {{"", 93}, {"  ", 93}, {"a\"b", 94}, {"year", 96}};
    for (const auto& c : names) EXPECT_EQ(h.srvalues(6, "", c.name), c.result) << "name [" << c.name << "]";
    // Undoes the grouping once; a second undo finds nothing.
    EXPECT_EQ(h.srvalues(9), 0);
    EXPECT_EQ(h.srvalues(9), ops_no_state) << "nothing left to undo";

    // An item of hvars over 259 characters names nothing.
    const intptr_t long_item = host_support::add_item(h.hvars, std::string(260, 'r'));
    ASSERT_EQ(zen_send_message(h.hvars, LB_SETCURSEL, static_cast<uintptr_t>(long_item), 0), long_item);
    EXPECT_EQ(h.srvalues(2), ops_names_nothing);
    // The year entry is added to hvars again so it can be picked.
    host_support::add_item(h.hvars, "year");
    h.pick("year");
    EXPECT_EQ(h.srvalues(2), 0) << "a variable with PRESTEXT 1 and no codes";

    // Built again after the undo and named by the host.
    h.pick("region");
    ASSERT_EQ(h.srvalues(2), ops_shows_codes);
    h.pick("Area");
    ASSERT_EQ(h.srvalues(4), 0);
    ASSERT_EQ(h.srvalues(6, "", "Zone"), 0);
    EXPECT_EQ(h.items(0), std::vector<std::string>{"North"});
    h.select(0, {0});
    h.select_all(1);
    // getvalue's apply refuses while an aggregation is pending; phase 7 writes it.
    EXPECT_EQ(h.apply(f.path("zone.zt")), ops_no_state) << "getvalue cannot apply an aggregation";
    EXPECT_EQ(h.srvalues(7, f.path("zone.zt")), 0);
    check_table(coded, f.path("zone.zt"),
                R"([{"source":"region","name":"Zone","values":["North"],"feeds":[["a","b"]]},
                    {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])");
}

// With PRESTEXT 0, phase 2 does not report codes, but phase 5 still switches the list to them.
TEST(Srvalues, PrestextZeroIsNotCodesAndTheSwitchShowsThem) {
    folder f;
    const std::string vs = f.value_sets();
    const std::string coded = f.write("coded0.zt", coded_region(0));
    host h;
    ASSERT_EQ(h.getvalue(coded, "", vs, "host.ini", 0), 0);
    ASSERT_EQ(h.srvalues(1), 0);
    h.pick("region");
    EXPECT_EQ(h.srvalues(2), 0);
    EXPECT_EQ(h.srvalues(5), 0);
    // The list shows the codes A, B and D, not the values a, b and d.
    EXPECT_EQ(h.items(0), (std::vector<std::string>{"A", "B", "D"}));
}

// getcodes on a second host fills only the lists of variables with CODES and leaves the first
// host's dialogue alone.
TEST(Getcodes, FillsTheListsOfCodedVariablesOnly) {
    folder f;
    const std::string table = f.write("t.zt", region_table);
    const std::string coded = f.write("c.zt", header("\"region\"", "\"year\"",
                                                       "VALUES(\"region\")=\"a\",\"b\";\n"
                                                       "VALUES(\"year\")=\"2020\",\"2021\";\nCODES(\"year\")=\"Y0\",\"Y1\";\n"
                                                       "DATA=\n1 2 \n3 4;\n"));
    host h;
    ASSERT_EQ(h.load(table), 1000);
    host other;
    EXPECT_EQ(other.getcodes(coded), 0);
    // region has no CODES, so its list stays empty.
    EXPECT_TRUE(other.items(0).empty());
    EXPECT_EQ(other.items(1), (std::vector<std::string>{"Y0", "Y1"}));
    // A missing file gives 400, as load does.
    EXPECT_EQ(other.getcodes(f.path("missing.zt")), 400);
    // The dialogue of the first host is as it was.
    h.select_all(0);
    h.select_all(1);
    EXPECT_EQ(h.apply(f.path("out.zt")), 0);
    check_table(table, f.path("out.zt"),
                R"([{"source":"region","name":"region","values":["a","b","d"],"feeds":[["a"],["b"],["d"]]},
                    {"source":"year","name":"year","values":["2020","2021"],"feeds":[["2020"],["2021"]]}])");
}

// Counts open descriptors before and after a run through every call: loads, reloads, failed and
// successful applies, ends, aggregation and getcodes. The two counts must match.
TEST(Dialogue, NoDescriptorStaysOpen) {
    folder f;
    const std::string vs = f.value_sets();
    const std::string table = f.write("t.zt", region_table);
    const int before = host_support::open_descriptors();
    {
        host h;
        ASSERT_EQ(h.getvalue(table, "", vs, "host.ini", 0), 0);
        // Loading again while a dialogue is open replaces it; the descriptor count at the end
        // shows the first was released.
        ASSERT_EQ(h.load(table, vs), 0) << "a second load releases the first";
        h.select_all(0);
        h.select_all(1);
        // The failed apply is followed by a successful one on the same dialogue.
        EXPECT_EQ(h.apply(f.path("missing/o.zt")), 400);
        EXPECT_EQ(h.apply(f.path("o.zt")), 0);
        ASSERT_EQ(h.load(table, vs), 0);
        EXPECT_EQ(h.getvalue("", "", "", "", 3), 0);
        ASSERT_EQ(h.load(table, vs), 0);
        choose_area(h);
        h.select(0, {0});
        // Only North is marked; year's marks are left as phase 4 left them.
        EXPECT_EQ(h.srvalues(7, f.path("a.zt")), 0);
        EXPECT_EQ(h.srvalues(8), 0);
        EXPECT_EQ(h.getcodes(table), 0);
    }
    EXPECT_EQ(host_support::open_descriptors(), before);
}

// Two host threads, each with its own dialogue open at the same time.
TEST(Dialogue, EachHostThreadKeepsItsOwnDialogue) {
    // Four threads, each with its own host, load, mark and apply at once. Every output must equal
    // the single-threaded one.
    folder f;
    const std::string table = f.write("three.zt", three_table);
    const std::string expected = direct_apply(table, f.path("direct.zt"));
    // result is written by the thread and read only after join.
    auto run = [&](const std::string& out, int& result) {
        host h;
        result = h.load(table);
        if (result != 1000) return;
        mark_selection(h);
        result = h.apply(out);
    };
    // Starts at -1, so a thread that never wrote its result fails the check.
    std::vector<int> results(4, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // std::ref is needed because std::thread copies its arguments, and a copy cannot bind to
        // run's int&.
        threads.emplace_back(run, f.path("t" + std::to_string(i) + ".zt"), std::ref(results[i]));
    }
    // Every thread is joined before results and files are read.
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_EQ(read_bytes(f.path("t" + std::to_string(i) + ".zt")), expected) << i;
    }
}

}  // namespace

// The allocation that a limited address space refuses returns null, as it
// does without the sanitizers, instead of ending the test.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
// The same option for thread-sanitizer builds; each sanitizer runtime reads only its own hook.
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
