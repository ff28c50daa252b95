// How many characters a quoted text of a table file may hold. The reader
// refuses a longer one with the code of its statement, as it refuses a
// malformed one: cut to fit it would be another text, and two values that
// agree in their first characters would read as one. The one writer of
// table files refuses a text longer than its limit, so that every file
// written reads back whole.
#pragma once

namespace read_limit {
// Names (also where a statement names a variable),
// CONTENTS, UNITS, SUBJECT-AREA, each line of a list (TITLE, DESCRIPTION,
// the notes, CONTACT, ...), DOMAIN, MAP, the time periods, the HIERARCHIES
// codes and every other text without a limit of its own.
inline constexpr int text = 256;
// A value text, also where a statement names the value (a cell note,
// VALUENOTE, PRECISION, ELIMINATION, a per-contents statement).
inline constexpr int value_text = 255;
// A variable's first code, and its other codes (also where a data note
// names a value by its code).
inline constexpr int first_code = 255;
inline constexpr int code = 256;
// A key of a KEYS row of the DATA block: a value text, or a code where the
// rows are keyed by codes.
inline constexpr int key = 255;
// MATRIX, SUBJECT-CODE, CONFIDENTIAL, CODEPAGE, the data symbols and
// DATANOTESUM.
inline constexpr int short_text = 20;
inline constexpr int variable_type = 80;
inline constexpr int contents_variable = 80;
inline constexpr int partition_label = 69;
inline constexpr int language = 2;
// A TLIST scale: the characters right after "(".
inline constexpr int time_scale = 2;
}  // namespace read_limit
