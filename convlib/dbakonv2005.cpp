// dbakonv2005: the long form of dbakonv with a number of the caller's
// choosing for the missing-value cells, given as the two 32-bit halves of
// its IEEE double.
#include <cstdint>
#include <cstring>

#include "convlib/registration.h"
#include "convlib/zenconv.h"
#include "exports/dbase/dbase.h"
#include "exports/frame/row_calls.h"

extern "C" int dbakonv2005(const char* in, const char* out, const char* unitName, int, zt_table* table,
                           std::uint32_t low, std::uint32_t high) {
    if (out == nullptr) return export_code::file_error;
    // The bits high << 32 | low, whatever the byte order of the machine.
    const std::uint64_t bits = static_cast<std::uint64_t>(high) << 32 | low;
    double marker = 0;
    std::memcpy(&marker, &bits, sizeof marker);
    return export_guarded([&] {
        dbase_options o;
        o.in = c_text(in);
        o.out = out;
        o.table = table;
        o.form = dbase_form::long_form;
        o.unit_name = c_text(unitName);
        o.marker_number = marker;
        return dbase_export(o);
    });
}

namespace {

// A query gives the two 32-bit halves of the marker number as ints, their
// bits as they stand: the call goes through the C function, which makes
// the number of them.
constexpr option_row<no_options> dbakonv2005_args[] = {
    shared_args::in,
    shared_args::out,
    {{"unitname", arg_type::text, {key_read::text, "Query", "UnitVar", 260}}},
    c_only,  // the int it ignores
    c_only,  // no caller's table
    {{"low", arg_type::number, {key_read::number, "Query", "low", 12}}},
    {{"high", arg_type::number, {key_read::number, "Query", "high", 12}}},
};

}  // namespace

const export_registration dbakonv2005_registration =
    c_row_registration<dbakonv2005_args, dbakonv2005>({.export_name = "dbakonv2005"});
