// A time-split query through zenrun's query runner: the [Files] section and
// the function are fixed ahead of the fuzzed keys and sections (the runner
// takes the first of each section), the first byte choosing quarters or
// months; the table's heading variable holds twelve periods, and a split
// table that is written reads back with its cells.
#include "batch/zenrun.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/tablecopy.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = fuzz_dir();
    static const bool written = platform::write_file(
        dir + "/in.zt",
        "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";DECIMALS=0;"
        "STUB=\"region\";HEADING=\"Time\";VALUES(\"region\")=\"a\",\"b\";"
        "VALUES(\"Time\")=\"p1\",\"p2\",\"p3\",\"p4\",\"p5\",\"p6\",\"p7\",\"p8\",\"p9\",\"p10\",\"p11\",\"p12\";"
        "CODES(\"Time\")=\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\";"
        "PRECISION(\"Time\",\"p2\")=2;CELLNOTE(\"a\",\"p1\")=\"n\";\nDATA=\n"
        "1 2 3 4 5 6 7 8 9 10 11 12 \n13 14 15 16 17 18 19 20 21 22 23 24;");
    (void)written;
    const std::string out = dir + "/split.zt";
    platform::remove_file(out);
    const std::string path = dir + "/split.ini";
    if (size == 0) return 0;
    const char* function = data[0] % 2 ? "splitmonths" : "splitquarters";
    platform::write_file(path, "[Files]\nInfile=" + dir + "/in.zt\nOutfile=" + out + "\nErrorfile=" + dir +
                                   "/status.txt\n[Query]\nFunction=" + function + "\n" +
                                   fuzz_text(data + 1, size - 1));
    if (run_query(path) == 0 && platform::file_exists(out)) {
        // A split table that reads is whole: its cells are all there.
        auto back = platform::stream::open(out, "r");
        zt_table table = new_table();
        if (!back || metain(*back, table) != 0) __builtin_trap();
        if (count_cells(table) <= (1 << 20) && read_data(table, *back) != 0) __builtin_trap();
    }
    return 0;
}
