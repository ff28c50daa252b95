// DATANOTECELL entries carried into the result of a table operation.
//
// Entry k of a table is the k-th text of its data-note symbols together with
// the k-th data-note link of every variable (a value, or every value "*").
// The carries match variables by name (two nameless variables match) and
// values by exact text, exactly as the cell-note carries do (core/cellnotes.h)
// and with their result codes. An entry is appended whole or not at all:
// every variable keeps one link per symbol. An entry that names a value the
// result lacks is dropped, never widened to every value. The data-note
// records that exports read (zt_table::datanote_cells) are not carried; a
// result read back from its file has them again.
#pragma once

#include "core/table.h"

// One-table operations: every entry whose values all exist in the result;
// the _removed carry when the result lost variables. 0, or 1 when a source
// variable has no namesake in the result.
int carry_datanotecell(const zt_table& source, zt_table& result);
// A result that lost variables: an entry with "*" for a lost variable stays,
// one naming a value of it is dropped. 0 (1 when a result variable has no
// namesake in the source).
int carry_datanotecell_removed(const zt_table& source, zt_table& result);
// A result that gained one nameless variable (percent and per mille without
// base value): every entry is linked to its value whose text is the source's
// UNITS. 0, or 100 with nothing carried.
int carry_datanotecell_newvar(const zt_table& source, zt_table& result);
// A stacked two-table result (b null: a table with a constant): a's entries
// with the new variable's first value, then b's with its second. 0, 2 or 100.
int carry_datanotecell_pair(const zt_table& a, const zt_table* b, zt_table& result);
// One input of a stacked result: the stacking variable (an index into the
// result's chain) takes the value with index `value`. 0, 2 or 100.
int carry_datanotecell_fixed(const zt_table& source, zt_table& result, int variable, int value);
// A result holding both linked inputs: a's entries, then b's. The first
// non-zero code; the entries that could be carried are.
int carry_datanotecell_both(const zt_table& a, const zt_table& b, zt_table& result);
// A result with the source's variables: 2 (nothing carried) when a source
// variable has no namesake in the result; 100 when an entry was dropped for
// a missing value (the others are carried); 0.
int carry_datanotecell_same(const zt_table& source, zt_table& result);
// Appends to `to` one link per link of `from` (the value with the same
// text, or "*"): 0, or 100 and nothing appended when a value is missing.
int copy_datanotecell_links(const zt_variable& from, zt_variable& to);
// Appends copies of the source's symbols; the caller appends the links.
void copy_datanotecell_texts(const zt_table& source, zt_table& result);
void free_datanotecell_links(zt_variable& variable);
// The symbols, every variable's links and the data-note records.
void free_datanotecell(zt_table& table);
