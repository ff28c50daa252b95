// Note texts laid out on pages of a fixed width: wrapping, the small
// HTML-like markup of notes, re-flowing every note list of a table, and the
// plain file of the mandatory notes.
//
// A "#" inside a note text forces a line break: wrap_text ends a line right
// after it and keeps it as the line's last character; writers that show the
// line leave that "#" out. wrap_text also keeps the blank at which it broke
// a line at the line's end. Titles are wrapped by wrap_title, which drops
// the break blank instead (titles are joined again with one blank).
//
// Both wrappers take a width below 1 as 1 and always make progress. A line
// that has no blank is cut at the width with a "-" in place of its last
// character, except where the line ends in "," or "." or the next character
// is one of them or a blank: then the line keeps the full width and the
// next character starts the next line (a blank there is dropped by
// wrap_title only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"
#include "platform/profile.h"
#include "platform/stream.h"

// Appends the lines of text wrapped at width to lines (at least one line,
// also for an empty text) and adds their number to count; returns the
// number of lines appended.
int wrap_title(std::string_view text, text_list& lines, int width, int& count);
// The same for note texts (lines keep their break blank and their "#").
int wrap_text(std::string_view text, text_list& lines, int width, int& count);

// The lines joined with nothing between them and wrapped by wrap_text; an
// empty list gives an empty list.
text_list join_wrap(const text_list& list, int width);
// The same after turning the markup into plain text (markup_to_text).
text_list join_wrap_markup(const text_list& list, int width);
// The markup conversion of join_wrap_markup: <P> becomes "##", <BR> "#",
// <B> and <I> are dropped with the tag after their text, a link <A ...='x'>y
// becomes "(x) y", closing tags are dropped; any other tag ends the
// conversion and stays with all that follows. A tag without ">" reaches to
// the end of the text.
std::string markup_to_text(std::string_view text);

// Cuts text into pieces of at most width characters (width below 1 taken as
// 1) for writers that store a long text in parts: a piece ends right after
// its first "#", else after its last blank, else at the width. Nothing is
// added or dropped: the pieces joined give back the text. An empty text
// gives one empty piece.
std::vector<std::string> cut_pieces(std::string_view text, int width);

// Replaces every note list that has lines by join_wrap_markup of it: at
// width the table's, variables' and values' NOTEX and NOTE lists and the
// CONTACT and REFPERIOD lists of the contents records; at width - 10 (at
// least 1) the BASEPERIOD lists, SOURCE and DATABASE. The contents lists are
// those of every record when CONTVARIABLE is set, else of the first.
void reflow_notes(zt_table& table, int width);
// The same with join_wrap (no markup conversion).
void reflow_notes_plain(zt_table& table, int width);

// 1 when the table has any note text: NOTE or NOTEX of the table, of a
// variable or of a value, SOURCE, DATABASE, or the first contents record's
// CONTACT, LAST-UPDATED, REFPERIOD or BASEPERIOD; else 0.
int has_notes(const zt_table& table);

// Writes the mandatory notes to a plain file (binary, CR LF after every
// line, a line's trailing "#" left out): the table's NOTEX lines; each
// variable's NOTEX( lines under "name:"; each value's VALUENOTEX lines under
// "name:" and "value:"; then the CELLNOTEX listing. A group heading after
// earlier output follows an empty line. The nameless variable is labelled
// by nameless_label. Returns 99 when a table, variable or value note was
// written, 0 when none was, 2 when the file cannot be created or written
// (the file appears whole or not at all).
int write_notes_file(const zt_table& table, const std::string& path, const platform::side_ini& labels);
// The same notes into an open stream; true when a table, variable or value
// note was written.
bool write_notes_text(const zt_table& table, platform::stream& out, const platform::side_ini& labels);

// Writes the CELLNOTEX notes as a readable listing. Per note: when some
// variable's link names a value, an empty line, then for each such variable
// in chain order its name and ": " on one line and the value's text and ": "
// on the next; then the note text re-flowed with its markup turned into
// plain text at width 60, one line each, a line's closing "#" (a forced
// break) left out. The nameless variable is labelled by nameless_label.
// Lines end in CR LF (on a text-mode stream a plain line end, which the
// stream turns into CR LF). The table's texts are not changed.
void list_cellnotex(const zt_table& table, platform::stream& out, const platform::side_ini& labels);

// The label of the nameless variable in note listings: the label INI
// file's Global key "$$SORT" (default "$$SORT", at most 79 characters).
std::string nameless_label(const platform::side_ini& labels);

// Empties a text list; returns 0.
int free_text_list(text_list& list);
