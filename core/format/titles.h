// The automatic title of a table: rebuilt from CONTENTS and the variable
// names after an edit or operation has changed them, in the words of the
// caller's language.
//
// The texts string holds up to four words joined by ";": the "and" word
// (put before the last of a list), the "by" word (between the contents and
// the variables), the "distr" word (opening the sentence that lists the
// values of the nameless contents variable), and a unit text that the title
// does not use. A missing word is empty.
#pragma once

#include <string>
#include <string_view>

#include "core/table.h"
#include "platform/profile.h"

// Replaces the table's TITLE lines, wrapped at width (callers pass 72):
// its DESCRIPTION when DESCRIPTIONDEFAULT is 1 and it has DESCRIPTION
// lines, else "{contents} by {names} and {last}", with "." and a second
// sentence "{distr} by {values} and {last}." when the table has a nameless
// variable. Returns the number of lines.
int make_title(zt_table& table, int width, std::string_view title_words);

// The same with the words from the label INI file's Global keys "and",
// "by" and "distr" (empty when absent, at most 59 characters each).
int make_title_ini(zt_table& table, int width, const platform::side_ini& labels);

// Wraps the existing TITLE lines again at width (joined with one blank); a
// table without TITLE gets make_title_ini. Returns the number of lines.
int rewrap_title(zt_table& table, int width, const platform::side_ini& labels);

// The lines a page shows as its title: the DESCRIPTION when the table has
// one and DESCRIPTIONDEFAULT is YES, else the TITLE.
const text_list& shown_title(const zt_table& table);
