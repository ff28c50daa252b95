// The grid exports of the library: thin adapters from the host's C
// arguments to the grid export (exports/grid), which writes every file of
// one call as one set on the export road. The call's own files (its row's
// reads: the input, the host's INI and its message file) are the files no
// file of the grid may be written over; utbild lives with the reader's
// warnings that a load lives with, utbild2 with none. No exception leaves
// them.
#include "exports/grid/grid.h"
#include "opslib/codes.h"
#include "opslib/export_rows.h"
#include "opslib/ops_state.h"
#include "opslib/zenops.h"

namespace {

int utbild_call(utbild_request r, char* info, char* infofile) {
    r.reads = refused_files(ops_globals().ops);
    r.lives_with = r.second_form ? nullptr : filter_read_warnings;
    utbild_answer answer;
    const int code = run_utbild(r, answer);
    if (answer.info_set) copy_to_buffer(info, ZENOPS_INFO_SIZE, answer.info);
    if (answer.infofile_set) copy_to_buffer(infofile, ZENOPS_INFOFILE_SIZE, answer.infofile);
    return code;
}

}  // namespace
extern "C" int utbild(const char* in, const char* grid, const char* footfile, char* info, const char* ini,
                      const char* notesfile, const char* decsep, char* infofile, const char* graph,
                      const char* textdelim, int iteration, int suppress, int maxcols, int maxlines, int doublecol,
                      const char* graph2, int thousands, int rounding, int noteplace) {
    const auto call = [&] { return ops_call{.in = c_text(in), .ini = c_text(ini)}; };
    return ops_export_guarded("utbild", call, [&]() -> int {
        return utbild_call({.in = in, .grid = c_text(grid), .footfile = c_text(footfile), .ini = c_text(ini),
                            .notesfile = c_text(notesfile), .decsep = c_text(decsep), .graph = c_text(graph),
                            .textdelim = c_text(textdelim), .iteration = iteration, .suppress = suppress,
                            .maxcols = maxcols, .maxlines = maxlines, .doublecol = doublecol,
                            .graph2 = c_text(graph2), .thousands = thousands, .rounding = rounding,
                            .noteplace = noteplace},
                           info, infofile);
    });
}

extern "C" int utbild2(const char* in, const char* grid, const char* footfile, char* info, const char* ini,
                       const char* decsep, const char* graph, const char* textdelim, int iteration, int suppress,
                       int maxcols, int maxlines, int doublecol, const char* graph2, int thousands, int rounding,
                       int noteplace) {
    const auto call = [&] { return ops_call{.in = c_text(in), .ini = c_text(ini)}; };
    return ops_export_guarded("utbild2", call, [&]() -> int {
        return utbild_call({.second_form = true, .in = in, .grid = c_text(grid), .footfile = c_text(footfile),
                            .ini = c_text(ini), .decsep = c_text(decsep), .graph = c_text(graph),
                            .textdelim = c_text(textdelim), .iteration = iteration, .suppress = suppress,
                            .maxcols = maxcols, .maxlines = maxlines, .doublecol = doublecol,
                            .graph2 = c_text(graph2), .thousands = thousands, .rounding = rounding,
                            .noteplace = noteplace},
                           info, nullptr);
    });
}
