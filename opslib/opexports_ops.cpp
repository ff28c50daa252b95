// The operation exports as the interactive library offers them. calcvalues,
// valueorder and variableorder are the operations' own; pivot takes the
// host's INI file, whose Global section gives the title words.
#include <string>

#include "operations/opexports.h"
#include "opslib/codes.h"
#include "opslib/export_rows.h"
#include "opslib/ops_state.h"
#include "opslib/zenops.h"

extern "C" int pivot(const char* in, const char* out, int PivotAlt, const char* UnitVar, const char* ini) {
    const auto call = [&] { return ops_call{.in = c_text(in), .ini = c_text(ini)}; };
    return ops_export_guarded("pivot", call, [&]() -> int {
        // The operation refuses its input; the host's files are this library's.
        if (refused_output(ops_globals().ops, c_text(out))) return ops_file;
        return pivot_table(c_text(in), c_text(out), PivotAlt, c_text(UnitVar), {.words = {}, .ini_path = c_text(ini)});
    });
}
