// dbakonv2005: the long form of dbakonv with a number of the caller's
// choosing for the missing-value cells, given as the two 32-bit halves of
// its IEEE double.
#include <cstdint>
#include <cstring>

#include "convlib/zenconv.h"
#include "exports/dbase/dbase.h"

extern "C" int dbakonv2005(const char* in, const char* out, const char* unitName, int, zt_table* table,
                           std::uint32_t low, std::uint32_t high) {
    if (out == nullptr) return export_code::file_error;
    // The bits high << 32 | low, whatever the byte order of the machine.
    const std::uint64_t bits = static_cast<std::uint64_t>(high) << 32 | low;
    double marker = 0;
    std::memcpy(&marker, &bits, sizeof marker);
    try {
        dbase_options o;
        o.in = in != nullptr ? in : "";
        o.out = out;
        o.table = table;
        o.form = dbase_form::long_form;
        o.unit_name = unitName != nullptr ? unitName : "";
        o.marker_number = marker;
        return dbase_export(o);
    } catch (...) {
        return export_code::no_memory;  // the arguments could not be copied
    }
}
