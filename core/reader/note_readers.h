// Readers of the statements that attach notes and metadata to cells and
// contents: CELLNOTE(, CELLNOTEX(, DATANOTECELL( and the per-contents
// statements. The header reader calls them right after their keyword.
#pragma once

#include "core/table.h"
#include "core/value_index.h"
#include "platform/stream.h"

// The readers find values through `lookup` when the caller keeps one (the
// header reader does), else by a walk over the values.

// One CELLNOTEX( / CELLNOTE( statement: 0, 100 (a bad statement), the code
// of read_longtext, or 200. A bad statement adds nothing.
int read_cellnotex(platform::stream& in, zt_table& table, value_lookup* lookup = nullptr);
int read_cellnote(platform::stream& in, zt_table& table, value_lookup* lookup = nullptr);

// One DATANOTECELL( statement: 0, 100 (a syntax error, an item that names
// no value, ")" before the last variable), 200 or the code of
// read_longtext. A statement that fails or ends early adds nothing.
int read_datanotecell(platform::stream& file, zt_table& table, value_lookup* lookup = nullptr);

// The rest of a per-contents statement after its "(". Kinds: 1 BASEPERIOD,
// 2 CFPRICES, 3 CONTACT, 4 LAST-UPDATED, 5 REFPERIOD, 6 SEASADJ, 7 STOCKFA,
// 8 DAYADJ, 9 UNITS. 0 or a non-zero failure code.
int read_contents_keyword(platform::stream& file, zt_table& table, int kind, value_lookup* lookup = nullptr);

// After the header is read: every variable gets one link per cell-note and
// data-note statement (a variable that a statement did not name, because it
// came later in the file, takes every value), the data-note records are
// rebuilt from the links, and every value's data-note mark is set from them.
void normalize_note_links(zt_table& table);

// Removes statement k of the CELLNOTEX (x = true) or CELLNOTE notes, or of
// the data notes, with its links in every variable.
void drop_cellnote(zt_table& table, bool x, std::size_t k);
void drop_datanote(zt_table& table, std::size_t k);
