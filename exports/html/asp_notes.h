// The notes of the HTML fragment: the footnote items in the table's last
// row, and the block of ASP markup after the table.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/table.h"
#include "exports/html/html_text.h"

// The markup that closes an attribute value and its tag.
inline constexpr std::string_view asp_attribute_end = "\">";

// Writes the footnote items that completeinfo asks for (1 the mandatory
// notes and CELLNOTEX; 2 also the others and CELLNOTE; 3 and more also the
// metadata), the first of them opening the footnote row of span columns.
// Returns the number of items written (0: the row was never opened).
int write_footnote_items(html_writer& w, const zt_table& table, int completeinfo, std::int64_t span);

// Writes the ASP block: the include line, the language index (the leading
// sign and digits of guilang, 0 without digits), then a span per key and
// value of every note, cell note and metadata item.
void write_asp_notes(html_writer& w, const zt_table& table, std::string_view guilang);

// The sign and digits at the very start of text as a number, as c_number
// reads them but without passing over white space first: a text that
// starts with a blank is 0 (0 without digits; a number beyond an int stops
// at its bounds).
int number_at_start(std::string_view text);
