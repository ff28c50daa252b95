#include "core/cellnotes.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/tablepair.h"

namespace {

using link_list = std::vector<cellnote_link>;

// The lists of one kind of note: the table's texts and each variable's links.
struct note_kind {
    text_list zt_table::*texts;
    link_list zt_variable::*links;
    // The same-structure carries (_same, _both) drop just an entry that
    // names a value the result lacks and carry the others; without it such
    // a carry takes back everything it appended.
    bool by_entry = false;
};

constexpr note_kind kind_x{&zt_table::cellnotex_texts, &zt_variable::cellnotex_links};
constexpr note_kind kind_plain{&zt_table::cellnote_texts, &zt_variable::cellnote_links};
// DATANOTECELL statements: a symbol per statement and a link per variable,
// carried by the same rules.
constexpr note_kind kind_datanote{&zt_table::datanote_symbols, &zt_variable::datanote_links, true};

// The listing re-flows a note to this width.
// A link under construction that no source variable has set yet.
constexpr int unset = -2;

// The lengths of the result's lists before a carry, so that a carry that
// fails can take back what it appended (carries only append).
class note_mark {
public:
    note_mark(const zt_table& table, note_kind kind) : texts_((table.*kind.texts).size()) {
        links_.reserve(table.variables.size());
        for (const auto& v : table.variables) links_.push_back((v.*kind.links).size());
    }
    void restore(zt_table& table, note_kind kind) const {
        text_list& texts = table.*kind.texts;
        if (texts.size() > texts_) texts.resize(texts_);
        for (std::size_t i = 0; i < table.variables.size() && i < links_.size(); ++i) {
            link_list& links = table.variables[i].*kind.links;
            if (links.size() > links_[i]) links.resize(links_[i]);
        }
    }

private:
    std::size_t texts_;
    std::vector<std::size_t> links_;
};

// The first value of a variable with a given text. Variables with many
// values get a hash index on first use, so that carrying many notes over
// a long value list stays linear.
class value_finder {
public:
    explicit value_finder(const zt_variable& v) : v_(&v) {}
    int find(std::string_view text) {
        constexpr std::size_t small = 16;
        if (v_->values.size() <= small) {
            for (std::size_t i = 0; i < v_->values.size(); ++i) {
                if (v_->values[i].text == text) return static_cast<int>(i);
            }
            return no_index;
        }
        if (index_.empty()) {
            index_.reserve(v_->values.size());
            for (std::size_t i = 0; i < v_->values.size(); ++i) index_.emplace(v_->values[i].text, static_cast<int>(i));
        }
        auto it = index_.find(text);
        return it == index_.end() ? no_index : it->second;
    }

private:
    const zt_variable* v_;
    std::unordered_map<std::string_view, int> index_;  // emplace keeps the first of equal texts
};

std::vector<value_finder> finders_for(const zt_table& table) {
    std::vector<value_finder> f;
    f.reserve(table.variables.size());
    for (const auto& v : table.variables) f.emplace_back(v);
    return f;
}

// The value that link k of a variable names: true with `value` null for "*";
// false when the variable has no link k or it names no value of the
// variable.
bool named_value(const zt_variable& v, note_kind kind, std::size_t k, const zt_value*& value) {
    return linked_value(v.*kind.links, k, v, value);
}

// For each source variable, the index of its first namesake in the result,
// or no_index.
std::vector<int> namesakes(const zt_table& source, const zt_table& result) {
    std::vector<int> map;
    map.reserve(source.variables.size());
    for (const auto& v : source.variables) map.push_back(find_variable(result, v.name));
    return map;
}

bool has_namesake_for_each(const zt_table& of, const zt_table& in) {
    for (const auto& v : of.variables) {
        if (find_variable(in, v.name) == no_index) return false;
    }
    return true;
}

// Appends note k: the text and one link per result variable.
void append_note(zt_table& result, note_kind kind, const std::vector<int>& links, const std::string& text) {
    for (std::size_t j = 0; j < result.variables.size(); ++j) {
        (result.variables[j].*kind.links).push_back(cellnote_link{links[j]});
    }
    (result.*kind.texts).push_back(text);
}

// Sets, for every source variable with a namesake in the result, the
// namesake's link of note k from the source's link. A source variable
// without namesake (map entry no_index) takes part only with "*". False when
// the note cannot be carried: a named value the result lacks, a variable
// without namesake that names a value, or a broken source link.
bool map_note(const zt_table& source, note_kind kind, std::size_t k, const std::vector<int>& map,
              std::vector<value_finder>& finders, std::vector<int>& links) {
    for (std::size_t i = 0; i < source.variables.size(); ++i) {
        const zt_value* value = nullptr;
        if (!named_value(source.variables[i], kind, k, value)) return false;
        const int j = map[i];
        if (j == no_index) {
            if (value != nullptr) return false;
            continue;
        }
        int target = no_index;
        if (value != nullptr) {
            target = finders[static_cast<std::size_t>(j)].find(value->text);
            if (target == no_index) return false;
        }
        links[static_cast<std::size_t>(j)] = target;
    }
    return true;
}

// True when every result variable except `skip` is the namesake of some
// source variable in `map`.
bool every_result_variable_reached(const zt_table& result, const std::vector<int>& map, int skip) {
    std::vector<char> reached(result.variables.size(), 0);
    for (int j : map) {
        if (j != no_index) reached[static_cast<std::size_t>(j)] = 1;
    }
    for (std::size_t j = 0; j < reached.size(); ++j) {
        if (!reached[j] && static_cast<int>(j) != skip) return false;
    }
    return true;
}

// The notes of the source whose named values all exist in the result. With
// `removed`, source variables without namesake in the result take part only
// with "*"; otherwise they make the carry fail with 1.
int carry_by_name(const zt_table& source, zt_table& result, note_kind kind, bool removed) {
    const text_list& texts = source.*kind.texts;
    if (texts.empty()) return cellnote_carry_ok;
    const std::vector<int> map = namesakes(source, result);
    if (!removed) {
        for (int j : map) {
            if (j == no_index) return cellnote_no_namesake;
        }
    }
    // A result variable that no source variable reaches would be left
    // without links.
    if (!every_result_variable_reached(result, map, no_index)) return cellnote_no_namesake;
    std::vector<value_finder> finders = finders_for(result);
    std::vector<int> links(result.variables.size(), unset);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (map_note(source, kind, k, map, finders, links)) append_note(result, kind, links, texts[k]);
    }
    return cellnote_carry_ok;
}

int carry_removed(const zt_table& source, zt_table& result, note_kind kind) {
    return carry_by_name(source, result, kind, true);
}

int carry(const zt_table& source, zt_table& result, note_kind kind) {
    if (result.variables.size() < source.variables.size() || !has_namesake_for_each(result, source)) {
        return carry_removed(source, result, kind);
    }
    return carry_by_name(source, result, kind, false);
}

int copy_links(const zt_variable& from, zt_variable& to, note_kind kind) {
    const link_list& source = from.*kind.links;
    link_list& target = to.*kind.links;
    const std::size_t mark = target.size();
    const std::size_t count = source.size();  // fixed before appending, should both be one list
    value_finder finder(to);
    target.reserve(mark + count);
    for (std::size_t k = 0; k < count; ++k) {
        const zt_value* value = nullptr;
        int index = no_index;
        if (!named_value(from, kind, k, value) || (value != nullptr && (index = finder.find(value->text)) == no_index)) {
            // Not "*" in its place: that would widen the note to every value.
            target.resize(mark);
            return cellnote_value_missing;
        }
        target.push_back(cellnote_link{index});
    }
    return cellnote_carry_ok;
}

void copy_texts(const zt_table& source, zt_table& result, note_kind kind) {
    const text_list& texts = source.*kind.texts;
    text_list& target = result.*kind.texts;
    target.insert(target.end(), texts.begin(), texts.end());
}

int carry_newvar(const zt_table& source, zt_table& result, note_kind kind) {
    const note_mark mark(result, kind);
    const std::size_t notes = (source.*kind.texts).size();
    std::size_t i = 0;
    int code = cellnote_carry_ok;
    for (auto& rv : result.variables) {
        if (i < source.variables.size() && source.variables[i].name == rv.name) {
            // Also a nameless variable that the source had already.
            code = copy_links(source.variables[i], rv, kind);
            ++i;
        } else if (!rv.name) {
            if (notes == 0) continue;
            const int units = value_finder(rv).find(source.units);
            if (units == no_index) {
                code = cellnote_value_missing;
            } else {
                (rv.*kind.links).insert((rv.*kind.links).end(), notes, cellnote_link{units});
            }
        } else {
            code = cellnote_value_missing;
        }
        if (code != cellnote_carry_ok) break;
    }
    // A source variable that the result lacks would leave its notes over
    // cells they do not describe.
    if (code == cellnote_carry_ok && i < source.variables.size() && notes > 0) code = cellnote_value_missing;
    if (code != cellnote_carry_ok) {
        mark.restore(result, kind);
        return code;
    }
    copy_texts(source, result, kind);
    return cellnote_carry_ok;
}

int carry_fixed(const zt_table& source, zt_table& result, int variable, int value, note_kind kind) {
    if (variable < 0 || static_cast<std::size_t>(variable) >= result.variables.size()) return cellnote_var_missing;
    if (value < 0 || static_cast<std::size_t>(value) >= result.variables[static_cast<std::size_t>(variable)].values.size()) {
        return cellnote_value_missing;
    }
    const text_list& texts = source.*kind.texts;
    if (texts.empty()) return cellnote_carry_ok;
    std::vector<int> map = namesakes(source, result);
    // The stacking variable takes the fixed value, whatever the source says.
    for (int& j : map) {
        if (j == variable) j = no_index;
    }
    if (!every_result_variable_reached(result, map, variable)) return cellnote_var_missing;
    std::vector<value_finder> finders = finders_for(result);
    std::vector<int> links(result.variables.size(), unset);
    links[static_cast<std::size_t>(variable)] = value;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (map_note(source, kind, k, map, finders, links)) append_note(result, kind, links, texts[k]);
    }
    return cellnote_carry_ok;
}

// The variable that a stacking added: the first result variable without
// namesake in a; no_index when there is none.
int stacking_variable(const zt_table& a, const zt_table& result) {
    for (std::size_t j = 0; j < result.variables.size(); ++j) {
        if (find_variable(a, result.variables[j].name) == no_index) return static_cast<int>(j);
    }
    return no_index;
}

int carry_pair(const zt_table& a, const zt_table* b, zt_table& result, note_kind kind) {
    const int cls = classify_table_pair(&a, b);
    const bool stacked = cls == pair_same_units || cls == pair_other_units || cls == pair_both_nameless;
    const bool constant = cls == pair_constant || cls == pair_constant_nameless;
    const bool with_a = (stacked || constant) && !(a.*kind.texts).empty();
    const bool with_b = stacked && b != nullptr && !(b->*kind.texts).empty();
    if (!with_a && !with_b) return cellnote_carry_ok;
    const int v = stacking_variable(a, result);
    if (v == no_index) return cellnote_var_missing;
    const std::size_t needed = with_b ? 2 : 1;
    if (result.variables[static_cast<std::size_t>(v)].values.size() < needed) return cellnote_value_missing;
    const note_mark mark(result, kind);
    int code = with_a ? carry_fixed(a, result, v, 0, kind) : cellnote_carry_ok;
    if (code == cellnote_carry_ok && with_b) code = carry_fixed(*b, result, v, 1, kind);
    if (code != cellnote_carry_ok) mark.restore(result, kind);
    return code;
}

// The same carry entry by entry: an entry whose value the result lacks is
// left out and the others are carried; 100 tells that one was left out.
int carry_same_by_entry(const zt_table& source, zt_table& result, note_kind kind) {
    const text_list& texts = source.*kind.texts;
    std::vector<int> map = namesakes(source, result);
    std::vector<char> reached(result.variables.size(), 0);
    for (int j : map) {
        if (j == no_index || reached[static_cast<std::size_t>(j)]) return cellnote_var_missing;
        reached[static_cast<std::size_t>(j)] = 1;
    }
    if (texts.empty()) return cellnote_carry_ok;
    if (!every_result_variable_reached(result, map, no_index)) return cellnote_var_missing;
    std::vector<value_finder> finders = finders_for(result);
    std::vector<int> links(result.variables.size(), unset);
    int code = cellnote_carry_ok;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (map_note(source, kind, k, map, finders, links)) {
            append_note(result, kind, links, texts[k]);
        } else {
            code = cellnote_value_missing;
        }
    }
    return code;
}

int carry_same(const zt_table& source, zt_table& result, note_kind kind) {
    if (kind.by_entry) return carry_same_by_entry(source, result, kind);
    const note_mark mark(result, kind);
    std::vector<char> reached(result.variables.size(), 0);
    int code = cellnote_carry_ok;
    for (const auto& sv : source.variables) {
        const int j = find_variable(result, sv.name);
        if (j == no_index || reached[static_cast<std::size_t>(j)]) {
            code = cellnote_var_missing;
            break;
        }
        reached[static_cast<std::size_t>(j)] = 1;
        code = copy_links(sv, result.variables[static_cast<std::size_t>(j)], kind);
        if (code != cellnote_carry_ok) break;
    }
    if (code == cellnote_carry_ok && !(source.*kind.texts).empty()) {
        for (char r : reached) {
            if (!r) code = cellnote_var_missing;
        }
    }
    if (code != cellnote_carry_ok) {
        mark.restore(result, kind);
        return code;
    }
    copy_texts(source, result, kind);
    return cellnote_carry_ok;
}

int carry_both(const zt_table& a, const zt_table& b, zt_table& result, note_kind kind) {
    const note_mark mark(result, kind);
    int code = carry_same(a, result, kind);
    if (kind.by_entry) {
        // Entries are whole one by one: b's are carried whatever a's gave.
        const int code_b = carry_same(b, result, kind);
        return code != cellnote_carry_ok ? code : code_b;
    }
    if (code == cellnote_carry_ok) code = carry_same(b, result, kind);
    if (code != cellnote_carry_ok) mark.restore(result, kind);
    return code;
}

void free_notes(zt_table& table, note_kind kind) {
    text_list().swap(table.*kind.texts);
    for (auto& v : table.variables) link_list().swap(v.*kind.links);
}

}  // namespace

int carry_cellnotex(const zt_table& source, zt_table& result) { return carry(source, result, kind_x); }
int carry_cellnote(const zt_table& source, zt_table& result) { return carry(source, result, kind_plain); }

int carry_datanotecell(const zt_table& source, zt_table& result) { return carry(source, result, kind_datanote); }
int carry_datanotecell_removed(const zt_table& source, zt_table& result) {
    return carry_removed(source, result, kind_datanote);
}

int carry_cellnotex_removed(const zt_table& source, zt_table& result) { return carry_removed(source, result, kind_x); }
int carry_cellnote_removed(const zt_table& source, zt_table& result) {
    return carry_removed(source, result, kind_plain);
}

int carry_datanotecell_newvar(const zt_table& source, zt_table& result) {
    return carry_newvar(source, result, kind_datanote);
}
int carry_cellnotex_newvar(const zt_table& source, zt_table& result) { return carry_newvar(source, result, kind_x); }
int carry_cellnote_newvar(const zt_table& source, zt_table& result) {
    return carry_newvar(source, result, kind_plain);
}

int carry_cellnotex_pair(const zt_table& a, const zt_table* b, zt_table& result) {
    return carry_pair(a, b, result, kind_x);
}
int carry_cellnote_pair(const zt_table& a, const zt_table* b, zt_table& result) {
    return carry_pair(a, b, result, kind_plain);
}

int carry_cellnotex_fixed(const zt_table& source, zt_table& result, int variable, int value) {
    return carry_fixed(source, result, variable, value, kind_x);
}
int carry_cellnote_fixed(const zt_table& source, zt_table& result, int variable, int value) {
    return carry_fixed(source, result, variable, value, kind_plain);
}

int carry_cellnotex_both(const zt_table& a, const zt_table& b, zt_table& result) {
    return carry_both(a, b, result, kind_x);
}
int carry_cellnote_both(const zt_table& a, const zt_table& b, zt_table& result) {
    return carry_both(a, b, result, kind_plain);
}

int carry_cellnotex_same(const zt_table& source, zt_table& result) { return carry_same(source, result, kind_x); }
int carry_cellnote_same(const zt_table& source, zt_table& result) { return carry_same(source, result, kind_plain); }

int copy_cellnotex_links(const zt_variable& from, zt_variable& to) { return copy_links(from, to, kind_x); }
int copy_cellnote_links(const zt_variable& from, zt_variable& to) { return copy_links(from, to, kind_plain); }

void copy_cellnotex_texts(const zt_table& source, zt_table& result) { copy_texts(source, result, kind_x); }
void copy_cellnote_texts(const zt_table& source, zt_table& result) { copy_texts(source, result, kind_plain); }

void free_cellnotex(zt_table& table) { free_notes(table, kind_x); }
void free_cellnote(zt_table& table) { free_notes(table, kind_plain); }

void free_cellnotex_links(zt_variable& variable) { link_list().swap(variable.cellnotex_links); }
void free_cellnote_links(zt_variable& variable) { link_list().swap(variable.cellnote_links); }

void rename_vars_by_spec(zt_table& table, const op_record& op) {
    std::vector<const std::string*> new_names(table.variables.size(), nullptr);
    for (const auto& spec : op.specs) {
        if (!spec.aggreg || !spec.name) continue;
        for (std::size_t i = 0; i < table.variables.size(); ++i) {
            const zt_variable& v = table.variables[i];
            if (new_names[i] == nullptr && v.name && *v.name == *spec.name) new_names[i] = &spec.aggreg->name;
        }
    }
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        if (new_names[i] != nullptr) table.variables[i].name = *new_names[i];
    }
}

int carry_datanotecell_pair(const zt_table& a, const zt_table* b, zt_table& result) {
    return carry_pair(a, b, result, kind_datanote);
}
int carry_datanotecell_fixed(const zt_table& source, zt_table& result, int variable, int value) {
    return carry_fixed(source, result, variable, value, kind_datanote);
}
int carry_datanotecell_both(const zt_table& a, const zt_table& b, zt_table& result) {
    return carry_both(a, b, result, kind_datanote);
}
int carry_datanotecell_same(const zt_table& source, zt_table& result) {
    return carry_same(source, result, kind_datanote);
}
int copy_datanotecell_links(const zt_variable& from, zt_variable& to) { return copy_links(from, to, kind_datanote); }
void copy_datanotecell_texts(const zt_table& source, zt_table& result) { copy_texts(source, result, kind_datanote); }
void free_datanotecell_links(zt_variable& variable) { link_list().swap(variable.datanote_links); }
void free_datanotecell(zt_table& table) {
    free_notes(table, kind_datanote);
    std::vector<datanote_cell>().swap(table.datanote_cells);
    for (auto& v : table.variables) {
        for (auto& value : v.values) value.datanote_mark = 0;
    }
}

bool linked_value(const std::vector<cellnote_link>& links, std::size_t k, const zt_variable& v, const zt_value*& value) {
    if (k >= links.size()) return false;
    const int index = links[k].value;
    if (index == no_index) {
        value = nullptr;
        return true;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= v.values.size()) return false;
    value = &v.values[static_cast<std::size_t>(index)];
    return true;
}
