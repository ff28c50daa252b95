/*
 * Maps the result codes every export shares to their sentences, and finds a code's message by
 * searching several tables in turn, where the first table that names the code decides.
 */
#include "exports/frame/export_codes.h"

namespace {
constexpr code_sentence export_rows[] = {
    {export_code::file_error,
     "the input or the output cannot be opened or created, or would be written over another file"},
    {export_code::beyond_format_limits,
     "the table does not fit the limits of the output format (a cell beyond the last row or column of a "
     "worksheet, a record or field beyond those of a dBase file)"},
    {export_code::language_too_long, "the language code is longer than 3 characters"},
};
}  // namespace

code_table export_code_table() { return export_rows; }

const char* export_code_message(int code) { return export_code_message(code_table(), code); }

const char* export_code_message(code_table own, int code) {
    // The format's own table comes first, so a number that a format reuses finds its own sentence
    // before the shared one.
    for (code_table table : {own, export_code_table(), shared_code_table(), load_code_table(), reader_code_table()}) {
        if (const char* m = sentence_of(table, code)) return m;
    }
    return nullptr;
}
