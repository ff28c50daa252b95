#include "batch/xml_steps.h"

#include <span>
#include <string>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/timesplit.h"
#include "batch/xml_query.h"
#include "batch/xml_tags.h"
#include "core/op_types.h"
#include "core/reader/reader.h"

namespace {

// The chgtexts name list is held in a buffer of this size.
constexpr std::size_t chgtexts_names_size = 5000;

// --- Variable lists -----------------------------------------------------------

// The name in `<variable order="i" name="X">` or `<variable name="X">`.
std::string attribute(const std::string& tag, std::string_view name) {
    std::size_t at = tag.find(std::string(name) + "=\"");
    if (at == std::string::npos) return {};
    at += name.size() + 2;
    std::size_t close = tag.find('"', at);
    return close == std::string::npos ? std::string() : tag.substr(at, close - at);
}

// The 1-based position of a listed value among the variable's values, by
// code or by text; 0 when the variable has none such.
int value_number(const zt_variable& v, const std::string& listed, bool by_code) {
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        const zt_value& value = v.values[i];
        if (by_code ? (value.code && *value.code == listed) : value.text == listed)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::string numbers(int from, int to) {
    std::string s;
    for (int k = from; k <= to; ++k) {
        if (!s.empty()) s += ",";
        s += std::to_string(k);
    }
    return s;
}

struct listed_values {
    std::string selection;
    int first = 0;  // number of the first listed value
    int last = 0;   // number of the last listed value
};

// Reads the values of one variable, from the tag after the variable
// element up to the tag that closes the value list. aggregation: the
// variable's values are group numbers of that aggregation file.
int read_listed_values(xml_tags& tags, const zt_variable& v, bool special, bool allow_aggregation,
                       listed_values& out) {
    if (!tags.next_element()) return batch_code::variable_out_of_order;
    bool by_code = false;
    if (tags.is("<valuespecification")) {
        by_code = tags.value() == "code";
        if (!tags.next_element()) return batch_code::variable_out_of_order;
    }
    std::string aggregation;
    if (allow_aggregation && tags.is("<aggreg")) {
        aggregation = tags.value();
        if (!tags.next_element()) return batch_code::variable_out_of_order;
    }
    // The tag that opens the value list is not examined.
    bool any = false;
    while (tags.next_element() && tags.is("<value order=")) {
        const std::string listed = tags.value();
        if (special && listed == "elimination") {
            out.selection.clear();
            continue;
        }
        if (special && listed == "*") {
            out.selection = numbers(1, static_cast<int>(v.values.size()));
            continue;
        }
        if (!aggregation.empty()) {
            out.selection += out.selection.empty() ? "A;" + aggregation + ";" + listed : "," + listed;
            continue;
        }
        const int p = value_number(v, listed, by_code);
        if (p == 0) return batch_code::value_not_in_variable;
        out.selection += (out.selection.empty() ? "" : ",") + std::to_string(p);
        if (!any) out.first = p;
        out.last = p;
        any = true;
    }
    return tags.malformed() ? batch_code::malformed_xml_query : 0;
}

}  // namespace

int open_step_input(xml_run& run) {
    run.table = new_table();
    run.input.reset();
    int code = open_and_read_header(run.in, run.input, run.table);
    if (code != 0) run.input.reset();
    return code;
}

int close_step_input(xml_run& run) {
    run.input.reset();
    run.table = new_table();
    return 0;
}

// Selection and aggregation: the variables one after another, each the
// table's variable at its place.
namespace {

int read_variable_list(xml_run& run, xml_tags& tags, bool aggregation) {
    const zt_table& t = run.table;
    int time_variable = 0, time_values = 0;
    for (std::size_t i = 0; i < t.variables.size(); ++i) {
        if (t.variables[i].time_flag) {
            time_variable = static_cast<int>(i) + 1;
            time_values = t.variables[i].value_count;
            break;
        }
    }
    int time_option = run.number("timeoption");
    if (time_option > 3 || time_variable == 0) time_option = 0;
    const int count = run.number("noofvar");
    if (count > static_cast<int>(run.slots.size())) return batch_code::variable_out_of_order;
    for (int i = 1; i <= count; ++i) {
        if (i > 1 && !tags.next_element()) return batch_code::variable_out_of_order;
        if (!tags.is("<variable order=\"" + std::to_string(i) + "\" name=")) return batch_code::variable_out_of_order;
        const std::string name = attribute(tags.tag(), "name");
        // The selection of slot i applies to the table's variable i: a
        // name that the table holds at another place would select the
        // values of the wrong variable.
        const int at = find_meant_variable(t, name, run.unit);
        if (at == no_index) return batch_code::variable_not_in_table;
        if (at != i - 1) return batch_code::variable_out_of_order;
        const zt_variable& v = t.variables[static_cast<std::size_t>(at)];
        listed_values listed;
        if (int code = read_listed_values(tags, v, true, aggregation, listed); code != 0) return code;
        if (i == time_variable) {
            if (time_option == 1) listed.selection = std::to_string(time_values);
            if (time_option == 2) listed.selection = numbers(time_values - listed.last + 1, time_values);
            if (time_option == 3) listed.selection = numbers(listed.first > 0 ? listed.first : 1, time_values);
        }
        // The element that closes the variable.
        if (!tags.next_element()) return batch_code::variable_out_of_order;
        run.slots[static_cast<std::size_t>(i - 1)] = listed.selection;
    }
    return 0;
}

}  // namespace

int selection_begin(xml_run& run) {
    // Only the variables this step lists are selected.
    run.slots.fill(std::nullopt);
    return open_step_input(run);
}

namespace {
int selection_element(xml_run& run, xml_tags& tags, bool aggregation) {
    if (!tags.is("<variable order=")) return 0;
    int code = read_variable_list(run, tags, aggregation);
    return code == 0 ? 1 : -code;
}
}  // namespace

int select_element(xml_run& run, xml_tags& tags) { return selection_element(run, tags, false); }
int aggregate_element(xml_run& run, xml_tags& tags) { return selection_element(run, tags, true); }

// --- Calculations ---------------------------------------------------------------

namespace {

int operation_code(const std::string& v, bool file_calculation) {
    struct named {
        const char* name;
        int code;
    };
    static constexpr named calc[] = {{"remove", 33}, {"sum", 18},      {"percent", 21},  {"permille", 23},
                                     {"add", 11},    {"subtract", 12}, {"multiply", 13}, {"divide", 14}};
    static constexpr named file[] = {{"linktab", 61},  {"overlaytab", 71}, {"add", 41},
                                     {"subtract", 42}, {"multiply", 43},   {"divide", 44}};
    for (const named& n : file_calculation ? std::span<const named>(file) : std::span<const named>(calc))
        if (v == n.name) return n.code;
    return c_number(v);
}

// The operation of a calculation or file calculation, and whether the
// chosen values are kept ("m") or left out ("u"); false for another tag.
bool operation_element(xml_run& run, xml_tags& tags, bool file_calculation) {
    if (tags.is("<operation")) {
        run.operation = operation_code(tags.value(), file_calculation);
        run.has_operation = true;
        return true;
    }
    if (tags.is("<includeexclude")) {
        run.options["includeexclude"] = tags.value().starts_with("i") ? "m" : "u";
        return true;
    }
    return false;
}

}  // namespace

int calculation_begin(xml_run& run) {
    // A new value and its code belong to the step that gives them.
    for (const char* key : {"newvalue", "newcode"}) run.options.erase(key);
    int code = open_step_input(run);
    if (code == 0 && run.table.languages.empty()) run.language.clear();
    return code;
}

int calculation_element(xml_run& run, xml_tags& tags) {
    if (operation_element(run, tags, false)) return 1;
    if (!tags.is("<variable name=")) return 0;
    const std::string name = attribute(tags.tag(), "name");
    const int at = find_meant_variable(run.table, name, run.unit);
    if (at == no_index) return -batch_code::variable_not_in_table;
    if (at >= static_cast<int>(run.slots.size())) return -batch_code::variable_out_of_order;
    listed_values listed;
    int code = read_listed_values(tags, run.table.variables[static_cast<std::size_t>(at)], false, false, listed);
    if (code != 0) return -code;
    for (auto& slot : run.slots) slot = std::string();
    run.slots[static_cast<std::size_t>(at)] = listed.selection;
    return 1;
}

int calculation_end(xml_run& run) {
    close_step_input(run);
    if (!run.has_operation) return batch_code::no_operation;
    if (run.text("includeexclude").empty()) return batch_code::no_inclexcl;
    if (run.text("includeexclude") == "m" && run.text("newvalue").empty()) return batch_code::no_newvalue;
    if (!run.text("newcode").empty()) run.options["newvalue"] += "#" + run.text("newcode");
    if (run.number("order") == 0 && order_matters(run.operation)) return batch_code::no_order;
    return 0;
}

int filecalc_begin(xml_run& run) {
    run.constant_flag = 0;
    run.matchfile_mark = 0;
    for (const char* key : {"newvalue1", "newvalue2", "newvalue3", "newcode1", "newcode2", "newcode3"})
        run.options.erase(key);
    return 0;
}

int filecalc_element(xml_run& run, xml_tags& tags) {
    if (tags.is("<constant")) {
        run.options["constant"] = tags.value();
        run.constant_flag = 1;
        return 1;
    }
    if (tags.is("<matchfile")) {
        run.options["matchfile"] = tags.value();
        run.matchfile_mark = 1;
        return 1;
    }
    return operation_element(run, tags, true) ? 1 : 0;
}

int filecalc_end(xml_run& run) {
    if (run.constant_flag == 0 && run.matchfile_mark == 0) {
        run.constant_flag = 1;
        run.options["constant"] = "1";
    }
    for (const char* n : {"1", "2", "3"}) {
        const std::string value = std::string("newvalue") + n, code = std::string("newcode") + n;
        if (!run.text(value).empty() && !run.text(code).empty()) run.options[value] += "#" + run.text(code);
    }
    return 0;
}

// --- Other steps with lists ---------------------------------------------------------

int valueorder_begin(xml_run& run) {
    run.options["valuelist"].clear();
    return 0;
}

int valueorder_element(xml_run& run, xml_tags& tags) {
    if (tags.is("<variable name=")) {
        run.options["valueorder_variable"] = attribute(tags.tag(), "name");
        return 1;
    }
    if (!tags.is("<value order=")) return 0;
    // The entry is the value of the tag's second attribute.
    const std::string& tag = tags.tag();
    std::size_t first = tag.find('"');
    first = first == std::string::npos ? first : tag.find('"', first + 1);
    std::size_t open = first == std::string::npos ? first : tag.find('"', first + 1);
    std::size_t close = open == std::string::npos ? open : tag.find('"', open + 1);
    if (close == std::string::npos) return -batch_code::malformed_xml_query;
    std::string& list = run.options["valuelist"];
    if (!list.empty()) list += ",";
    list += tag.substr(open + 1, close - open - 1);
    return 1;
}

int chgtexts_begin(xml_run& run) {
    run.chgtexts_names.clear();
    return 0;
}

int chgtexts_element(xml_run& run, xml_tags& tags) {
    if (!tags.is("<variable order=")) return 0;
    run.chgtexts_names += tags.value() + ";";
    if (run.chgtexts_names.size() >= chgtexts_names_size) return -batch_code::variable_names_too_long;
    return 1;
}

int textcode_element(xml_run& run, xml_tags& tags) {
    if (!tags.is("<textcodeoptions")) return 0;
    const std::string v = tags.value();
    std::string digits(16, '0');
    for (std::size_t i = 0; i < digits.size() && i < v.size(); ++i)
        digits[i] = v[i] == 'T' ? '1' : v[i] == 'C' ? '2' : v[i] == 'B' ? '3' : '0';
    run.options["textcodeoptions"] = digits;
    run.options["classcat"].clear();
    return 1;
}

// The value list of a vardelete step: <remove> removes the values, <sum>
// sums them.
int vardelete_element(xml_run& run, xml_tags& tags) {
    const bool remove = tags.is("<remove");
    if (!remove && !tags.is("<sum")) return 0;
    run.options["valuelist"] = tags.value();
    run.options["vardelete_mode"] = remove ? "1" : "0";
    return 1;
}

int split_step(xml_run& run, xml_tags& tags) { return splittimesXml(tags, run.function, run.in, run.out); }
