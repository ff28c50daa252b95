/*
 * Runs the bvalue dialogue. The load phase holds the input table in the shared dialogue state,
 * clears the selection marks and fills one host list per variable. The apply phase turns the marks
 * of those lists into a calculation record, checks the new value, runs the calculation and writes
 * the result. calc_state links the two phases: state_loaded makes the next apply read the lists
 * and build the record anew, while state_refused keeps the record already built, so that only a
 * corrected new value is checked. Phase 4 ends a held dialogue.
 */
#include "opslib/calculation.h"

#include <cstring>

#include "opslib/codes.h"
#include "opslib/export_rows.h"
#include "opslib/zenops.h"
#include "operations/calculation.h"
#include "core/format/titles.h"
#include "operations/marking.h"

namespace {

// The states of the dialogue: the lists are read at the next apply, or
// only the new value is checked again.
constexpr int state_loaded = 1;
constexpr int state_refused = 2;

int bvalue_load(ops_context ctx, const bvalue_args& a) {
    // start_dialogue is given selection_capacity as its variable limit, one host list per
    // variable.
    const int r = start_dialogue(ctx, a.in, dialogue_owner::bvalue, selection_capacity);
    if (r != ops_ok) return r;
    ops_state& s = ctx.ops;
    // The INI path is cut to host_path_limit characters; its side INI receives the title words at
    // the apply.
    s.ini_path = c_text(a.ini).substr(0, host_path_limit);
    s.calc_state = state_loaded;
    const zt_table& table = *ctx.op.current_table;
    zero_marks(table, ctx.op.selection);
    fill_value_lists(table, a.lists);
    return ops_ok;
}

// The record from the marks of the lists.
int build_from_lists(ops_context ctx, const bvalue_args& a) {
    const zt_table& table = *ctx.op.current_table;
    selection_state& selection = ctx.op.selection;
    read_marks(table, a.lists, selection);
    // Only what the lists mark as selected is chosen.
    for (auto& marks : selection.marks) {
        // A mark other than 1, such as 2, counts as not chosen, so only plain selections reach the
        // record.
        for (int& m : marks) m = m == 1 ? 1 : 0;
    }
    // A nonzero result from ordering the marks is reported as 98 before any record is built.
    if (order_calculation_marks(selection, a.opcode, a.numbering) != 0) return ops_names_nothing;
    const std::string mode = c_text(a.inclexcl);
    // An empty inclexcl passes '\0' as the mode character; bvalue_apply has already refused that
    // case.
    const int r = calc_build(ctx.op, {a.opcode, mode.empty() ? '\0' : mode.front(), c_text(a.basevalue), c_text(a.constant)});
    if (r == marking_nothing_chosen) return ops_names_nothing;
    return r;
}

int bvalue_apply(ops_context ctx, const bvalue_args& a) {
    ops_state& s = ctx.ops;
    const std::string mode = c_text(a.inclexcl);
    // The opcode must be an offered calculation and the mode must begin with 'm' or 'u'. Otherwise
    // the result is 97, and calc_state and the table stay as they were.
    if (!offered_calculation(a.opcode) || mode.empty() || (mode.front() != 'm' && mode.front() != 'u')) {
        return ops_no_state;
    }
    if (s.calc_state == state_loaded) {
        if (int r = build_from_lists(ctx, a); r != ops_ok) return r;
    }
    const new_value_parts nv = take_new_value(a.newvalue);
    // A refused new value sets state_refused, so the next apply skips build_from_lists and checks
    // only the value given again.
    if (int r = calc_check(ctx.op, nv); r != ops_ok) {
        s.calc_state = state_refused;
        return r;
    }
    // Any failure from here on leaves the source the current table; the
    // next apply reads the lists again and builds the record anew.
    auto failed = [&](int why) {
        // When a previous table exists, it becomes current again. The record is dropped, so
        // state_loaded forces a full rebuild from the lists.
        if (ctx.op.previous_table) ctx.op.current_table = std::move(ctx.op.previous_table);
        ctx.op.current_op.reset();
        s.calc_state = state_loaded;
        return why;
    };
    host_output output;
    if (!output.create(s, c_text(a.out))) return failed(ops_file);
    if (const int r = load_dialogue_cells(ctx); r != 0) return failed(load_failure(r));
    if (calc_run(ctx.op, nullptr, nv) != 0) return failed(ops_no_memory);
    // The title words are written at width 72 into the side INI of the host's INI before the table
    // is written.
    make_title_ini(*ctx.op.current_table, 72, platform::side_ini(s.ini_path));
    if (const int r = write_result(*ctx.op.current_table, output, 0); r != ops_ok) return failed(r);
    end_dialogue(ctx);
    return ops_ok;
}

}  // namespace

int run_bvalue(ops_context ctx, const bvalue_args& a) {
    const bool held = holds_dialogue(ctx, dialogue_owner::bvalue);
    // Phase 4 ends the dialogue whatever else was passed. Phase 2 without a held bvalue dialogue
    // falls through to a new load, as every phase other than 2 and 4 does.
    if (a.phase == 4) return end_held_dialogue(ctx, dialogue_owner::bvalue);
    if (a.phase == 2 && held) return bvalue_apply(ctx, a);
    return bvalue_load(ctx, a);
}

extern "C" int bvalue(const char* in, const char* out, const char* ini, int phase, int opcode, const char* inclexcl,
                      zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4, zenops_window h5,
                      zenops_window h6, zenops_window h7, zenops_window h8, zenops_window h9, zenops_window h10,
                      zenops_window h11, zenops_window h12, zenops_window h13, zenops_window h14,
                      zenops_window h15, zenops_window h16, int numbering, char* newvalue, const char* basevalue,
                      const char* constant) {
    const auto call = [&] { return ops_call{.in = c_text(in), .ini = c_text(ini)}; };
    return ops_export_guarded("bvalue", call, [&]() -> int {
        bvalue_args a;
        a.in = in;
        a.out = out;
        a.ini = ini;
        a.phase = phase;
        a.opcode = opcode;
        a.inclexcl = inclexcl;
        a.lists = {h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12, h13, h14, h15, h16};
        a.numbering = numbering;
        a.newvalue = newvalue;
        a.basevalue = basevalue;
        a.constant = constant;
        // Every phase but 4 needs all sixteen handles to be live lists; otherwise the result is
        // 98, before the shared state is touched.
        if (phase != 4 && !live_lists(a.lists)) return ops_names_nothing;
        return run_bvalue(ops_globals(), a);
    });
}
