#include "batch/operation_registration.h"

#include <string>

#include "batch/codes.h"
#include "batch/edits.h"
#include "batch/ini_query.h"
#include "batch/timesplit.h"
#include "batch/xml_steps.h"
#include "core/op_types.h"
#include "exports/frame/export_codes.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"
#include "operations/valuesets.h"
#include "platform/paths.h"

const arg_value* operation_values::find(std::string_view name) const {
    for (const entry& e : values) {
        if (e.name == name) return &e.value;
    }
    return nullptr;
}

const std::string& operation_values::text(std::string_view name) const {
    static const std::string none;
    const arg_value* v = find(name);
    const std::string* t = v != nullptr ? std::get_if<std::string>(v) : nullptr;
    return t != nullptr ? *t : none;
}

int operation_values::number(std::string_view name) const {
    const arg_value* v = find(name);
    const int* n = v != nullptr ? std::get_if<int>(v) : nullptr;
    return n != nullptr ? *n : 0;
}

const value_selections& operation_values::selections(std::string_view name) const {
    static const value_selections none{};
    const arg_value* v = find(name);
    const value_selections* s = v != nullptr ? std::get_if<value_selections>(v) : nullptr;
    return s != nullptr ? *s : none;
}

void operation_values::set(std::string_view name, arg_value value) {
    for (entry& e : values) {
        if (e.name == name) {
            e.value = std::move(value);
            return;
        }
    }
    values.push_back({name, std::move(value)});
}

// The query names no value-set folder, and an empty folder would be the
// root.
std::string query_folder(std::string_view query_path) {
    const std::string folder(platform::folder_part(query_path));
    return folder.empty() ? std::string(".") : folder;
}

namespace {

using key = key_read;
using step = step_read;
constexpr arg_type text = arg_type::text, number = arg_type::number, selections = arg_type::selections;

// --- The code tables of the messages ------------------------------------------------

constexpr code_sentence edit_rows[] = {
    {edit_code::empty_text, "a text or name to set is empty or blank"},
    {edit_code::quote_in_text, "a text or name to set holds a double quote"},
    {edit_code::name_taken, "a new name is one that another variable has"},
    {code::no_memory, "no result table: the table cannot be edited so, or memory ran out"},
    {edit_code::file_error, "the input cannot be opened, or the output cannot be created or written, or is the input"},
};

constexpr code_sentence decimals_rows[] = {
    {edit_code::empty_text,
     "the decimals are not 0 to 15, or are 7 or more and fewer than the table's DECIMALS, which no SHOWDECIMALS "
     "can hold"},
};

constexpr code_sentence saveztweb_rows[] = {
    {edit_code::resave_file_error,
     "the input or the output cannot be opened, or both name one file (the header reader's 1, a quoted text "
     "followed by the wrong character, has this number too)"},
    {edit_code::resave_short_input, load_code::short_block_sentence},
    {edit_code::quote_in_text, "a text to set holds a double quote"},
    {load_code::bad_key_row, "a KEYS row names a value its variable lacks, or does not start with its keys"},
    {code::no_memory, "memory ran out"},
};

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

constexpr code_sentence split_rows[] = {
    {code::file_error, "the input, the output or the written output cannot be opened"},
    {code::no_memory, "memory ran out"},
};

std::vector<code_table> split_codes() {
    return {split_rows, reader_code_table(), load_code_table(), shared_code_table()};
}
std::vector<code_table> decimals_codes() {
    return {decimals_rows, edit_rows, load_code_table(), reader_code_table(), shared_code_table()};
}
std::vector<code_table> edit_codes() { return {edit_rows, load_code_table(), reader_code_table(), shared_code_table()}; }
std::vector<code_table> saveztweb_codes() { return {saveztweb_rows, reader_code_table(), shared_code_table()}; }
std::vector<code_table> operation_codes() {
    return {opexport_code_table(), load_code_table(), reader_code_table(), shared_code_table()};
}
std::vector<code_table> filecalc_codes() {
    return {filecalc_code_table(), opexport_code_table(), load_code_table(), reader_code_table(), shared_code_table()};
}
// The loader's codes after the reader's: the header reader's 121 and 201
// keep their sentences.
std::vector<code_table> selvalues_codes() {
    return {selvalues_rows, reader_code_table(), load_code_table(), shared_code_table()};
}
std::vector<code_table> aggvalues_codes() {
    return {aggvalues_rows, reader_code_table(), load_code_table(), shared_code_table()};
}

// --- The arguments many functions share ------------------------------------------------

constexpr export_arg in = shared_args::in, out = shared_args::out;
constexpr export_arg title_arg{"title_words", text, {key::title_words}, {step::title_words}};
constexpr export_arg unit{"unit", text, {key::text, "Query", "UnitVar", 260}, {step::unit}};

// --- The INI readers of the values that come from several keys ----------------------------

// The variable names of chgtexts are built in a buffer of this size: the
// text holds one character less.
constexpr std::size_t variable_names_size = 2500;

// vardelete: the values of [Remove] are removed, else those of [Use] are
// summed.
int vardelete_keys(ini_query& q, operation_values& v) {
    const bool remove = !read_text(q, "Remove", "Value1", 260).empty();
    v.set("list", value_list(q, remove ? "Remove" : "Use"));
    v.set("mode", remove ? 1 : 0);
    return 0;
}

// chgtexts: [Variables] Var1 .. VarN ([Data] NoOfVar) joined with ";".
int variable_names(ini_query& q, operation_values& v) {
    std::string names;
    const int n = read_number(q, "Data", "NoOfVar", 10);
    for (int i = 1; i <= n && q.failure == 0; ++i) {
        if (i > 1) names += ';';
        names += read_text(q, "Variables", "Var" + std::to_string(i), 256);
        if (names.size() >= variable_names_size) return fail(q, batch_code::variable_names_too_long);
    }
    v.set("names", std::move(names));
    return 0;
}

// filecalc: without a constant and a match file the table is calculated
// with the constant 1.
int filecalc_keys(ini_query& q, operation_values& v) {
    std::string constant = read_text(q, "Query", "Constant", 100);
    std::string matchfile = read_text(q, "Query", "Matchfile", 100);
    int has_constant = constant.empty() ? 0 : 1;
    if (constant.empty() && matchfile.empty()) {
        has_constant = 1;
        constant = "1";
    }
    v.set("has_constant", has_constant);
    v.set("matchfile", std::move(matchfile));
    v.set("constant", std::move(constant));
    return 0;
}

// calcvalues: the value selections, then the calculation's own keys and
// checks.
int calculation_keys(ini_query& q, operation_values& v) {
    value_selection_keys keys;
    if (int code = read_value_selections(q, false, keys); code != 0) return code;
    v.set("title_words", ::title_words(q));
    const std::string operation = read_text(q, "Query", "Operation", 100);
    if (operation.empty()) return fail(q, batch_code::no_operation);
    const int op = c_number(operation);
    std::string inclexcl = read_text(q, "Query", "InclExcl", 100);
    if (inclexcl.empty()) return fail(q, batch_code::no_inclexcl);
    std::string constant = read_text(q, "Query", "Constant", 100);
    std::string newvalue = read_text(q, "Query", "Newvalue", 260);
    if (newvalue.empty() && equal_ignoring_case(inclexcl, "m")) return fail(q, batch_code::no_newvalue);
    std::string betavalue = read_text(q, "Query", "Betavalue", 260);
    const int order = read_number(q, "Query", "Order", 10);
    if (order == 0 && order_matters(op)) return fail(q, batch_code::no_order);
    v.set("operation", op);
    v.set("inclexcl", lower_case(inclexcl));
    v.set("selections", std::move(keys.selections));
    v.set("order", order);
    v.set("newvalue", std::move(newvalue));
    v.set("betavalue", std::move(betavalue));
    v.set("constant", std::move(constant));
    return 0;
}

// textcode: the value-set folder, and the first 20 characters of [Query]
// textcodeoptions.
int textcode_keys(ini_query& q, operation_values& v) {
    v.set("valuesetdir", query_folder(q.path));
    v.set("digits", read_text(q, "Query", "textcodeoptions", 100).substr(0, 20));
    return 0;
}

// selvalues, aggvalues: [Data] NoOfVar, Secrecy, [Query] Descr, TimeOpt and
// the Var sections, read first.
int selection_keys(ini_query& q, operation_values& v) {
    value_selection_keys keys;
    if (int code = read_value_selections(q, true, keys); code != 0) return code;
    v.set("selections", std::move(keys.selections));
    v.set("secrecy", keys.secrecy);
    v.set("keepdescr", keys.keepdescr);
    return 0;
}

// --- The calls ----------------------------------------------------------------------------

title_source title_of(const operation_values& v) { return {v.text("title_words"), {}}; }

const char* ptr(const operation_values& v, std::string_view name) { return v.text(name).c_str(); }

int split_call(const operation_values& v) { return splittimes(ptr(v, "query")); }

int decimals_call(const operation_values& v) {
    return chgdecweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "decimals"));
}

int saveztweb_call(const operation_values& v) {
    return saveztweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "title_words"), ptr(v, "descript"),
                     ptr(v, "subject"), ptr(v, "keys"), ptr(v, "contents"), ptr(v, "descdefault"));
}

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

int vardelete_call(const operation_values& v) {
    return vardeleteweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "list"), ptr(v, "variable"),
                        ptr(v, "unit"), ptr(v, "title_words"), v.number("mode"), ptr(v, "titleadd"));
}

int textcode_call(const operation_values& v) {
    // The DOMAIN text of an answer 99 has no reader in a batch run.
    std::string domain = v.text("domain");
    return switch_text_codes(v.text("in"), v.text("valuesetdir"), v.text("out"), v.number("step"), v.text("vsfile"),
                             v.text("digits"), domain);
}

std::vector<std::string> textcode_inputs(const operation_values& v) {
    return valueset_folder_files(v.text("valuesetdir"));
}

int chgtxtcontdescr_call(const operation_values& v) {
    return chgtxtcontdescr(ptr(v, "in"), ptr(v, "out"), ptr(v, "text"), ptr(v, "title_words"),
                           v.number("mode"));
}

int chgtxtweb_call(const operation_values& v) {
    return chgtxtweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "names"), ptr(v, "contents"),
                     ptr(v, "units"), ptr(v, "title_words"));
}

int filecalc_call(const operation_values& v) {
    return file_calculation({v.text("in"), v.text("out"), v.number("has_constant"), v.text("matchfile"),
                             v.number("option"), v.text("title_words"), v.text("newvar"), v.text("newvalue1"),
                             v.text("newvalue2"), v.text("newvalue3"), v.text("constant"), v.text("inclexcl")});
}

// The match file is read unless the constant is calculated with.
std::vector<std::string> filecalc_inputs(const operation_values& v) {
    if (v.number("has_constant") == 1) return {};
    return {v.text("matchfile")};
}

int calcvalues_call(const operation_values& v) {
    return calc_values({v.text("in"), v.text("out"), v.text("title_words"), v.number("operation"),
                        v.text("inclexcl"), v.selections("selections"), v.number("order"), v.text("newvalue"),
                        v.text("betavalue"), v.text("constant")});
}

// selvalues and aggvalues take their options struct, which the INI
// dispatch hands on as it is.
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

template <class Args>
operation_values selection_values(const Args& a) {
    operation_values v;
    v.set("selections", a.selections);
    v.set("secrecy", a.secrecy);
    v.set("keepdescr", a.keepdescr);
    v.set("in", a.in);
    v.set("out", a.out);
    v.set("title_words", a.title_words);
    v.set("lang", a.lang);
    if constexpr (std::is_same_v<Args, aggvalues_args>) v.set("classcat", a.classcat);
    return v;
}

template <class Args>
export_args selection_pack(const operation_values& v) {
    return selection_options<Args>(v);
}
template <class Args>
operation_values selection_unpack(const export_args& pack) {
    return selection_values(std::get<Args>(pack));
}

int selvalues_call(const operation_values& v) { return select_values(selection_options<selvalues_args>(v)); }
int aggvalues_call(const operation_values& v) { return aggregate_values(selection_options<aggvalues_args>(v)); }

std::vector<std::string> aggvalues_inputs(const operation_values& v) {
    return aggregation_files(v.selections("selections"));
}

// The arguments of the selections, read first in an INI query.
const std::vector<export_arg> selection_args = {
    {"selections", selections, {key::custom, "Data", "NoOfVar", 10}, {step::selections}},
    {"secrecy", number, {key::custom, "Data", "Secrecy", 10}, {step::secrecy}},
    {"keepdescr", number, {key::custom, "Query", "Descr", 10}, {step::option, "<keepdescription"}},
    in,
    out,
    title_arg,
    {"lang", text, {key::text, "Query", "ztlang", 10}, {step::language}},
};

std::vector<export_arg> with(std::vector<export_arg> args, const export_arg& more) {
    args.push_back(more);
    return args;
}

// --- The rows ------------------------------------------------------------------------------

const operation_registration rows[] = {
    {
        .export_name = "splittimes",
        .functions = {"splitquarters", "splitmonths"},
        .steps = {"splitquarters", "splitmonths"},
        // The INI form reads its settings and files from the query itself,
        // the XML form from the step's elements.
        .args = {{"query", text, {key::query_path}}},
        .own_step = split_step,
        .call = split_call,
        .codes = split_codes,
    },
    {
        .export_name = "chgdecweb",
        .functions = {"decimals"},
        .steps = {"decimals"},
        .args = {in, out, {"decimals", text, {key::text, "Data", "decimals", 10}, {step::option, "<decimals"}}},
        .call = decimals_call,
        .codes = decimals_codes,
    },
    {
        .export_name = "saveztweb",
        .functions = {"ztfile"},
        .steps = {"ztfile"},
        .args =
            {
                in,
                out,
                title_arg,
                {"descript", text, {key::text, "Query", "descript", 256}, {step::option, "<descript"}},
                {"subject", text, {key::text, "Query", "subject", 256}, {step::option, "<subject"}},
                {"keys", text, {key::text, "Data", "keys", 10, "0"}, {step::option, "<keys"}},
                {"contents", text, {key::text, "Query", "contents", 256}, {step::option, "<contents"}},
                {"descdefault", text, {key::text, "Query", "descdefault", 10, "0"}, {step::option, "<descdefault"}},
            },
        .call = saveztweb_call,
        .codes = saveztweb_codes,
    },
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
        .args = {in, out, {"stuborder", text, {key::text, "Query", "StubOrder", 100}, {step::option, "<stuborder"}},
                 {"headorder", text, {key::text, "Query", "HeadOrder", 100}, {step::option, "<headorder"}}, unit,
                 title_arg},
        .call = variableorder_call,
        .codes = operation_codes,
    },
    {
        .export_name = "valueorder",
        .functions = {"valueorder"},
        .steps = {"valueorder"},
        .args = {in, out, {"positions", text, {key::value_list, "ValueList", "Value1"}, {step::option, {}, "valuelist"}},
                 {"variable", text, {key::text, "Query", "VariableValues", 100},
                  {step::option, {}, "valueorder_variable"}},
                 unit, title_arg},
        .element = valueorder_element,
        .begin = valueorder_begin,
        .call = valueorder_call,
        .codes = operation_codes,
    },
    {
        .export_name = "vardeleteweb",
        .functions = {"vardelete"},
        .steps = {"vardelete"},
        .args =
            {
                in,
                out,
                // [Remove] Value1, .. when [Remove] has a Value1, else [Use].
                {"list", text, {key::custom, "Remove", "Value1", 260}, {step::option, {}, "valuelist"}},
                {"variable", text, {key::text, "Query", "Variable", 100},
                 {step::option, "<variable", "vardelete_variable"}},
                unit,
                title_arg,
                {"mode", number, {key::custom, "Use", "Value1", 260}, {step::option, {}, "vardelete_mode"}},
                {"titleadd", text, {key::text, "Query", "Titleadd", 260}, {step::option, "<titleadd"}},
            },
        .read_ini = vardelete_keys,
        .element = vardelete_element,
        .call = vardelete_call,
        .codes = edit_codes,
    },
    {
        .export_name = "ctvaluesweb",
        .functions = {"textcode"},
        .steps = {"textcode"},
        .args =
            {
                in,
                {"valuesetdir", text, {key::custom}, {step::query_folder}},
                out,
                {"step", number, {key::zero}, {step::fixed, {}, {}, "0"}},
                {"vsfile", text, {key::empty_text}},
                {"digits", text, {key::custom, "Query", "textcodeoptions", 100}, {step::option, {}, "textcodeoptions"}},
                {"domain", text, {key::empty_text}},
            },
        .read_ini = textcode_keys,
        .element = textcode_element,
        .call = textcode_call,
        .inputs = textcode_inputs,
        .codes = operation_codes,
    },
    {
        .export_name = "chgtxtcontdescr",
        .functions = {"chgtextcontents"},
        .args = {in, out, {"text", text, {key::text, "Query", "contentstext", 256}}, title_arg,
                 {"mode", number, {key::zero}}},
        .call = chgtxtcontdescr_call,
        .codes = edit_codes,
    },
    {
        .export_name = "chgtxtweb",
        .functions = {"chgtexts"},
        .steps = {"chgtexts"},
        .args =
            {
                in,
                out,
                // [Variables] Var1 .. VarN, N the [Data] NoOfVar.
                {"names", text, {key::custom, "Variables", "Var1", 256}, {step::variable_names}},
                {"contents", text, {key::text, "Query", "contentstext", 256}, {step::option, "<contentstext", "contents"}},
                {"units", text, {key::text, "Query", "unittext", 256}, {step::option, "<unittext", "unittext"}},
                title_arg,
            },
        .read_ini = variable_names,
        .element = chgtexts_element,
        .begin = chgtexts_begin,
        .call = chgtxtweb_call,
        .codes = edit_codes,
    },
    {
        .export_name = "tabselweb",
        .functions = {"filecalc"},
        .steps = {"filecalculation"},
        .args =
            {
                in,
                out,
                {"has_constant", number, {key::custom, "Query", "Constant", 100}, {step::constant_flag}},
                {"matchfile", text, {key::custom, "Query", "Matchfile", 100}, {step::option, {}, "matchfile"}},
                {"option", number, {key::number, "Query", "Option", 10}, {step::operation}},
                title_arg,
                {"newvar", text, {key::text, "Query", "Newvar", 100}, {step::option, "<newvar"}},
                {"newvalue1", text, {key::text, "Query", "Newvalue1", 260}, {step::option, "<newvalue1"}},
                {"newvalue2", text, {key::text, "Query", "Newvalue2", 260}, {step::option, "<newvalue2"}},
                {"newvalue3", text, {key::text, "Query", "Newvalue3", 260}, {step::option, "<newvalue3"}},
                {"constant", text, {key::custom, "Query", "Constant", 100}, {step::option, {}, "constant"}},
                {"inclexcl", text, {key::text, "Query", "InclExcl", 10}, {step::option, {}, "includeexclude"}},
            },
        .read_ini = filecalc_keys,
        .step_options = {"<newcode1", "<newcode2", "<newcode3"},
        .element = filecalc_element,
        .begin = filecalc_begin,
        .end = filecalc_end,
        .call = filecalc_call,
        .inputs = filecalc_inputs,
        .codes = filecalc_codes,
    },
    {
        .export_name = "selvalues",
        .functions = {"selvalues"},
        .steps = {"selection"},
        .args = selection_args,
        .read_ini = selection_keys,
        .step_options = {"<timeoption", "<noofvar"},
        .element = select_element,
        .begin = selection_begin,
        .call = selvalues_call,
        .codes = selvalues_codes,
        .pack = selection_pack<selvalues_args>,
        .unpack = selection_unpack<selvalues_args>,
    },
    {
        .export_name = "aggvalues",
        .functions = {"aggvalues"},
        .steps = {"aggregation"},
        .args = with(selection_args,
                     {"classcat", text, {key::text, "Query", "Classcat", 1000}, {step::option, "<classcat"}}),
        .read_ini = selection_keys,
        .step_options = {"<timeoption", "<noofvar"},
        .element = aggregate_element,
        .begin = selection_begin,
        .call = aggvalues_call,
        .inputs = aggvalues_inputs,
        .codes = aggvalues_codes,
        .pack = selection_pack<aggvalues_args>,
        .unpack = selection_unpack<aggvalues_args>,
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
                {"operation", number, {key::custom, "Query", "Operation", 100}, {step::operation}},
                {"inclexcl", text, {key::custom, "Query", "InclExcl", 100}, {step::option, {}, "includeexclude"}},
                {"selections", selections, {key::custom, "Data", "NoOfVar", 10}, {step::selections}},
                {"order", number, {key::custom, "Query", "Order", 10}, {step::option, "<order"}},
                {"newvalue", text, {key::custom, "Query", "Newvalue", 260}, {step::option, "<newvalue"}},
                {"betavalue", text, {key::custom, "Query", "Betavalue", 260}, {step::option, "<betavalue"}},
                {"constant", text, {key::custom, "Query", "Constant", 100}, {step::option, "<constant"}},
            },
        .read_ini = calculation_keys,
        .step_options = {"<newcode"},
        .element = calculation_element,
        .begin = calculation_begin,
        .end = calculation_end,
        .call = calcvalues_call,
        .codes = operation_codes,
    },
};

}  // namespace

std::span<const operation_registration> operation_registrations() { return rows; }

export_args pack_of(const operation_registration& row, const operation_values& values) {
    if (row.pack != nullptr) return row.pack(values);
    arg_list list;
    for (const export_arg& arg : row.args) {
        const arg_value* v = values.find(arg.name);
        list.push_back(v != nullptr ? *v : arg_value());
    }
    return list;
}

operation_values values_of(const operation_registration& row, const export_args& pack) {
    if (row.unpack != nullptr) return row.unpack(pack);
    operation_values values;
    const arg_list& list = std::get<arg_list>(pack);
    for (std::size_t i = 0; i < row.args.size() && i < list.size(); ++i) values.set(row.args[i].name, list[i]);
    return values;
}

const operation_registration* find_operation(std::string_view name) {
    for (const operation_registration& row : rows) {
        for (const auto* names : {&row.functions, &row.steps}) {
            for (std::string_view n : *names) {
                if (equal_ignoring_case(n, name)) return &row;
            }
        }
    }
    return nullptr;
}
