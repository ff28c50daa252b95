/*
 * Serves the host's table-editing dialogues: deleting values of a variable, changing value
 * precisions and SHOWDECIMALS, renaming contents, units, variables and value texts, reordering
 * variables or values, and switching text and code from value sets, plus a one-call append to the
 * contents. Each C export packs its arguments and goes through ops_export_guarded into a run_
 * function that dispatches on the phase or step. A load starts a dialogue that holds the input
 * table in ops_globals() and fills host lists; middle phases fill or read lists for one variable;
 * an apply edits or transforms the held table and writes it; a cancel ends the dialogue.
 * ctvalues2003 may stop with 99 for a value-set choice and resume at step 5.
 */
#include "opslib/edits.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "core/contents.h"
#include "core/format/titles.h"
#include "core/reader/reader.h"
#include "operations/edits.h"
#include "operations/engine.h"
#include "operations/opexports.h"
#include "operations/opexports_road.h"
#include "operations/reorder.h"
#include "operations/valuesets.h"
#include "opslib/codes.h"
#include "opslib/export_rows.h"
#include "opslib/zenops.h"
#include "platform/codepage.h"
#include "platform/decimal.h"
#include "platform/paths.h"
#include "platform/stream.h"

namespace {

// This is the width given to make_title_ini when varorder rebuilds the title.
constexpr int title_width = 72;
// A precision is a single digit, so the highest allowed value is 9.
constexpr int max_precision_digit = 9;

// 0, or the code of a text that a table file could not hold: 93 empty or
// blank, 94 a double quote, 98 longer than the reader keeps of it. The
// dialogue checks its texts as it takes them, so that a refused one leaves
// its table as it was; the writer of the table file refuses any other.
int check_text(std::string_view text, int limit) {
    // The checks run in order: blank, then quote, then length. A text of two blanks therefore
    // gives 93, and a long text holding a quote gives 94.
    if (all_blank(text)) return ops_name_blank;
    if (holds_quote(text)) return ops_name_quote;
    if (text.size() > static_cast<std::size_t>(limit)) return ops_names_nothing;
    return ops_ok;
}

// A variable without a name is shown by the host's nameless text, which argument_variable maps
// back.
std::string label_for_host(const zt_variable& v, const char* nameless) { return v.name ? *v.name : c_text(nameless); }

// The variable an argument names: the nameless variable when it equals the
// host's nameless text, else the first of that name; no_index for none.
int argument_variable(const zt_table& table, const char* var, const char* nameless) {
    if (var == nullptr) return no_index;
    // The comparison is exact. A var equal to the nameless text selects the unnamed variable even
    // when a named variable carries that text.
    if (c_text(var) == c_text(nameless)) return find_variable(table, std::nullopt);
    return find_variable(table, std::string(var));
}

void add_names(const zt_table& table, platform::window_handle list, const char* nameless, std::size_t first,
               std::size_t end) {
    for (std::size_t v = first; v < end; ++v) add_item(list, label_for_host(table.variables[v], nameless));
}

void add_value_texts(const zt_variable& v, platform::window_handle list) {
    for (const zt_value& value : v.values) add_item(list, value.text);
}

// The variable of the dialogue's table that `var` names; null with code
// 97 (no dialogue of owner) or 98 (no such variable).
zt_variable* dialogue_variable(ops_context ctx, dialogue_owner owner, const edit_dialogue& d, const char* var_name,
                               int& code) {
    // 97 is set first so that the early return carries it. It becomes 98 or 0 only once a dialogue
    // of this owner is held.
    code = ops_no_state;
    if (!holds_dialogue(ctx, owner)) return nullptr;
    zt_table& table = *ctx.op.current_table;
    const int var = argument_variable(table, var_name, d.nameless);
    code = var == no_index ? ops_names_nothing : ops_ok;
    return var == no_index ? nullptr : &table.variables[static_cast<std::size_t>(var)];
}

// The host's INI of an edit, its title words read at the write.
void take_ini(ops_context ctx, const edit_dialogue& d) { ctx.ops.ini_path = c_text(d.ini).substr(0, host_path_limit); }

// The load of an edit: its table the dialogue's, the variable names in
// `names`.
int load_with_names(ops_context ctx, const edit_dialogue& d, dialogue_owner owner, platform::window_handle names,
                    std::size_t max_variables = static_cast<std::size_t>(-1)) {
    // The default limit is the largest size_t, so only vardelete passes a real cap
    // (selection_capacity).
    const int r = start_dialogue(ctx, d.in, owner, max_variables);
    if (r != ops_ok) return r;
    take_ini(ctx, d);
    const zt_table& table = *ctx.op.current_table;
    // Every variable, stub and heading alike, goes into the one list in table order, so item p
    // stands for variable p.
    add_names(table, names, d.nameless, 0, table.variables.size());
    return ops_ok;
}

// The dialogue's table (edited in place) written: its cells loaded, its
// title rebuilt when asked, the dialogue ended. 200 the cells cannot be
// loaded, 400 the output cannot be written: the table stays as it is.
int write_edited(ops_context ctx, const edit_dialogue& d, bool title) {
    // Cells must be loaded before the write. A failure returns before end_dialogue, so the
    // dialogue stays held for another apply.
    if (const int r = load_dialogue_cells(ctx); r != 0) return load_failure(r);
    const int r = write_dialogue_table(ctx.ops, *ctx.op.current_table, c_text(d.out),
                                       platform::side_ini(ctx.ops.ini_path), title);
    if (r != ops_ok) return r;
    end_dialogue(ctx);
    return ops_ok;
}

// A result table written with the title; the dialogue ends. On a failure
// the source stays the dialogue's table.
int write_result_table(ops_context ctx, const edit_dialogue& d, zt_table& result) {
    // The result table is written, not the held one. On failure the dialogue is not ended, and the
    // held table is untouched.
    const int r = write_dialogue_table(ctx.ops, result, c_text(d.out), platform::side_ini(ctx.ops.ini_path));
    if (r != ops_ok) return r;
    end_dialogue(ctx);
    return ops_ok;
}

// --- vardelete -----------------------------------------------------------------

int vardelete_apply(ops_context ctx, const vardelete_args& a) {
    // Item i of hlist stands for value i. Only items marked 1 are chosen, and doit == 1 tells
    // kept_values how to read the choice.
    zt_table& table = *ctx.op.current_table;
    const int var = argument_variable(table, a.var, a.dialogue.nameless);
    if (var == no_index) return ops_names_nothing;
    const int count = static_cast<int>(table.variables[static_cast<std::size_t>(var)].values.size());
    std::vector<int> chosen;
    for (int i = 0; i < count; ++i) {
        if (item_mark(a.hlist, static_cast<std::size_t>(i)) == 1) chosen.push_back(i);
    }
    const std::vector<int> kept = kept_values(count, chosen, a.doit == 1);
    // When no value would be kept, the result is 98 before any cell is loaded.
    if (kept.empty()) return ops_names_nothing;
    if (const int r = load_dialogue_cells(ctx); r != 0) return load_failure(r);
    int code = 0;
    std::unique_ptr<zt_table> result = delete_variable(ctx.op.current_table, var, kept, code);
    // A null result is reported as ops_no_memory whatever code delete_variable set.
    if (!result) return ops_no_memory;
    return write_result_table(ctx, a.dialogue, *result);
}

// --- chgdec ------------------------------------------------------------------------

// A PRECISION read from a list: digits only (blanks around them aside),
// 0 to 9; -1 otherwise.
int precision_value(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Trailing and leading blanks are already gone, so " 7 " gives 7. "10" has two characters and
    // gives -1, as does "x".
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + max_precision_digit) return -1;
    return text[0] - '0';
}

// The SHOWDECIMALS of decbuf: its first 11 characters, blanks around them
// aside, wholly an integer ("3", "+3", "0000000003"), read by the C
// library's rule; -1 for any other text or an integer outside 0 to 15.
int decbuf_value(const char* decbuf) {
    // strnlen stops at ZENOPS_DECBUF_SIZE - 1 characters, so a buffer without a NUL is not read
    // past that length.
    if (decbuf == nullptr) return -1;
    const std::string_view text =
        platform::without_blanks(std::string_view(decbuf, strnlen(decbuf, ZENOPS_DECBUF_SIZE - 1)));
    // The sign is skipped only for the digit test; the whole text, sign included, is then
    // converted. " +3 " gives 3, "16" gives -1 and "3a" gives -1.
    const std::string_view digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? text.substr(1) : text;
    if (!platform::all_digits(digits)) return -1;
    const std::optional<int> n = platform::c_number_within_int(text);
    return n && *n >= 0 && *n <= 15 ? *n : -1;
}

int chgdec_precisions(ops_context ctx, const chgdec_args& a) {
    zt_table& table = *ctx.op.current_table;
    const int var = argument_variable(table, a.var, a.dialogue.nameless);
    if (var == no_index) return ops_names_nothing;
    zt_variable& v = table.variables[static_cast<std::size_t>(var)];
    // Every item is read before any value changes.
    std::vector<int> precisions;
    // The list must hold one readable item per value. A bad fifth item returns 98 with the first
    // four precisions unchanged.
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        std::string text;
        if (item_text(a.hdecs, i, text) != ops_ok) return ops_names_nothing;
        const int p = precision_value(text);
        if (p < 0) return ops_names_nothing;
        precisions.push_back(p);
    }
    // Phase 3 only changes the held table; nothing is written until phase 5.
    for (std::size_t i = 0; i < v.values.size(); ++i) v.values[i].precision = precisions[i];
    return ops_ok;
}

// --- chgtxt --------------------------------------------------------------------------

int chgtxt_values(ops_context ctx, const chgtxt_args& a) {
    zt_table& table = *ctx.op.current_table;
    const int var = argument_variable(table, a.var, a.dialogue.nameless);
    if (var == no_index) return ops_names_nothing;
    zt_variable& v = table.variables[static_cast<std::size_t>(var)];
    // Item i replaces the text of value i. A text equal to the current one is skipped, so
    // reordering nothing is harmless.
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        std::string text;
        if (item_text(a.hlist, i, text) != ops_ok) return ops_names_nothing;
        if (int r = check_text(text, read_limit::value_text); r != ops_ok) return r;
        if (text == v.values[i].text) continue;
        // The check sees texts already renamed in this pass. Renaming A to B and then B to A in
        // one call is therefore refused at the first item, with 95.
        if (has_value_text(v, text)) return ops_value_used;
        // The contents records are renamed under the old text before the value's text changes,
        // since they are matched by that old text.
        rename_contents_value(table, v.name, v.values[i].text, text);
        v.values[i].text = text;
    }
    return ops_ok;
}

int chgtxt_apply(ops_context ctx, const chgtxt_args& a) {
    zt_table& table = *ctx.op.current_table;
    const std::string contents = c_text(a.contentsbuf), units = c_text(a.unitsbuf);
    // Contents go through the full check, while units may be blank. Units are checked only when
    // the table has units and the text differs, and then only for quotes and length.
    if (int r = check_text(contents, read_limit::text); r != ops_ok) return r;
    table.contents = contents;
    if (has_units(table) && table.units != units) {
        if (holds_quote(units)) return ops_name_quote;
        if (units.size() > static_cast<std::size_t>(read_limit::text)) return ops_names_nothing;
        table.units = units;
    }
    // Items are taken by variable position p, as load_with_names filled them. The nameless
    // variable's item is read by no one.
    for (std::size_t p = 0; p < table.variables.size(); ++p) {
        // The nameless variable keeps its item and no name.
        if (!table.variables[p].name) continue;
        std::string name;
        if (item_text(a.hlist, p, name) != ops_ok) return ops_names_nothing;
        if (int r = check_text(name, read_limit::text); r != ops_ok) return r;
        // A name taken by another variable is refused by rename_variable, and its code is returned
        // as is. Earlier renames and the new contents stay in the held table.
        if (int r = rename_variable(table, p, name); r != ops_ok) return r;
    }
    // The title is rebuilt because contents, units or names may have changed.
    return write_edited(ctx, a.dialogue, true);
}

// --- varorder ------------------------------------------------------------------------

bool names_nameless(const std::string& name, const char* nameless) {
    // Unlike argument_variable, the lists are matched to the nameless text without regard to ANSI
    // case.
    return platform::to_upper_ansi(name) == platform::to_upper_ansi(c_text(nameless));
}

int varorder_apply(ops_context ctx, const varorder_args& a) {
    zt_table& table = *ctx.op.current_table;
    const char* nameless = a.dialogue.nameless;
    order_lists order;
    // Stub names are read first and then heading names, each list in item order, into order_lists
    // before any check.
    for (auto [list, names] : {std::pair{a.hstub, &order.stub_names}, std::pair{a.hhead, &order.head_names}}) {
        for (std::size_t i = 0, n = item_count(list); i < n; ++i) {
            std::string name;
            if (item_text(list, i, name) != ops_ok) return ops_names_nothing;
            names->push_back(std::move(name));
        }
    }
    // The lists must name each variable once.
    std::vector<bool> named(table.variables.size(), false);
    for (const text_list* names : {&order.stub_names, &order.head_names}) {
        for (const std::string& name : *names) {
            const int v = names_nameless(name, nameless) ? find_variable(table, std::nullopt) : find_variable(table, name);
            if (v == no_index || named[static_cast<std::size_t>(v)]) return ops_names_nothing;
            named[static_cast<std::size_t>(v)] = true;
        }
    }
    // Every variable must appear. For a table of three variables, lists naming only two give 98.
    if (std::find(named.begin(), named.end(), false) != named.end()) return ops_names_nothing;
    if (const int r = load_dialogue_cells(ctx); r != 0) return load_failure(r);
    // first_heading is kept to restore the table in place when reorder_variables did not give a
    // table to put back.
    const int first_heading = table.first_heading;
    ctx.op.order = std::move(order);
    std::unique_ptr<zt_table> replaced;
    // reorder_variables works on ctx.op.order. The order lists are freed whether or not it
    // succeeds.
    const int code = reorder_variables(c_text(nameless), replaced);
    free_order_lists();
    if (code != 0) return ops_no_memory;
    ctx.op.op_code = op_var_order;
    // The title is rebuilt into the side INI here, so the write that follows passes no INI and no
    // title.
    make_title_ini(*ctx.op.current_table, title_width, platform::side_ini(ctx.ops.ini_path));
    const int r = write_dialogue_table(ctx.ops, *ctx.op.current_table, c_text(a.dialogue.out), {}, false);
    if (r != ops_ok) {
        if (replaced) {
            // When set, replaced is the table to make current again after a failed write.
            ctx.op.current_table = std::move(replaced);
        } else {
            ctx.op.current_table->first_heading = first_heading;
        }
        return r;
    }
    end_dialogue(ctx);
    return ops_ok;
}

// --- valorder --------------------------------------------------------------------------

int valorder_apply(ops_context ctx, const valorder_args& a) {
    zt_table& table = *ctx.op.current_table;
    const int var = argument_variable(table, a.var, a.dialogue.nameless);
    if (var == no_index) return ops_names_nothing;
    const zt_variable& v = table.variables[static_cast<std::size_t>(var)];
    // The first texts from hnew, the further ones from hlist: as many as the
    // variable has values, naming each value once.
    const std::size_t n = item_count(a.hnew);
    text_list order;
    std::vector<bool> named(v.values.size(), false);
    for (std::size_t i = 0; i < v.values.size(); ++i) {
        std::string text;
        if (item_text(i < n ? a.hnew : a.hlist, i < n ? i : i - n, text) != ops_ok) return ops_names_nothing;
        const auto at = std::find_if(v.values.begin(), v.values.end(), [&](const zt_value& x) { return x.text == text; });
        if (at == v.values.end() || named[static_cast<std::size_t>(at - v.values.begin())]) return ops_names_nothing;
        named[static_cast<std::size_t>(at - v.values.begin())] = true;
        order.push_back(std::move(text));
    }
    if (const int r = load_dialogue_cells(ctx); r != 0) return load_failure(r);
    // The name is copied because op_from_order_list builds current_op from it and from
    // order.head_names.
    const std::optional<std::string> name = v.name;
    ctx.op.order.head_names = std::move(order);
    if (!op_from_order_list(name)) return ops_no_memory;
    ctx.op.current_op->code = op_value_order;
    ctx.op.op_code = op_value_order;
    int code = 0;
    // The record is dropped right after the transform whether or not it succeeded, so no op
    // remains on failure.
    std::unique_ptr<zt_table> result = transform_table(table, *ctx.op.current_op, nullptr, code);
    ctx.op.current_op.reset();
    if (!result) return ops_no_memory;
    // clear_hierarchies runs for the reordered variable before the result is written.
    clear_hierarchies(*result, name);
    return write_result_table(ctx, a.dialogue, *result);
}

// --- ctvalues2003 ----------------------------------------------------------------------

// What the step after a 99 changes of its dialogue on the way to the
// write: the table's variables and contents records (the chosen set's
// texts and codes, value numbers, keys forms), the walk and the files read.
struct text_code_choice {
    std::vector<zt_variable> variables;
    std::vector<contents_info> contents;
    valueset_state walk;
    std::vector<std::string> read_files;
};

text_code_choice held_choice(ops_context ctx) {
    const zt_table& table = *ctx.op.current_table;
    // The snapshot holds copies, so the resumed step can change the held table freely.
    return {table.variables, table.contents_list, ctx.ops.text_code, ctx.ops.read_files};
}

void restore_choice(ops_context ctx, text_code_choice& choice) {
    zt_table& table = *ctx.op.current_table;
    table.variables = std::move(choice.variables);
    table.contents_list = std::move(choice.contents);
    ctx.ops.text_code = std::move(choice.walk);
    ctx.ops.read_files = std::move(choice.read_files);
}

// The walk of the value sets from `step` on; at its end the table is
// written. 99 stops the walk at a domain that several value sets serve.
// After a 99 a step that fails (an output refused or not written, a
// chosen set's text that a table file cannot hold, cells that cannot be
// loaded) leaves the dialogue as the 99 left it, for another try or an
// end; a start that fails keeps nothing.
int walk_value_sets(ops_context ctx, const ctvalues_args& a, int step) {
    ops_state& s = ctx.ops;
    zt_table& table = *ctx.op.current_table;
    std::optional<text_code_choice> before;
    // Only step 5 takes a snapshot. A start that fails ends the dialogue instead of restoring it.
    if (step == 5) before = held_choice(ctx);
    const auto failed = [&](int r) {
        if (before) {
            restore_choice(ctx, *before);
        } else {
            end_dialogue(ctx);
        }
        return r;
    };
    // At step 5 the host's chosen file leads the walk; a start passes an empty name.
    std::string file = step == 5 ? c_text(a.vsfile) : std::string();
    // The files the walk will read are added to read_files before refused_output, which receives
    // the same state.
    for (std::string& chosen : valueset_files(file, s.text_code.folder)) s.read_files.push_back(std::move(chosen));
    if (refused_output(s, c_text(a.out))) return failed(ops_file);
    std::string stopped;
    // A return of 1 leaves the dialogue held with the walk saved in s.text_code. The domain goes
    // to the host's buffer of ZENOPS_DOMAIN_SIZE, and the host answers with step 5.
    if (valueset_texts(table, *ctx.op.current_op, step, file, stopped, s.text_code_digit, s.text_code) == 1) {
        copy_to_buffer(a.domain, ZENOPS_DOMAIN_SIZE, stopped);
        return ops_choose_set;
    }
    if (const int r = load_dialogue_cells(ctx); r != 0) return failed(load_failure(r));
    if (const int r = write_dialogue_table(s, table, c_text(a.out), {}, false); r != ops_ok) return failed(r);
    end_dialogue(ctx);
    return ops_ok;
}

int ctvalues_start(ops_context ctx, const ctvalues_args& a) {
    ops_state& s = ctx.ops;
    // vsfile is emptied at every start, so a stale choice is never resumed.
    if (a.vsfile != nullptr) a.vsfile[0] = '\0';
    const std::string folder = c_text(a.valuesetdir);
    if (int r = start_dialogue(ctx, a.in, dialogue_owner::ctvalues2003); r != ops_ok) return r;
    // valueset_folder is cut to host_path_limit, while the walk keeps the full folder text.
    s.valueset_folder = folder.substr(0, host_path_limit);
    s.text_code.folder = folder;
    ctx.op.op_code = op_text_code;
    zt_table& table = *ctx.op.current_table;
    const std::string digits = c_text(a.digits);
    ctx.op.current_op = text_code_record(table, digits, true);
    const std::size_t n = table.variables.size();
    // The digit is the character of digits at index n - 1, for n variables. With three variables
    // and digits "012" it is 2. When digits is shorter, or there are no variables, it is 0.
    s.text_code_digit = n > 0 && n - 1 < digits.size() ? digits[n - 1] - '0' : 0;
    return walk_value_sets(ctx, a, 0);
}

}  // namespace

// This runs without a dialogue: it loads, edits and writes in one call. A text with a quote is
// refused before the input is opened; a blank text is not refused.
int run_chgtxtcontents(const ops_state& state, const char* in, const char* out, const char* text, const char* ini) {
    const std::string added = c_text(text);
    if (holds_quote(added)) return ops_name_quote;
    loaded_table loaded;
    if (int r = load_table(in, false, loaded); r != ops_ok) return r;
    zt_table& table = *loaded.table;
    // Contents "Pop" with text "men" become "Pop, men,".
    table.contents += ", " + added + ",";
    if (const int r = load_table_cells(table, *loaded.input); r != 0) return load_failure(r);
    // The input is released once the cells are loaded, before the output is written.
    loaded.input.reset();
    return write_dialogue_table(state, table, c_text(out), platform::side_ini(c_text(ini)));
}

int run_vardelete(ops_context ctx, const vardelete_args& a) {
    // Phase 2 lists the values of var. Phase 3 ends the dialogue, phase 4 applies it, and any
    // other phase loads.
    const bool held = holds_dialogue(ctx, dialogue_owner::vardelete);
    switch (a.dialogue.phase) {
        case 2: {
            int code = 0;
            const zt_variable* v = dialogue_variable(ctx, dialogue_owner::vardelete, a.dialogue, a.var, code);
            if (v == nullptr) return code;
            add_value_texts(*v, a.hlist);
            // The return of 1 or 0 reports description_default, not success; failures of the
            // lookup return 97 or 98 first.
            return ctx.op.current_table->description_default == 1 ? 1 : 0;
        }
        case 3: return end_held_dialogue(ctx, dialogue_owner::vardelete);
        case 4: return held ? vardelete_apply(ctx, a) : ops_no_state;
        default: return load_with_names(ctx, a.dialogue, dialogue_owner::vardelete, a.hlist, selection_capacity);
    }
}

int run_chgdec(ops_context ctx, const chgdec_args& a) {
    const bool held = holds_dialogue(ctx, dialogue_owner::chgdec);
    const int phase = a.dialogue.phase;
    if (phase == 4) return end_held_dialogue(ctx, dialogue_owner::chgdec);
    // Phases 2, 3 and 5 need a held chgdec dialogue. Phase 3 reads precisions, phase 5 writes, and
    // phase 2 lists texts with their precisions side by side.
    if (phase == 2 || phase == 3 || phase == 5) {
        if (!held) return ops_no_state;
        zt_table& table = *ctx.op.current_table;
        if (phase == 3) return chgdec_precisions(ctx, a);
        if (phase == 5) {
            const int decimals = decbuf_value(a.decbuf);
            // The table is written only when decbuf holds 0 to 15 and set_show_decimals accepts
            // it; otherwise the result is 98 with the dialogue still held.
            if (decimals < 0 || !set_show_decimals(table, decimals)) return ops_names_nothing;
            return write_edited(ctx, a.dialogue, false);
        }
        int code = 0;
        const zt_variable* v = dialogue_variable(ctx, dialogue_owner::chgdec, a.dialogue, a.var, code);
        if (v == nullptr) return code;
        for (const zt_value& value : v->values) {
            add_item(a.hnames, value.text);
            add_item(a.hdecs, std::to_string(value.precision));
        }
        return ops_ok;
    }
    const int r = load_with_names(ctx, a.dialogue, dialogue_owner::chgdec, a.hnames);
    if (r != ops_ok) return r;
    // The load also gives the host the table's current SHOWDECIMALS to edit.
    copy_to_buffer(a.decbuf, ZENOPS_DECBUF_SIZE, std::to_string(ctx.op.current_table->show_decimals));
    return ops_ok;
}

int run_chgtxt(ops_context ctx, const chgtxt_args& a) {
    const bool held = holds_dialogue(ctx, dialogue_owner::chgtxt);
    // Phase 2 lists values, phase 3 renames them in the held table, phase 5 writes, phase 4 ends,
    // and any other phase loads.
    switch (a.dialogue.phase) {
        case 2: {
            int code = 0;
            const zt_variable* v = dialogue_variable(ctx, dialogue_owner::chgtxt, a.dialogue, a.var, code);
            if (v == nullptr) return code;
            add_value_texts(*v, a.hlist);
            return ops_ok;
        }
        case 3: return held ? chgtxt_values(ctx, a) : ops_no_state;
        case 4: return end_held_dialogue(ctx, dialogue_owner::chgtxt);
        case 5: return held ? chgtxt_apply(ctx, a) : ops_no_state;
        default: {
            const int r = load_with_names(ctx, a.dialogue, dialogue_owner::chgtxt, a.hlist);
            if (r != ops_ok) return r;
            const zt_table& table = *ctx.op.current_table;
            copy_to_buffer(a.contentsbuf, ZENOPS_CONTENTS_SIZE, table.contents);
            // The units buffer is filled only for a table with units, so the host's buffer is
            // otherwise left as it was.
            if (has_units(table)) copy_to_buffer(a.unitsbuf, ZENOPS_CONTENTS_SIZE, table.units);
            return ops_ok;
        }
    }
}

int run_varorder(ops_context ctx, const varorder_args& a) {
    const bool held = holds_dialogue(ctx, dialogue_owner::varorder);
    // Phase 2 applies and phase 3 ends; any other phase starts a new dialogue.
    if (a.dialogue.phase == 2) return held ? varorder_apply(ctx, a) : ops_no_state;
    if (a.dialogue.phase == 3) return end_held_dialogue(ctx, dialogue_owner::varorder);
    const int r = start_dialogue(ctx, a.dialogue.in, dialogue_owner::varorder);
    if (r != ops_ok) return r;
    take_ini(ctx, a.dialogue);
    const zt_table& table = *ctx.op.current_table;
    const std::size_t stubs = static_cast<std::size_t>(stub_count(table));
    // The first stub_count variables go into hstub and the rest into hhead, the split
    // varorder_apply reads back.
    add_names(table, a.hstub, a.dialogue.nameless, 0, stubs);
    add_names(table, a.hhead, a.dialogue.nameless, stubs, table.variables.size());
    return ops_ok;
}

int run_valorder(ops_context ctx, const valorder_args& a) {
    const bool held = holds_dialogue(ctx, dialogue_owner::valorder);
    switch (a.dialogue.phase) {
        case 2: {
            int code = 0;
            const zt_variable* v = dialogue_variable(ctx, dialogue_owner::valorder, a.dialogue, a.var, code);
            if (v == nullptr) return code;
            for (const zt_value& value : v->values) {
                add_item(a.hlist, value.text);
                // Only values with a code add to hcodes, so it can hold fewer items than hlist.
                if (value.code) add_item(a.hcodes, *value.code);
            }
            return ops_ok;
        }
        case 3: return end_held_dialogue(ctx, dialogue_owner::valorder);
        case 4: return held ? valorder_apply(ctx, a) : ops_no_state;
        default: return load_with_names(ctx, a.dialogue, dialogue_owner::valorder, a.hlist);
    }
}

int run_ctvalues2003(ops_context ctx, const ctvalues_args& a) {
    const bool held = holds_dialogue(ctx, dialogue_owner::ctvalues2003);
    // Steps 4 and 6 end the dialogue, step 5 resumes a held walk, and any other step starts one.
    switch (a.step) {
        case 4:
        case 6: return end_held_dialogue(ctx, dialogue_owner::ctvalues2003);
        case 5: return held ? walk_value_sets(ctx, a, 5) : ops_no_state;
        default: return ctvalues_start(ctx, a);
    }
}

// --- The C forms ------------------------------------------------------------------------

namespace {

// Every list handle an edit receives must be a live list of the library;
// the cancel phases take any.
template <class Args>
int edit_call(std::string_view name, int (*run)(ops_context, const Args&), const Args& a, bool lists_needed,
              std::initializer_list<platform::window_handle> lists) {
    // The call record names the input and the INI of the dialogue, whatever the phase.
    const auto call = [&] { return ops_call{.in = c_text(a.dialogue.in), .ini = c_text(a.dialogue.ini)}; };
    return ops_export_guarded(name, call, [&]() -> int {
        if (lists_needed) {
            for (platform::window_handle list : lists) {
                // A single handle that is not a live list refuses the call with 98 before run is
                // reached.
                if (!live_list(list)) return ops_names_nothing;
            }
        }
        return run(ops_globals(), a);
    });
}

}  // namespace

extern "C" int chgtxtcontents(const char* in, const char* out, const char* text, const char* ini) {
    const auto call = [&] { return ops_call{.in = c_text(in), .ini = c_text(ini)}; };
    return ops_export_guarded("chgtxtcontents", call,
                              [&]() -> int { return run_chgtxtcontents(ops_globals().ops, in, out, text, ini); });
}

extern "C" int vardelete(const char* in, const char* out, zenops_window hlist, const char* var, int phase,
                         const char* nameless, const char* ini, int doit) {
    const vardelete_args a{.dialogue = {.in = in, .out = out, .phase = phase, .nameless = nameless, .ini = ini},
                           .hlist = hlist,
                           .var = var,
                           .doit = doit};
    // Phase 3 is vardelete's cancel, so it is the only phase that takes any handle.
    return edit_call("vardelete", run_vardelete, a, phase != 3, {hlist});
}

extern "C" int chgdec(const char* in, const char* out, char* decbuf, zenops_window hnames, zenops_window hdecs,
                      const char* var, int phase, const char* nameless) {
    const chgdec_args a{.dialogue = {.in = in, .out = out, .phase = phase, .nameless = nameless},
                        .decbuf = decbuf,
                        .hnames = hnames,
                        .hdecs = hdecs,
                        .var = var};
    // Phases 4 and 5 take any handles: 4 ends the dialogue, and 5 reads only decbuf.
    return edit_call("chgdec", run_chgdec, a, phase != 4 && phase != 5, {hnames, hdecs});
}

extern "C" int chgtxt(const char* in, const char* out, char* contentsbuf, char* unitsbuf, zenops_window hlist,
                      const char* var, int phase, const char* nameless, const char* ini) {
    const chgtxt_args a{.dialogue = {.in = in, .out = out, .phase = phase, .nameless = nameless, .ini = ini},
                        .contentsbuf = contentsbuf,
                        .unitsbuf = unitsbuf,
                        .hlist = hlist,
                        .var = var};
    return edit_call("chgtxt", run_chgtxt, a, phase != 4, {hlist});
}

extern "C" int ctvalues2003(const char* in, const char* valuesetdir, const char* out, int step, char* vsfile,
                            const char* digits, char* domain) {
    // The call record names the value-set folder instead of an INI, and no handle is checked,
    // since ctvalues2003 takes no lists.
    const auto call = [&] { return ops_call{.in = c_text(in), .valuesets = c_text(valuesetdir)}; };
    return ops_export_guarded("ctvalues2003", call, [&]() -> int {
        return run_ctvalues2003(ops_globals(), {.in = in,
                                                .valuesetdir = valuesetdir,
                                                .out = out,
                                                .step = step,
                                                .vsfile = vsfile,
                                                .digits = digits,
                                                .domain = domain});
    });
}

extern "C" int varorder(const char* in, const char* out, zenops_window hstub, zenops_window hhead, int phase,
                        const char* nameless, const char* ini) {
    const varorder_args a{.dialogue = {.in = in, .out = out, .phase = phase, .nameless = nameless, .ini = ini},
                          .hstub = hstub,
                          .hhead = hhead};
    return edit_call("varorder", run_varorder, a, phase != 3, {hstub, hhead});
}

extern "C" int valorder(const char* in, const char* out, zenops_window hlist, zenops_window hnew, const char* var,
                        int phase, const char* nameless, const char* ini, zenops_window hcodes) {
    const valorder_args a{.dialogue = {.in = in, .out = out, .phase = phase, .nameless = nameless, .ini = ini},
                          .hlist = hlist,
                          .hnew = hnew,
                          .var = var,
                          .hcodes = hcodes};
    // Every phase but 3 needs all three handles live, hcodes included, although only phase 2
    // writes to it.
    return edit_call("valorder", run_valorder, a, phase != 3, {hlist, hnew, hcodes});
}
