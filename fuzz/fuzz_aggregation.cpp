// An aggregation file through aggvalues, grouping the first variable of a
// table, and the result read back with its cells.
#include "batch/selvalues.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "fuzz_support.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = fuzz_dir();
    static const bool written = platform::write_file(
        dir + "/in.zt",
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=1;"
        "STUB=\"region\",\"sex\";HEADING=\"year\";VALUES(\"region\")=\"a\",\"b\",\"c\",\"d\";"
        "VALUES(\"sex\")=\"m\",\"f\";VALUES(\"year\")=\"2000\",\"2001\";CODES(\"region\")=\"A\",\"B\",\"C\",\"D\";"
        "MAP(\"region\")=\"regions\";DATA=\n1 2 \n3 4 \n5 6 \n7 \"..\" \n9 10 \n11 12 \n13 14 \n15 \"-\";");
    (void)written;
    const std::string path = fuzz_file("fuzz.agg", data, size);
    platform::profile_cache_clear();
    const std::string in = dir + "/in.zt", out = dir + "/agg_out.zt";
    platform::remove_file(out);
    // The chosen groups: the first one, or the first two.
    const std::string selection = "A;" + path + (size % 2 ? ";1" : ";1,2");
    const int r = aggvalues(in.c_str(), out.c_str(), "and;by;", dir.c_str(), selection.c_str(), "1,2", "1,2",
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, 0, "", 0);
    if (r == 0) {
        // What aggvalues wrote is a table, cells and all.
        auto back = platform::stream::open(out, "r");
        zt_table table = new_table();
        if (!back || metain(*back, table) != 0 || read_data(table, *back) != 0) __builtin_trap();
    }
    return 0;
}
