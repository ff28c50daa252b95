// What the zenops exports share, seen by a host through libzenops.so: the
// names the library exports, and which reader warnings a load lives with.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "opslib/codes.h"
#include "opslib/host_support.h"
#include "support/library_names.h"
#include "support/test_support.h"

namespace {

// The shared library exports the names of its version script and no other.
TEST(Library, ExportsExactlyItsNames) {
    std::string out;
    ASSERT_EQ(testing_support::run_command("nm -D --defined-only " ZEN_BINARY_DIR "/libzenops.so 2>&1", out), 0) << out;
    std::set<std::string> exported;
    std::istringstream lines(out);
    for (std::string address, kind, name; lines >> address >> kind >> name;) {
        if (kind == "T" || kind == "W" || kind == "D" || kind == "B") exported.insert(name);
    }
    // The global names of the version script: the rows and the exports
    // without a row, which ExportedNames holds to the script.
    const std::set<std::string> listed = library_names::map_names(library_names::map_path(library_names::library::zenops));
    EXPECT_EQ(exported, listed) << out;
}

// The tests of this folder are a host: what they call is the shared
// library's, not a copy linked into the test.
TEST(Library, TheTestsCallTheSharedLibrary) {
    for (const void* f : {reinterpret_cast<const void*>(&getvalue), reinterpret_cast<const void*>(&srvalues),
                          reinterpret_cast<const void*>(&zen_send_message),
                          reinterpret_cast<const void*>(&zenops_set_message_box_handler)}) {
        Dl_info info{};
        ASSERT_NE(dladdr(f, &info), 0);
        EXPECT_NE(std::string(info.dli_fname).find("libzenops.so"), std::string::npos) << info.dli_fname;
    }
}

// A load lives with the reader's warnings that a selection can (its code
// is the result, plus 1000 when no value set fits), and with the errors of
// a MAP( and a DEFAULT-GRAPH statement, read past to the whole table; it
// ends at any other code, keeping nothing.
TEST(LoadWarnings, SomeAreLivedWithAndTheRestEndTheLoad) {
    const std::string dir = testing_support::scratch_dir("warnings");
    auto table = [](const std::string& before_values, const std::string& data = "DATA=\n1 2 \n3 4;\n") {
        return "CHARSET=\"ANSI\";\nMATRIX=\"W1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Warnings\";\n"
               "CONTENTS=\"Population\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\n" +
               before_values + "VALUES(\"region\")=\"a\",\"b\";\nVALUES(\"year\")=\"2020\",\"2021\";\n" + data;
    };
    struct warning_case {
        const char* name;
        std::string text;
        int result;
        bool kept;
    } cases[] = {
        {"no warning", table(""), 1000, true},
        {"105 a second DESCRIPTION", table("DESCRIPTION=\"x\";\nDESCRIPTION=\"y\";\n"), 1105, true},
        {"109 CODES of no variable", table("CODES(\"nosuch\")=\"x\";\n"), 109, false},
        {"138 SHOWDECIMALS above 6", table("SHOWDECIMALS=9;\n"), 1138, true},
        {"156 INFOFILE without text", table("INFOFILE=1;\n"), 1156, true},
        {"180 no DATA", table("", ""), 180, false},
        {"164 MAP( without text", table("MAP(\"region\")=;\n"), 1164, true},
        {"187 DEFAULT-GRAPH above 10", table("DEFAULT-GRAPH=11;\n"), 1187, true},
    };
    for (const auto& c : cases) {
        const std::string in = dir + "/t.zt";
        testing_support::write_bytes(in, c.text);
        host_support::host h;
        EXPECT_EQ(h.load(in), c.result) << c.name;
        EXPECT_EQ(h.items(0).size(), c.kept ? 2u : 0u) << c.name;
        char zoom[ZENOPS_ZOOMVAR_SIZE] = {};
        EXPECT_EQ(zoomvar("region", zoom), c.kept ? 0 : ops_no_state) << c.name << ": the dialogue is open";
        EXPECT_EQ(h.getvalue("", "", "", "", 3), 0) << c.name;
    }
}

// A cell that is no finite number is refused by every call that loads the
// cells with 190, as a NUL byte in a cell is with 180, and nothing is
// written. The selection and the calculation keep the dialogue for
// another try.
TEST(LoadCells, ACellThatIsNoFiniteNumberIsRefusedAsANulByteIs) {
    const std::string dir = testing_support::scratch_dir("non_finite_loads");
    const std::string in = dir + "/t.zt", out = dir + "/out.zt", ini = dir + "/host.ini";
    auto table = [](const std::string& last_cell) {
        return "CHARSET=\"ANSI\";\nMATRIX=\"W1\";\nSUBJECT-AREA=\"Test\";\nSUBJECT-CODE=\"T\";\nTITLE=\"Cells\";\n"
               "CONTENTS=\"Population\";\nUNITS=\"persons\";\nDECIMALS=0;\nSTUB=\"region\";\nHEADING=\"year\";\n"
               "VALUES(\"region\")=\"a\",\"b\";\nVALUES(\"year\")=\"2020\",\"2021\";\nDATA=\n1 2 \n3 " +
               last_cell + ";\n";
    };
    // Each call on the table in `in`, writing `out`.
    struct call_case {
        const char* name;
        std::function<int()> call;
    };
    const call_case calls[] = {
        {"getvalue",
         [&] {
             host_support::host h;
             if (h.load(in, "", ini) != 1000) return -1;
             h.select_all(0);
             h.select_all(1);
             return h.apply(out);
         }},
        {"bvalue",
         [&] {
             host_support::host h;
             if (h.bvalue(in, "", ini, 0, 0, "", 0, nullptr) != 0) return -1;
             h.select(0, {0, 1});
             std::string value = "s";
             return h.bvalue("", out, "", 2, 18, "m", 1, value.data());
         }},
        {"chgtxtcontents", [&] { return chgtxtcontents(in.c_str(), out.c_str(), "x", ini.c_str()); }},
    };
    testing_support::write_bytes(ini, "");
    for (const call_case& c : calls) {
        SCOPED_TRACE(c.name);
        testing_support::write_bytes(in, table("4"));
        ASSERT_EQ(c.call(), 0);
        ASSERT_TRUE(std::filesystem::remove(out));
        testing_support::write_bytes(in, table("4" + std::string(1, '\0')));
        EXPECT_EQ(c.call(), 180);
        EXPECT_FALSE(std::filesystem::exists(out));
        for (const char* cell : {"1e999", "-1e999", "inf", "nan", "-1e19", "1e-30"}) {
            SCOPED_TRACE(cell);
            testing_support::write_bytes(in, table(cell));
            EXPECT_EQ(c.call(), 190);
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

}  // namespace
