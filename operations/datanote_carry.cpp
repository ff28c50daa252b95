/*
 * Carries, copies and frees a table's DATANOTECELL entries by forwarding each call to the shared
 * cell-note routines of core/cellnotes.h, with one kind descriptor that points them at the
 * data-note members. Each function adds nothing but that descriptor, so the matching rules and
 * result codes are those of the shared routines.
 */
#include "operations/datanote_carry.h"

#include "core/cellnotes.h"

namespace {
// The descriptor every function below passes: the generic routines read and append the table's
// data-note symbol list and each variable's data-note link list through these member pointers.
constexpr note_kind kind_data{&zt_table::datanote_symbols, &zt_variable::datanote_links, true};
}  // namespace

int carry_datanotecell(const zt_table& source, zt_table& result) { return carry_notes(source, result, kind_data); }
int carry_datanotecell_removed(const zt_table& source, zt_table& result) {
    return carry_notes_removed(source, result, kind_data);
}
int carry_datanotecell_newvar(const zt_table& source, zt_table& result) {
    return carry_notes_newvar(source, result, kind_data);
}
int carry_datanotecell_pair(const zt_table& a, const zt_table* b, zt_table& result) {
    return carry_notes_pair(a, b, result, kind_data);
}
int carry_datanotecell_fixed(const zt_table& source, zt_table& result, int variable, int value) {
    return carry_notes_fixed(source, result, variable, value, kind_data);
}
int carry_datanotecell_both(const zt_table& a, const zt_table& b, zt_table& result) {
    return carry_notes_both(a, b, result, kind_data);
}
int carry_datanotecell_same(const zt_table& source, zt_table& result) {
    return carry_notes_same(source, result, kind_data);
}
int copy_datanotecell_links(const zt_variable& from, zt_variable& to) { return copy_note_links(from, to, kind_data); }
void copy_datanotecell_texts(const zt_table& source, zt_table& result) { copy_note_texts(source, result, kind_data); }
// Swapping with an empty vector releases the list's storage, not only its elements.
void free_datanotecell_links(zt_variable& variable) { std::vector<cellnote_link>().swap(variable.datanote_links); }
void free_datanotecell(zt_table& table) {
    free_note_lists(table, kind_data);
    // The records that exports read are released as well, and every value's data-note mark is
    // zeroed, so no value keeps a mark once its entries are gone.
    std::vector<datanote_cell>().swap(table.datanote_cells);
    for (auto& v : table.variables) {
        for (auto& value : v.values) value.datanote_mark = 0;
    }
}
