/*
 * Lists every exported call as a row that says whether it writes a table file, whether it runs as
 * a phased dialogue, which files it reads, and the ways a host can drive it. Each way pairs an
 * optional start, which loads the input into an ops_host's list boxes and marks or chooses items,
 * with an apply that is handed the output path and writes the result. Later phases get a call cut
 * down by later(), so they work only from what the earlier phases left in the host's lists and
 * buffers. ops_host creates those list boxes and, on destruction, ends the global dialogue before
 * freeing them. Rows are found by exact name.
 */
#include "opslib/export_rows.h"

#include <iterator>
#include <stdexcept>

#include "operations/valuesets.h"
#include "opslib/codes.h"
#include "platform/dirsearch.h"
#include "platform/listbox.h"
#include "platform/paths.h"

namespace {

using files = std::vector<std::string>;

// --- What the calls read or list --------------------------------------------

// The host's INI and its message file, as given and as the dialogues keep
// them (cut to host_path_limit).
void add_host_ini(files& f, const std::string& ini) {
    // An empty ini adds nothing. Otherwise both the full path and its cut form are listed, each
    // with its message file. When ini fits within host_path_limit the two forms are the same
    // string, so each path appears twice.
    if (ini.empty()) return;
    for (const std::string& kept : {ini, ini.substr(0, host_path_limit)}) {
        f.push_back(kept);
        f.push_back(message_file_path(kept));
    }
}

// For rows whose call reads no file.
files nothing(const ops_call&) { return {}; }

files input(const ops_call& c) { return {c.in}; }

files input_and_ini(const ops_call& c) {
    files f{c.in};
    add_host_ini(f, c.ini);
    return f;
}

// Both vectors are taken by value, and the strings of the second are moved onto the end of the
// first.
files joined(files f, files more) {
    f.insert(f.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return f;
}

// The selection dialogue: besides the input and the INI every file of the
// value-set folder that its phases read (value sets, their line files,
// aggregations).
files selection_files(const ops_call& c) { return joined(input_and_ini(c), valueset_folder_files(c.valuesets)); }

// Every table file of tabsel's folder, whatever it holds and however far
// the scan of titles gets.
files file_calc_files(const ops_call& c) { return joined(input_and_ini(c), table_folder_files(c.tables)); }

files text_code_files(const ops_call& c) { return joined(input(c), valueset_folder_files(c.valuesets)); }

// --- How a host calls them ------------------------------------------------------

void mark_every_item(const ops_host& h) {
    // LB_SETSEL with wParam 1 and lParam -1 selects every item of the list box, applied here to
    // each value list of the host but not to hvars.
    for (platform::window_handle list : h.lists) platform::send_message(list, platform::LB_SETSEL, 1, -1);
}

// Index 0 makes the first item current.
void make_first_current(platform::window_handle list) { platform::send_message(list, platform::LB_SETCURSEL, 0, 0); }

// Passes the host's value lists in index order with elimout. The output path is a separate
// argument so that phase 0 can be given an empty one while c keeps its out.
int call_getvalue(ops_host& h, const ops_call& c, const std::string& out, int phase) {
    const value_lists& l = h.lists;
    return getvalue(c.in.c_str(), out.c_str(), c.valuesets.c_str(), c.ini.c_str(), phase, l[0], l[1], l[2], l[3],
                    l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11], l[12], l[13], l[14], l[15], h.elimout, 0, "");
}

int call_srvalues(ops_host& h, const std::string& out, int phase) {
    const value_lists& l = h.lists;
    return srvalues(out.c_str(), phase, h.hvars, l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10],
                    l[11], l[12], l[13], l[14], l[15], "", 0);
}

int call_bvalue(ops_host& h, const ops_call& c, int phase) {
    const value_lists& l = h.lists;
    // bvalue is handed a modifiable local array holding "ab", not the literal itself.
    char value[] = "ab";
    return bvalue(c.in.c_str(), c.out.c_str(), c.ini.c_str(), phase, 11, "m", l[0], l[1], l[2], l[3], l[4], l[5],
                  l[6], l[7], l[8], l[9], l[10], l[11], l[12], l[13], l[14], l[15], 1, value, "", "");
}

// newvar and constant default to empty. In the rows, only file_calc_names_apply passes a newvar
// ("twice") and only constant_calc passes a constant ("3").
int call_tabsel(ops_host& h, const ops_call& c, int phase, int option, const char* newvar = "",
                const char* constant = "") {
    // Three empty, writable one-byte buffers, one for each value argument.
    char value1[] = "", value2[] = "", value3[] = "";
    return tabsel(c.tables.c_str(), c.in.c_str(), c.out.c_str(), phase, h.hvars, option, c.ini.c_str(), newvar,
                  value1, value2, value3, constant, "u");
}

// A later phase of a dialogue: the host names only its output.
ops_call later(const ops_call& c) { return {.out = c.out, .variable = c.variable}; }
// A full copy of the call with out cleared, so a loading phase gets the input and INI but an empty
// output path.
ops_call loading(const ops_call& c) {
    ops_call load = c;
    load.out.clear();
    return load;
}

// Loads with phase 0 and an empty output, then marks every value even if the load failed. The
// phase-0 result is what is returned.
int selection_start(ops_host& h, const ops_call& c) {
    const int r = call_getvalue(h, c, "", 0);
    mark_every_item(h);
    return r;
}

// The phase is a template argument, so rows list one apply function each for phases 1, 2 and 4
// that share one start.
template <int phase>
int selection_apply(ops_host& h, const ops_call& c) {
    // later(c) empties in, valuesets and ini, so getvalue works only from the lists
    // selection_start filled, and c.out is passed as the output.
    return call_getvalue(h, later(c), c.out, phase);
}

// The first variable a value set aggregates, its first grouping, every
// value marked.
int aggregation_start(ops_host& h, const ops_call& c) {
    // Phase 0 loads the table. Phase 1 fills hvars, and its first item is made current. Phase 2
    // may answer ops_shows_codes and still go on. hvars is then emptied, phase 3 refills it and
    // its first item is chosen, and phase 4 fills the values, which are all marked. The results of
    // phases 1 and 3 are not checked.
    if (int r = call_getvalue(h, c, "", 0); r != ops_ok) return r;
    call_srvalues(h, "", 1);
    make_first_current(h.hvars);
    if (int r = call_srvalues(h, "", 2); r != ops_ok && r != ops_shows_codes) return r;
    // Empties hvars so that it holds only what phase 3 puts there.
    platform::send_message(h.hvars, platform::LB_RESETCONTENT, 0, 0);
    call_srvalues(h, "", 3);
    make_first_current(h.hvars);
    const int r = call_srvalues(h, "", 4);
    mark_every_item(h);
    return r;
}

// Phase 7 is given only the output path and works from the lists aggregation_start left.
int aggregation_apply(ops_host& h, const ops_call& c) { return call_srvalues(h, c.out, 7); }

// The first two values of the first variable added.
int calculation_start(ops_host& h, const ops_call& c) {
    // Loads with an empty output, then marks every item of the first list only. Unlike
    // selection_start, the other lists stay unmarked.
    const int r = call_bvalue(h, loading(c), 0);
    platform::send_message(h.lists[0], platform::LB_SETSEL, 1, -1);
    return r;
}

int calculation_apply(ops_host& h, const ops_call& c) { return call_bvalue(h, later(c), 2); }

// The first table listed chosen; a calculation's phase 2 asks for the new
// UNITS (mode "u").
int file_calc_names_start(ops_host& h, const ops_call& c) {
    // Both phases use option 41. Phase 2 gets neither input nor output, since later(loading(c))
    // keeps only an empty out and the variable. Its ops_ask_one_value answer is taken as success.
    if (int r = call_tabsel(h, loading(c), 0, 41); r != ops_ok) return r;
    make_first_current(h.hvars);
    const int r = call_tabsel(h, later(loading(c)), 2, 41);
    return r == ops_ask_one_value ? ops_ok : r;
}

// Phase 1 with the output only and "twice" as the new variable name.
int file_calc_names_apply(ops_host& h, const ops_call& c) { return call_tabsel(h, later(c), 1, 41, "twice"); }

int link_start(ops_host& h, const ops_call& c) {
    // The first table is made current even when phase 0 failed. That phase's result is returned.
    const int r = call_tabsel(h, loading(c), 0, 61);
    make_first_current(h.hvars);
    return r;
}

int link_apply(ops_host& h, const ops_call& c) { return call_tabsel(h, later(c), 2, 61); }

// A single call with the whole call, phase 4, option 43 and the constant "3"; its row has no
// start.
int constant_calc(ops_host& h, const ops_call& c) { return call_tabsel(h, c, 4, 43, "", "3"); }

int contents_extended(ops_host&, const ops_call& c) {
    // "more" is the text chgtxtcontents is given to extend CONTENTS with.
    return chgtxtcontents(c.in.c_str(), c.out.c_str(), "more", c.ini.c_str());
}

int variable_delete_start(ops_host& h, const ops_call& c) {
    // Phase 0 loads the input with the INI and fills hvars. The list is then emptied, so that
    // phase 2, given only the list and c.variable, leaves just that variable's items in it.
    if (int r = vardelete(c.in.c_str(), "", h.hvars, "", 0, "unit", c.ini.c_str(), 0); r != ops_ok) return r;
    platform::send_message(h.hvars, platform::LB_RESETCONTENT, 0, 0);
    const int r = vardelete("", "", h.hvars, c.variable.c_str(), 2, "unit", "", 0);
    return r == 1 ? ops_ok : r;  // 1: the table has DESCRIPTIONDEFAULT=YES
}

int variable_delete_apply(ops_host& h, const ops_call& c) {
    // Phase 4 with the output only. The trailing 0 is passed as doit.
    return vardelete("", c.out.c_str(), h.hvars, c.variable.c_str(), 4, "unit", "", 0);
}

int decimals_start(ops_host& h, const ops_call& c) {
    // Phase 0 fills decbuf and the first two lists from the input. decimals_apply hands the same
    // buffer and lists back at phase 5 with only the output path.
    return chgdec(c.in.c_str(), "", h.decbuf, h.lists[0], h.lists[1], "", 0, "unit");
}

int decimals_apply(ops_host& h, const ops_call& c) {
    return chgdec("", c.out.c_str(), h.decbuf, h.lists[0], h.lists[1], "", 5, "unit");
}

int texts_start(ops_host& h, const ops_call& c) {
    // Phase 0 fills the host's contents and units buffers and hvars. texts_apply returns them at
    // phase 5 with the output only.
    return chgtxt(c.in.c_str(), "", h.contents, h.units, h.hvars, "", 0, "unit", c.ini.c_str());
}

int texts_apply(ops_host& h, const ops_call& c) {
    return chgtxt("", c.out.c_str(), h.contents, h.units, h.hvars, "", 5, "unit", "");
}

// Codes for the first variable, which has them: written at once.
int text_code_switch(ops_host& h, const ops_call& c) {
    // Step 0 with the output path given, so the switch is written in one call, using digits "2"
    // and the host's vsfile and domain buffers.
    return ctvalues2003(c.in.c_str(), c.valuesets.c_str(), c.out.c_str(), 0, h.vsfile, "2", h.domain);
}

// Texts for the second variable, whose domain two value sets serve: 99,
// and the first of them chosen.
int text_code_choice_start(ops_host& h, const ops_call& c) {
    // Step 0 with no output and digits "01". Only ops_choose_set lets the start go on; a plain
    // ops_ok means there was nothing to choose and is reported as ops_no_state.
    const int r = ctvalues2003(c.in.c_str(), c.valuesets.c_str(), "", 0, h.vsfile, "01", h.domain);
    if (r != ops_choose_set) return r == ops_ok ? ops_no_state : r;
    int code = 0;
    // Takes the first registered value set whose domain equals h.domain ignoring case, and stores
    // only its file name, not its folder, in vsfile. If none matches, the result is
    // ops_names_nothing.
    for (const varreg_entry& entry : varreg_struct(c.valuesets, code)) {
        if (!equal_folded(entry.domain, h.domain)) continue;
        // The copy is bounded by the size of h.vsfile.
        copy_to_buffer(h.vsfile, sizeof h.vsfile, std::string(platform::file_name(entry.path)));
        return ops_ok;
    }
    return ops_names_nothing;
}

int text_code_choice_apply(ops_host& h, const ops_call& c) {
    // Step 5 is given only the output with the vsfile and domain that text_code_choice_start left
    // in the host.
    return ctvalues2003("", "", c.out.c_str(), 5, h.vsfile, "", h.domain);
}

int variable_order_start(ops_host& h, const ops_call& c) {
    // Phase 0 fills the first two lists from the input. variable_order_apply sends them back at
    // phase 2 with the output only.
    return varorder(c.in.c_str(), "", h.lists[0], h.lists[1], 0, "unit", c.ini.c_str());
}

int variable_order_apply(ops_host& h, const ops_call& c) {
    return varorder("", c.out.c_str(), h.lists[0], h.lists[1], 2, "unit", "");
}

int value_order_start(ops_host& h, const ops_call& c) {
    // Same shape as the vardelete start: phase 0 fills hvars, the list is emptied, and phase 2
    // refills it for c.variable. The second value list is passed to every phase.
    if (int r = valorder(c.in.c_str(), "", h.hvars, h.lists[0], "", 0, "unit", c.ini.c_str(), h.lists[1]); r != ops_ok) {
        return r;
    }
    platform::send_message(h.hvars, platform::LB_RESETCONTENT, 0, 0);
    return valorder("", "", h.hvars, h.lists[0], c.variable.c_str(), 2, "unit", "", h.lists[1]);
}

int value_order_apply(ops_host& h, const ops_call& c) {
    return valorder("", c.out.c_str(), h.hvars, h.lists[0], c.variable.c_str(), 4, "unit", "", h.lists[1]);
}

// The grid exports' files: the one a way names is call.out, the others
// stand beside it.
enum grid_file { grid_main, grid_foot, grid_notes, grid_graph, grid_graph2 };

struct grid_outputs {
    std::string grid, foot, notes, graph, graph2;
};

// Only the named file takes c.out unchanged; each other file adds its suffix. With out "t" and
// grid_foot named, foot is "t" and grid is "t.grid.txt", while notes, graph and graph2 become
// "t.notes.txt", "t.graph.txt" and "t.graph2.txt".
grid_outputs outputs_of(const ops_call& c, grid_file named) {
    const auto path = [&](grid_file file, const char* suffix) { return named == file ? c.out : c.out + suffix; };
    return {path(grid_main, ".grid.txt"), path(grid_foot, ".foot.txt"), path(grid_notes, ".notes.txt"),
            path(grid_graph, ".graph.txt"), path(grid_graph2, ".graph2.txt")};
}

// The file named by the way is a template argument, so each way in the utbild row is its own
// function.
template <grid_file named>
int grid_files(ops_host& h, const ops_call& c) {
    const grid_outputs o = outputs_of(c, named);
    return utbild(c.in.c_str(), o.grid.c_str(), o.foot.c_str(), h.info, c.ini.c_str(), o.notes.c_str(), ",",
                  h.infofile, o.graph.c_str(), "\"", 1, 0, 0, 0, 1, o.graph2.c_str(), 0, 0, 0);
}

template <grid_file named>
int grid_files2(ops_host& h, const ops_call& c) {
    const grid_outputs o = outputs_of(c, named);
    // utbild2 takes no notes path, so its row has no notes way and o.notes goes unused.
    return utbild2(c.in.c_str(), o.grid.c_str(), o.foot.c_str(), h.info, c.ini.c_str(), ",", o.graph.c_str(), "\"", 1,
                   0, 0, 0, 1, o.graph2.c_str(), 0, 0, 0);
}

int pivoted(ops_host&, const ops_call& c) { return pivot(c.in.c_str(), c.out.c_str(), 1, "unit", c.ini.c_str()); }

int values_added(ops_host&, const ops_call& c) {
    // One call with fixed arguments and null lists; it needs no host state.
    return calcvalues(c.in.c_str(), c.out.c_str(), "", 11, "m", "1,2", nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, "ab",
                      "", "");
}

int values_ordered(ops_host&, const ops_call& c) {
    return valueorder(c.in.c_str(), c.out.c_str(), "2,1", c.variable.c_str(), "unit", "");
}

int variables_ordered(ops_host&, const ops_call& c) {
    return variableorder(c.in.c_str(), c.out.c_str(), "2", "1", "unit", "");
}

int graph_file(ops_host&, const ops_call& c) { return utgraph(c.in.c_str(), c.out.c_str(), ".", "\"", 1, "", 0, 0); }

// Rows without ways, zoomvar and getcodes, only declare what they read. A way whose start is
// nullptr is run as a single apply.
const std::vector<ops_export_row> rows = {
    {.name = "getvalue",
     .table_file = true,
     .dialogue = true,
     .reads = selection_files,
     .ways = {{"apply (phase 1)", selection_start, selection_apply<1>},
              {"apply (phase 2)", selection_start, selection_apply<2>},
              {"apply (phase 4)", selection_start, selection_apply<4>}}},
    {.name = "srvalues",
     .table_file = true,
     .dialogue = true,
     .reads = selection_files,
     .ways = {{"apply (phase 7)", aggregation_start, aggregation_apply}}},
    {.name = "zoomvar", .reads = nothing},
    {.name = "getcodes", .reads = input},
    {.name = "calcvalues",
     .table_file = true, .reads = input, .ways = {{"one call", nullptr, values_added}}},
    {.name = "pivot",
     .table_file = true, .reads = input_and_ini, .ways = {{"one call", nullptr, pivoted}}},
    {.name = "valueorder",
     .table_file = true, .reads = input, .ways = {{"one call", nullptr, values_ordered}}},
    {.name = "variableorder",
     .table_file = true, .reads = input, .ways = {{"one call", nullptr, variables_ordered}}},
    {.name = "utgraph", .reads = input, .ways = {{"one call", nullptr, graph_file}}},
    {.name = "bvalue",
     .table_file = true,
     .dialogue = true,
     .reads = input_and_ini,
     .ways = {{"apply (phase 2)", calculation_start, calculation_apply}}},
    {.name = "tabsel",
     .table_file = true,
     .dialogue = true,
     .reads = file_calc_files,
     .ways = {{"names applied (phase 1)", file_calc_names_start, file_calc_names_apply},
              {"link (phase 2)", link_start, link_apply},
              {"constant (phase 4)", nullptr, constant_calc}}},
    {.name = "chgtxtcontents",
     .table_file = true, .reads = input_and_ini, .ways = {{"one call", nullptr, contents_extended}}},
    {.name = "vardelete",
     .table_file = true,
     .dialogue = true,
     .reads = input_and_ini,
     .ways = {{"apply (phase 4)", variable_delete_start, variable_delete_apply}}},
    {.name = "chgdec",
     .table_file = true, .dialogue = true, .reads = input, .ways = {{"apply (phase 5)", decimals_start, decimals_apply}}},
    {.name = "chgtxt",
     .table_file = true,
     .dialogue = true,
     .reads = input_and_ini,
     .ways = {{"apply (phase 5)", texts_start, texts_apply}}},
    {.name = "ctvalues2003",
     .table_file = true,
     .dialogue = true,
     .reads = text_code_files,
     .ways = {{"start", nullptr, text_code_switch},
              {"the value set chosen (step 5)", text_code_choice_start, text_code_choice_apply}}},
    {.name = "varorder",
     .table_file = true,
     .dialogue = true,
     .reads = input_and_ini,
     .ways = {{"apply (phase 2)", variable_order_start, variable_order_apply}}},
    {.name = "valorder",
     .table_file = true,
     .dialogue = true,
     .reads = input_and_ini,
     .ways = {{"apply (phase 4)", value_order_start, value_order_apply}}},
    {.name = "utbild",
     .file_error = ops_grid_not_created,
     .reads = input_and_ini,
     .ways = {{"grid", nullptr, grid_files<grid_main>},
              {"footnote file", nullptr, grid_files<grid_foot>},
              {"notes file", nullptr, grid_files<grid_notes>},
              {"graph file", nullptr, grid_files<grid_graph>},
              {"second graph file", nullptr, grid_files<grid_graph2>}}},
    {.name = "utbild2",
     .file_error = ops_grid_not_created,
     .reads = input_and_ini,
     .ways = {{"grid", nullptr, grid_files2<grid_main>},
              {"footnote file", nullptr, grid_files2<grid_foot>},
              {"graph file", nullptr, grid_files2<grid_graph>},
              {"second graph file", nullptr, grid_files2<grid_graph2>}}},
};

}  // namespace

// Every value list and hvars get a new list box.
ops_host::ops_host() {
    for (platform::window_handle& list : lists) list = platform::create_listbox();
    hvars = platform::create_listbox();
}

ops_host::~ops_host() {
    // Ends the dialogue in the global ops state first, while the list boxes still exist.
    end_dialogue(ops_globals());
    for (platform::window_handle list : lists) platform::destroy_listbox(list);
    platform::destroy_listbox(hvars);
}

std::vector<std::string> table_folder_files(const std::string& folder) {
    std::vector<std::string> paths;
    // A failed search yields an empty list, dropping any paths find_files may have added.
    if (!platform::find_files(folder, "*.zt", paths)) paths.clear();
    return paths;
}

const std::vector<ops_export_row>& zenops_export_rows() { return rows; }

// Linear search by exact name, returning the first row that matches. An unknown name throws
// std::out_of_range.
const ops_export_row& zenops_export_row(std::string_view name) {
    for (const ops_export_row& row : rows) {
        if (row.name == name) return row;
    }
    throw std::out_of_range("no row of zenops names the export");
}
