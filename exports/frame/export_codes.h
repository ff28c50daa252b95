// Result codes that the exports share, each with the sentence a status line
// or log shows. An export whose file code differs (the text page export
// answers 2) names its own beside these, and the road passes it on.
#pragma once

#include "core/codes.h"
#include "platform/c_text.h"

namespace export_code {
inline constexpr int ok = code::ok;
inline constexpr int no_memory = code::no_memory;
// The input or the output cannot be opened or created, the output would be
// written over the input or another file the export reads, or the notes
// file would name one of them.
inline constexpr int file_error = code::file_error;
// The DATA block ends before its last cell (the code of every export that
// has none of its own for it): nothing is written.
inline constexpr int short_input = load_code::short_block;
// The table does not fit the limits of the output format (a cell beyond
// the last row or column a worksheet can address, a dBase record or field
// beyond its limits): nothing is written.
inline constexpr int beyond_format_limits = 401;
// A language code for the reader longer than 3 characters.
inline constexpr int language_too_long = 745;
// sdmxsave: a message type other than 0, the structure message (the other
// types would be no more than a header left open): nothing is written.
inline constexpr int sdmx_message_type = 609;
}  // namespace export_code

// Runs a call of an export so that nothing thrown leaves it: the only
// throws on the export road are failures to get memory (copying the
// caller's texts among them, and lengths beyond what a string can hold).
template <class Call>
int export_guarded(Call&& call) noexcept {
    return c_guarded(export_code::no_memory, export_code::no_memory, call);
}

// The exports' own sentences (the file code, whose causes are more than
// the shared one's).
code_table export_code_table();

// The checks of the TSD time-series export (arekonv), made before the
// output exists.
namespace tsd_code {
inline constexpr int no_timeval = 600;       // the table has no TIMEVAL list
inline constexpr int two_headings = 601;     // more than one HEADING variable
inline constexpr int no_time_heading = 602;  // no HEADING variable, or it is not the time variable
inline constexpr int short_quarter = 603;    // a "Q1" period text shorter than 5 characters
inline constexpr int third_scale = 604;      // the TIMEVAL list holds a third time scale
}  // namespace tsd_code

// The checks of the GESMES/TS export (gesmes2003).
namespace gesmes_code {
inline constexpr int no_timeval = 605;        // the table has no TIMEVAL list
inline constexpr int two_headings = 606;      // more than one HEADING variable
inline constexpr int no_heading = 607;        // no HEADING variable
inline constexpr int heading_not_time = 608;  // the HEADING variable is not the time variable
// The checks of a gesmes query's [Gesmes] settings, which end the run
// before the export (zenrun's check codes).
inline constexpr int key_missing = 720;     // a required key is missing
inline constexpr int keys_too_long = 726;   // a key list exceeds 99 characters
}  // namespace gesmes_code

// The checks of the map exports (kmlsave, kmlsave2, kmlsave3).
namespace map_code {
inline constexpr int no_variables = 602;      // kmlsave: the table has no variables
// The coordinates file (coordDir, MAP, ".txt") does not exist, MAP names
// no file of coordDir (empty, or holding "/", "\", ":" or ".."), or a
// coordinate in it is not a finite number in its range.
inline constexpr int no_coordinates = 700;
inline constexpr int no_map = 701;            // the first variable has no MAP
inline constexpr int two_multi_valued = 702;  // kmlsave: more than one further variable has several values
}  // namespace map_code

// The checks of the data file with its description files (nsdkonv) and
// its budget of free space.
namespace datafile_code {
inline constexpr int caller_stubs = 191;      // the caller's table has not exactly one STUB variable
inline constexpr int input_stubs = 192;       // the input table has not exactly one STUB variable
inline constexpr int caller_key_text = 193;   // a value text of the caller's STUB variable is no key
inline constexpr int input_key_text = 194;    // the same for the input table
inline constexpr int no_space = 300;          // the output's folder has not enough free space
}  // namespace datafile_code

// The message of an export's code: the shared codes, the loader's and the
// reader's (core/codes.h), and those of the exports; null for a code no
// export answers.
const char* export_code_message(int code);
