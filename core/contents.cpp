/*
 * Keeps a table's contents records (contents_list) in step with its contents variable, the name in
 * contents_variable that is matched against each variable's label. The functions find that
 * variable, copy or merge the records of two tables, rebuild the list in the order of the
 * variable's values, keep the record of a single value, rename a record, and set up a contents
 * variable from an operation's first spec. Several steps keep at least one record in the list,
 * because the writers read one. Every function here answers 0 on success; only the rename and the
 * contents-variable setup return other codes.
 */
#include "core/contents.h"

#include <unordered_map>
#include <utility>
#include <vector>

// A value-initialized record with no name, which the other functions use as the blank record.
contents_info new_contents_info() { return contents_info{}; }

// Returns the index of the first variable whose variable_label equals contents_variable. It
// returns no_index when contents_variable is empty or no label matches.
int contents_variable_at(const zt_table& table) {
    if (table.contents_variable.empty()) return no_index;
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        if (variable_label(table.variables[k]) == table.contents_variable) return static_cast<int>(k);
    }
    return no_index;
}

// The contents variable is found by its label, but it is then compared with the given name through
// the variable's optional name field, not its label.
bool is_contents_variable(const zt_table& table, const std::optional<std::string>& name) {
    const int at = contents_variable_at(table);
    return at != no_index && table.variables[static_cast<std::size_t>(at)].name == name;
}

// When the source has a contents variable, the target takes its name and its whole list, but keeps
// its own list if the source's list is empty. Otherwise the target loses its contents variable and
// its first record takes the source's first record while keeping its own name. For example, a
// target record named "x" and a source record named "y" with units "kg" give a record named "x"
// with units "kg". Any further target records stay as they were.
int copy_contents(const zt_table& source, zt_table& target) {
    if (!source.contents_variable.empty()) {
        target.contents_variable = source.contents_variable;
        if (!source.contents_list.empty()) target.contents_list = source.contents_list;
        return 0;
    }
    target.contents_variable.clear();
    if (target.contents_list.empty()) target.contents_list.push_back(new_contents_info());
    if (source.contents_list.empty()) return 0;
    contents_info& first = target.contents_list.front();
    std::optional<std::string> name = std::move(first.name);
    first = source.contents_list.front();
    first.name = std::move(name);
    return 0;
}

// When both inputs name a contents variable, the result keeps a's name and gets a's records
// followed by b's, and b's name is dropped. For example, a with variable "C" and records [x, y]
// and b with variable "D" and record [z] give "C" with [x, y, z]. If neither input names one, the
// result keeps its own list unless it had a contents variable, which clears that list first.
int merge_contents(const zt_table& a, const zt_table& b, zt_table& result) {
    // Work from copies: the result may be one of the inputs.
    const std::string a_variable = a.contents_variable;
    const std::string b_variable = b.contents_variable;
    const std::vector<contents_info> a_list = a.contents_list;
    const std::vector<contents_info> b_list = b.contents_list;

    // This clears the result's old records only when it had a contents variable. A result without
    // one keeps its records, and a's or b's list replaces them only if that list is non-empty.
    if (!result.contents_variable.empty()) {
        result.contents_variable.clear();
        result.contents_list.clear();
    }
    if (!a_variable.empty()) {
        result.contents_variable = a_variable;
        if (!a_list.empty()) result.contents_list = a_list;
    }
    if (!b_variable.empty()) {
        if (!result.contents_variable.empty()) {
            result.contents_list.insert(result.contents_list.end(), b_list.begin(), b_list.end());
        } else {
            result.contents_variable = b_variable;
            if (!b_list.empty()) result.contents_list = b_list;
        }
    }
    // Every table keeps at least one record, which the writers read.
    if (result.contents_list.empty()) result.contents_list.push_back(new_contents_info());
    return 0;
}

// Rebuilds the list so that it holds exactly one record per value of the contents variable, in
// value order. A name that matches no variable clears the variable and leaves one blank record. A
// variable with a single value loses its contents-variable name, but its list is still rebuilt to
// one record.
int rebuild_contents(zt_table& table) {
    if (table.contents_variable.empty()) return 0;
    const int at = contents_variable_at(table);
    const zt_variable* variable = at == no_index ? nullptr : &table.variables[static_cast<std::size_t>(at)];
    if (variable == nullptr) {
        table.contents_variable.clear();
        table.contents_list.assign(1, new_contents_info());
        return 0;
    }
    if (variable->values.size() == 1) table.contents_variable.clear();

    // A search of the old list ends at its first nameless record: only the
    // records before it can be found.
    std::unordered_map<std::string_view, std::size_t> by_name;
    bool nameless_met = false;
    for (std::size_t i = 0; i < table.contents_list.size(); ++i) {
        const auto& record = table.contents_list[i];
        if (!record.name) {
            nameless_met = true;
            break;
        }
        by_name.emplace(*record.name, i);
    }
    std::vector<contents_info> rebuilt;
    rebuilt.reserve(variable->values.size());
    // Each value takes the old record whose name is its text; otherwise it gets a new record. That
    // new record is named after the value only when no nameless record was met. For example, old
    // records [a, b, nameless, c] and values a, c, d give [a, blank, blank]: c lies past the
    // nameless record and is not found.
    for (const auto& value : variable->values) {
        auto found = by_name.find(value.text);
        if (found != by_name.end()) {
            rebuilt.push_back(table.contents_list[found->second]);
        } else {
            contents_info record = new_contents_info();
            if (!nameless_met) record.name = value.text;
            rebuilt.push_back(std::move(record));
        }
    }
    table.contents_list = std::move(rebuilt);
    return 0;
}

// The source's contents variable must resolve to a variable. If it does, the first record named
// after the value becomes the result's only record and the result loses its contents variable. If
// no record has that name, the result is left unchanged.
void keep_contents_of_value(const zt_table& source, std::string_view value, zt_table& result) {
    if (contents_variable_at(source) == no_index) return;
    for (const auto& record : source.contents_list) {
        if (record.name && *record.name == value) {
            result.contents_variable.clear();
            result.contents_list.assign(1, record);
            return;
        }
    }
}

// Answers 0 when the named variable is not the contents variable (nothing changes) or when the
// first record named old_text is renamed. Answers 1 when no record has that name. Only the first
// matching record is renamed.
int rename_contents_value(zt_table& table, const std::optional<std::string>& variable_name,
                          std::string_view old_text, std::string_view new_text) {
    if (!is_contents_variable(table, variable_name)) return 0;
    for (auto& record : table.contents_list) {
        if (record.name && *record.name == old_text) {
            record.name = std::string(new_text);
            return 0;
        }
    }
    return 1;
}

namespace {

// Steps shared by the pair and the triple: the operation's first spec names
// the contents variable and the first two records.
int start_contvariable(zt_table& table, const op_record& operation, std::size_t names_needed) {
    // The same code, contents_has_variable, answers both a table that already has a contents
    // variable and a spec that cannot name one; in both cases the table is left untouched.
    if (!table.contents_variable.empty()) return contents_has_variable;
    // An operation without a named first spec carrying enough value names
    // has nothing to set up.
    if (operation.specs.empty() || !operation.specs.front().name ||
        operation.specs.front().values.size() < names_needed) {
        return contents_has_variable;
    }
    const var_spec& spec = operation.specs.front();
    table.contents_variable = *spec.name;
    // By this point contents_variable is already set, so the no-record and many-records answers
    // leave the table with the new name but without the records renamed or added.
    if (table.contents_list.empty()) return contents_no_record;
    // Only a list of exactly one record gets here: its record is renamed to the first value name
    // and a second record named after the second value name is appended.
    table.contents_list.front().name = spec.values[0];
    if (table.contents_list.size() > 1) return contents_many_records;
    contents_info second = new_contents_info();
    second.name = spec.values[1];
    table.contents_list.push_back(std::move(second));
    return 0;
}

}  // namespace

// The spec must carry at least two value names. The two records take the given units, and the
// table's own units are cleared, so the units now live in the records.
int set_contvariable_pair(zt_table& table, const op_record& operation, std::string_view units_a,
                          std::string_view units_b) {
    int code = start_contvariable(table, operation, 2);
    if (code != 0) return code;
    table.contents_list[0].units = std::string(units_a);
    table.contents_list[1].units = std::string(units_b);
    table.units.clear();
    return 0;
}

// The units and b's first record are copied before the setup, since the result may be a or b and
// the setup changes its records. The spec must carry at least three value names. The third record
// takes the third name as both its name and its units.
int set_contvariable_triple(const zt_table& a, const zt_table& b, zt_table& result, const op_record& operation) {
    const std::string units_a = a.units;
    const std::string units_b = b.units;
    const std::optional<contents_info> b_first =
        b.contents_list.empty() ? std::nullopt : std::optional<contents_info>(b.contents_list.front());
    int code = start_contvariable(result, operation, 3);
    if (code != 0) return code;
    const std::string& third_name = operation.specs.front().values[2];
    contents_info third = new_contents_info();
    third.name = third_name;
    third.units = third_name;
    result.contents_list.push_back(std::move(third));

    // The first record takes a's units and the second b's units. If b had a first record, the
    // second record also gets its update date, its adjustments, its stock, prices and contact
    // fields, and its reference and base periods.
    result.contents_list[0].units = units_a;
    contents_info& second = result.contents_list[1];
    second.units = units_b;
    if (b_first) {
        second.last_updated = b_first->last_updated;
        second.seasadj = b_first->seasadj;
        second.dayadj = b_first->dayadj;
        second.stockfa = b_first->stockfa;
        second.cfprices = b_first->cfprices;
        second.contact = b_first->contact;
        second.reference_period = b_first->reference_period;
        second.base_period = b_first->base_period;
    }
    result.units.clear();
    return 0;
}
