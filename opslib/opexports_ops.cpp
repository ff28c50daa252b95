// The operation exports as the interactive library offers them. calcvalues,
// valueorder and variableorder are the operations' own; pivot takes the
// host's INI file, whose Global section gives the title words.
#include <string>

#include "operations/opexports.h"
#include "opslib/ops_state.h"
#include "opslib/zenops.h"

extern "C" int pivot(const char* in, const char* out, int PivotAlt, const char* UnitVar, const char* ini) {
    return ops_guarded([&] {
        return pivot_table(c_text(in), c_text(out), PivotAlt, c_text(UnitVar), {.words = {}, .ini_path = c_text(ini)});
    });
}
