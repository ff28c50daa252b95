#include "exports/frame/export_codes.h"

namespace {
constexpr code_sentence export_rows[] = {
    {export_code::file_error,
     "the input or the output cannot be opened or created, or would be written over another file"},
    {export_code::beyond_format_limits,
     "the table does not fit the limits of the output format (a cell beyond the last row or column of a "
     "worksheet, a record or field beyond those of a dBase file)"},
    {export_code::language_too_long, "the language code is longer than 3 characters"},
    {tsd_code::no_timeval, "the table has no TIMEVAL list (TSD)"},
    {tsd_code::two_headings, "the table has more than one HEADING variable (TSD)"},
    {tsd_code::no_time_heading,
     "the table has no variables (map), or no HEADING variable that is its time variable (TSD)"},
    {tsd_code::short_quarter, "a quarterly (Q1) period text is shorter than 5 characters (TSD)"},
    {tsd_code::third_scale, "the TIMEVAL list holds a third time scale (TSD)"},
    {gesmes_code::no_timeval, "the table has no TIMEVAL list (GESMES/TS)"},
    {gesmes_code::two_headings, "the table has more than one HEADING variable (GESMES/TS)"},
    {gesmes_code::no_heading, "the table has no HEADING variable (GESMES/TS)"},
    {gesmes_code::heading_not_time, "the HEADING variable is not the time variable (GESMES/TS)"},
    {map_code::no_coordinates,
     "the coordinates file (MAP of the first variable, in the coordinates folder) does not exist"},
    {map_code::no_map, "the first variable has no MAP"},
    {map_code::two_multi_valued, "more than one further variable has more than one value (map)"},
    {datafile_code::caller_stubs, "the caller's table does not have exactly one STUB variable (data file)"},
    {datafile_code::input_stubs, "the input table does not have exactly one STUB variable (data file)"},
    {datafile_code::caller_key_text,
     "a value text of the caller's table's STUB variable is empty, longer than 18 characters or holds a character "
     "other than 0 to 9 (data file)"},
    {datafile_code::input_key_text,
     "a value text of the input table's STUB variable is empty, longer than 18 characters or holds a character "
     "other than 0 to 9 (data file)"},
    {datafile_code::no_space, "the output's folder has not enough free space (data file)"},
    {export_code::sdmx_message_type, "SDMX: the message type (XMLtype) is not 0, the structure message"},
};
}  // namespace

code_table export_code_table() { return export_rows; }

const char* export_code_message(int code) {
    for (code_table table : {export_code_table(), shared_code_table(), load_code_table(), reader_code_table()}) {
        if (const char* m = sentence_of(table, code)) return m;
    }
    return nullptr;
}
