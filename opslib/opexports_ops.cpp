// The operation exports as the interactive library offers them. calcvalues,
// valueorder and variableorder are the operations' own; pivot takes the
// host's INI file, whose Global section gives the title words.
#include <new>
#include <string>

#include "operations/opexports.h"
#include "opslib/zenops.h"
#include "platform/c_text.h"

namespace {
}  // namespace

extern "C" int pivot(const char* in, const char* out, int PivotAlt, const char* UnitVar, const char* ini) {
    try {
        return pivot_table(c_text(in), c_text(out), PivotAlt, c_text(UnitVar), {{}, c_text(ini)});
    } catch (const std::bad_alloc&) {
        return opexport_no_result;
    }
}
