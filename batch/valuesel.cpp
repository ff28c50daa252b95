#include "batch/valuesel.h"
#include "core/codes.h"

#include <string_view>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/operation_registration.h"
#include "core/reader/reader.h"

namespace {

// Value j of the section of variable i.
std::string value_key(row_keys& k, int i, int j) { return k.numbered_text("values", j, i); }

// The time variable of the input: its 1-based position and value count, or
// position 0 when the table has none. Returns 0 or the code that ends the
// run.
int find_time_variable(ini_query& q, int& position, int& value_count) {
    platform::stream_ptr file;
    zt_table table = new_table();
    const int code = open_and_read_header(q.infile, file, table);
    if (code == code::file_error) return code;
    if (code > 0) {
        q.failed_function = "metain";
        return code;
    }
    position = 0;
    for (std::size_t v = 0; v < table.variables.size(); ++v) {
        if (table.variables[v].time_flag != 0) {
            position = static_cast<int>(v) + 1;
            value_count = table.variables[v].value_count;
            break;
        }
    }
    return 0;
}

// Value1, Value2, .. of the section up to the first missing one, joined
// with ","; "ELIM" (any case) adds nothing but its separator.
std::string given_values(row_keys& k, int i) {
    std::string selection;
    for (int j = 1;; ++j) {
        std::string value = value_key(k, i, j);
        if (value.empty()) break;
        if (j > 1) selection += ',';
        if (!equal_ignoring_case(value, "ELIM")) selection += value;
    }
    return selection;
}

void append_range(std::string& selection, int first, int last) {
    for (int p = first; p <= last; ++p) {
        if (!selection.empty()) selection += ',';
        selection += std::to_string(p);
    }
}

// The time variable's string under a time option; the time variable has
// `periods` values. 0, or time_option_outside when the option asks for
// more periods than there are or for fewer than one.
int time_values(row_keys& k, int i, int option, int periods, std::string& selection) {
    selection.clear();
    if (option == time_last) {
        if (periods < 1) return batch_code::time_option_outside;
        selection = std::to_string(periods);
        return 0;
    }
    if (option == time_last_m) {
        int m = 0;
        while (!value_key(k, i, m + 1).empty()) ++m;
        if (m < 1 || m > periods) return batch_code::time_option_outside;
        append_range(selection, periods - m + 1, periods);
        return 0;
    }
    const std::string first = value_key(k, i, 1);
    const int s = c_number(first);
    if (s < 1 || s > periods) return batch_code::time_option_outside;
    selection = first;
    append_range(selection, s + 1, periods);
    return 0;
}

}  // namespace

int read_value_selections(row_keys& k, bool needs_variables, value_selection_keys& keys) {
    ini_query& q = k.query();
    const int n = k.number("selections");
    keys.secrecy = k.number("secrecy");
    keys.keepdescr = k.number("keepdescr");
    if (q.failure != 0) return q.failure;
    if (needs_variables && n < 1) return batch_code::no_variables;

    int option = k.number("timeopt");
    if (q.failure != 0) return q.failure;
    if (option < time_last || option > time_from) option = time_all_given;
    int time_position = 0;
    int periods = 0;
    if (option != time_all_given) {
        if (int code = find_time_variable(q, time_position, periods); code != 0) return code;
        if (time_position == 0) option = time_all_given;
    }
    // A time option that the variables read do not reach would let the
    // time variable be summed away unasked.
    if (option != time_all_given && time_position > n) return batch_code::time_variable_not_selected;

    keys.selections = {};
    for (int i = 1; i <= n; ++i) {
        // No table that a selection serves has a variable above 16: the
        // sections past it are read only to refuse one that chooses values,
        // up to the first that gives none.
        if (i > selection_positions && value_key(k, i, 1).empty()) break;
        std::string selection;
        if (option != time_all_given && i == time_position) {
            if (int code = time_values(k, i, option, periods, selection); code != 0) return code;
        } else {
            selection = given_values(k, i);
        }
        if (q.failure != 0) return q.failure;
        if (i <= selection_positions) {
            keys.selections[static_cast<std::size_t>(i - 1)] = std::move(selection);
        } else if (!selection.empty()) {
            return batch_code::too_many_variables;
        }
    }
    return 0;
}
