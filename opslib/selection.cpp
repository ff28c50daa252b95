/*
 * Runs the getvalue and srvalues dialogues on the calling thread's ops_context. A load phase opens
 * the table and fills the host's value lists, later phases read the host's marks, and apply runs
 * the engine on the source re-read from its DATA mark and writes the result. srvalues adds
 * aggregation levels: at each level a source variable is chosen and a grouping from the value-set
 * register is built into the chain through sumreg_adm, and it can then be renamed, undone or left
 * behind for another level before apply. Both applies save the fields the engine changes and put
 * them back on any failure, so the dialogue can be applied again. The functions outside the
 * namespace are small shared helpers and the run_ entry points.
 */
#include "opslib/selection.h"

#include <algorithm>
#include <array>

#include "core/state.h"
#include "core/format/titles.h"
#include "opslib/codes.h"
#include "opslib/zenops.h"
#include "operations/engine.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace {

// Longest language suffix getvalue accepts; a longer one is refused with ops_names_nothing before
// anything changes.
constexpr std::size_t lang_limit = 2;
constexpr std::size_t lessreg_limit = 81;  // the message text, 80 characters at most

// True only for an index inside the value list, so callers may index values with it.
bool has_elimination_value(const zt_variable& v) {
    return v.elimination_value >= 0 && static_cast<std::size_t>(v.elimination_value) < v.values.size();
}

// The source table's fields that the engine changes while it works:
// names (aggregations), UNITS and the KEYS modes a keyed read clears.
struct source_fields {
    std::string units;
    struct variable_fields {
        std::optional<std::string> name, aggregation_name;
        int keys_mode = 0, input_keys_mode = 0;
    };
    std::vector<variable_fields> variables;

    // Must be built before transform_table runs, since it copies the fields the engine changes.
    explicit source_fields(const zt_table& t) : units(t.units) {
        for (const auto& v : t.variables) variables.push_back({v.name, v.aggregation_name, v.keys_mode, v.input_keys_mode});
    }
    // Restores by position up to the shorter of the two lists, then drops the data pointer and
    // handle so the next try reads the cells from the input again.
    void restore(zt_table& t) const {
        t.units = units;
        for (std::size_t k = 0; k < variables.size() && k < t.variables.size(); ++k) {
            t.variables[k].name = variables[k].name;
            t.variables[k].aggregation_name = variables[k].aggregation_name;
            t.variables[k].keys_mode = variables[k].keys_mode;
            t.variables[k].input_keys_mode = variables[k].input_keys_mode;
        }
        t.data = nullptr;
        t.data_handle.reset();
    }
};

// The highest aggregation level whose aggregated variable stands in the
// chain, or -1.
int highest_built(const ops_state& s) {
    // Scans every level, so a gap below a built level does not hide it; levels 0 and 2 built give
    // 2.
    int h = -1;
    for (int l = 0; l < agg_registry_capacity; ++l) {
        if (s.levels[static_cast<std::size_t>(l)].built) h = l;
    }
    return h;
}

// --- getvalue ------------------------------------------------------------

int getvalue_load(ops_context ctx, const getvalue_args& a) {
    int warning = 0;
    // A filtered load capped at selection_capacity variables. A failure returns before any host
    // path is changed.
    const int r = open_dialogue_table(ctx, a.in, true, static_cast<std::size_t>(selection_capacity), warning);
    if (r != ops_ok) return r;
    ops_state& s = ctx.ops;
    // Each path is cut to host_path_limit characters, and the message file is derived from the cut
    // INI path.
    s.valueset_folder = c_text(a.valueset_folder).substr(0, host_path_limit);
    s.ini_path = c_text(a.ini).substr(0, host_path_limit);
    s.message_path = message_file_path(s.ini_path);
    s.status = 0;
    zt_table& table = *ctx.op.current_table;
    int registry_code = 0;
    // An empty folder gives an empty register without reading anything.
    s.value_sets = s.valueset_folder.empty() ? std::vector<varreg_entry>{} : varreg_struct(s.valueset_folder, registry_code);
    // The result adds the accepted reader warning to ops_no_value_set when no variable fits an
    // aggregating value set. The load still goes on and the phase becomes open either way.
    const int result = warning + (var_regmatch(table, s.value_sets) == 1 ? 0 : ops_no_value_set);
    zero_marks(table, ctx.op.selection);
    fill_value_lists(table, a.lists);
    // The elimination line is copied only when the host gave a buffer, cut to ZENOPS_ELIMOUT_SIZE.
    if (a.elimout != nullptr) copy_to_buffer(a.elimout, ZENOPS_ELIMOUT_SIZE, elimination_line(table));
    s.phase = dialogue_phase::open;
    return result;
}

// Runs the selection of the marks on the dialogue's table and writes it.
// Any failure leaves the dialogue as it was before.
int getvalue_apply(ops_context ctx, const getvalue_args& a) {
    ops_state& s = ctx.ops;
    // Needs the open phase with its input still open; applied and held dialogues are refused.
    if (s.phase != dialogue_phase::open || !s.input || !ctx.op.current_table) return ops_no_state;
    // An aggregated variable in the chain has no cells of its own: only
    // srvalues' apply turns it into the aggregation it stands for.
    if (highest_built(s) >= 0) return ops_no_state;
    zt_table& source = *ctx.op.current_table;
    selection_state marks;
    read_marks(source, a.lists, marks);
    const int position = uneliminable_unchosen(source, marks);
    // A positive position is handed to the host as the code itself; for example, 3 names the third
    // variable.
    if (position > 0) return position;
    // A result of 0 from op_from_selection is a memory failure, while a success that builds no
    // operation means nothing was chosen.
    if (op_from_selection(ctx.op, marks, marks.variable_count, nullptr) == 0) {
        ctx.op.current_op.reset();
        return ops_no_memory;
    }
    if (!ctx.op.current_op) return ops_engine_failed;  // nothing chosen anywhere
    host_output output;
    // The output is created before the engine runs, so a refused or uncreatable file costs no read
    // of the data.
    if (!output.create(s, c_text(a.out))) {
        ctx.op.current_op.reset();
        return ops_file;
    }
    // The engine reads the cells from the DATA mark. A failed seek gives ops_engine_failed with
    // the source untouched.
    if (!s.input->seek(s.data_mark)) {
        ctx.op.current_op.reset();
        return ops_engine_failed;
    }
    const source_fields kept(source);
    s.status = 0;
    int code = 0;
    // The source sits in previous_table while the engine works; fail restores its fields and moves
    // it back, so a repeat apply starts from the same table.
    ctx.op.previous_table = std::move(ctx.op.current_table);
    std::unique_ptr<zt_table> result = transform_table(*ctx.op.previous_table, *ctx.op.current_op, s.input.get(), code);
    auto fail = [&](int why) {
        kept.restore(*ctx.op.previous_table);
        ctx.op.current_table = std::move(ctx.op.previous_table);
        ctx.op.current_op.reset();
        return why;
    };
    if (!result) {
        // keys_no_block maps to ops_keys_memory and bad_keys to ops_bad_keys, a damaged block
        // keeps the engine's code, and anything else is ops_engine_failed.
        return fail(code == engine_keys_no_block ? ops_keys_memory
                    : code == engine_bad_keys    ? ops_bad_keys
                    : damaged_block(code)        ? code
                                                 : ops_engine_failed);
    }
    make_title_ini(*result, 72, platform::side_ini(s.ini_path));
    if (const int r = write_result(*result, output, a.secrecy); r != ops_ok) return fail(r);
    ctx.op.current_table = std::move(result);
    // s.status was zeroed before the engine ran and is the apply's result once the dialogue has
    // ended.
    const int status = s.status;
    end_dialogue(ctx);
    return status;
}

int getvalue_call(ops_context ctx, const getvalue_args& a) {
    const std::string lang = c_text(a.lang);
    if (lang.size() > lang_limit) return ops_names_nothing;
    // An empty language leaves the suffix from an earlier call in place.
    if (!lang.empty()) core_globals().lang_suffix = lang;
    ctx.op.op_code = 0;
    // Phase 0 or below loads, 3 ends, and any other value applies.
    if (a.phase <= 0) return getvalue_load(ctx, a);
    if (a.phase == 3) {
        // An end with no selection dialogue has nothing to end, and leaves
        // another export's dialogue as it is.
        if (ctx.ops.phase == dialogue_phase::idle || ctx.ops.phase == dialogue_phase::held) return ops_ok;
        // The applied phase left by srvalues is refused here rather than ended.
        if (ctx.ops.phase != dialogue_phase::open) return ops_no_state;
        const int status = ctx.ops.status;
        end_dialogue(ctx);
        return status;
    }
    return getvalue_apply(ctx, a);
}

// --- srvalues ------------------------------------------------------------

bool is_temporary(const ops_state& s, int position, int except_level = -1) {
    // True when position is the source of a built level other than except_level; choosing again at
    // level 1 ignores level 1's own source.
    for (int l = 0; l < agg_registry_capacity; ++l) {
        if (l != except_level && s.levels[static_cast<std::size_t>(l)].built &&
            s.levels[static_cast<std::size_t>(l)].source == position) {
            return true;
        }
    }
    return false;
}

void list_aggregatable(ops_context ctx, platform::window_handle hvars) {
    zt_table& table = *ctx.op.current_table;
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        zt_variable& v = table.variables[k];
        // Skips variables that are unnamed, have no domain, have fewer than two values, or are the
        // source of a built level.
        if (!v.name || v.domain.empty() || v.values.size() < 2 || is_temporary(ctx.ops, static_cast<int>(k))) continue;
        // Folds the domains of both the variable and the register entry in place, so later
        // comparisons see them lower-cased.
        fold_lower(v.domain);
        for (auto& entry : ctx.ops.value_sets) {
            if (entry.aggregations.empty()) continue;
            fold_lower(entry.domain);
            if (equal_folded(entry.domain, v.domain)) {
                // Each variable is listed at most once, under its name.
                add_item(hvars, *v.name);
                break;
            }
        }
    }
}

// h1 shows the level's aggregated variable, whose marks start afresh.
void refresh_value_list(ops_context ctx, const aggregation_level& level, const value_lists& lists) {
    const zt_variable& v = ctx.op.current_table->variables[static_cast<std::size_t>(level.source)];
    // Only the first list is refilled, and the source's marks are zeroed to the value count of the
    // variable that now stands there.
    reset_list(lists[0]);
    for (const auto& value : v.values) add_item(lists[0], value.text);
    ctx.op.selection.marks[static_cast<std::size_t>(level.source)].assign(v.values.size(), 0);
}

// Undoes the aggregation of level l, the highest one built.
void undo_level(ops_context ctx, int l) {
    aggregation_level& level = ctx.ops.levels[static_cast<std::size_t>(l)];
    // The registry count is set to l before sumreg_adm is called. Afterwards the source's marks
    // are zeroed to the value count of the variable restored there.
    ctx.aggs.count = l;
    sumreg_adm(ctx.op, ctx.aggs, 0, 2, std::nullopt);
    level.built = false;
    const zt_variable& v = ctx.op.current_table->variables[static_cast<std::size_t>(level.source)];
    ctx.op.selection.marks[static_cast<std::size_t>(level.source)].assign(v.values.size(), 0);
}

int choose_variable(ops_context ctx, const srvalues_args& a) {
    std::string text;
    if (current_item(a.hvars, text) != ops_ok) return ops_names_nothing;
    const zt_table& table = *ctx.op.current_table;
    int found = no_index;
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        if (table.variables[k].name && *table.variables[k].name == text) {
            found = static_cast<int>(k);
            break;
        }
    }
    // A variable that is already the source of another built level cannot be chosen.
    if (found == no_index || is_temporary(ctx.ops, found, ctx.ops.level)) return ops_names_nothing;
    aggregation_level& level = ctx.ops.levels[static_cast<std::size_t>(ctx.ops.level)];
    // Choosing again at a built level undoes that level, but only when it is the highest built
    // one; otherwise the result is ops_no_state and nothing changes.
    if (level.built) {
        if (highest_built(ctx.ops) != ctx.ops.level) return ops_no_state;
        undo_level(ctx, ctx.ops.level);
    }
    const zt_variable& v = table.variables[static_cast<std::size_t>(found)];
    ctx.ops.current_domain = v.domain;
    fold_lower(ctx.ops.current_domain);
    level.source = found;
    // ops_shows_codes is returned only when prestext is non-zero and the variable has codes; the
    // source is set either way.
    if (v.prestext == 0) return ops_ok;
    return has_codes(v) ? ops_shows_codes : ops_ok;
}

void list_groupings(ops_context ctx, platform::window_handle hvars) {
    for (const auto& entry : ctx.ops.value_sets) {
        // A domain found in several register entries lists the groupings of each of them.
        if (!equal_folded(entry.domain, ctx.ops.current_domain)) continue;
        for (const auto& agg : entry.aggregations) add_item(hvars, agg.name);
    }
}

int build_aggregation(ops_context ctx, const srvalues_args& a) {
    std::string text;
    if (current_item(a.hvars, text) != ops_ok) return ops_names_nothing;
    const varreg_agg* chosen = nullptr;
    char type = ' ';
    // The first grouping of that name in a matching entry wins, and its entry's type goes into the
    // definition.
    for (const auto& entry : ctx.ops.value_sets) {
        if (!equal_folded(entry.domain, ctx.ops.current_domain)) continue;
        for (const auto& agg : entry.aggregations) {
            if (agg.name == text) {
                chosen = &agg;
                type = entry.type;
                break;
            }
        }
        if (chosen != nullptr) break;
    }
    if (chosen == nullptr) return ops_names_nothing;
    const int l = ctx.ops.level;
    aggregation_level& level = ctx.ops.levels[static_cast<std::size_t>(l)];
    const int top = highest_built(ctx.ops);
    // A higher level that is already built blocks building at this one.
    if (top > l) return ops_no_state;
    aggreg_def def = sumreg_struct(chosen->path);
    def.type = type;
    // The aggregated variable takes the place of its source: another
    // variable of that name would make two.
    const zt_table& table = *ctx.op.current_table;
    // The source's own position is skipped, so a grouping named like its own source is allowed.
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        if (static_cast<int>(k) != level.source && table.variables[k].name == def.name) return ops_agg_name_used;
    }
    // An existing build at this level is undone only after every check has passed, so a refused
    // rebuild keeps it.
    if (level.built) undo_level(ctx, l);
    ctx.aggs.count = l;
    int r = agg_set_entry(ctx.aggs, level.source, std::move(def));
    if (r == valueset_ok) r = sumreg_adm(ctx.op, ctx.aggs, 0, 0, std::nullopt);
    // A failure of either call is returned as its value-set code, and level.built is left false.
    if (r != valueset_ok) return r;
    level.built = true;
    refresh_value_list(ctx, level, a.lists);
    return ops_ok;
}

int rename_aggregation(ops_context ctx, const srvalues_args& a) {
    const std::string name = c_text(a.newname);
    // The name is checked against the chain as it stands, aggregated variables included.
    const int check = check_new_varname(*ctx.op.current_table, name);
    if (check != 0) return check;
    const aggregation_level& level = ctx.ops.levels[static_cast<std::size_t>(ctx.ops.level)];
    ctx.aggs.count = ctx.ops.level;
    const int r = sumreg_adm(ctx.op, ctx.aggs, 0, 0, name);
    // Only a positive sumreg_adm result counts as a failure here.
    if (r > 0) return r;
    refresh_value_list(ctx, level, a.lists);
    return ops_ok;
}

// Says in a box, for each aggregated variable with values that no group
// takes, how many there are, in the word of the host's message file.
void show_unmatched(ops_context ctx, const platform::side_ini& messages) {
    const zt_table& table = *ctx.op.current_table;
    const std::string word = messages.get("general", "lessreg", "lessreg", lessreg_limit);
    std::size_t from = 0;
    for (const auto& spec : ctx.op.current_op->specs) {
        // The specs follow the chain.
        std::size_t k = from;
        while (k < table.variables.size() && table.variables[k].name != spec.name) ++k;
        if (k == table.variables.size()) continue;
        from = k + 1;
        if (!spec.aggreg) continue;
        int unmatched = 0;
        // Builds the aggregation of the variable only to count its unmatched values; for example,
        // 3 gives the box text "3 <word> <label>".
        build_agg_variable(table.variables[k], spec, &unmatched);
        if (unmatched > 0) {
            platform::message_box(nullptr, std::to_string(unmatched) + " " + word + " " + std::string(variable_label(table.variables[k])),
                                  "ZENTAB");
        }
    }
}

// What srvalues' apply changes before its table is written: the chain
// (the aggregated variables turn back into their sources), the registry of
// aggregations, the levels and the register of value sets.
struct aggregation_dialogue {
    std::vector<zt_variable> variables;
    std::string units;
    int first_heading = no_index;
    agg_registry aggs;
    std::array<aggregation_level, agg_registry_capacity> levels{};
    int level = 0;
    std::vector<varreg_entry> value_sets;

    // Copies the chain, UNITS, first heading, registry, levels, current level and register before
    // apply changes them.
    explicit aggregation_dialogue(ops_context ctx)
        : variables(ctx.op.current_table->variables),
          units(ctx.op.current_table->units),
          first_heading(ctx.op.current_table->first_heading),
          aggs(ctx.aggs),
          levels(ctx.ops.levels),
          level(ctx.ops.level),
          value_sets(ctx.ops.value_sets) {}
    // Moves everything back and drops the data pointer so the next apply reads the cells again. It
    // moves out of its own members, so it can be used once.
    void restore(ops_context ctx) {
        zt_table& t = *ctx.op.current_table;
        t.variables = std::move(variables);
        t.units = std::move(units);
        t.first_heading = first_heading;
        t.data = nullptr;
        t.data_handle.reset();
        ctx.aggs = std::move(aggs);
        ctx.ops.levels = levels;
        ctx.ops.level = level;
        ctx.ops.value_sets = std::move(value_sets);
    }
};

// Runs the selection with the aggregations and writes the result. Any
// failure leaves the dialogue as it was before, so that a repeat (after
// the host named another output, say) writes what a first apply writes.
int srvalues_apply(ops_context ctx, const srvalues_args& a) {
    ops_state& s = ctx.ops;
    zt_table& table = *ctx.op.current_table;
    // Unlike getvalue, the marks are read into the dialogue's own selection rather than a local
    // copy.
    read_marks(table, a.lists, ctx.op.selection);
    const int position = uneliminable_unchosen(table, ctx.op.selection);
    if (position > 0) return position;
    // The state is saved only after the uneliminable check, so only the failures that follow
    // restore it.
    aggregation_dialogue kept(ctx);
    auto fail = [&](int why) {
        // Once the table has moved to previous_table it is moved back; before that move,
        // current_table is still set and previous_table is simply dropped.
        if (!ctx.op.current_table) ctx.op.current_table = std::move(ctx.op.previous_table);
        ctx.op.previous_table.reset();
        ctx.op.current_op.reset();
        kept.restore(ctx);
        return why;
    };
    const aggregation_level& current = s.levels[static_cast<std::size_t>(s.level)];
    std::string aggregation_name;
    // The current level's aggregation name is kept only when that level is built and the registry
    // has its entry.
    if (current.built && static_cast<std::size_t>(s.level) < ctx.aggs.entries.size()) {
        aggregation_name = ctx.aggs.entries[static_cast<std::size_t>(s.level)].def.name;
    }
    // The count covers every level up to the highest built one; levels 0 and 2 built give 3.
    ctx.aggs.count = highest_built(s) + 1;
    const int finished = sumreg_adm(ctx.op, ctx.aggs, 1, 0, std::nullopt);
    if (finished != valueset_ok || !ctx.op.current_op) return fail(ops_no_result);
    host_output output;
    if (!output.create(s, c_text(a.out))) return fail(ops_file);
    if (!s.input->seek(s.data_mark)) return fail(ops_no_result);
    // Counts of unmatched values are shown before the engine reads the cells, so they also appear
    // when the run then fails.
    show_unmatched(ctx, platform::side_ini(s.message_path));
    std::string map;
    for (const auto& v : table.variables) {
        // The last non-empty map in the chain wins; after the run it goes to the result variables
        // named like the current aggregation.
        if (!v.map.empty()) map = v.map;
    }
    int code = 0;
    ctx.op.previous_table = std::move(ctx.op.current_table);
    std::unique_ptr<zt_table> result = transform_table(*ctx.op.previous_table, *ctx.op.current_op, s.input.get(), code);
    if (!result) return fail(damaged_block(code) ? code : ops_no_result);
    if (!aggregation_name.empty()) {
        for (auto& v : result->variables) {
            if (v.name == aggregation_name) v.map = map;
        }
    }
    make_title_ini(*result, 72, platform::side_ini(s.ini_path));
    if (const int r = write_result(*result, output, a.secrecy); r != ops_ok) return fail(r);
    // Applied: the result stays as the current table until the end phase.
    ctx.op.current_op.reset();
    ctx.op.previous_table.reset();
    ctx.op.current_table = std::move(result);
    // On success the selection, register, levels and input are dropped and the phase becomes
    // applied, so only phase 8 is accepted afterwards.
    ctx.op.selection = selection_state{};
    s.value_sets.clear();
    s.levels = {};
    s.level = 0;
    s.input.reset();
    s.phase = dialogue_phase::applied;
    return ops_ok;
}

int srvalues_call(ops_context ctx, const srvalues_args& a) {
    ops_state& s = ctx.ops;
    // The domain is folded on every call, before the phase is looked at.
    fold_lower(s.current_domain);
    if (a.phase == 8) {
        // An end with no srvalues dialogue returns ops_ok and leaves a held dialogue alone; an
        // open or applied one is ended.
        if (s.phase == dialogue_phase::idle || s.phase == dialogue_phase::held) return ops_ok;
        end_dialogue(ctx);
        return ops_ok;
    }
    if (s.phase != dialogue_phase::open || !ctx.op.current_table) return ops_no_state;
    // The level is bounds-checked because phase 10 can raise it to agg_registry_capacity, one past
    // the last level.
    const bool level_fits = s.level >= 0 && s.level < agg_registry_capacity;
    aggregation_level* level = level_fits ? &s.levels[static_cast<std::size_t>(s.level)] : nullptr;
    const bool chosen = level != nullptr && level->source != no_index;
    const bool built = chosen && level->built;
    switch (a.phase) {
        case 2:
            if (!level_fits) return ops_no_state;
            return choose_variable(ctx, a);
        case 3:
        case 11:
            if (!chosen) return ops_no_state;
            list_groupings(ctx, a.hvars);
            return ops_ok;
        case 4:
            if (!chosen) return ops_no_state;
            return build_aggregation(ctx, a);
        case 5: {
            // Only before the level is built: the folder's value-set texts are applied to the
            // source, and the first list is refilled with its values.
            if (!chosen || built) return ops_no_state;
            zt_table& table = *ctx.op.current_table;
            const zt_variable& v = table.variables[static_cast<std::size_t>(level->source)];
            swap_var_codes(table, v, s.valueset_folder);
            reset_list(a.lists[0]);
            for (const auto& value : v.values) add_item(a.lists[0], value.text);
            return ops_ok;
        }
        case 6:
            if (!built) return ops_no_state;
            return rename_aggregation(ctx, a);
        case 7:
            return srvalues_apply(ctx, a);
        case 9:
            if (!built || highest_built(s) != s.level) return ops_no_state;
            undo_level(ctx, s.level);
            return ops_ok;
        case 12:
            // Stepping down stops at level 0.
            if (s.level >= 1) --s.level;
            return ops_ok;
        case 10:
            list_aggregatable(ctx, a.hvars);
            // Lists first, then steps up a level, stopping at agg_registry_capacity.
            if (s.level < agg_registry_capacity) ++s.level;
            return ops_ok;
        default:  // 1 and every value not named
            // Phase 1 restarts at level 0; any other unnamed phase lists at the current level.
            if (a.phase == 1) s.level = 0;
            list_aggregatable(ctx, a.hvars);
            return ops_ok;
    }
}

}  // namespace

int var_regmatch(const zt_table& table, const std::vector<varreg_entry>& value_sets) {
    // Returns 1 at the first variable with two or more values and a domain that matches a register
    // entry with groupings, and 0 otherwise.
    for (const auto& v : table.variables) {
        if (v.values.size() < 2 || v.domain.empty()) continue;
        for (const auto& entry : value_sets) {
            if (!entry.aggregations.empty() && equal_folded(entry.domain, v.domain)) return 1;
        }
    }
    return 0;
}

int check_new_varname(const zt_table& table, const std::string& name) {
    // Empty and all-space names are blank. The quote is checked next, then an exact,
    // case-sensitive name match.
    if (name.find_first_not_of(' ') == std::string::npos) return ops_name_blank;
    if (name.find('"') != std::string::npos) return ops_name_quote;
    for (const auto& v : table.variables) {
        if (v.name && *v.name == name) return ops_name_used;
    }
    return ops_ok;
}

void swap_var_codes(zt_table& table, const zt_variable& variable, const std::string& folder) {
    // Builds a one-spec text-code record naming the variable and applies it to the table with the
    // folder's value sets.
    op_record record;
    record.code = op_text_code;
    var_spec spec;
    spec.name = variable.name;
    record.specs.push_back(std::move(spec));
    apply_valueset_texts(table, record, 2, folder);
}

std::string elimination_line(const zt_table& table) {
    std::string line;
    // One token per variable: 1 for an elimination value in range, 2 for only the elimination
    // flag, 3 otherwise. Then ";label;levels_open" follows for each variable with hierarchies, as
    // in "3 1 ;Region;2".
    for (const auto& v : table.variables) line += has_elimination_value(v) ? "1 " : v.elimination != 0 ? "2 " : "3 ";
    for (const auto& v : table.variables) {
        if (v.has_hierarchies == 0 || v.hierarchy.empty()) continue;
        line += ";" + std::string(variable_label(v)) + ";" + std::to_string(v.levels_open);
    }
    return line;
}

int run_getvalue(ops_context ctx, const getvalue_args& a) { return getvalue_call(ctx, a); }
int run_srvalues(ops_context ctx, const srvalues_args& a) { return srvalues_call(ctx, a); }

int run_zoomvar(ops_context ctx, const char* varname, char* out) {
    if (varname == nullptr || out == nullptr) return ops_names_nothing;
    if (!ctx.op.current_table) return ops_no_state;
    // Only the first variable of that name is looked at. out is left untouched when no variable
    // matches or it has no valid elimination value, and the result is ops_ok either way.
    for (const auto& v : ctx.op.current_table->variables) {
        if (!v.name || *v.name != varname) continue;
        if (has_elimination_value(v)) {
            copy_to_buffer(out, ZENOPS_ZOOMVAR_SIZE, v.values[static_cast<std::size_t>(v.elimination_value)].text);
        }
        break;
    }
    return ops_ok;
}

int run_getcodes(const char* in, const value_lists& lists) {
    loaded_table loaded;
    // Loads a filtered table without touching the dialogue; the table and input are freed on
    // return.
    const int r = load_table(in, true, loaded);
    if (r != 0) return r;
    const zt_table& table = *loaded.table;
    // More than selection_capacity variables returns ops_names_nothing before any list is filled.
    if (table.variables.size() > static_cast<std::size_t>(selection_capacity)) return ops_names_nothing;
    for (std::size_t k = 0; k < table.variables.size(); ++k) {
        const zt_variable& v = table.variables[k];
        // Variables whose first value has no code are skipped whole, and a later value without a
        // code is listed as empty text.
        if (v.values.empty() || !v.values.front().code) continue;
        // An item for every value, so that item i stays the value at i.
        for (const auto& value : v.values) add_item(value_list(lists, k), value.code.value_or(""));
    }
    return ops_ok;
}
