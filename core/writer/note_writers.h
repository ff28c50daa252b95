// Writers of the statements that attach notes to cells: CELLNOTEX(,
// CELLNOTE( and DATANOTECELL(. The header writer calls them in its fixed
// order; each writes one statement per note, every line ended by "\n".
//
// A note is written only when every variable has a link for it that names
// one of its values or every value ("*"); a note whose links are broken
// cannot be named in a file and is left out.
#pragma once

#include "core/table.h"
#include "core/writer/write_options.h"
#include "platform/stream.h"

// The CELLNOTEX / CELLNOTE notes: the value text of each variable's link
// (or "*"), items joined by ", ", then the note text as quoted pieces of at
// most 60 characters, one per line. The pieces join back to the text
// exactly, so re-saving a table keeps its notes byte for byte.
//
// Every text goes in the output's code page: with no_oem_output 0 the
// value texts, codes, pieces and symbols are written in the OEM code page.
void write_cellnotex(platform::stream& out, const zt_table& table, const write_options& options);
void write_cellnote(platform::stream& out, const zt_table& table, const write_options& options);

// One line per DATANOTECELL statement: per variable the code of the value
// named (for a variable that has codes), else its text, or "*"; items
// joined by ", "; then the symbol.
void write_datanotecell(platform::stream& out, const zt_table& table, const write_options& options);

// 1 when the three writers above can write every text of the table inside
// double quotes: none holds a double quote, also after the OEM conversion
// that no_oem_output 0 asks for (which turns the curly quotes of the ANSI
// page into plain ones). 0 otherwise: the statements could not be read
// back.
int note_texts_writable(const zt_table& table, const write_options& options);
