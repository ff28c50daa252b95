#include "opslib/filecalc.h"

#include <cstring>

#include "core/reader/keywords.h"
#include "core/reader/reader.h"
#include "core/tablepair.h"
#include "operations/calculation.h"
#include "operations/filecalc.h"
#include "opslib/codes.h"
#include "opslib/export_rows.h"
#include "opslib/zenops.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace {

constexpr int charset_refused = 163;
constexpr int charset_limit = 10;


bool offered_option(int option) {
    return (option >= op_table_add && option <= op_table_divide) || option == op_link || option == op_overlay;
}

char mode_of(const char* inclexcl) { return inclexcl == nullptr ? '\0' : inclexcl[0]; }

// A file of the table folder.
std::string folder_file(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

// The title of one table file: its first TITLE or DESCRIPTION, read in the
// code page its CHARSET (when it stands before them) gives. 0 with or
// without a title, or the code that ends the scan of the folder.
int scan_title(const std::string& path, std::string& title, bool& found) {
    found = false;
    platform::stream_ptr file = platform::stream::open(path, "r");
    if (!file) {
        platform::message_box(nullptr, "Cannot open zt-file", "Error");
        return 0;
    }
    reading_code_page page(0);
    for (;;) {
        const int code = scan_keyword(*file);
        if (code == kw_data || code == kw_end_of_file) return 0;
        if (code == kw_none) continue;
        if (code == kw_title || code == kw_description) {
            found = read_longtext(*file, title) == 0;
            return 0;
        }
        if (code == kw_charset) {
            std::string text;
            const int r = read_string(*file, charset_limit, text);
            if (r == tok_error) return charset_refused;
            if (!text.empty() && (text[0] == 'A' || text[0] == 'a')) {
                reading_code_page::set_ansi(1);
            } else if (text.empty() || (text[0] != 'O' && text[0] != 'o')) {
                return charset_refused;
            }
            continue;
        }
        // Any other statement is passed over to its end or its line end.
        for (int c = file->get(); c != platform::end_of_file && c != ';' && c != '\n'; c = file->get()) {
        }
    }
}

// The load: the table read with its cells (the input closed), and with
// `list` the fitting tables of the folder in hlist.
int tabsel_load(ops_context ctx, const tabsel_args& a, bool list) {
    if (int r = start_dialogue(ctx, a.in, dialogue_owner::tabsel); r != ops_ok) return r;
    ops_state& s = ctx.ops;
    s.ini_path = c_text(a.ini).substr(0, host_path_limit);
    s.filecalc.table_folder = c_text(a.dbdir).substr(0, host_path_limit);
    ctx.op.op_code = a.option;
    const int loaded = load_dialogue_cells(ctx);
    s.input.reset();
    if (loaded != 0) {
        end_dialogue(ctx);
        return loaded;
    }
    if (!list) return ops_ok;
    if (!has_units(*ctx.op.current_table)) {
        end_dialogue(ctx);
        return ops_no_fit;
    }
    file_calc_dialogue& d = s.filecalc;
    scan_table_folder(d, d.table_folder);
    bool any = false;
    for (const catalogue_entry& entry : d.catalogue) {
        if (match_file_compatible(folder_file(d.table_folder, entry.file_name), a.option) != 1) continue;
        add_item(a.hlist, entry.file_name + "\t" + entry.title);
        any = true;
    }
    if (!any) {
        free_catalogue(d);
        return ops_no_fit;
    }
    return ops_ok;
}

// The match table of phase 2 read with its cells, and counted among the
// files the dialogue reads.
int read_match(ops_context ctx, const std::string& path) {
    ctx.ops.read_files.push_back(platform::native_path(path));
    return read_match_table(path, ctx.ops.filecalc.calc.match);
}

// The result of a calculation or link (the current table, its source in
// previous_table) written to out. After a failure the source is current
// again.
int write_tabsel_result(ops_context ctx, const tabsel_args& a) {
    file_calc_dialogue& d = ctx.ops.filecalc;
    const int r = write_dialogue_table(ctx.ops, *ctx.op.current_table, c_text(a.out), {}, false);
    if (r != ops_ok) {
        ctx.op.current_table = std::move(ctx.op.previous_table);
        return r;
    }
    ctx.op.previous_table.reset();
    d.matched = false;
    d.calc.match.reset();
    d.calc.calc_case = 0;
    d.calc.new_variable.clear();
    d.calc.constant = 0.0F;
    d.calc.constant_decimals = 0;
    free_catalogue(d);
    return ops_ok;
}

int tabsel_calc(ops_context ctx, const tabsel_args& a, const std::string& path) {
    atber_state& calc = ctx.ops.filecalc.calc;
    const char mode = mode_of(a.inclexcl);
    if (a.phase == 2) {
        ctx.ops.filecalc.matched = false;
        calc.match.reset();
        calc.calc_case = 0;
        if (int r = read_match(ctx, path); r != 0) return r;
        if (mode == 'm') {
            calc.calc_case = case_match_keep;
        } else if (mode == 'u') {
            calc.calc_case = has_units(*ctx.op.current_table) ? case_match_units : case_match_no_units;
        } else {
            platform::message_box(nullptr, "Error muvde", "atber");
            return ops_no_memory;
        }
        ctx.ops.filecalc.matched = true;
        return calc.calc_case == case_match_keep    ? ops_ask_three_values
               : calc.calc_case == case_match_units ? ops_ask_one_value
                                                    : ops_ask_variable_value;
    }
    const std::vector<new_value_parts> parts = {take_new_value(a.value1), take_new_value(a.value2), take_new_value(a.value3)};
    if (a.phase == 4) {
        calc.match.reset();
        if (!read_constant(c_text(a.constant), calc.constant)) return ops_name_blank;
        calc.constant_decimals = constant_decimals(c_text(a.constant));
        calc.calc_case = mode == 'm' ? case_constant_keep : case_constant_other;
    }
    if (int r = filecalc_calculate(ctx.op, calc, a.option, mode, parts, c_text(a.newvar)); r != 0) return r;
    return write_tabsel_result(ctx, a);
}

int tabsel_link(ops_context ctx, const tabsel_args& a, const std::string& path) {
    file_calc_dialogue& d = ctx.ops.filecalc;
    if (a.phase == 2) {
        d.matched = false;
        d.calc.match.reset();
        if (int r = read_match(ctx, path); r != 0) return r;
        // An overlay of two tables with the same UNITS, or of two with a
        // nameless variable, stacks them on a new variable whose names
        // phase 1 gives; any other pair is written at once, as a link is.
        if (a.option == op_overlay) {
            const int pair = classify_table_pair(ctx.op.current_table.get(), d.calc.match.get());
            if (pair == pair_same_units || pair == pair_both_nameless) {
                d.matched = true;
                return ops_overlay_needs_names;
            }
        }
        if (int r = filecalc_combine(ctx.op, d.calc, a.option, {}, {}); r != 0) return r;
        return write_tabsel_result(ctx, a);
    }
    const std::vector<new_value_parts> parts = {take_new_value(a.value1), take_new_value(a.value2)};
    if (int r = filecalc_combine(ctx.op, d.calc, op_overlay, c_text(a.newvar), parts); r != 0) return r;
    return write_tabsel_result(ctx, a);
}

}  // namespace

void catalogue_append(file_calc_dialogue& dialogue, catalogue_entry entry) {
    dialogue.catalogue.push_back(std::move(entry));
}

void free_catalogue(file_calc_dialogue& dialogue) { std::vector<catalogue_entry>().swap(dialogue.catalogue); }

int scan_table_folder(file_calc_dialogue& dialogue, const std::string& folder) {
    const std::vector<std::string> paths = table_folder_files(folder);
    if (paths.empty()) return ops_file;
    for (const std::string& path : paths) {
        std::string title;
        bool found = false;
        const int r = scan_title(path, title, found);
        if (found) catalogue_append(dialogue, {std::move(title), std::string(platform::file_name(path))});
        if (r != 0) return r;
    }
    return 1;
}

int run_tabsel(ops_context ctx, const tabsel_args& a) {
    const bool held = holds_dialogue(ctx, dialogue_owner::tabsel);
    if (a.phase == 3) return end_held_dialogue(ctx, dialogue_owner::tabsel);
    // The load lists the tables that fit as an overlay fits for any option
    // but 61 and 71; only the phases that calculate need an option offered.
    if (a.phase != 1 && a.phase != 2 && a.phase != 4) return tabsel_load(ctx, a, true);
    if (!offered_option(a.option)) return ops_no_state;
    if (a.phase == 4) {
        if (a.option > op_table_divide) return ops_no_state;  // a link or overlay needs its match table
        if (int r = tabsel_load(ctx, a, false); r != ops_ok) return r;
        return tabsel_calc(ctx, a, {});
    }
    if (!held || (a.phase == 1 && !ctx.ops.filecalc.matched)) return ops_no_state;
    std::string item;
    if (current_item(a.hlist, item) != ops_ok) return ops_names_nothing;
    const std::string path = folder_file(ctx.ops.filecalc.table_folder, item.substr(0, item.find('\t')));
    return a.option > op_table_divide ? tabsel_link(ctx, a, path) : tabsel_calc(ctx, a, path);
}

extern "C" int tabsel(const char* dbdir, const char* in, const char* out, int phase, zenops_window hlist, int option,
                      const char* ini, const char* newvar, char* value1, char* value2, char* value3,
                      const char* constant, const char* inclexcl) {
    const auto call = [&] { return ops_call{.in = c_text(in), .ini = c_text(ini), .tables = c_text(dbdir)}; };
    return ops_export_guarded("tabsel", call, [&]() -> int {
        tabsel_args a;
        a.dbdir = dbdir;
        a.in = in;
        a.out = out;
        a.phase = phase;
        a.hlist = hlist;
        a.option = option;
        a.ini = ini;
        a.newvar = newvar;
        a.value1 = value1;
        a.value2 = value2;
        a.value3 = value3;
        a.constant = constant;
        a.inclexcl = inclexcl;
        if (phase != 3 && phase != 4 && !live_list(hlist)) return ops_names_nothing;
        return run_tabsel(ops_globals(), a);
    });
}
