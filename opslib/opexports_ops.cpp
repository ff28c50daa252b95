// The operation exports as the interactive library offers them. calcvalues,
// valueorder and variableorder are the operations' own; pivot takes the
// host's INI file, whose Global section gives the title words.
#include <new>
#include <string>

#include "operations/opexports.h"
#include "opslib/zenops.h"

namespace {
std::string text_of(const char* text) { return text == nullptr ? std::string() : std::string(text); }
}  // namespace

extern "C" int pivot(const char* in, const char* out, int PivotAlt, const char* UnitVar, const char* ini) {
    try {
        return pivot_table(text_of(in), text_of(out), PivotAlt, text_of(UnitVar), {{}, text_of(ini)});
    } catch (const std::bad_alloc&) {
        return opexport_no_result;
    }
}
