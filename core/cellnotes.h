// Cell notes: the CELLNOTEX (mandatory) and CELLNOTE (optional) notes of a
// table, carried into the result of a table operation and freed. The
// statements are read by core/note_readers.h and written by
// core/note_writers.h; the CELLNOTEX notes are listed for people by
// core/format/notetext.h.
//
// Note k of a kind is the k-th text of the table's text list together with
// the k-th link of every variable's link list of that kind; a link names a
// value by its index, or every value (no_index, written "*"). Every function
// here keeps every variable's list exactly as long as the text list: a note
// is added whole or not at all, and a carry that fails takes back all it
// appended, leaving the result's notes as they were before it.
//
// Carrying matches variables by name (two nameless variables match) and
// values by exact text. A note can only be carried when every value it
// names exists in the result: otherwise the note is dropped; it is never
// widened to every value of a variable.
//
// The two kinds share one implementation; each function below exists once
// per kind under its own name.
#pragma once

#include <string>

#include "core/op_types.h"
#include "core/table.h"

// --- Carries into the result of a table operation --------------------------
// Result codes of the carries.
enum cellnote_carry_code : int {
    cellnote_carry_ok = 0,
    cellnote_no_namesake = 1,    // a variable without namesake where one is needed
    cellnote_var_missing = 2,    // the result's variables do not fit the source's
    cellnote_value_missing = 100,  // a value that a note or the stacking needs is missing
};

// One-table operations. When some result variable has no namesake in the
// source, or the result has fewer variables than the source, this is the
// _removed carry. Otherwise every note whose named values all exist in the
// result is carried, the others are dropped. 0, or 1 (and nothing carried)
// when a source variable has no namesake in the result or a result
// variable is not reached by any source variable.
int carry_cellnotex(const zt_table& source, zt_table& result);
int carry_cellnote(const zt_table& source, zt_table& result);

// A result that lost variables (summed out, eliminated): a note with "*" for
// a lost variable is carried, a note naming one of its values is dropped.
// Every result variable must have a namesake in the source: 0, or 1 with
// nothing carried.
int carry_cellnotex_removed(const zt_table& source, zt_table& result);
int carry_cellnote_removed(const zt_table& source, zt_table& result);

// The DATANOTECELL statements (symbols and links) by the same rules as
// carry_cellnote and carry_cellnote_removed.
int carry_datanotecell(const zt_table& source, zt_table& result);
int carry_datanotecell_removed(const zt_table& source, zt_table& result);
int carry_datanotecell_newvar(const zt_table& source, zt_table& result);

// A result that gained one nameless variable (percent and per mille without
// base value): the chains are walked together; a result variable that
// matches the source's current one takes a copy of its links, the new
// nameless variable links every note to its value whose text is the
// source's UNITS. 0, or 100 (a named result variable out of the source's
// order, a source variable the result lacks, no value with the UNITS
// text, or a named value the result lacks) with nothing carried.
int carry_cellnotex_newvar(const zt_table& source, zt_table& result);
int carry_cellnote_newvar(const zt_table& source, zt_table& result);

// Stacked two-table results. The new variable is the first result variable
// without namesake in a. By classify_table_pair(a, b): classes 1 to 3 link
// a's notes to the new variable's first value and b's to its second;
// classes 4 and 5 (b null) link a's notes to the first value; class 6
// carries nothing. 0; 2 when notes are to be carried and there is no new
// variable; 100 when it lacks the value needed; or the first failure of the
// _fixed carries. On failure nothing is carried.
int carry_cellnotex_pair(const zt_table& a, const zt_table* b, zt_table& result);
int carry_cellnote_pair(const zt_table& a, const zt_table* b, zt_table& result);

// One input of a stacked result: every note of the source gets, in the
// result's stacking variable (an index into the result's chain), a link to
// the value with index `value`, and in every other result variable the link
// of its namesake in the source. A note naming a value the result lacks is
// dropped. 0; 2 (and nothing carried) when the stacking variable does not
// exist or another result variable has no namesake in the source; 100 when
// the stacking variable has no such value.
int carry_cellnotex_fixed(const zt_table& source, zt_table& result, int variable, int value);
int carry_cellnote_fixed(const zt_table& source, zt_table& result, int variable, int value);

// A result holding both linked inputs: the _same carry of a, then of b. The
// first non-zero result; then nothing of either is carried.
int carry_cellnotex_both(const zt_table& a, const zt_table& b, zt_table& result);
int carry_cellnote_both(const zt_table& a, const zt_table& b, zt_table& result);

// A result with the source's variables: the texts are copied and every
// source variable's links are copied to its namesake. 0; 2 when a source
// variable has no namesake in the result (or the source has notes and a
// result variable is not a namesake of any source variable); 100 when a
// named value is missing. On failure nothing is carried.
int carry_cellnotex_same(const zt_table& source, zt_table& result);
int carry_cellnote_same(const zt_table& source, zt_table& result);

// Appends to `to` one link per link of `from`: the value of `to` with the
// same text, or "*" for "*". 100, and nothing appended, when `to` lacks a
// named value; else 0. The caller appends the texts and the links of every
// other variable.
int copy_cellnotex_links(const zt_variable& from, zt_variable& to);
int copy_cellnote_links(const zt_variable& from, zt_variable& to);

// Appends copies of the source's note texts to the result's; the caller
// appends the matching links to every variable of the result.
void copy_cellnotex_texts(const zt_table& source, zt_table& result);
void copy_cellnote_texts(const zt_table& source, zt_table& result);

// --- Freeing -----------------------------------------------------------------
// The note texts and every variable's links (not the values they name).
void free_cellnotex(zt_table& table);
void free_cellnote(zt_table& table);
// One variable's links; its table's notes are whole again only once every
// variable's links and the texts are freed.
void free_cellnotex_links(zt_variable& variable);
void free_cellnote_links(zt_variable& variable);

// --- Data-note entries ------------------------------------------------------
// The DATANOTECELL entries (the table's data-note symbols and each
// variable's data-note links) are carried by the rules and with the codes
// of the cell notes above: carry_datanotecell, carry_datanotecell_removed
// and carry_datanotecell_newvar are declared with their twins. They differ
// in one point: the same-structure carries (_same, _both) drop just an
// entry that names a value the result lacks and carry the others (the
// result is then 100). The data-note records that exports read
// (zt_table::datanote_cells) are not carried; a result read back from its
// file has them again.
int carry_datanotecell_pair(const zt_table& a, const zt_table* b, zt_table& result);
int carry_datanotecell_fixed(const zt_table& source, zt_table& result, int variable, int value);
int carry_datanotecell_both(const zt_table& a, const zt_table& b, zt_table& result);
int carry_datanotecell_same(const zt_table& source, zt_table& result);
int copy_datanotecell_links(const zt_variable& from, zt_variable& to);
void copy_datanotecell_texts(const zt_table& source, zt_table& result);
void free_datanotecell_links(zt_variable& variable);
// The symbols, every variable's links, the data-note records and marks.
void free_datanotecell(zt_table& table);

// --- Aggregation -------------------------------------------------------------
// Before the notes of an aggregation are carried: every named variable of
// the source whose name is the name of a spec with an aggregation takes the
// aggregation's name, so that it matches the aggregated result variable. The
// nameless variable keeps no name. Names are matched as they were before the
// call (the first such spec decides), so a chain of renames does not run on.
void rename_vars_by_spec(zt_table& table, const op_record& op);

// The value that link k names: true with `value` null for "*" (every
// value); false when there is no link k or it names no value of v.
bool linked_value(const std::vector<cellnote_link>& links, std::size_t k, const zt_variable& v, const zt_value*& value);
