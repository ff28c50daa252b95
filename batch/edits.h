// Batch edits of one table file, each written as a new table file: a
// re-save with new texts and KEYS form, new CONTENTS or DESCRIPTION, new
// variable names with CONTENTS and UNITS, new decimals, one variable
// removed.
//
// Every edit refuses an output that names its input before anything is
// written, writes its output whole or not at all, and refuses a text that
// holds a double quote (a quoted text of a table file cannot hold one) or
// that is longer than a table file holds (722).
#pragma once

#include "batch/codes.h"
#include "core/codes.h"
#include "operations/oprecord.h"

// Result codes the edits share besides the reader's and the writers'.
namespace edit_code {
inline constexpr int ok = code::ok;
// A text to set is empty or all blanks, or a decimals value outside 0-15.
inline constexpr int empty_text = new_value_blank;
// A text to set holds a double quote.
inline constexpr int quote_in_text = new_value_quote;
// A text to set would be longer than a table file holds (the reader
// would cut it): zenrun's code for a value too long.
inline constexpr int text_too_long = batch_code::value_too_long;
// A new variable name that another variable already has.
inline constexpr int name_taken = 96;
inline constexpr int no_such_variable = batch_code::variable_not_in_table;
inline constexpr int bad_value_list = batch_code::vardelete_list_marks_nothing;
// A file cannot be opened or created, or the output names the input.
inline constexpr int file_error = code::file_error;
// saveztweb's own codes: a file, the DATA section ends early.
inline constexpr int resave_file_error = 1;
inline constexpr int resave_short_input = 7;
}  // namespace edit_code

// Re-saves in as out with a new DESCRIPTION (descript, when longer than
// two characters; descdefault "1" sets DESCRIPTIONDEFAULT), SUBJECT-AREA
// (subject, when not empty), KEYS form (keys: "0" none, "1" VALUES, "2"
// CODES) and, when contents is not empty, a new automatic title. The cells
// are copied from the input. 0; 1 a file; the reader's code; 7 the DATA
// section is short; 121 a bad KEYS row; 200 no memory; 94 a text with a
// quote.
extern "C" int saveztweb(const char* in, const char* out, const char* title_words, const char* descript,
                         const char* subject, const char* keys, const char* contents, const char* descdefault);

// mode 0: text becomes CONTENTS; 1: DESCRIPTION; 2: DESCRIPTION with
// DESCRIPTIONDEFAULT. 0; 93 empty text; 94; 400; the reader's or the
// loader's code; the writer's code.
extern "C" int chgtxtcontdescr(const char* in, const char* out, const char* text, const char* title_words,
                               int mode);

// names: the new names of the named variables in chain order, joined with
// ";"; contents becomes CONTENTS, units UNITS (when the table has UNITS).
// 0; 93 an empty name; 94; 96 a name another variable has; 400; the
// reader's, loader's or writer's code.
extern "C" int chgtxtweb(const char* in, const char* out, const char* names, const char* contents,
                         const char* units, const char* title_words);

// SHOWDECIMALS becomes decimals (0 to 15), DECIMALS too when it was lower.
// 0; 93 a value outside 0-15; 400; the reader's, loader's or writer's code.
extern "C" int chgdecweb(const char* in, const char* out, const char* decimals);

// Removes one variable: mode 0 sums it over the listed values, mode 1
// removes the listed values and keeps the first value left. list: 1-based
// value numbers joined with "," (marked as a value selection marks them); variable: its name (equal to
// unitvar for the nameless variable); titleadd, when not empty, is
// appended to CONTENTS after ", ". 0; 714 no such variable; 734 a list that
// marks nothing or names a number outside the values; 93 94 (texts); 400;
// the reader's, loader's or writer's code; 200 the engine gave no table.
extern "C" int vardeleteweb(const char* in, const char* out, const char* list, const char* variable,
                            const char* unitvar, const char* title_words, int mode, const char* titleadd);
