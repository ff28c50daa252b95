/*
 * Opens each step's input into a variable_step state and lets it go, turns one variable's value
 * list into a selection string of 1-based positions, and stores selection strings and the
 * operation in run.options so later steps inherit them. open_step_input has to run before the
 * options and close_step_input after them, because step_state_of throws when the step holds no
 * variable_step. Selection strings are stored under keys "selection N", which no option element
 * can name.
 */
#include "batch/xml_steps.h"

#include <string>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/xml_tags.h"
#include "core/reader/reader.h"

namespace {

// The 1-based position of a listed value among the variable's values, by
// code or by text; 0 when the variable has none such.
int value_number(const zt_variable& v, const std::string& listed, bool by_code) {
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        const zt_value& value = v.values[i];
        // By code, a value without a code never matches; by text, the match is exact. The first
        // match wins, so a duplicated value gives its lowest position.
        if (by_code ? (value.code && *value.code == listed) : value.text == listed)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// The option that holds the selection string of a position; a name no
// option element can have.
std::string selection_key(std::size_t position) { return "selection " + std::to_string(position + 1); }

}  // namespace

int open_step_input(xml_run& run) {
    variable_step& step = begin_step_state<variable_step>(run);
    int code = open_and_read_header(run.in, step.input, step.table);
    // A failed open drops the stream, so the state keeps no half-read input.
    if (code != 0) step.input.reset();
    return code;
}

int close_step_input(xml_run& run) {
    variable_step& step = step_state_of<variable_step>(run);
    step.input.reset();
    // The fresh table also drops the header that was read.
    step.table = new_table();
    return 0;
}

std::string attribute(const std::string& tag, std::string_view name) {
    std::size_t at = tag.find(std::string(name) + "=\"");
    if (at == std::string::npos) return {};
    // This skips the name, '=' and the opening quote: for name "step" in `<ztquery step="2">` it
    // returns "2".
    at += name.size() + 2;
    std::size_t close = tag.find('"', at);
    return close == std::string::npos ? std::string() : tag.substr(at, close - at);
}

std::string numbers(int from, int to) {
    std::string s;
    // numbers(1, 3) gives "1,2,3"; when from is greater than to, the result is "".
    for (int k = from; k <= to; ++k) {
        if (!s.empty()) s += ",";
        s += std::to_string(k);
    }
    return s;
}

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
    // The loop stops at the first tag that is not a value, or when the tags run out.
    while (tags.next_element() && tags.is("<value order=")) {
        const std::string listed = tags.value();
        // "elimination" clears what was listed so far, and "*" replaces it with every position.
        // Neither sets first or last.
        if (special && listed == "elimination") {
            out.selection.clear();
            continue;
        }
        if (special && listed == "*") {
            out.selection = numbers(1, static_cast<int>(v.values.size()));
            continue;
        }
        if (!aggregation.empty()) {
            // With an aggregation, values are taken as written and never checked: "A;agg;v1,v2".
            out.selection += out.selection.empty() ? "A;" + aggregation + ";" + listed : "," + listed;
            continue;
        }
        const int p = value_number(v, listed, by_code);
        if (p == 0) return batch_code::value_not_in_variable;
        // Values found at positions 3 and then 1 give "3,1", with first 3 and last 1.
        out.selection += (out.selection.empty() ? "" : ",") + std::to_string(p);
        if (!any) out.first = p;
        out.last = p;
        any = true;
    }
    return tags.malformed() ? batch_code::malformed_xml_query : 0;
}

value_selections listed_selections(const xml_run& run) {
    value_selections selections;
    // Positions with no held string keep their default.
    for (std::size_t p = 0; p < selections.size(); ++p) {
        auto it = run.options.find(selection_key(p));
        if (it != run.options.end()) selections[p] = it->second;
    }
    return selections;
}

arg_value step_selections(const xml_run& run) { return listed_selections(run); }

void set_listed_selection(xml_run& run, std::size_t position, std::optional<std::string> selection) {
    if (selection) {
        run.options[selection_key(position)] = std::move(*selection);
    } else {
        // Erasing the key keeps this position from inheriting an earlier step's string.
        run.options.erase(selection_key(position));
    }
}

bool operation_element(xml_run& run, xml_tags& tags, std::span<const named_operation> names) {
    if (tags.is("<operation")) {
        const std::string v = tags.value();
        // A matching name overrides the number read from the text.
        int code = c_number(v);
        for (const named_operation& n : names) {
            if (v == n.name) {
                code = n.code;
                break;
            }
        }
        run.options["operation"] = std::to_string(code);
        return true;
    }
    if (tags.is("<includeexclude")) {
        // Any value starting with lowercase "i" gives "m"; anything else, including "", gives "u".
        run.options["includeexclude"] = tags.value().starts_with("i") ? "m" : "u";
        return true;
    }
    return false;
}
