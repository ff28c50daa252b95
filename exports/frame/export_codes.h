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
}  // namespace export_code

// Runs a call of an export so that nothing thrown leaves it: the only
// throws on the export road are failures to get memory (copying the
// caller's texts among them, and lengths beyond what a string can hold).
template <class Call>
int export_guarded(Call&& call) noexcept {
    return c_guarded(export_code::no_memory, export_code::no_memory, call);
}

// The sentences of the codes above, which every export shares (the file
// code's causes are more than the shared one's). A format's own codes and
// their sentences stand beside the format, in its code table.
code_table export_code_table();

// The message of a code every export shares: the codes above, the shared
// codes, the loader's and the reader's (core/codes.h); null for any other.
const char* export_code_message(int code);
// The message of a format's code: its own table's sentence first (a
// number may mean one thing to one format and another to the next), else
// the shared one. Each format's message function is this with its table.
const char* export_code_message(code_table own, int code);
