#include "batch/dispatch.h"

#include <algorithm>

#include "batch/codes.h"
#include "batch/edits.h"
#include "batch/timesplit.h"
#include "exports/text/text.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace {

// The variable names of chgtexts and the GESMES key lists are built in
// buffers of these sizes: the text holds one character less.
constexpr std::size_t variable_names_size = 2500;
constexpr std::size_t gesmes_keys_size = 100;

int done(ini_query& q, export_args& args, export_args&& filled) {
    if (q.failure != 0) return q.failure;
    args = std::move(filled);
    return 0;
}

int read_splittimes(ini_query& q, export_args& args) {
    return done(q, args, splittimes_args{q.path});
}

int read_chgdecweb(ini_query& q, export_args& args) {
    chgdecweb_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.decimals = read_text(q, "Data", "decimals", 10);
    return done(q, args, std::move(a));
}

int read_ExcelConv2005(ini_query& q, export_args& args) {
    ExcelConv2005_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.symbols = symbol_string(q);
    a.doublecolumn = data_number(q, "doublecolumn");
    a.completeinfo = data_number(q, "completeinfo");
    a.label_ini = label_ini_name(q);
    a.datanote = read_number(q, "Data", "datanote", 10);
    a.rounding = rounding_flag(q);
    a.decimals = read_number(q, "Data", "decimals", 10);
    return done(q, args, std::move(a));
}

int read_xmlsave(ini_query& q, export_args& args) {
    xmlsave_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.ztml_type = read_number(q, "Query", "ZTMLtype", 10);
    return done(q, args, std::move(a));
}

int read_xdfsave(ini_query& q, export_args& args) {
    xdfsave_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.xml_type = read_number(q, "Query", "XMLtype", 10);
    a.language = read_text(q, "Query", "Language", 10);
    a.rounding = rounding_flag(q);
    a.inc_dtd = read_number(q, "Query", "IncDtd", 10);
    return done(q, args, std::move(a));
}

int read_sdmxsave(ini_query& q, export_args& args) {
    sdmxsave_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.xml_type = read_number(q, "Query", "XMLtype", 10);
    a.language = read_text(q, "Query", "Language", 10);
    return done(q, args, std::move(a));
}

int read_AspConv(ini_query& q, export_args& args) {
    AspConv_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.stubtype = data_number(q, "stubtype");
    a.symbols = symbol_string(q);
    a.decimalpoint = decimal_point(q);
    a.thousand = data_number(q, "thousand");
    a.doublecolumn = data_number(q, "doublecolumn");
    a.completeinfo = data_number(q, "completeinfo");
    a.nozero = data_number(q, "nozero");
    a.ztlang = read_text(q, "Query", "ztlang", 10);
    a.guilang = read_text(q, "Query", "guilang", 10);
    a.uppercase = read_text(q, "Query", "Uppercase", 10);
    a.rounding = rounding_flag(q);
    a.noteplace = read_number(q, "Data", "datanoteoptplace", 10);
    return done(q, args, std::move(a));
}

int read_kmlsave(ini_query& q, export_args& args) {
    kmlsave_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.coordinates = read_text(q, "Data", "coordinates", 500);
    return done(q, args, std::move(a));
}

int read_kml_symbols(ini_query& q, export_args& args) {
    kml_symbols_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.coordinates = read_text(q, "Data", "coordinates", 500);
    a.symbols = symbol_string(q);
    return done(q, args, std::move(a));
}

int read_TextConv(ini_query& q, export_args& args) {
    TextConv_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.rowlength = data_number(q, "rowlength");
    a.pagelength = data_number(q, "pagelength");
    a.marglength = data_number(q, "marglength");
    a.decimalpoint = decimal_point(q);
    a.symbols = symbol_string(q);
    a.doublecolumn = data_number(q, "doublecolumn");
    a.completeinfo = data_number(q, "completeinfo");
    a.textfile = label_ini_name(q);
    a.rounding = rounding_flag(q);
    a.noteplace = read_number(q, "Data", "datanoteoptplace", 10);
    a.thousand = data_number(q, "thousand");
    return done(q, args, std::move(a));
}

int read_dbakonv(ini_query& q, export_args& args) {
    dbakonv_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.unit_name = read_text(q, "Query", "UnitVar", 260);
    return done(q, args, std::move(a));
}

int read_dbase_wide(ini_query& q, export_args& args) {
    dbase_wide_args a;
    a.in = q.infile;
    a.out = q.outfile;
    return done(q, args, std::move(a));
}

int read_dbaseConv(ini_query& q, export_args& args) {
    dbaseConv_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.symbols = symbol_string(q);
    a.doublecolumn = data_number(q, "doublecolumn");
    a.completeinfo = data_number(q, "completeinfo");
    a.textfile = label_ini_name(q);
    return done(q, args, std::move(a));
}

int read_graph(ini_query& q, export_args& args) {
    graph_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.decimalpoint = decimal_point(q);
    a.textdelim = read_text(q, "Query", "textdelim", 10);
    a.iteration = read_number(q, "Query", "iteration", 10);
    a.symbols = symbol_string(q);
    a.rounding = rounding_flag(q);
    return done(q, args, std::move(a));
}

int read_lotkonv(ini_query& q, export_args& args) {
    lotkonv_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.symbols = symbol_string(q);
    return done(q, args, std::move(a));
}

int read_html(ini_query& q, export_args& args) {
    html_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.symbols = symbol_string(q);
    a.rounding = rounding_flag(q);
    return done(q, args, std::move(a));
}

int read_delimited(ini_query& q, export_args& args) {
    delimited_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.delimiter = delimiter(q);
    a.symbols = symbol_string(q);
    a.rounding = rounding_flag(q);
    return done(q, args, std::move(a));
}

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

// The present values of ARRfirst .. ARRlast, each followed by ":".
std::string arr_keys(ini_query& q, int first, int last) {
    std::string list;
    for (int i = first; i <= last; ++i) {
        std::string value = read_text(q, "Gesmes", "ARR" + std::to_string(i), 100);
        if (value.empty()) continue;
        list += value;
        list += ':';
        if (list.size() > gesmes_keys_size) break;  // refused below
    }
    return list;
}

int read_gesmes2003(ini_query& q, export_args& args) {
    gesmes2003_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.unit_var = read_text(q, "Query", "UnitVar", 260);
    struct required_key {
        const char* key;
        std::string* value;
    };
    const required_key required[] = {
        {"Sender", &a.sender}, {"Receiver", &a.receiver}, {"InterchangeMsg", &a.interchange_msg},
        {"MessageRef", &a.message_ref}, {"DSN", &a.dsn}, {"Datastruct", &a.datastruct},
        {"Conf", &a.conf}, {"ObsStatus", &a.obs_status},
    };
    for (const required_key& r : required) {
        *r.value = read_text(q, "Gesmes", r.key, 100);
        if (r.value->empty()) return fail(q, batch_code::gesmes_key_missing);
    }
    a.include = read_text(q, "Gesmes", "Include", 10);
    if (a.include.empty()) a.include = "D";
    a.code_list_org = read_text(q, "Gesmes", "CodeListOrg", 100);
    if (a.code_list_org.empty()) return fail(q, batch_code::gesmes_key_missing);
    a.test = read_number(q, "Gesmes", "Test", 10);
    a.code_file = read_text(q, "Gesmes", "CodeFile", 1000);
    if (!a.code_file.empty() && !platform::stream::open(a.code_file, "rb")) a.code_file.clear();
    a.arr_var = read_number(q, "Gesmes", "ARRvar", 100);

    const int n = a.arr_var;
    const int highest = highest_arr_key(q);
    a.arr_list1 = arr_keys(q, 1, std::min(n, highest));
    if (!a.arr_list1.empty()) a.arr_list1.pop_back();
    // The second list takes the keys after the first list's up to ARR16.
    a.arr_list2 = arr_keys(q, n < 16 ? std::max(n, 0) + 1 : 17, std::min(16, highest));
    if (a.arr_list1.size() >= gesmes_keys_size || a.arr_list2.size() >= gesmes_keys_size) {
        return fail(q, batch_code::gesmes_keys_too_long);
    }

    a.contact_name = read_text(q, "Gesmes", "ContactName", 100);
    if (a.contact_name.empty()) a.contact_name = "missing";
    a.contact_email = read_text(q, "Gesmes", "ContactEmail", 100);
    if (a.contact_email.empty()) a.contact_email = "missing";
    return done(q, args, std::move(a));
}

int read_saveztweb(ini_query& q, export_args& args) {
    saveztweb_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.title_words = title_words(q);
    a.descript = read_text(q, "Query", "descript", 256);
    a.subject = read_text(q, "Query", "subject", 256);
    a.keys = read_text(q, "Data", "keys", 10, "0");
    a.contents = read_text(q, "Query", "contents", 256);
    a.descdefault = read_text(q, "Query", "descdefault", 10, "0");
    return done(q, args, std::move(a));
}

int read_pivot(ini_query& q, export_args& args) {
    pivot_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.pivot_alt = read_number(q, "Query", "PivotAlt", 10);
    a.unit_var = read_text(q, "Query", "UnitVar", 260);
    a.title_words = title_words(q);
    return done(q, args, std::move(a));
}

int read_variableorder(ini_query& q, export_args& args) {
    variableorder_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.stub_order = read_text(q, "Query", "StubOrder", 100);
    a.head_order = read_text(q, "Query", "HeadOrder", 100);
    a.unit_var = read_text(q, "Query", "UnitVar", 260);
    a.title_words = title_words(q);
    return done(q, args, std::move(a));
}

int read_valueorder(ini_query& q, export_args& args) {
    valueorder_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.positions = value_list(q, "ValueList");
    a.variable = read_text(q, "Query", "VariableValues", 100);
    a.unit_var = read_text(q, "Query", "UnitVar", 260);
    a.title_words = title_words(q);
    return done(q, args, std::move(a));
}

int read_vardeleteweb(ini_query& q, export_args& args) {
    vardeleteweb_args a;
    a.in = q.infile;
    a.out = q.outfile;
    if (!read_text(q, "Remove", "Value1", 260).empty()) {
        a.mode = 1;
        a.list = value_list(q, "Remove");
    } else {
        a.list = value_list(q, "Use");
    }
    a.variable = read_text(q, "Query", "Variable", 100);
    a.unit_var = read_text(q, "Query", "UnitVar", 260);
    a.title_words = title_words(q);
    a.titleadd = read_text(q, "Query", "Titleadd", 260);
    return done(q, args, std::move(a));
}

// The value sets of a textcode query lie in the query file's folder: the
// query names none, and an empty folder would be the root.
std::string query_folder(const ini_query& q) {
    const std::string folder(platform::folder_part(q.path));
    return folder.empty() ? std::string(".") : folder;
}

int read_ctvaluesweb(ini_query& q, export_args& args) {
    ctvaluesweb_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.valuesetdir = query_folder(q);
    a.digits = read_text(q, "Query", "textcodeoptions", 100).substr(0, 20);
    return done(q, args, std::move(a));
}

int read_chgtxtcontdescr(ini_query& q, export_args& args) {
    chgtxtcontdescr_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.text = read_text(q, "Query", "contentstext", 256);
    a.title_words = title_words(q);
    return done(q, args, std::move(a));
}

int read_chgtxtweb(ini_query& q, export_args& args) {
    chgtxtweb_args a;
    a.in = q.infile;
    a.out = q.outfile;
    const int n = read_number(q, "Data", "NoOfVar", 10);
    for (int i = 1; i <= n && q.failure == 0; ++i) {
        if (i > 1) a.names += ';';
        a.names += read_text(q, "Variables", "Var" + std::to_string(i), 256);
        if (a.names.size() >= variable_names_size) {
            return fail(q, batch_code::variable_names_too_long);
        }
    }
    a.contents = read_text(q, "Query", "contentstext", 256);
    a.units = read_text(q, "Query", "unittext", 256);
    a.title_words = title_words(q);
    return done(q, args, std::move(a));
}

int read_tabselweb(ini_query& q, export_args& args) {
    tabselweb_args a;
    a.in = q.infile;
    a.out = q.outfile;
    a.constant = read_text(q, "Query", "Constant", 100);
    a.matchfile = read_text(q, "Query", "Matchfile", 100);
    a.has_constant = a.constant.empty() ? 0 : 1;
    if (a.constant.empty() && a.matchfile.empty()) {
        // Without a match file the table is calculated with the constant 1.
        a.has_constant = 1;
        a.constant = "1";
    }
    a.option = read_number(q, "Query", "Option", 10);
    a.title_words = title_words(q);
    a.newvar = read_text(q, "Query", "Newvar", 100);
    a.newvalue1 = read_text(q, "Query", "Newvalue1", 260);
    a.newvalue2 = read_text(q, "Query", "Newvalue2", 260);
    a.newvalue3 = read_text(q, "Query", "Newvalue3", 260);
    a.inclexcl = read_text(q, "Query", "InclExcl", 10);
    return done(q, args, std::move(a));
}

int read_selvalues_row(ini_query& q, export_args& args) {
    selvalues_args a;
    if (int code = read_selvalues(q, a); code != 0) return code;
    return done(q, args, std::move(a));
}

int read_aggvalues_row(ini_query& q, export_args& args) {
    aggvalues_args a;
    if (int code = read_aggvalues(q, a); code != 0) return code;
    return done(q, args, std::move(a));
}

// The value selections, then the calculation's own keys.
int read_calcvalues(ini_query& q, export_args& args) {
    calcvalues_args a;
    value_selection_keys keys;
    if (int code = read_value_selections(q, false, keys); code != 0) return code;
    a.selections = std::move(keys.selections);
    a.in = q.infile;
    a.out = q.outfile;
    a.title_words = title_words(q);
    const std::string operation = read_text(q, "Query", "Operation", 100);
    if (operation.empty()) return fail(q, batch_code::no_operation);
    a.operation = c_number(operation);
    a.inclexcl = read_text(q, "Query", "InclExcl", 100);
    if (a.inclexcl.empty()) return fail(q, batch_code::no_inclexcl);
    a.constant = read_text(q, "Query", "Constant", 100);
    a.newvalue = read_text(q, "Query", "Newvalue", 260);
    if (a.newvalue.empty() && equal_ignoring_case(a.inclexcl, "m")) {
        return fail(q, batch_code::no_newvalue);
    }
    a.inclexcl = lower_case(a.inclexcl);
    a.betavalue = read_text(q, "Query", "Betavalue", 260);
    a.order = read_number(q, "Query", "Order", 10);
    if (a.order == 0 && (a.operation == 12 || a.operation == 14)) {
        return fail(q, batch_code::no_order);
    }
    return done(q, args, std::move(a));
}

int run_ctvaluesweb(const ctvaluesweb_args& a) {
    std::string domain;
    return switch_text_codes(a.in, a.valuesetdir, a.out, a.step, a.vsfile, a.digits, domain);
}

int run_tabselweb(const tabselweb_args& a) {
    return file_calculation({a.in, a.out, a.has_constant, a.matchfile, a.option, a.title_words, a.newvar, a.newvalue1,
                             a.newvalue2, a.newvalue3, a.constant, a.inclexcl});
}

int run_calcvalues(const calcvalues_args& a) {
    return calc_values({a.in, a.out, a.title_words, a.operation, a.inclexcl, a.selections, a.order, a.newvalue,
                        a.betavalue, a.constant});
}

}  // namespace

dispatch_rows dispatch_table() {
    // An export joins the batch program by giving its row a call, for
    // instance:
    //   call_with<TextConv_args>([](const TextConv_args& a) {
    //       return TextConv(a.in.c_str(), a.out.c_str(), a.rowlength, ...); })
    return {
        {{"splitquarters", "splitmonths"}, "splittimes", read_splittimes,
         call_with<splittimes_args>([](const splittimes_args& a) { return splittimes(a.query_path.c_str()); })},
        {{"decimals"}, "chgdecweb", read_chgdecweb, call_with<chgdecweb_args>([](const chgdecweb_args& a) {
             return chgdecweb(a.in.c_str(), a.out.c_str(), a.decimals.c_str());
         })},
        {{"excel"}, "ExcelConv2005", read_ExcelConv2005, {}},
        {{"ZTML"}, "xmlsave", read_xmlsave, {}},
        {{"XMLC"}, "xdfsave", read_xdfsave, {}},
        {{"SDMX"}, "sdmxsave", read_sdmxsave, {}},
        {{"asp"}, "AspConv", read_AspConv, {}},
        {{"kml"}, "kmlsave", read_kmlsave, {}},
        {{"kml2"}, "kmlsave2", read_kml_symbols, {}},
        {{"kml3"}, "kmlsave3", read_kml_symbols, {}},
        {{"text"}, "TextConv", read_TextConv, call_with<TextConv_args>([](const TextConv_args& a) {
             return TextConv(a.in.c_str(), a.out.c_str(), a.rowlength, a.pagelength, a.marglength, a.oem,
                             a.decimalpoint.c_str(), a.symbols.c_str(), a.doublecolumn, a.completeinfo,
                             a.textfile.c_str(), a.rounding, a.noteplace, a.thousand);
         })},
        {{"dbase1"}, "dbakonv", read_dbakonv, {}},
        {{"dbase2"}, "dbakonv2", read_dbase_wide, {}},
        {{"dbase3"}, "dbakonv3", read_dbase_wide, {}},
        {{"dbase4"}, "dbaseConv", read_dbaseConv, {}},
        {{"graph", "matrix"}, "utgraph", read_graph, {}},
        {{"lotus"}, "lotkonv", read_lotkonv, {}},
        {{"html1"}, "htmkonv", read_html, {}},
        {{"html2"}, "htmkonv2", read_html, {}},
        {{"prnmatrix"}, "asmkonv", read_delimited, {}},
        {{"prntable"}, "astkonv", read_delimited, {}},
        {{"reltable"}, "RelTable", read_graph, {}},
        {{"gesmes"}, "gesmes2003", read_gesmes2003, {}},
        {{"ztfile"}, "saveztweb", read_saveztweb, call_with<saveztweb_args>([](const saveztweb_args& a) {
             return saveztweb(a.in.c_str(), a.out.c_str(), a.title_words.c_str(), a.descript.c_str(),
                              a.subject.c_str(), a.keys.c_str(), a.contents.c_str(), a.descdefault.c_str());
         })},
        {{"pivotauto"}, "pivot", read_pivot, call_with<pivot_args>([](const pivot_args& a) {
             return pivot_table(a.in, a.out, a.pivot_alt, a.unit_var, {a.title_words, {}});
         })},
        {{"pivotmanual"}, "variableorder", read_variableorder,
         call_with<variableorder_args>([](const variableorder_args& a) {
             return order_variables(a.in, a.out, a.stub_order, a.head_order, a.unit_var, {a.title_words, {}});
         })},
        {{"valueorder"}, "valueorder", read_valueorder, call_with<valueorder_args>([](const valueorder_args& a) {
             return order_values(a.in, a.out, a.positions, a.variable, a.unit_var, {a.title_words, {}});
         })},
        {{"vardelete"}, "vardeleteweb", read_vardeleteweb, {}},
        {{"textcode"}, "ctvaluesweb", read_ctvaluesweb, call_with<ctvaluesweb_args>(run_ctvaluesweb)},
        {{"chgtextcontents"}, "chgtxtcontdescr", read_chgtxtcontdescr,
         call_with<chgtxtcontdescr_args>([](const chgtxtcontdescr_args& a) {
             return chgtxtcontdescr(a.in.c_str(), a.out.c_str(), a.text.c_str(), a.title_words.c_str(), a.mode);
         })},
        {{"chgtexts"}, "chgtxtweb", read_chgtxtweb, call_with<chgtxtweb_args>([](const chgtxtweb_args& a) {
             return chgtxtweb(a.in.c_str(), a.out.c_str(), a.names.c_str(), a.contents.c_str(), a.units.c_str(),
                              a.title_words.c_str());
         })},
        {{"filecalc"}, "tabselweb", read_tabselweb, call_with<tabselweb_args>(run_tabselweb)},
        {{"selvalues"}, "selvalues", read_selvalues_row, call_with<selvalues_args>(select_values)},
        {{"aggvalues"}, "aggvalues", read_aggvalues_row, call_with<aggvalues_args>(aggregate_values)},
        {{"calcvalues"}, "calcvalues", read_calcvalues, call_with<calcvalues_args>(run_calcvalues)},
    };
}

const dispatch_row* find_dispatch_row(const dispatch_rows& rows, std::string_view name) {
    for (const dispatch_row& row : rows) {
        if (!row.call || row.read == nullptr) continue;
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
