#include "exports/frame/export_codes.h"

const char* export_code_message(int code) {
    if (code == export_code::file_error) {
        return "the input or the output cannot be opened or created, or would be written over another file";
    }
    switch (code) {
        case tsd_code::no_timeval: return "the table has no TIMEVAL list (TSD)";
        case tsd_code::two_headings: return "the table has more than one HEADING variable (TSD)";
        case tsd_code::no_time_heading:
            return "the table has no variables (map), or no HEADING variable that is its time variable (TSD)";
        case tsd_code::short_quarter: return "a quarterly (Q1) period text is shorter than 5 characters (TSD)";
        case tsd_code::third_scale: return "the TIMEVAL list holds a third time scale (TSD)";
        case gesmes_code::no_timeval: return "the table has no TIMEVAL list (GESMES/TS)";
        case gesmes_code::two_headings: return "the table has more than one HEADING variable (GESMES/TS)";
        case gesmes_code::no_heading: return "the table has no HEADING variable (GESMES/TS)";
        case gesmes_code::heading_not_time: return "the HEADING variable is not the time variable (GESMES/TS)";
        case map_code::no_coordinates:
            return "the coordinates file (MAP of the first variable, in the coordinates folder) does not exist";
        case map_code::no_map: return "the first variable has no MAP";
        case map_code::two_multi_valued: return "more than one further variable has more than one value (map)";
        default: break;
    }
    if (const char* m = shared_code_message(code)) return m;
    if (const char* m = load_code_message(code)) return m;
    return reader_code_message(code);
}
