// The calculation and the operation exports (operations/opexports.h) in
// zenrun: their rows, the readers of the calculation's keys and checks and
// of textcode's, the hooks of their XML steps.
#include <string>

#include "batch/codes.h"
#include "batch/families.h"
#include "batch/ini_query.h"
#include "batch/operation_registration.h"
#include "batch/valuesel.h"
#include "batch/xml_steps.h"
#include "batch/xml_tags.h"
#include "core/op_types.h"
#include "core/reader/reader.h"
#include "operations/opexports.h"
#include "operations/valuesets.h"

namespace {

using key = key_read;
using step = step_read;
using operation_args::in, operation_args::out, operation_args::title_arg, operation_args::unit;
// Registers five batch operations (pivot, variableorder, valueorder, ctvaluesweb under the
// function textcode, and calcvalues) as rows. Each row names its arguments, the INI key or XML
// step option each comes from, and the call that gets the values once they are read. For an INI
// query the dispatch reads plain keys itself and hands key_read::custom ones to the row's read_ini
// hook, here calculation_keys or textcode_keys. For an XML query the begin, element and end hooks
// fill run.options tag by tag, and the end hook checks them. Each call function then reads its
// operation_values by name and passes them to its operation export.
constexpr arg_type text = arg_type::text, number = arg_type::number;

// Gathers the code tables of the operation exports, the loader, the reader and the shared codes;
// every row of this file gives it as its codes.
std::vector<code_table> operation_codes() {
    return {opexport_code_table(), load_code_table(), reader_code_table(), shared_code_table()};
}

// --- INI ------------------------------------------------------------------------------------

// calcvalues: the value selections, then the calculation's own keys and
// checks.
int calculation_keys(row_keys& k) {
    value_selection_keys keys;
    // The value selections are read first, and a non-zero code from them ends the reading before
    // any calculation key is looked at.
    if (int code = read_value_selections(k, false, keys); code != 0) return code;
    // title_words is set before any check below, so it is present even when a later check fails;
    // every other key is set only after all checks pass.
    k.set("title_words", ::title_words(k.query()));
    const std::string operation = k.text("operation");
    if (operation.empty()) return k.fail(batch_code::no_operation);
    // c_number is only reached with a non-empty Operation text; an empty one has already failed
    // with no_operation.
    const int op = c_number(operation);
    std::string inclexcl = k.text("inclexcl");
    if (inclexcl.empty()) return k.fail(batch_code::no_inclexcl);
    std::string constant = k.text("constant");
    std::string newvalue = k.text("newvalue");
    // Newvalue is required only when InclExcl is "m" in any case ("M" too); any other InclExcl
    // lets an empty Newvalue through.
    if (newvalue.empty() && equal_ignoring_case(inclexcl, "m")) return k.fail(batch_code::no_newvalue);
    std::string betavalue = k.text("betavalue");
    const int order = k.number("order");
    // Order 0 is refused only for an operation that order_matters reports; for any other operation
    // 0 is stored as it is.
    if (order == 0 && order_matters(op)) return k.fail(batch_code::no_order);
    k.set("operation", op);
    // InclExcl is stored in lower case, so a later comparison with "m" sees "M" as "m".
    k.set("inclexcl", lower_case(inclexcl));
    k.set("selections", std::move(keys.selections));
    k.set("order", order);
    k.set("newvalue", std::move(newvalue));
    k.set("betavalue", std::move(betavalue));
    k.set("constant", std::move(constant));
    return 0;
}

// textcode: the value-set folder, and the first 20 characters of its
// options.
int textcode_keys(row_keys& k) {
    // The value-set folder is the folder of the query file, not a key of the query.
    k.set("valuesetdir", query_folder(k.query().path));
    // substr(0, 20) keeps at most the first 20 characters; a shorter or empty text is kept whole.
    k.set("digits", k.text("digits").substr(0, 20));
    return 0;
}

// --- XML ------------------------------------------------------------------------------------

constexpr named_operation calculations[] = {{"remove", 33}, {"sum", 18},      {"percent", 21},  {"permille", 23},
                                            {"add", 11},    {"subtract", 12}, {"multiply", 13}, {"divide", 14}};

// Runs before a calculation step's tags are read. It drops newvalue and newcode left by an earlier
// step, then opens the step's input.
int calculation_begin(xml_run& run) {
    // A new value and its code belong to the step that gives them.
    for (const char* key : {"newvalue", "newcode"}) run.options.erase(key);
    int code = open_step_input(run);
    // The language is cleared only when the input opened and its table lists no languages; a
    // failed open returns its code and leaves the language as it was.
    if (code == 0 && step_state_of<variable_step>(run).table.languages.empty()) run.language.clear();
    return code;
}

// The one variable calculated: its listed values, every other variable
// whole.
int calculation_element(xml_run& run, xml_tags& tags) {
    // Operation tags are matched against the calculations table first (for example "sum" maps to
    // 18), and a match takes the tag. Any tag that is neither an operation nor a variable element
    // returns 0, not taken.
    if (operation_element(run, tags, calculations)) return 1;
    if (!tags.is("<variable name=")) return 0;
    const zt_table& table = step_state_of<variable_step>(run).table;
    const std::string name = attribute(tags.tag(), "name");
    const int at = find_meant_variable(table, name, run.unit);
    // Errors come back negated, so they differ from 1 (taken) and 0 (not taken).
    if (at == no_index) return -batch_code::variable_not_in_table;
    // A variable at or past selection_positions has no selection slot, so it is refused.
    if (at >= selection_positions) return -batch_code::variable_out_of_order;
    listed_values listed;
    int code = read_listed_values(tags, table.variables[static_cast<std::size_t>(at)], false, false, listed);
    if (code != 0) return -code;
    // Every slot is cleared before the named variable's slot is set. With several variable
    // elements in one step, only the last one's selection stays.
    for (std::size_t p = 0; p < selection_positions; ++p) set_listed_selection(run, p, std::string());
    set_listed_selection(run, static_cast<std::size_t>(at), std::move(listed.selection));
    return 1;
}

// Closes the step's input before any check, so the input is closed even when a check fails. The
// checks repeat those of calculation_keys for the XML options.
int calculation_end(xml_run& run) {
    close_step_input(run);
    if (run.text("operation").empty()) return batch_code::no_operation;
    if (run.text("includeexclude").empty()) return batch_code::no_inclexcl;
    // Here includeexclude is compared with "m" exactly, while the INI reading compares without
    // regard to case.
    if (run.text("includeexclude") == "m" && run.text("newvalue").empty()) return batch_code::no_newvalue;
    // A non-empty newcode is joined to newvalue after a '#': newvalue "5" with newcode "A1"
    // becomes "5#A1". This runs after the newvalue check, so a newcode on its own does not satisfy
    // that check.
    if (!run.text("newcode").empty()) run.options["newvalue"] += "#" + run.text("newcode");
    // Order 0 is refused only for an operation that order_matters reports, as in the INI reading.
    if (run.number("order") == 0 && order_matters(run.number("operation"))) return batch_code::no_order;
    return 0;
}

// Empties the value list at the start of a valueorder step, so entries from an earlier step do not
// carry over into this one.
int valueorder_begin(xml_run& run) {
    run.options["valuelist"].clear();
    return 0;
}

// A variable element stores its name as valueorder_variable. Each value order element adds one
// entry to valuelist.
int valueorder_element(xml_run& run, xml_tags& tags) {
    if (tags.is("<variable name=")) {
        run.options["valueorder_variable"] = attribute(tags.tag(), "name");
        return 1;
    }
    if (!tags.is("<value order=")) return 0;
    // The entry is the value of the tag's second attribute.
    const std::string& tag = tags.tag();
    // Skips the two quotes of the first attribute, then takes the text between the third and
    // fourth quotes: <value order="2" code="07"> gives 07. Each find runs only if the one before
    // found its quote, so npos passes through to the next.
    std::size_t first = tag.find('"');
    first = first == std::string::npos ? first : tag.find('"', first + 1);
    std::size_t open = first == std::string::npos ? first : tag.find('"', first + 1);
    std::size_t close = open == std::string::npos ? open : tag.find('"', open + 1);
    // A tag with fewer than four double quotes is refused as a malformed query.
    if (close == std::string::npos) return -batch_code::malformed_xml_query;
    std::string& list = run.options["valuelist"];
    // Entries are joined by commas: "07" and then "11" give "07,11".
    if (!list.empty()) list += ",";
    list += tag.substr(open + 1, close - open - 1);
    return 1;
}

// Turns the option letters into a 16-digit string: T gives 1, C gives 2, B gives 3, and any other
// character gives 0. Positions past the value's end stay 0, and letters past the sixteenth are
// dropped. For example, "TCxB" gives "1203000000000000".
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

// The value sets lie in the query file's folder.
arg_value value_set_folder(const xml_run& run) { return query_folder(run.query_path); }

// --- The calls ----------------------------------------------------------------------------

title_source title_of(const operation_values& v) { return {v.text("title_words"), {}}; }

// Passes the values by the names the pivot row's arguments give them, with a title made from
// title_words only.
int pivot_call(const operation_values& v) {
    return pivot_table(v.text("in"), v.text("out"), v.number("alt"), v.text("unit"), title_of(v));
}

int variableorder_call(const operation_values& v) {
    return order_variables(v.text("in"), v.text("out"), v.text("stuborder"), v.text("headorder"), v.text("unit"),
                           title_of(v));
}

int valueorder_call(const operation_values& v) {
    return order_values(v.text("in"), v.text("out"), v.text("positions"), v.text("variable"), v.text("unit"),
                        title_of(v));
}

// domain comes from key_read::empty_text in an INI query and is passed as a named local string.
int textcode_call(const operation_values& v) {
    // The DOMAIN text of an answer 99 has no reader in a batch run.
    std::string domain = v.text("domain");
    return switch_text_codes(v.text("in"), v.text("valuesetdir"), v.text("out"), v.number("step"), v.text("vsfile"),
                             v.text("digits"), domain);
}

// The files of the value-set folder count as this operation's inputs, so the run refuses an output
// or a status file that names one of them.
std::vector<std::string> textcode_inputs(const operation_values& v) {
    return valueset_folder_files(v.text("valuesetdir"));
}

// Builds the calculation's arguments by designated member, each from the value of the same name
// that calculation_keys or the XML options set.
int calcvalues_call(const operation_values& v) {
    return calc_values({.in = v.text("in"),
                        .out = v.text("out"),
                        .title_words = v.text("title_words"),
                        .operation = v.number("operation"),
                        .inclexcl = v.text("inclexcl"),
                        .selections = v.selections("selections"),
                        .order = v.number("order"),
                        .newvalue = v.text("newvalue"),
                        .betavalue = v.text("betavalue"),
                        .constant = v.text("constant")});
}

}  // namespace

// The rows form a function-local static array, built once, so the span returned stays valid for
// the whole run. In the calcvalues row the dispatch runs calculation_keys once, where title_words
// (its first custom argument) stands, and it sets all the custom ones. textcode_keys likewise runs
// where valuesetdir stands.
std::span<const operation_registration> calculation_family() {
    static const operation_registration rows[] = {
        {
            .export_name = "pivot",
            .functions = {"pivotauto"},
            .steps = {"pivotauto"},
            .args = {in, out, {"alt", number, {key::number, "Query", "PivotAlt", 10}, {step::option, "<pivotoption"}},
                     unit, title_arg},
            .call = pivot_call,
            .codes = operation_codes,
        },
        {
            .export_name = "variableorder",
            .functions = {"pivotmanual"},
            .steps = {"pivotmanual"},
            .args = {in, out,
                     {"stuborder", text, {key::text, "Query", "StubOrder", 100}, {step::option, "<stuborder"}},
                     {"headorder", text, {key::text, "Query", "HeadOrder", 100}, {step::option, "<headorder"}}, unit,
                     title_arg},
            .call = variableorder_call,
            .codes = operation_codes,
        },
        {
            .export_name = "valueorder",
            .functions = {"valueorder"},
            .steps = {"valueorder"},
            .args = {in, out,
                     {"positions", text, {key::value_list, "ValueList", "Value1"}, {step::option, {}, "valuelist"}},
                     {"variable", text, {key::text, "Query", "VariableValues", 100},
                      {step::option, {}, "valueorder_variable"}},
                     unit, title_arg},
            .element = valueorder_element,
            .begin = valueorder_begin,
            .call = valueorder_call,
            .codes = operation_codes,
        },
        {
            .export_name = "ctvaluesweb",
            .functions = {"textcode"},
            .steps = {"textcode"},
            .args =
                {
                    in,
                    {"valuesetdir", text, {key::custom}, {}, value_set_folder},
                    out,
                    {"step", number, {key::zero}, {step::fixed, {}, {}, "0"}},
                    {"vsfile", text, {key::empty_text}},
                    {"digits", text, {key::custom, "Query", "textcodeoptions", 100},
                     {step::option, {}, "textcodeoptions"}},
                    {"domain", text, {key::empty_text}},
                },
            .read_ini = textcode_keys,
            .element = textcode_element,
            .call = textcode_call,
            .inputs = textcode_inputs,
            .codes = operation_codes,
        },
        {
            .export_name = "calcvalues",
            .functions = {"calcvalues"},
            .steps = {"calculation"},
            .args =
                {
                    in,
                    out,
                    // Read after the value selections, as the calculation's
                    // checks are.
                    {"title_words", text, {key::custom, "Texts", "Text1", 100}, {step::title_words}},
                    {"operation", number, {key::custom, "Query", "Operation", 100}, {step::option, {}, "operation"}},
                    {"inclexcl", text, {key::custom, "Query", "InclExcl", 100}, {step::option, {}, "includeexclude"}},
                    {"selections", text, selection_sources::count, {}, step_selections},
                    {"order", number, {key::custom, "Query", "Order", 10}, {step::option, "<order"}},
                    {"newvalue", text, {key::custom, "Query", "Newvalue", 260}, {step::option, "<newvalue"}},
                    {"betavalue", text, {key::custom, "Query", "Betavalue", 260}, {step::option, "<betavalue"}},
                    {"constant", text, {key::custom, "Query", "Constant", 100}, {step::option, "<constant"}},
                },
            // Read with the value selections, though the calculation takes
            // neither.
            .keys = {{"secrecy", selection_sources::secrecy},
                     {"keepdescr", selection_sources::keepdescr},
                     {"timeopt", selection_sources::timeopt},
                     {"values", selection_sources::values}},
            .read_ini = calculation_keys,
            .step_options = {"<newcode"},
            .element = calculation_element,
            .begin = calculation_begin,
            .end = calculation_end,
            .call = calcvalues_call,
            .codes = operation_codes,
        },
    };
    return rows;
}
