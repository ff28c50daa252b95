#include "batch/dispatch.h"

#include <algorithm>

#include "batch/codes.h"
#include "batch/edits.h"
#include "batch/timesplit.h"
#include "core/op_types.h"
#include "exports/gesmes/edifact.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"
#include "operations/valuesets.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace {

// The variable names of chgtexts and the GESMES key lists are built in
// buffers of these sizes: the text holds one character less.
constexpr std::size_t variable_names_size = 2500;
constexpr std::size_t gesmes_keys_size = 100;

using key = key_read;

// The highest n for which the section has a key ARRn; 0 for none. The key
// lists need not look further, however large ARRvar is.
int highest_arr_key(const ini_query& q) {
    int highest = 0;
    for (const std::string& key : platform::profile_section_keys(q.path, "Gesmes")) {
        if (key.size() < 4 || key.size() > 12 || !equal_ignoring_case(key.substr(0, 3), "arr")) {
            continue;
        }
        std::string_view digits = std::string_view(key).substr(3);
        if (digits[0] == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        highest = std::max(highest, c_number(digits));
    }
    return highest;
}

// The present values of ARRfirst .. ARRlast, each released as a key of the
// message (a ':' of its own as "?:") and followed by ":". `given` counts
// the characters of the list as the query holds them: the list's limit is
// on those.
std::string arr_keys(ini_query& q, int first, int last, std::size_t& given) {
    std::string list;
    given = 0;
    for (int i = first; i <= last; ++i) {
        std::string value = read_text(q, "Gesmes", "ARR" + std::to_string(i), 100);
        if (value.empty()) continue;
        append_unoc(value, list);
        list += ':';
        given += value.size() + 1;
        if (given > gesmes_keys_size) break;  // refused below
    }
    return list;
}

// The [Gesmes] keys of gesmes, after the unit variable, by name.
int gesmes_settings(ini_query& q, named_args& a) {
    static constexpr std::string_view required[] = {"Sender", "Receiver", "InterchangeMsg", "MessageRef",
                                                    "DSN",    "Datastruct", "Conf",         "ObsStatus"};
    for (std::string_view name : required) {
        std::string value = read_text(q, "Gesmes", name, 100);
        if (value.empty()) return fail(q, batch_code::gesmes_key_missing);
        a.set(lower_case(name), std::move(value));
    }
    std::string include = read_text(q, "Gesmes", "Include", 10);
    a.set("include", include.empty() ? std::string("D") : std::move(include));
    std::string code_list_org = read_text(q, "Gesmes", "CodeListOrg", 100);
    if (code_list_org.empty()) return fail(q, batch_code::gesmes_key_missing);
    a.set("codelistorg", std::move(code_list_org));
    a.set("test", read_number(q, "Gesmes", "Test", 10));
    std::string code_file = read_text(q, "Gesmes", "CodeFile", 1000);
    if (!code_file.empty() && !platform::stream::open(code_file, "rb")) code_file.clear();
    a.set("codefile", std::move(code_file));
    const int n = read_number(q, "Gesmes", "ARRvar", 100);
    a.set("arrvar", n);

    const int highest = highest_arr_key(q);
    std::size_t given1 = 0, given2 = 0;
    std::string list1 = arr_keys(q, 1, std::min(n, highest), given1);
    if (!list1.empty()) {
        list1.pop_back();
        --given1;
    }
    // The second list takes the keys after the first list's up to ARR16.
    std::string list2 = arr_keys(q, n < 16 ? std::max(n, 0) + 1 : 17, std::min(16, highest), given2);
    if (given1 >= gesmes_keys_size || given2 >= gesmes_keys_size) {
        return fail(q, batch_code::gesmes_keys_too_long);
    }
    a.set("keys1", std::move(list1));
    a.set("keys2", std::move(list2));

    for (std::string_view contact : {"ContactName", "ContactEmail"}) {
        std::string value = read_text(q, "Gesmes", contact, 100);
        a.set(lower_case(contact), value.empty() ? std::string("missing") : std::move(value));
    }
    return 0;
}

// vardelete: the values of [Remove] are removed, else those of [Use] are
// summed.
int vardelete_keys(ini_query& q, arg_list& a) {
    const bool remove = !read_text(q, "Remove", "Value1", 260).empty();
    a.emplace_back(value_list(q, remove ? "Remove" : "Use"));
    a.emplace_back(read_text(q, "Query", "Variable", 100));
    a.emplace_back(read_text(q, "Query", "UnitVar", 260));
    a.emplace_back(title_words(q));
    a.emplace_back(remove ? 1 : 0);
    a.emplace_back(read_text(q, "Query", "Titleadd", 260));
    return 0;
}

// chgtexts: [Variables] Var1 .. VarN ([Data] NoOfVar) joined with ";".
int variable_names(ini_query& q, arg_list& a) {
    std::string names;
    const int n = read_number(q, "Data", "NoOfVar", 10);
    for (int i = 1; i <= n && q.failure == 0; ++i) {
        if (i > 1) names += ';';
        names += read_text(q, "Variables", "Var" + std::to_string(i), 256);
        if (names.size() >= variable_names_size) return fail(q, batch_code::variable_names_too_long);
    }
    a.emplace_back(std::move(names));
    return 0;
}

// filecalc: without a constant and a match file the table is calculated
// with the constant 1.
int filecalc_keys(ini_query& q, arg_list& a) {
    std::string constant = read_text(q, "Query", "Constant", 100);
    std::string matchfile = read_text(q, "Query", "Matchfile", 100);
    int has_constant = constant.empty() ? 0 : 1;
    if (constant.empty() && matchfile.empty()) {
        has_constant = 1;
        constant = "1";
    }
    a.emplace_back(has_constant);
    a.emplace_back(std::move(matchfile));
    a.emplace_back(read_number(q, "Query", "Option", 10));
    a.emplace_back(title_words(q));
    for (std::string_view name : {"Newvar", "Newvalue1", "Newvalue2", "Newvalue3"}) {
        a.emplace_back(read_text(q, "Query", name, name == "Newvar" ? 100 : 260));
    }
    a.emplace_back(std::move(constant));
    a.emplace_back(read_text(q, "Query", "InclExcl", 10));
    return 0;
}

// calcvalues: the value selections, then the calculation's own keys and
// checks.
int calculation_keys(ini_query& q, arg_list& a) {
    value_selection_keys keys;
    if (int code = read_value_selections(q, false, keys); code != 0) return code;
    a.emplace_back(title_words(q));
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
    a.emplace_back(op);
    a.emplace_back(lower_case(inclexcl));
    a.emplace_back(std::move(keys.selections));
    a.emplace_back(order);
    a.emplace_back(std::move(newvalue));
    a.emplace_back(std::move(betavalue));
    a.emplace_back(std::move(constant));
    return 0;
}

// textcode: the value sets lie in the query file's folder. The query
// names none, and an empty folder would be the root.
int value_set_folder(ini_query& q, arg_list& a) {
    const std::string folder(platform::folder_part(q.path));
    a.emplace_back(folder.empty() ? std::string(".") : folder);
    return 0;
}

// textcode: the first 20 characters of [Query] textcodeoptions.
int code_digits(ini_query& q, arg_list& a) {
    a.emplace_back(read_text(q, "Query", "textcodeoptions", 100).substr(0, 20));
    return 0;
}

// selvalues, aggvalues: [Data] NoOfVar, Secrecy, [Query] Descr, TimeOpt and
// the Var sections, read first.
template <class Args>
int selection_keys(ini_query& q, Args& a) {
    value_selection_keys keys;
    if (int code = read_value_selections(q, true, keys); code != 0) return code;
    a.selections = std::move(keys.selections);
    a.secrecy = keys.secrecy;
    a.keepdescr = keys.keepdescr;
    return 0;
}

const option_row<selvalues_args> selvalues_rows[] = {
    {.how = key::custom, .custom = selection_keys<selvalues_args>},
    {key::infile, {}, {}, 0, {}, &selvalues_args::in},
    {key::outfile, {}, {}, 0, {}, &selvalues_args::out},
    {key::title_words, {}, {}, 0, {}, &selvalues_args::title_words},
    {key::text, "Query", "ztlang", 10, {}, &selvalues_args::lang},
};
const option_row<aggvalues_args> aggvalues_rows[] = {
    {.how = key::custom, .custom = selection_keys<aggvalues_args>},
    {key::infile, {}, {}, 0, {}, &aggvalues_args::in},
    {key::outfile, {}, {}, 0, {}, &aggvalues_args::out},
    {key::title_words, {}, {}, 0, {}, &aggvalues_args::title_words},
    {key::text, "Query", "ztlang", 10, {}, &aggvalues_args::lang},
    {key::text, "Query", "Classcat", 1000, {}, &aggvalues_args::classcat},
};

// The rows of the argument lists that several functions share.
constexpr arg_row in_row{key::infile}, out_row{key::outfile};
constexpr arg_row zero_row{key::zero}, title_row{key::title_words};
constexpr arg_row unit_row{key::text, "Query", "UnitVar", 260};

const arg_row splittimes_rows[] = {{key::query_path}};
const arg_row chgdecweb_rows[] = {in_row, out_row, {key::text, "Data", "decimals", 10}};
const arg_row saveztweb_rows[] = {
    in_row, out_row, title_row, {key::text, "Query", "descript", 256}, {key::text, "Query", "subject", 256},
    {key::text, "Data", "keys", 10, "0"}, {key::text, "Query", "contents", 256},
    {key::text, "Query", "descdefault", 10, "0"},
};
const arg_row pivot_rows[] = {in_row, out_row, {key::number, "Query", "PivotAlt", 10}, unit_row, title_row};
const arg_row variableorder_rows[] = {
    in_row, out_row, {key::text, "Query", "StubOrder", 100}, {key::text, "Query", "HeadOrder", 100}, unit_row,
    title_row,
};
const arg_row valueorder_rows[] = {
    in_row, out_row, {key::value_list, "ValueList"}, {key::text, "Query", "VariableValues", 100}, unit_row,
    title_row,
};
const arg_row vardelete_rows[] = {in_row, out_row, {.how = key::custom, .custom = vardelete_keys}};
const arg_row ctvalues_rows[] = {
    in_row, {.how = key::custom, .custom = value_set_folder}, out_row, zero_row, {key::empty_text},
    {.how = key::custom, .custom = code_digits},
    {key::empty_text},
};
const arg_row chgtxtcontdescr_rows[] = {
    in_row, out_row, {key::text, "Query", "contentstext", 256}, title_row, zero_row,
};
const arg_row chgtxtweb_rows[] = {
    in_row, out_row, {.how = key::custom, .custom = variable_names}, {key::text, "Query", "contentstext", 256},
    {key::text, "Query", "unittext", 256}, title_row,
};
const arg_row tabselweb_rows[] = {in_row, out_row, {.how = key::custom, .custom = filecalc_keys}};
const arg_row calcvalues_rows[] = {in_row, out_row, {.how = key::custom, .custom = calculation_keys}};

// The argument at place i of a list, as text or number; an export without
// an options struct takes its arguments by their places.
const char* text_at(const arg_list& a, std::size_t i) { return std::get<std::string>(a.at(i)).c_str(); }
int number_at(const arg_list& a, std::size_t i) { return std::get<int>(a.at(i)); }

// A row's reader: fills the export's options (or argument list) by its
// descriptor rows.
template <class Options, std::size_t n>
args_reader reads(const option_row<Options> (&rows)[n]) {
    return [&rows](ini_query& q, export_args& args) {
        Options target{};
        if (int code = read_options<Options>(q, rows, target); code != 0) return code;
        args = std::move(target);
        return 0;
    };
}

}  // namespace

arg_value read_key(ini_query& q, key_read how, std::string_view section, std::string_view key,
                   std::size_t limit, std::string_view default_value) {
    switch (how) {
        case key_read::text: return read_text(q, section, key, limit, default_value);
        case key_read::number: return read_number(q, section, key, limit, default_value);
        case key_read::setting: return data_number(q, key);
        case key_read::infile: return q.infile;
        case key_read::outfile: return q.outfile;
        case key_read::query_path: return q.path;
        case key_read::symbols: return symbol_string(q);
        case key_read::label_ini: return label_ini_name(q);
        case key_read::rounding: return rounding_flag(q);
        case key_read::decimal_point: return decimal_point(q);
        case key_read::delimiter: return delimiter(q);
        case key_read::title_words: return title_words(q);
        case key_read::value_list: return value_list(q, section);
        case key_read::zero: return 0;
        case key_read::empty_text: return std::string();
        case key_read::no_table: return static_cast<const zt_table*>(nullptr);
        case key_read::no_selections: return value_selections{};
        case key_read::custom:
        case key_read::gesmes_settings: break;
    }
    return 0;
}

dispatch_rows dispatch_table(std::span<const export_registration* const> exports) {
    dispatch_rows rows = {
        {{"splitquarters", "splitmonths"}, "splittimes", reads(splittimes_rows),
         call_with<arg_list>([](const arg_list& a) { return splittimes(text_at(a, 0)); })},
        {{"decimals"}, "chgdecweb", reads(chgdecweb_rows), call_with<arg_list>([](const arg_list& a) {
             return chgdecweb(text_at(a, 0), text_at(a, 1), text_at(a, 2));
         })},
        {{"ztfile"}, "saveztweb", reads(saveztweb_rows), call_with<arg_list>([](const arg_list& a) {
             return saveztweb(text_at(a, 0), text_at(a, 1), text_at(a, 2), text_at(a, 3), text_at(a, 4),
                              text_at(a, 5), text_at(a, 6), text_at(a, 7));
         })},
        {{"pivotauto"}, "pivot", reads(pivot_rows), call_with<arg_list>([](const arg_list& a) {
             return pivot_table(text_at(a, 0), text_at(a, 1), number_at(a, 2), text_at(a, 3), {text_at(a, 4), {}});
         })},
        {{"pivotmanual"}, "variableorder", reads(variableorder_rows), call_with<arg_list>([](const arg_list& a) {
             return order_variables(text_at(a, 0), text_at(a, 1), text_at(a, 2), text_at(a, 3), text_at(a, 4),
                                    {text_at(a, 5), {}});
         })},
        {{"valueorder"}, "valueorder", reads(valueorder_rows), call_with<arg_list>([](const arg_list& a) {
             return order_values(text_at(a, 0), text_at(a, 1), text_at(a, 2), text_at(a, 3), text_at(a, 4),
                                 {text_at(a, 5), {}});
         })},
        {{"vardelete"}, "vardeleteweb", reads(vardelete_rows), call_with<arg_list>([](const arg_list& a) {
             return vardeleteweb(text_at(a, 0), text_at(a, 1), text_at(a, 2), text_at(a, 3), text_at(a, 4),
                                 text_at(a, 5), number_at(a, 6), text_at(a, 7));
         })},
        {{"textcode"}, "ctvaluesweb", reads(ctvalues_rows),
         call_with<arg_list>([](const arg_list& a) {
             std::string domain;
             return switch_text_codes(text_at(a, 0), text_at(a, 1), text_at(a, 2), number_at(a, 3), text_at(a, 4),
                                      text_at(a, 5), domain);
         }),
         [](const export_args& args) { return valueset_folder_files(text_at(std::get<arg_list>(args), 1)); }},
        {{"chgtextcontents"}, "chgtxtcontdescr", reads(chgtxtcontdescr_rows),
         call_with<arg_list>([](const arg_list& a) {
             return chgtxtcontdescr(text_at(a, 0), text_at(a, 1), text_at(a, 2), text_at(a, 3), number_at(a, 4));
         })},
        {{"chgtexts"}, "chgtxtweb", reads(chgtxtweb_rows), call_with<arg_list>([](const arg_list& a) {
             return chgtxtweb(text_at(a, 0), text_at(a, 1), text_at(a, 2), text_at(a, 3), text_at(a, 4),
                              text_at(a, 5));
         })},
        {{"filecalc"}, "tabselweb", reads(tabselweb_rows),
         call_with<arg_list>([](const arg_list& a) {
             return file_calculation({text_at(a, 0), text_at(a, 1), number_at(a, 2), text_at(a, 3), number_at(a, 4),
                                      text_at(a, 5), text_at(a, 6), text_at(a, 7), text_at(a, 8), text_at(a, 9),
                                      text_at(a, 10), text_at(a, 11)});
         }),
         [](const export_args& args) {
             // The match file is read unless the constant is calculated with.
             const arg_list& a = std::get<arg_list>(args);
             return number_at(a, 2) == 1 ? std::vector<std::string>{} : std::vector<std::string>{text_at(a, 3)};
         }},
        {{"selvalues"}, "selvalues", reads(selvalues_rows), call_with<selvalues_args>(select_values)},
        {{"aggvalues"}, "aggvalues", reads(aggvalues_rows), call_with<aggvalues_args>(aggregate_values),
         [](const export_args& args) { return aggregation_files(std::get<aggvalues_args>(args).selections); }},
        {{"calcvalues"}, "calcvalues", reads(calcvalues_rows), call_with<arg_list>([](const arg_list& a) {
             return calc_values({text_at(a, 0), text_at(a, 1), text_at(a, 2), number_at(a, 3), text_at(a, 4),
                                 std::get<value_selections>(a.at(5)), number_at(a, 6), text_at(a, 7), text_at(a, 8),
                                 text_at(a, 9)});
         })},
    };
    for (const export_registration* r : exports) rows.push_back(registered_row(*r));
    return rows;
}

dispatch_row registered_row(const export_registration& registration) {
    dispatch_row row;
    for (std::string_view f : registration.functions) row.functions.emplace_back(f);
    row.export_name = std::string(registration.export_name);
    const export_registration* r = &registration;
    row.read = [r](ini_query& q, export_args& args) {
        named_args named;
        if (int code = read_named_args(q, *r, named); code != 0) return code;
        args = std::move(named);
        return 0;
    };
    if (r->call != nullptr) {
        row.call = [r](const export_args& args) { return r->call(std::get<named_args>(args)); };
    }
    if (r->reads != nullptr) {
        row.inputs = [r](const export_args& args) { return r->reads(std::get<named_args>(args)); };
    }
    return row;
}

int read_named_args(ini_query& q, const export_registration& registration, named_args& args) {
    for (const export_arg& arg : registration.args) {
        const ini_source& from = arg.ini;
        if (from.how == key_read::gesmes_settings) {
            if (int code = gesmes_settings(q, args); code != 0) return code;
            continue;
        }
        arg_value value = read_key(q, from.how, from.section, from.key, from.limit, from.default_value);
        if (const int* n = std::get_if<int>(&value)) {
            args.set(arg.name, *n);
        } else if (std::string* t = std::get_if<std::string>(&value)) {
            args.set(arg.name, std::move(*t));
        }
        if (q.failure != 0) return q.failure;
    }
    return q.failure;
}

const dispatch_row* find_dispatch_row(const dispatch_rows& rows, std::string_view name) {
    for (const dispatch_row& row : rows) {
        if (!row.call || !row.read) continue;
        for (const std::string& function : row.functions) {
            if (equal_ignoring_case(function, name)) return &row;
        }
    }
    return nullptr;
}

dispatch_row* find_export_row(dispatch_rows& rows, std::string_view export_name) {
    for (dispatch_row& row : rows) {
        if (row.export_name == export_name) return &row;
    }
    return nullptr;
}
