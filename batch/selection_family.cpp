// The selection and its aggregation (batch/selvalues.h) in zenrun: their
// rows, the reader of their value selections, the variable lists of their
// XML steps.
#include <string>
#include <type_traits>

#include "batch/codes.h"
#include "batch/families.h"
#include "batch/ini_query.h"
#include "batch/operation_registration.h"
#include "batch/valuesel.h"
#include "batch/selvalues.h"
#include "batch/xml_steps.h"
#include "batch/xml_tags.h"
#include "core/reader/reader.h"
#include "core/state.h"

namespace {

using key = key_read;
using step = step_read;
constexpr arg_type text = arg_type::text, number = arg_type::number;

// --- The code tables of the messages ------------------------------------------------

constexpr code_sentence selvalues_rows[] = {
    {1, "no result table could be built from the selection (the header reader's 1, a quoted text followed by the "
        "wrong character, has this number too)"},
    {code::no_memory, "memory ran out"},
    {code::file_error, "the input cannot be opened, or the output cannot be created or written"},
};

constexpr code_sentence aggvalues_rows[] = {
    {92, "no result table could be built: no member of an aggregation matches, or no group of it is chosen"},
    {code::no_memory, "memory ran out"},
    {code::file_error,
     "the input or an aggregation file cannot be opened, the output cannot be created or written, or it is the "
     "aggregation file"},
};

// The loader's codes after the reader's: the header reader's 121 and 201
// keep their sentences.
std::vector<code_table> selvalues_codes() {
    return {selvalues_rows, reader_code_table(), load_code_table(), shared_code_table()};
}
std::vector<code_table> aggvalues_codes() {
    return {aggvalues_rows, reader_code_table(), load_code_table(), shared_code_table()};
}

// --- INI: [Data] NoOfVar, Secrecy, [Query] Descr, TimeOpt and the Var sections, read first ---

int selection_keys(row_keys& k) {
    value_selection_keys keys;
    if (int code = read_value_selections(k, true, keys); code != 0) return code;
    k.set("selections", std::move(keys.selections));
    k.set("secrecy", keys.secrecy);
    k.set("keepdescr", keys.keepdescr);
    return 0;
}

// --- XML: the variables one after another, each the table's variable at its place ---

int read_variable_list(xml_run& run, xml_tags& tags, bool aggregation) {
    const zt_table& t = step_state_of<variable_step>(run).table;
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
    if (count > selection_positions) return batch_code::variable_out_of_order;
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
        set_listed_selection(run, static_cast<std::size_t>(i - 1), std::move(listed.selection));
    }
    return 0;
}

int selection_begin(xml_run& run) {
    // Only the variables this step lists are selected.
    for (std::size_t p = 0; p < selection_positions; ++p) set_listed_selection(run, p, std::nullopt);
    return open_step_input(run);
}

int selection_element(xml_run& run, xml_tags& tags, bool aggregation) {
    if (!tags.is("<variable order=")) return 0;
    int code = read_variable_list(run, tags, aggregation);
    return code == 0 ? 1 : -code;
}

int select_element(xml_run& run, xml_tags& tags) { return selection_element(run, tags, false); }
int aggregate_element(xml_run& run, xml_tags& tags) { return selection_element(run, tags, true); }

// The language a selection step gives is its own: the steps after it read
// without one.
void selection_finish(xml_run& run) {
    run.language.clear();
    core_globals().lang_suffix.clear();
}

// The header's secrecy flag, which only the selections take.
arg_value header_secrecy(const xml_run& run) { return c_number(run.secrecy); }

// --- The calls ----------------------------------------------------------------------------

// The options struct of either call, filled from the values by name: the
// one place that names its fields.
template <class Args>
Args selection_options(const operation_values& v) {
    Args a;
    a.in = v.text("in");
    a.out = v.text("out");
    a.title_words = v.text("title_words");
    a.selections = v.selections("selections");
    a.secrecy = v.number("secrecy");
    a.lang = v.text("lang");
    a.keepdescr = v.number("keepdescr");
    if constexpr (std::is_same_v<Args, aggvalues_args>) a.classcat = v.text("classcat");
    return a;
}

int selvalues_call(const operation_values& v) { return select_values(selvalues_options(v)); }
int aggvalues_call(const operation_values& v) { return aggregate_values(aggvalues_options(v)); }

std::vector<std::string> aggvalues_inputs(const operation_values& v) {
    return aggregation_files(v.selections("selections"));
}

// --- The rows ------------------------------------------------------------------------------

// The arguments of the selections, read first in an INI query.
std::vector<operation_arg> selection_args() {
    return {
        {"selections", text, selection_sources::count, {}, step_selections},
        {"secrecy", number, selection_sources::secrecy, {}, header_secrecy},
        {"keepdescr", number, selection_sources::keepdescr, {step::option, "<keepdescription"}},
        operation_args::in,
        operation_args::out,
        operation_args::title_arg,
        {"lang", text, {key::text, "Query", "ztlang", 10}, {step::language}},
    };
}

std::vector<operation_arg> aggregation_args() {
    std::vector<operation_arg> args = selection_args();
    args.push_back({"classcat", text, {key::text, "Query", "Classcat", 1000}, {step::option, "<classcat"}});
    return args;
}

// What the selection's row and the aggregation's share: the value
// selections read first, the variable lists of their steps.
operation_registration selection_row(operation_registration row) {
    row.keys = {{"timeopt", selection_sources::timeopt}, {"values", selection_sources::values}};
    row.read_ini = selection_keys;
    row.step_options = {"<timeoption", "<noofvar"};
    row.begin = selection_begin;
    row.end = close_step_input;
    return row;
}

}  // namespace

std::span<const operation_registration> selection_family() {
    static const operation_registration rows[] = {
        selection_row({
            .export_name = "selvalues",
            .functions = {"selvalues"},
            .steps = {"selection"},
            .args = selection_args(),
            .element = select_element,
            .finish = selection_finish,
            .call = selvalues_call,
            .codes = selvalues_codes,
        }),
        selection_row({
            .export_name = "aggvalues",
            .functions = {"aggvalues"},
            .steps = {"aggregation"},
            .args = aggregation_args(),
            .element = aggregate_element,
            .call = aggvalues_call,
            .inputs = aggvalues_inputs,
            .codes = aggvalues_codes,
        }),
    };
    return rows;
}

selvalues_args selvalues_options(const operation_values& values) { return selection_options<selvalues_args>(values); }
aggvalues_args aggvalues_options(const operation_values& values) { return selection_options<aggvalues_args>(values); }
