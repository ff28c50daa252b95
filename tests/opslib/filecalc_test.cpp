// The file calculation played by a host: tabsel's catalogue of a folder,
// the match table chosen in phase 2 and the names applied in phase 1, the
// constant of phase 4, the link and the overlay, and their refusals; the
// written tables read back by the independent checker.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "opslib/codes.h"
#include "opslib/host_support.h"
#include "support/failure_support.h"
#include "support/test_support.h"

using host_support::add_item;
using host_support::check_table;
using host_support::host;
using testing_support::write_bytes;
namespace fs = std::filesystem;

namespace {

// A region by year table; `rest` before STUB (TITLE, UNITS ...).
std::string region_table(const std::string& rest, const std::string& regions = "\"north\",\"south\"",
                         const std::string& data = "1 2 \n3 4") {
    return "CHARSET=\"ANSI\";\nMATRIX=\"F1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"F\";\n" + rest +
           "CONTENTS=\"Population\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\nVALUES(\"region\")=" +
           regions + ";\nVALUES(\"year\")=\"2000\",\"2001\";\nDATA=\n" + data + ";\n";
}

// A table whose regions are the nameless variable: it has no UNITS.
std::string nameless_table() {
    return "CHARSET=\"ANSI\";\nMATRIX=\"F1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"F\";\nTITLE=\"N\";\n"
           "CONTENTS=\"C\";\nUNITS=\"x\";\nDECIMALS=0;\nSTUB=\"$$SORT\";\nHEADING=\"year\";\n"
           "VALUES(\"$$SORT\")=\"north\",\"south\";\nVALUES(\"year\")=\"2000\",\"2001\";\nDATA=\n1 2 \n3 4;\n";
}

struct folder {
    std::string dir;
    std::string tables = dir + "/tables";
    std::string in, out = dir + "/out.zt";
    // Under the build tree, or (shared) where another user may reach it.
    explicit folder(bool shared = false)
        : dir(shared ? testing_support::shared_scratch_dir("filecalc_shared") : testing_support::scratch_dir("filecalc")) {
        fs::create_directories(tables);
        in = write("in.zt", region_table("TITLE=\"In\";\nUNITS=\"persons\";\n"));
        write("tables/t1.zt", region_table("TITLE=\"A\";\nUNITS=\"persons\";\n"));
        write("tables/t2.zt", region_table("DESCRIPTION=\"B\";\nUNITS=\"persons\";\n"));
        write("tables/t3.zt", region_table("UNITS=\"persons\";\n"));
        // A table of other regions: a link appends them.
        write("tables/t5.zt", region_table("TITLE=\"E\";\nUNITS=\"persons\";\n", "\"east\",\"west\"", "5 6 \n7 8"));
    }
    std::string write(const std::string& name, const std::string& text) const {
        write_bytes(dir + "/" + name, text);
        return dir + "/" + name;
    }
};

// The message boxes shown, answered OK.
struct box_catcher {
    std::vector<std::string> boxes;
    static int answer(void* context, const char* text, const char* caption, unsigned int) {
        static_cast<box_catcher*>(context)->boxes.push_back(std::string(text) + "|" + caption);
        return IDOK;
    }
    box_catcher() { zenops_set_message_box_handler(&answer, this); }
    ~box_catcher() { zenops_set_message_box_handler(nullptr, nullptr); }
};

void pick(host& h, const std::string& file) {
    const auto items = h.variables();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].rfind(file + "\t", 0) == 0) {
            ASSERT_EQ(zen_send_message(h.hvars, LB_SETCURSEL, i, 0), static_cast<intptr_t>(i));
            return;
        }
    }
    // A table the catalogue does not list, as a host may offer it.
    const intptr_t at = add_item(h.hvars, file);
    ASSERT_EQ(zen_send_message(h.hvars, LB_SETCURSEL, static_cast<uintptr_t>(at), 0), at);
}

const char* const region_year = R"({"source":"region","name":"region","values":["north","south"],"feeds":[["north"],["south"]]},
                                   {"source":"year","name":"year","values":["2000","2001"],"feeds":[["2000"],["2001"]]})";

TEST(Tabsel, TheCatalogueListsTheTablesWithATitle) {
    folder f(true);
    const std::string locked = f.write("tables/t4.zt", region_table("TITLE=\"D\";\nUNITS=\"persons\";\n"));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    // As a user who may not read t4.zt.
    auto listing = [&]() -> int {
        box_catcher boxes;
        host h;
        if (h.tabsel(f.tables, f.in, "", 0, 41) != 0) return 1;
        if (h.variables() != std::vector<std::string>{"t1.zt\tA", "t2.zt\tB"}) return 2;
        if (boxes.boxes != std::vector<std::string>{"Cannot open zt-file|Error"}) return 3;
        return h.tabsel("", "", "", 3, 41) == 0 ? 0 : 4;
    };
    const int r = geteuid() == 0 ? testing_support::run_as(testing_support::plain_user, listing) : listing();
    EXPECT_EQ(r, 0) << "1 the load failed, 2 other items, 3 other boxes, 4 the end failed";

    // No table of the folder fits: 91; a table without UNITS: 91.
    host h;
    const std::string other = f.write("other.zt", region_table("TITLE=\"O\";\nUNITS=\"persons\";\n", "\"x\"", "1 2"));
    EXPECT_EQ(h.tabsel(f.tables, other, "", 0, 41), ops_no_fit);
    EXPECT_TRUE(h.variables().empty());
    EXPECT_EQ(h.tabsel(f.tables, f.write("nounits.zt", nameless_table()), "", 0, 41), ops_no_fit);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 2, 41), ops_no_state) << "a table without UNITS is not kept";
    EXPECT_EQ(h.tabsel(f.dir + "/empty", f.in, "", 0, 41), ops_no_fit) << "a folder without tables";
    const std::string short_table =
        f.write("short.zt", region_table("TITLE=\"S\";\nUNITS=\"persons\";\n", "\"north\",\"south\"", "1 2 3"));
    EXPECT_EQ(h.tabsel(f.tables, short_table, "", 0, 41), 100);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 2, 41), ops_no_state) << "nothing held after a short DATA block";
    const std::string infinite_table =
        f.write("inf.zt", region_table("TITLE=\"S\";\nUNITS=\"persons\";\n", "\"north\",\"south\"", "1 2 3 inf"));
    EXPECT_EQ(h.tabsel(f.tables, infinite_table, "", 0, 41), 190);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 2, 41), ops_no_state) << "nothing held after a cell that is no number";
}

// The load lists the tables for any option, those that fit as an overlay
// for one outside 61 and 71; only the phases that calculate refuse such an
// option.
TEST(Tabsel, ALoadTakesAnyOption) {
    folder f;
    host h;
    EXPECT_EQ(h.tabsel(f.tables, f.dir + "/missing.zt", "", 0, 50), 400);
    EXPECT_EQ(h.tabsel(f.tables, f.write("nounits.zt", nameless_table()), "", 0, 50), ops_no_fit);
    const std::string warned = "DESCRIPTION=\"x\";\n" + region_table("TITLE=\"W\";\nDESCRIPTION=\"y\";\nUNITS=\"p\";\n");
    EXPECT_EQ(h.tabsel(f.tables, f.write("warned.zt", warned), "", 0, 50), 105);
    ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 50), 0);
    EXPECT_EQ(h.variables(), (std::vector<std::string>{"t1.zt\tA", "t2.zt\tB"}));
    pick(h, "t1.zt");
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 2, 50), ops_no_state);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 4, 50, "", "", "", "", "", "2", "u"), ops_no_state);
    EXPECT_FALSE(fs::exists(f.out));
    // The dialogue goes on with an option offered.
    ASSERT_EQ(h.tabsel(f.tables, "", f.out, 2, 41, "", "", "", "", "", "", "u"), ops_ask_one_value);
    ASSERT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "twice", "", "", "", "", "u"), 0);
    check_table(f.in, f.out, std::string("[") + region_year + R"(,{"scale":2}])");
}

// A title is read in the code page that a CHARSET before it gives (OEM
// without one); a CHARSET of neither kind ends the scan, the tables found
// before it listed. The files scanned are closed.
TEST(Tabsel, TheCatalogueReadsTitlesInTheirCodePage) {
    folder f;
    const std::string charset = "CHARSET=\"ANSI\";\n";  // region_table's first statement
    f.write("tables/t6.zt", region_table("TITLE=\"\x84\";\nUNITS=\"persons\";\n"));
    f.write("tables/t7.zt", region_table("TITLE=\"\x84\";\n" + charset + "UNITS=\"persons\";\n").substr(charset.size()));
    f.write("tables/t8.zt", "CHARSET=\"X\";\n" + region_table("TITLE=\"X\";\nUNITS=\"persons\";\n"));
    f.write("tables/t9.zt", region_table("TITLE=\"after the refusal\";\nUNITS=\"persons\";\n"));
    const int descriptors = host_support::open_descriptors();
    host h;
    ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 41), 0);
    EXPECT_EQ(h.variables(), (std::vector<std::string>{"t1.zt\tA", "t2.zt\tB", "t6.zt\t\x84", "t7.zt\t\xE4"}));
    EXPECT_EQ(h.tabsel("", "", "", 3, 41), 0);
    EXPECT_EQ(host_support::open_descriptors(), descriptors);
}

TEST(Tabsel, CalculationsWithTheMatchTable) {
    folder f;
    {
        host h;
        ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 41), 0);
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "calc", "In", "Match", "Sum"), ops_no_state)
            << "phase 1 before any phase 2";
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 2, 41), ops_names_nothing) << "no current item";
        pick(h, "t1.zt");
        ASSERT_EQ(h.tabsel(f.tables, "", f.out, 2, 41, "", "", "", "", "", "", "m"), ops_ask_three_values);
        EXPECT_FALSE(fs::exists(f.out));
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "calc", "In", "In", "Sum"), ops_value_used);
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "region", "In", "Match", "Sum"), ops_name_used);
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "calc", "In", " ", "Sum"), ops_name_blank);
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "ca\"lc", "In", "Match", "Sum"), ops_name_quote);
        ASSERT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "calc", "In", "Match#M", "Sum"), 0);
        check_table(f.in, f.out, std::string(R"([{"new":"calc","part":"stub","values":["In","Match","Sum"],
                                                 "codes":["In","M","Sum"],"scales":[1,1,2]},)") + region_year + "]");
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 41, "", "calc", "In", "Match", "Sum"), ops_no_state)
            << "no phase 2 since the last write";
        EXPECT_EQ(h.tabsel("", "", "", 3, 41), 0);
    }
    {
        // Mode u with UNITS: the new UNITS.
        host h;
        ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 42), 0);
        pick(h, "t2.zt");
        ASSERT_EQ(h.tabsel(f.tables, "", f.out, 2, 42, "", "", "", "", "", "", "u"), ops_ask_one_value);
        ASSERT_EQ(h.tabsel(f.tables, "", f.out, 1, 42, "", "difference", "", "", "", "", "u"), 0);
        check_table(f.in, f.out, std::string("[") + region_year + R"(,{"scale":0}])");
        EXPECT_NE(testing_support::read_bytes(f.out).find("UNITS=\"difference\";"), std::string::npos);
        // Another mode: the box, 200 and nothing written.
        fs::remove(f.out);
        box_catcher boxes;
        pick(h, "t1.zt");
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 2, 42, "", "", "", "", "", "", "x"), ops_no_memory);
        EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"Error muvde|atber"}));
        EXPECT_FALSE(fs::exists(f.out));
    }
}

TEST(Tabsel, AConstantAndThenAMatchTableOnATableWithoutUnits) {
    folder f;
    host h;
    EXPECT_EQ(h.tabsel(f.tables, f.in, f.out, 4, 61, "", "", "", "", "", "2.5", "u"), ops_no_state)
        << "a link takes no constant";
    EXPECT_EQ(h.tabsel(f.tables, f.in, f.out, 4, 43, "", "x", "", "", "", "abc", "u"), ops_name_blank)
        << "a constant that is no number";
    EXPECT_EQ(h.tabsel(f.tables, f.in, f.out, 4, 43, "", "per\"son", "", "", "", "2.5", "u"), ops_name_quote)
        << "the new UNITS text holds a quote";
    EXPECT_FALSE(fs::exists(f.out));
    ASSERT_EQ(h.tabsel(f.tables, f.in, f.out, 4, 43, "", "", "", "", "", "2.5", "u"), 0);
    check_table(f.in, f.out, std::string("[") + region_year + R"(,{"scale":2.5}])");
    // A table without UNITS (its regions the nameless variable) takes a
    // constant; with a match table in mode u it asks for a new variable
    // and its value.
    const std::string nameless = f.write("tables/nameless.zt", nameless_table());
    ASSERT_EQ(h.tabsel(f.tables, nameless, f.out, 4, 43, "", "", "", "", "", "2", "u"), 0);
    pick(h, "nameless.zt");
    ASSERT_EQ(h.tabsel(f.tables, "", f.out, 2, 41, "", "", "", "", "", "", "u"), ops_ask_variable_value);
    EXPECT_EQ(h.tabsel("", "", "", 3, 41), 0);
}

TEST(Tabsel, LinkAndOverlay) {
    folder f;
    {
        host h;
        ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 61), 0);
        EXPECT_EQ(h.variables(), (std::vector<std::string>{"t1.zt\tA", "t2.zt\tB", "t5.zt\tE"}));
        pick(h, "t5.zt");
        ASSERT_EQ(h.tabsel(f.tables, "", f.out, 2, 61), 0) << "a link is written by phase 2";
        const std::string text = testing_support::read_bytes(f.out);
        EXPECT_NE(text.find("VALUES(\"region\")=\"north\",\"south\",\"east\",\"west\";"), std::string::npos) << text;
        EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 61, "", "x", "a", "b"), ops_no_state);
    }
    host h;
    ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 71), 0);
    pick(h, "t1.zt");
    ASSERT_EQ(h.tabsel(f.tables, "", f.out, 2, 71), ops_overlay_needs_names) << "the same UNITS: names are needed";
    fs::remove(f.out);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "", "first", "second"), ops_name_blank);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "set", "first", "first"), ops_value_used);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "year", "first", "second"), ops_name_used);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "set", "fi\"rst", "second"), ops_name_quote);
    EXPECT_FALSE(fs::exists(f.out));
    ASSERT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "set", "first", "second"), 0);
    check_table(f.in, f.out, std::string(R"([{"new":"set","part":"stub","values":["first","second"],"scales":[1,1]},)") +
                                 region_year + "]");
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "set", "first", "second"), ops_no_state)
        << "no phase 2 since the write";
    // A pair that cannot be overlaid (only one with a nameless variable):
    // no result, 200, nothing written, and no names to apply.
    fs::remove(f.out);
    f.write("tables/nameless.zt", nameless_table());
    pick(h, "nameless.zt");
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 2, 71), ops_no_memory);
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "again", "first", "second"), ops_no_state);
    EXPECT_FALSE(fs::exists(f.out));
}

// An overlay of a table of other UNITS needs no names: phase 2 writes it,
// the two tables stacked on a new variable of their UNITS.
TEST(Tabsel, AnOverlayOfOtherUnitsIsWrittenByPhase2) {
    folder f;
    f.write("tables/kr.zt", region_table("TITLE=\"K\";\nUNITS=\"kronor\";\n", "\"north\",\"south\"", "10 20 \n30 40"));
    host h;
    ASSERT_EQ(h.tabsel(f.tables, f.in, "", 0, 71), 0);
    pick(h, "kr.zt");
    ASSERT_EQ(h.tabsel(f.tables, "", f.out, 2, 71), 0);
    check_table(f.in, f.out, std::string(R"([{"new":"$$SORT","part":"stub","values":["persons","kronor"],
                                             "scales":[1,10]},)") + region_year + "]");
    EXPECT_NE(testing_support::read_bytes(f.out).find("UNITS=\"\";"), std::string::npos) << "the UNITS are the new values";
    EXPECT_EQ(h.tabsel(f.tables, "", f.out, 1, 71, "", "set", "first", "second"), ops_no_state) << "nothing left to name";
    EXPECT_EQ(h.tabsel("", "", "", 3, 71), 0);
}

// A grid on one host thread and a file calculation on another, each run
// many times at once: each writes what it writes alone.
TEST(Threads, AGridAndAFileCalculationEachAsAlone) {
    folder f;
    const std::string grid = f.dir + "/grid.txt", foot = f.dir + "/foot.txt", notes = f.dir + "/notes-plain.txt";
    auto grid_once = [&](const std::string& to) {
        char info[ZENOPS_INFO_SIZE] = {}, infofile[ZENOPS_INFOFILE_SIZE] = {};
        return utbild(f.in.c_str(), to.c_str(), (to + ".foot").c_str(), info, "", (to + ".notes").c_str(), ".",
                      infofile, "*", "", 1, 0, 0, 0, 0, "", 0, 0, 0);
    };
    auto calculation_once = [&](host& h, const std::string& to) {
        if (h.tabsel(f.tables, f.in, "", 0, 41) != 0) return 1;
        pick(h, "t1.zt");
        if (h.tabsel(f.tables, "", to, 2, 41, "", "", "", "", "", "", "m") != ops_ask_three_values) return 2;
        if (h.tabsel(f.tables, "", to, 1, 41, "", "calc", "In", "Match", "Sum") != 0) return 3;
        zen_send_message(h.hvars, LB_RESETCONTENT, 0, 0);
        return h.tabsel("", "", "", 3, 41);
    };
    ASSERT_EQ(grid_once(grid), 0);
    host alone;
    ASSERT_EQ(calculation_once(alone, f.out), 0);
    const std::string grid_alone = testing_support::read_bytes(grid), calc_alone = testing_support::read_bytes(f.out);
    int grid_failures = 0, calc_failures = 0;
    std::thread grids([&] {
        for (int i = 0; i < 40; ++i) {
            const std::string to = f.dir + "/grid" + std::to_string(i) + ".txt";
            if (grid_once(to) != 0 || testing_support::read_bytes(to) != grid_alone) ++grid_failures;
        }
    });
    std::thread calculations([&] {
        host h;
        for (int i = 0; i < 40; ++i) {
            const std::string to = f.dir + "/calc" + std::to_string(i) + ".zt";
            if (calculation_once(h, to) != 0 || testing_support::read_bytes(to) != calc_alone) ++calc_failures;
        }
    });
    grids.join();
    calculations.join();
    EXPECT_EQ(grid_failures, 0);
    EXPECT_EQ(calc_failures, 0);
}

}  // namespace
