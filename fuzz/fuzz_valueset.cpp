// A value-set file, and its paired line files, through the registry of a
// value-set folder and the text/code switch of a table whose DOMAIN it
// serves; a switched table that is written reads back. The input holds the
// three files one after the other, cut at "\n--\n".
#include <cstdio>
#include <filesystem>

#include "core/reader/reader.h"
#include "fuzz_support.h"
#include "operations/opexports.h"
#include "operations/valuesets.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = fuzz_dir();
    const std::string sets = dir + "/sets";
    static const bool written = [&] {
        std::filesystem::create_directories(sets);
        platform::write_file(sets + "/regions.agg", "[Aggreg]\nName=area\n1=N\n[Aggtext]\n1=North\n[N]\n1=01\n");
        return platform::write_file(
            dir + "/in.zt",
            "MATRIX=\"M\";SUBJECT-AREA=\"A\";SUBJECT-CODE=\"C\";TITLE=\"t\";CONTENTS=\"c\";UNITS=\"u\";"
            "DECIMALS=0;STUB=\"region\";HEADING=\"sex\";VALUES(\"region\")=\"01\",\"02\",\"03\";"
            "VALUES(\"sex\")=\"m\",\"f\";CODES(\"sex\")=\"M\",\"F\";DOMAIN(\"region\")=\"REG\";"
            "DOMAIN(\"sex\")=\"SEX\";DATA=\n1 2 \n3 4 \n5 6;");
    }();
    (void)written;
    const std::vector<std::string> parts = fuzz_parts(data, size, 3);
    platform::write_file(sets + "/fuzz.vs", parts[0]);
    platform::write_file(sets + "/fuzz.vsc", parts[1]);
    platform::write_file(sets + "/fuzz.vsn", parts[2]);
    platform::profile_cache_clear();

    int code = 0;
    (void)varreg_struct(sets, code);
    const std::string in = dir + "/in.zt", out = dir + "/vs_out.zt";
    platform::remove_file(out);
    char vsfile[260] = {};
    char domain[257] = {};
    int r = ctvaluesweb(in.c_str(), sets.c_str(), out.c_str(), 0, vsfile, size % 2 ? "22" : "11", domain);
    if (r == opexport_choose_set) {
        std::snprintf(vsfile, sizeof vsfile, "%s", "fuzz.vs");
        r = ctvaluesweb(in.c_str(), sets.c_str(), out.c_str(), 5, vsfile, "22", domain);
    }
    if (r == 0) {
        // What the switch wrote reads again.
        auto back = platform::stream::open(out, "r");
        zt_table table = new_table();
        if (!back || metain(*back, table) != 0) __builtin_trap();
    }
    return 0;
}
