// The dispatch of an INI query: one row per function that a query can name.
//
// A row reads the function's arguments from the query file into an argument
// pack whose fields stand in the order of the export's arguments, and hands
// the pack to the export. The export is plugged into its row as a callable
// (see dispatch_table() in dispatch.cpp); a row without one is not offered,
// so a query that names it is refused like an unknown function.
//
// Constant arguments (the zeros, the absent table, the empty texts) are
// fields too, holding their fixed values, so that a pack spells out the
// whole call.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/ini_query.h"
#include "batch/selvalues.h"

struct zt_table;

// splitquarters, splitmonths: the split reads its own keys.
struct splittimes_args {
    std::string query_path;
    bool operator==(const splittimes_args&) const = default;
};

// decimals
struct chgdecweb_args {
    std::string in, out;
    std::string decimals;  // as text
    bool operator==(const chgdecweb_args&) const = default;
};

// excel
struct ExcelConv2005_args {
    std::string in, out;
    const zt_table* table = nullptr;  // the export reads the input itself
    std::string symbols;
    int doublecolumn = 0;
    int completeinfo = 0;
    std::string label_ini;  // [Files] textfile
    int datanote = 0;
    int rounding = 0;
    int decimals = 0;
    bool operator==(const ExcelConv2005_args&) const = default;
};

// ZTML
struct xmlsave_args {
    std::string in, out;
    int ztml_type = 0;
    bool operator==(const xmlsave_args&) const = default;
};

// XMLC
struct xdfsave_args {
    std::string in, out;
    int xml_type = 0;
    std::string language;
    int rounding = 0;
    int inc_dtd = 0;
    bool operator==(const xdfsave_args&) const = default;
};

// SDMX
struct sdmxsave_args {
    std::string in, out;
    int xml_type = 0;
    std::string language;
    bool operator==(const sdmxsave_args&) const = default;
};

// asp
struct AspConv_args {
    std::string in, out;
    int stubtype = 0;
    std::string symbols;
    std::string decimalpoint;
    int thousand = 0;
    int doublecolumn = 0;
    int completeinfo = 0;
    int nozero = 0;
    std::string ztlang;
    std::string guilang;
    std::string uppercase;
    int rounding = 0;
    int noteplace = 0;
    bool operator==(const AspConv_args&) const = default;
};

// kml
struct kmlsave_args {
    std::string in, out;
    std::string coordinates;
    bool operator==(const kmlsave_args&) const = default;
};

// kml2, kml3
struct kml_symbols_args {
    std::string in, out;
    std::string coordinates;
    std::string symbols;
    bool operator==(const kml_symbols_args&) const = default;
};

// text
struct TextConv_args {
    std::string in, out;
    int rowlength = 0;
    int pagelength = 0;
    int marglength = 0;
    int oem = 0;  // the pages keep the ANSI texts
    std::string decimalpoint;
    std::string symbols;
    int doublecolumn = 0;
    int completeinfo = 0;
    std::string textfile;
    int rounding = 0;
    int noteplace = 0;
    int thousand = 0;
    bool operator==(const TextConv_args&) const = default;
};

// dbase1
struct dbakonv_args {
    std::string in, out;
    std::string unit_name;  // [Query] UnitVar
    int ignored = 0;
    const zt_table* table = nullptr;
    bool operator==(const dbakonv_args&) const = default;
};

// dbase2, dbase3
struct dbase_wide_args {
    std::string in, out;
    int ignored = 0;
    const zt_table* table = nullptr;
    bool operator==(const dbase_wide_args&) const = default;
};

// dbase4
struct dbaseConv_args {
    std::string in, out;
    int ignored = 0;
    const zt_table* table = nullptr;
    std::string symbols;
    int doublecolumn = 0;  // the code-field mode
    int completeinfo = 0;
    std::string textfile;
    bool operator==(const dbaseConv_args&) const = default;
};

// graph, matrix, reltable
struct graph_args {
    std::string in, out;
    std::string decimalpoint;
    std::string textdelim;
    int iteration = 0;
    std::string symbols;
    int rounding = 0;
    int noteplace = 0;
    bool operator==(const graph_args&) const = default;
};

// lotus
struct lotkonv_args {
    std::string in, out;
    const zt_table* table = nullptr;
    std::string symbols;
    bool operator==(const lotkonv_args&) const = default;
};

// html1, html2
struct html_args {
    std::string in, out;
    std::string symbols;
    int rounding = 0;
    int noteplace = 0;
    bool operator==(const html_args&) const = default;
};

// prnmatrix, prntable
struct delimited_args {
    std::string in, out;
    std::string delimiter;
    int oem = 0;
    const zt_table* table = nullptr;
    std::string symbols;
    int rounding = 0;
    int noteplace = 0;
    bool operator==(const delimited_args&) const = default;
};

// gesmes
struct gesmes2003_args {
    std::string in, out;
    std::string unit_var;
    std::string sender, receiver, interchange_msg, message_ref, dsn, datastruct, conf, obs_status;
    std::string include;
    std::string code_list_org;
    int test = 0;
    std::string code_file;  // empty when the named file cannot be read
    int arr_var = 0;
    std::string arr_list1;  // key parts before the table's keys
    std::string arr_list2;  // key parts after them
    std::string contact_name;
    std::string contact_email;
    bool operator==(const gesmes2003_args&) const = default;
};

// ztfile
struct saveztweb_args {
    std::string in, out;
    std::string title_words;
    std::string descript;
    std::string subject;
    std::string keys;  // as text
    std::string contents;
    std::string descdefault;  // as text
    bool operator==(const saveztweb_args&) const = default;
};

// pivotauto
struct pivot_args {
    std::string in, out;
    int pivot_alt = 0;
    std::string unit_var;
    std::string title_words;
    bool operator==(const pivot_args&) const = default;
};

// pivotmanual
struct variableorder_args {
    std::string in, out;
    std::string stub_order;
    std::string head_order;
    std::string unit_var;
    std::string title_words;
    bool operator==(const variableorder_args&) const = default;
};

// valueorder
struct valueorder_args {
    std::string in, out;
    std::string positions;  // the value list
    std::string variable;   // [Query] VariableValues
    std::string unit_var;
    std::string title_words;
    bool operator==(const valueorder_args&) const = default;
};

// vardelete
struct vardeleteweb_args {
    std::string in, out;
    std::string list;
    std::string variable;
    std::string unit_var;
    std::string title_words;
    int mode = 0;  // 1: remove the listed values, 0: sum them
    std::string titleadd;
    bool operator==(const vardeleteweb_args&) const = default;
};

// textcode
struct ctvaluesweb_args {
    std::string in;
    std::string valuesetdir;  // empty
    std::string out;
    int step = 0;
    std::string vsfile;  // empty; the export needs a writable copy
    std::string digits;  // [Query] textcodeoptions, its first 20 characters
    std::string domain;  // empty; the export needs a writable copy with room for 256 characters
    bool operator==(const ctvaluesweb_args&) const = default;
};

// chgtextcontents
struct chgtxtcontdescr_args {
    std::string in, out;
    std::string text;
    std::string title_words;
    int mode = 0;  // replace CONTENTS
    bool operator==(const chgtxtcontdescr_args&) const = default;
};

// chgtexts
struct chgtxtweb_args {
    std::string in, out;
    std::string names;
    std::string contents;
    std::string units;
    std::string title_words;
    bool operator==(const chgtxtweb_args&) const = default;
};

// filecalc
struct tabselweb_args {
    std::string in, out;
    int has_constant = 0;
    std::string matchfile;
    int option = 0;
    std::string title_words;
    std::string newvar;
    std::string newvalue1, newvalue2, newvalue3;
    std::string constant;
    std::string inclexcl;
    bool operator==(const tabselweb_args&) const = default;
};

// calcvalues. The value selections of the 16 variable positions come from
// the value-selection keys of the query; an absent one chooses nothing.
struct calcvalues_args {
    std::string in, out;
    std::string title_words;
    int operation = 0;
    std::string inclexcl;  // lower case
    std::array<std::optional<std::string>, 16> selections;
    int order = 0;
    std::string newvalue;
    std::string betavalue;
    std::string constant;
    bool operator==(const calcvalues_args&) const = default;
};

using export_args =
    std::variant<splittimes_args, chgdecweb_args, ExcelConv2005_args, xmlsave_args, xdfsave_args,
                 sdmxsave_args, AspConv_args, kmlsave_args, kml_symbols_args, TextConv_args,
                 dbakonv_args, dbase_wide_args, dbaseConv_args, graph_args, lotkonv_args, html_args,
                 delimited_args, gesmes2003_args, saveztweb_args, pivot_args, variableorder_args,
                 valueorder_args, vardeleteweb_args, ctvaluesweb_args, chgtxtcontdescr_args,
                 chgtxtweb_args, tabselweb_args, selvalues_args, aggvalues_args, calcvalues_args>;

// Calls the export with a filled pack; returns the export's result.
using export_call = std::function<int(const export_args&)>;

// Reads the row's arguments from the query. Returns 0, or the check code
// that ends the run (nothing is called then).
using args_reader = int (*)(ini_query& query, export_args& args);

struct dispatch_row {
    std::vector<std::string> functions;  // the Function values of the row
    std::string export_name;
    args_reader read = nullptr;
    export_call call;  // empty: the export is not part of this build
};

using dispatch_rows = std::vector<dispatch_row>;

// The rows of every function, in the order in which they are matched, with
// the exports of this build plugged in.
dispatch_rows dispatch_table();

// The row whose function equals name without regard to case and that has an
// export; null when there is none.
const dispatch_row* find_dispatch_row(const dispatch_rows& rows, std::string_view name);

// The row of an export by its name (for plugging in a callable); null when
// there is none.
dispatch_row* find_export_row(dispatch_rows& rows, std::string_view export_name);

// Wraps a callable that takes one pack type as a row's export call.
template <class Args, class F>
export_call call_with(F f) {
    return [f](const export_args& args) { return f(std::get<Args>(args)); };
}
