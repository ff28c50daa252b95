// The edits (batch/edits.h) in zenrun: their rows, the readers of
// vardelete's lists and chgtexts' names, the hooks and state of their XML
// steps.
#include <string>

#include "batch/edits.h"
#include "batch/codes.h"
#include "batch/families.h"
#include "batch/ini_query.h"
#include "batch/operation_registration.h"
#include "batch/xml_query.h"
#include "batch/xml_tags.h"

namespace {

using key = key_read;
using step = step_read;
using operation_args::in, operation_args::out, operation_args::title_arg, operation_args::unit;
// Shorthands for the two argument types the rows below use.
constexpr arg_type text = arg_type::text, number = arg_type::number;

// --- The code tables of the messages ------------------------------------------------

constexpr code_sentence edit_rows[] = {
    {edit_code::empty_text, "a text or name to set is empty or blank"},
    {edit_code::quote_in_text, "a text or name to set holds a double quote"},
    {edit_code::name_taken, "a new name is one that another variable has"},
    {code::no_memory, "no result table: the table cannot be edited so, or memory ran out"},
    {edit_code::file_error, "the input cannot be opened, or the output cannot be created or written, or is the input"},
};

// decimals_codes puts this table ahead of edit_rows, which gives the same code a sentence of its
// own; here the code covers a decimals value that show_decimals_value or set_show_decimals
// refuses.
constexpr code_sentence decimals_rows[] = {
    {edit_code::empty_text,
     "the decimals are not 0 to 15, or are 7 or more and fewer than the table's DECIMALS, which no SHOWDECIMALS "
     "can hold"},
};

// saveztweb answers with its own codes 1 and 7, where the other edits use edit_code::file_error;
// it also reports a bad KEYS row, which this table takes from load_code instead of from the whole
// load table.
constexpr code_sentence saveztweb_rows[] = {
    {edit_code::resave_file_error,
     "the input or the output cannot be opened, or both name one file (the header reader's 1, a quoted text "
     "followed by the wrong character, has this number too)"},
    {edit_code::resave_short_input, load_code::short_block_sentence},
    {edit_code::quote_in_text, "a text to set holds a double quote"},
    {load_code::bad_key_row, load_code::bad_key_row_sentence},
    {code::no_memory, "memory ran out"},
};

// The code tables of chgdecweb, most specific first: its own decimals sentence, then those of
// every edit, then the loader's, the reader's and the shared ones.
std::vector<code_table> decimals_codes() {
    return {decimals_rows, edit_rows, load_code_table(), reader_code_table(), shared_code_table()};
}
// The code tables of vardeleteweb, chgtxtcontdescr and chgtxtweb, which share one set of results.
std::vector<code_table> edit_codes() { return {edit_rows, load_code_table(), reader_code_table(), shared_code_table()}; }
// saveztweb's tables leave out edit_rows and the loader's table, because its rows above already
// carry the codes it returns.
std::vector<code_table> saveztweb_codes() { return {saveztweb_rows, reader_code_table(), shared_code_table()}; }

// --- INI ------------------------------------------------------------------------------------

// vardelete: the values of the list's section are removed when it has its
// first key, else those of the mode's section are summed.
int vardelete_keys(row_keys& k) {
    // The "list" row reads [Remove] Value1, so a non-empty value means the [Remove] section holds
    // the list; for example, with no [Remove] Value1 the values come from [Use] and mode becomes 0
    // (sum).
    const bool remove = !k.text("list").empty();
    // The "list" value is replaced by the values of the chosen section, read by value_list from
    // the query; k.source gives the section the row's key came from.
    k.set("list", value_list(k.query(), k.source(remove ? "list" : "mode").section));
    // vardeleteweb reads mode 1 as remove and 0 as sum, so mode follows the same choice as the
    // section.
    k.set("mode", remove ? 1 : 0);
    return 0;
}

// The variable names of chgtexts are built in a buffer of this size: the
// text holds one character less.
constexpr std::size_t variable_names_size = 2500;

// chgtexts: the count of names, then the names joined with ";".
int variable_names(row_keys& k) {
    // Names are read as numbered keys of the "names" row (Var1, Var2, ...), up to the count from
    // [Data] NoOfVar, and joined with ";".
    std::string names;
    const int n = k.number("count");
    // The loop stops early once the query has recorded a failure, so a missing VarN ends the
    // reading with that failure instead of adding more names; a count of 0 or less gives an empty
    // text.
    for (int i = 1; i <= n && k.query().failure == 0; ++i) {
        if (i > 1) names += ';';
        names += k.numbered_text("names", i);
        // The length is checked after each name. For example, if the names reach 2500 characters,
        // the reader fails with variable_names_too_long before chgtxtweb is called.
        if (names.size() >= variable_names_size) return k.fail(batch_code::variable_names_too_long);
    }
    // Overwrites the value read for Var1 with the joined list, which is the value chgtxtweb_call
    // passes as "names".
    k.set("names", std::move(names));
    return 0;
}

// --- XML --------------------------------------------------------------------------------------

// The names of a chgtexts step's variable elements, each followed by ";".
struct chgtexts_step : xml_step_state {
    // Each name is followed by ";", including the last; chgtxtweb's splitting reads the empty text
    // after the last ";" as one more entry.
    std::string names;
};

// The chgtexts name list is held in a buffer of this size.
constexpr std::size_t chgtexts_names_size = 5000;

// A fresh state for every chgtexts step, so names gathered by an earlier step of the same run are
// not carried into this one.
int chgtexts_begin(xml_run& run) {
    begin_step_state<chgtexts_step>(run);
    return 0;
}

// Returns 0 for any other element so that it is left to other readers, 1 for a consumed variable
// element, and the negated batch code when the list grows too long.
int chgtexts_element(xml_run& run, xml_tags& tags) {
    if (!tags.is("<variable order=")) return 0;
    // step_state_of needs the state that chgtexts_begin made for this step.
    std::string& names = step_state_of<chgtexts_step>(run).names;
    names += tags.value() + ";";
    // For example, a list of 5000 characters or more stops the step with -variable_names_too_long.
    if (names.size() >= chgtexts_names_size) return -batch_code::variable_names_too_long;
    return 1;
}

// The XML source of the "names" argument: the row gives it this function in place of a step
// option.
arg_value variable_names_of(const xml_run& run) { return step_state_of<chgtexts_step>(run).names; }

// The value list of a vardelete step: <remove> removes the values, <sum>
// sums them.
int vardelete_element(xml_run& run, xml_tags& tags) {
    // A <remove> element means mode 1 and a <sum> element mode 0; any other element is left to the
    // other readers (return 0).
    const bool remove = tags.is("<remove");
    if (!remove && !tags.is("<sum")) return 0;
    // These option names are the ones the "list" and "mode" rows read in XML; the mode is stored
    // as the text "1" or "0".
    run.options["valuelist"] = tags.value();
    run.options["vardelete_mode"] = std::string(1, remove ? '1' : '0');
    return 1;
}

// --- The calls ----------------------------------------------------------------------------

const char* ptr(const operation_values& v, std::string_view name) { return v.text(name).c_str(); }

// Each call passes the values by the names of its row's arguments, in the parameter order of the
// export.
int decimals_call(const operation_values& v) { return chgdecweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "decimals")); }

// The eight values in saveztweb's parameter order; title_words comes from title_arg.
int saveztweb_call(const operation_values& v) {
    return saveztweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "title_words"), ptr(v, "descript"), ptr(v, "subject"),
                     ptr(v, "keys"), ptr(v, "contents"), ptr(v, "descdefault"));
}

// mode is the only value read as a number; in INI it comes from vardelete_keys, in XML from the
// "vardelete_mode" option.
int vardelete_call(const operation_values& v) {
    return vardeleteweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "list"), ptr(v, "variable"), ptr(v, "unit"),
                        ptr(v, "title_words"), v.number("mode"), ptr(v, "titleadd"));
}

// mode comes from the row's key::zero read, since this export has no XML step to give one.
int chgtxtcontdescr_call(const operation_values& v) {
    return chgtxtcontdescr(ptr(v, "in"), ptr(v, "out"), ptr(v, "text"), ptr(v, "title_words"), v.number("mode"));
}

// "names" is the joined list built by variable_names (INI) or variable_names_of (XML).
int chgtxtweb_call(const operation_values& v) {
    return chgtxtweb(ptr(v, "in"), ptr(v, "out"), ptr(v, "names"), ptr(v, "contents"), ptr(v, "units"),
                     ptr(v, "title_words"));
}

}  // namespace

// The registration rows of the five edit exports, one per export. The static array lives for the
// whole program, so the returned span never dangles.
std::span<const operation_registration> edit_family() {
    // Each argument gives its name, its type, how its INI key is read (kind, section, key and a
    // size, sometimes with a default) and its XML read; a "custom" key is rewritten by the row's
    // read_ini hook, and chgtextcontents lists no steps.
    static const operation_registration rows[] = {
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
                    {"descdefault", text, {key::text, "Query", "descdefault", 10, "0"},
                     {step::option, "<descdefault"}},
                },
            .call = saveztweb_call,
            .codes = saveztweb_codes,
        },
        {
            .export_name = "vardeleteweb",
            .functions = {"vardelete"},
            .steps = {"vardelete"},
            .args =
                {
                    in,
                    out,
                    // [Remove] Value1, .. when [Remove] has a Value1, else
                    // [Use] (the section of mode).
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
                    // [Variables] Var1 .. VarN, N the count.
                    {"names", text, {key::custom, "Variables", "Var1", 256}, {}, variable_names_of},
                    {"contents", text, {key::text, "Query", "contentstext", 256},
                     {step::option, "<contentstext", "contents"}},
                    {"units", text, {key::text, "Query", "unittext", 256}, {step::option, "<unittext", "unittext"}},
                    title_arg,
                },
            .keys = {{"count", {key::custom, "Data", "NoOfVar", 10}}},
            .read_ini = variable_names,
            .element = chgtexts_element,
            .begin = chgtexts_begin,
            .call = chgtxtweb_call,
            .codes = edit_codes,
        },
    };
    // The span covers all five rows in the order shown.
    return rows;
}
