// One call of utbild or utbild2 as a host makes it, for the tests of the
// grid files: through the shared library or the static one, whichever the
// test links.
#pragma once

#include <string>
#include <vector>

#include "opslib/zenops.h"
#include "support/test_support.h"
#include "support/tool_support.h"

namespace testing_support {

// One call of utbild or utbild2 with its arguments, defaults as a host
// passes them.
struct grid_call {
    std::string dir;
    std::string in, grid, foot, notes, graph = "*", graph2, ini, decsep = ".", textdelim = "\"";
    int iteration = 1, suppress = 0, maxcols = 0, maxlines = 0, doublecol = 0, thousands = 0, rounding = 0,
        noteplace = 0;
    char info[ZENOPS_INFO_SIZE] = "untouched";
    char infofile[ZENOPS_INFOFILE_SIZE] = "untouched";

    explicit grid_call(const std::string& name) : dir(testing_support::scratch_dir("grid_" + name)) {
        grid = dir + "/grid.txt";
        foot = dir + "/foot.txt";
        notes = dir + "/plain-notes.txt";
        graph2 = dir + "/second.mtx";
        ini = dir + "/host.ini";
        testing_support::write_bytes(ini, "[Global]\nby=by\nand=and\n");
    }
    std::string table(const std::string& text, const std::string& name = "in.zt") {
        in = dir + "/" + name;
        testing_support::write_bytes(in, text);
        return in;
    }
    int utbild() {
        return ::utbild(in.c_str(), grid.c_str(), foot.c_str(), info, ini.c_str(), notes.c_str(), decsep.c_str(),
                        infofile, graph.c_str(), textdelim.c_str(), iteration, suppress, maxcols, maxlines, doublecol,
                        graph2.c_str(), thousands, rounding, noteplace);
    }
    int utbild2() {
        return ::utbild2(in.c_str(), grid.c_str(), foot.c_str(), info, ini.c_str(), decsep.c_str(), graph.c_str(),
                         textdelim.c_str(), iteration, suppress, maxcols, maxlines, doublecol, graph2.c_str(),
                         thousands, rounding, noteplace);
    }
    std::string bytes() const { return testing_support::read_bytes(grid); }
    std::vector<std::string> info_numbers() const { return testing_support::split_on(info, '\t'); }
};

}  // namespace testing_support
