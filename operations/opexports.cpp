/*
 * Carries out the operation exports on the shared operations state. Each export opens the input
 * and output through an op_road, checks its arguments, and builds an operation record or fills the
 * stub and head order lists. It then runs the engine or the calculation steps on the current
 * table, titles the result and writes it with write_table_file, which turns the writer's faults
 * into export codes. The exports fill the order lists; reorder_variables reads them and they are
 * then freed. The value-set state outlives a call, so ctvaluesweb can stop at a domain, answer 99
 * and go on at step 5 with the set the caller chose. The C forms copy their strings and answer
 * anything thrown with opexport_no_result.
 */
#include "operations/opexports.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "core/format/titles.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/tablecopy.h"
#include "core/tablepair.h"
#include "core/writer/table_file.h"
#include "operations/calculation.h"
#include "operations/engine.h"
#include "operations/marking.h"
#include "operations/oprecord.h"
#include "operations/opexports_road.h"
#include "operations/reorder.h"
#include "operations/valuesets.h"
#include "platform/c_text.h"
#include "platform/codepage.h"
#include "platform/stream.h"

namespace {

constexpr int title_width = 72;
// The most characters of a domain name handed back when a value set must be chosen.
constexpr std::size_t domain_room = 256;

void give_title(zt_table& table, const title_source& title) {
    // A given ini path wins over the words: the title then comes from the side ini of that path.
    if (!title.ini_path.empty()) {
        make_title_ini(table, title_width, platform::side_ini(title.ini_path));
    } else {
        make_title(table, title_width, title.words);
    }
}

// The name a reordering list gives a variable: its own, or the unit text
// for the nameless one.
std::string list_name(const zt_variable& v, const std::string& unit) { return v.name ? *v.name : unit; }

// 1-based positions that name each of 1..count exactly once.
bool is_permutation_of(const std::vector<long long>& positions, std::size_t count) {
    // For count 3: {2, 3, 1} passes; {1, 1, 3} fails at the repeated 1, {1, 2} on its size and {1,
    // 4, 2} at the 4.
    if (positions.size() != count) return false;
    std::vector<bool> seen(count, false);
    for (long long p : positions) {
        if (p < 1 || static_cast<std::size_t>(p) > count || seen[static_cast<std::size_t>(p - 1)]) return false;
        seen[static_cast<std::size_t>(p - 1)] = true;
    }
    return true;
}

bool names_nameless(const std::string& name, const std::string& nameless_text) {
    // Both sides are upper-cased by the ANSI code page, so "units" names the nameless variable
    // when the unit text is "UNITS".
    return platform::to_upper_ansi(name) == platform::to_upper_ansi(nameless_text);
}

}  // namespace

int reorder_variables(const std::string& nameless_text, std::unique_ptr<zt_table>& replaced) {
    operations_state& g = operations_globals();
    if (!g.current_table) return engine_no_memory;
    op_record op;
    op.code = op_var_order;
    op.mode = 'm';
    // Precondition: the stub and head order lists already hold the wanted order. Each name becomes
    // one spec, stub names before head names, and a name equal to the unit text gets no name.
    for (const text_list* names : {&g.order.stub_names, &g.order.head_names}) {
        for (const auto& name : *names) {
            var_spec spec;
            if (!names_nameless(name, nameless_text)) spec.name = name;
            op.specs.push_back(std::move(spec));
        }
    }
    // The transform runs only when the order differs; otherwise the current table stays and
    // replaced stays empty. On success the old table goes to the caller through replaced instead
    // of being freed here.
    if (var_order_differs(*g.current_table, op.specs)) {
        int code = 0;
        std::unique_ptr<zt_table> result = transform_table(*g.current_table, op, nullptr, code);
        // On failure the current table is kept and the engine's code is returned, or
        // engine_no_memory when the engine gave none.
        if (!result) return code != 0 ? code : engine_no_memory;
        replaced = std::move(g.current_table);
        g.current_table = std::move(result);
    }
    zt_table& table = *g.current_table;
    // first_heading is set whether or not the table was reordered: it is the variable the first
    // head name names, and no_index when the head list is empty or its first name is no variable.
    table.first_heading = no_index;
    if (!g.order.head_names.empty()) {
        const std::string& first = g.order.head_names.front();
        table.first_heading = names_nameless(first, nameless_text) ? find_variable(table, std::nullopt)
                                                                   : find_variable(table, first);
    }
    return 0;
}

namespace {

// The order lists into operation 31 on the current table, then the title and
// the written table.
int reorder_and_write(operations_state& ops, op_road& road, const std::string& unit, const std::string& out,
                      const title_source& title) {
    // The cells must be loaded before the transform. The order lists are freed whether or not the
    // reordering worked, so they never carry into the next export, and any failure becomes
    // opexport_no_result.
    if (int code = road.load_input_cells(); code != 0) return code;
    std::unique_ptr<zt_table> replaced;
    const int code = reorder_variables(unit, replaced);
    free_order_lists();
    if (code != 0) return opexport_no_result;
    replaced.reset();
    ops.op_code = op_var_order;
    give_title(*ops.current_table, title);
    return write_table_file(*ops.current_table, out);
}

// opexport_bad_order and opexport_too_long share 98, so one row covers both.
constexpr code_sentence opexport_rows[] = {
    {opexport_ok, "done"},
    {opexport_blank, "a new value, or a constant the calculation needs, is empty or blank, or the constant is no "
                     "number a table holds"},
    {new_value_quote, "the new value's text or code, or another text of the result (a value-set text), holds a "
                      "double quote"},
    {new_value_used, "the new value's text or code is already a value of the variable (or its UNITS)"},
    {opexport_refused, "an operation, option or mode outside those offered"},
    {opexport_bad_order, "the order does not name each member once, or names no variable of the table; or a text "
                         "of the result (the new value's text or code, a value-set text) is longer than a table "
                         "file holds"},
    {opexport_choose_set, "a domain has more than one value set: one must be chosen"},
    {opexport_no_result, "no result table: the operation cannot be carried out on this table, or memory ran out"},
    {opexport_file_error, "the input or the output cannot be opened"},
    {marking_outside_values, "a selection names a value the variable does not have"},
    {marking_too_many_variables, "the table has more variables than a selection holds"},
    {marking_nothing_chosen, "the selection chooses no value"},
};

}  // namespace

code_table opexport_code_table() { return opexport_rows; }

const char* opexport_message(int code) {
    // A code without a row gives the empty string, never null.
    const char* m = sentence_of(opexport_rows, code);
    return m != nullptr ? m : "";
}

// --- The written result --------------------------------------------------------------

int write_table_file(zt_table& table, const std::string& out, int secrecy) {
    table_file_layout layout;
    layout.row_length = stub_cells(table);
    layout.secrecy = secrecy;
    layout.options = plain_write_options(table);
    // Only the writer's quote, length and file faults are translated; 0 and every other code pass
    // through unchanged.
    switch (const int code = write_table_file(table, out, layout)) {
        case table_file_quote_in_text: return opexport_quote;
        case table_file_text_too_long: return opexport_too_long;
        case table_file_not_created:
        case table_file_not_written: return opexport_file_error;
        default: return code;
    }
}

// --- calcvalues -----------------------------------------------------------------------

namespace {

// The marks of the values the selection strings choose (1 each); the
// table's variables in chain order. 0 or a marking code.
int mark_choices(operations_state& ops, const selection_strings& selections) {
    const zt_table& table = *ops.current_table;
    selection_state& selection = ops.selection;
    // The selection state is reset, then every variable gets one zero mark per value; a null
    // selection string leaves its variable with no value chosen. Precondition: the table has no
    // more variables than selection_capacity, which calc_values checks first.
    selection = {};
    selection.variable_count = static_cast<int>(table.variables.size());
    for (std::size_t v = 0; v < table.variables.size(); ++v) selection.marks[v].assign(table.variables[v].values.size(), 0);
    for (std::size_t k = 0; k < selections.size(); ++k) {
        if (!selections[k]) continue;
        // A string past the table's variables may choose nothing.
        std::vector<int> none;
        // Against an empty mark list any number lies outside, so such a string passes only when it
        // holds no number: "" and " , " pass, while "1" gives marking_outside_values.
        std::vector<int>& marks = k < table.variables.size() ? selection.marks[k] : none;
        if (int code = mark_selection(*selections[k], marks); code != 0) return code;
    }
    return 0;
}

}  // namespace

int calc_values(const calcvalues_request& r) {
    try {
        // Operation and mode are checked before any file is opened, so a refused call touches
        // neither file.
        if (!offered_calculation(r.operation)) return opexport_refused;
        const char mode = r.inclexcl.empty() ? '\0' : r.inclexcl.front();
        if (mode != 'm' && mode != 'u') return opexport_refused;
        const new_value_parts nv = split_new_value(r.newvalue);

        operations_state& ops = operations_globals();
        op_road road(ops);
        if (int code = road.open(r.in, r.out); code != 0) return code;
        if (ops.current_table->variables.size() > static_cast<std::size_t>(selection_capacity)) {
            return marking_too_many_variables;
        }
        if (int code = mark_choices(ops, r.selections); code != 0) return code;
        // Then come the calculation steps in order: the marks ordered for the operation, the
        // record built, the new value checked, and the run on the input table. The first non-zero
        // code ends the call.
        if (int code = order_calculation_marks(ops.selection, r.operation, r.order); code != 0) return code;
        if (int code = calc_build(ops, {r.operation, mode, r.betavalue, r.constant}); code != 0) return code;
        if (int code = calc_check(ops, nv); code != 0) return code;
        if (int code = calc_run(ops, road.input.get(), nv); code != 0) return code;
        // The input table is freed once the run is done, before the title and the write.
        road.input.reset();
        give_title(*ops.current_table, {r.title_words, {}});
        return write_table_file(*ops.current_table, r.out);
    } catch (const std::bad_alloc&) {
        return opexport_no_result;
    }
}

// --- pivot, variableorder, valueorder -------------------------------------------------

int pivot_table(const std::string& in, const std::string& out, int alt, const std::string& unit,
                const title_source& title) {
    try {
        // Alt 1 moves the first stub variable to the front of the head and the last head variable
        // to the end of the stub; alt 2 turns the other way. With stub A,B and head C,D, alt 1
        // gives stub B,D and head A,C, and alt 2 gives stub C,A and head D,B.
        if (alt != 1 && alt != 2) return opexport_refused;
        operations_state& ops = operations_globals();
        op_road road(ops);
        if (int code = road.open(in, out); code != 0) return code;
        const zt_table& t = *ops.current_table;
        // The first stub_count variables form the stub, the rest the head. The nameless variable
        // is listed by its unit text, which reorder_variables maps back to it.
        const std::size_t stubs = static_cast<std::size_t>(stub_count(t));
        std::vector<std::string> stub, head;
        for (std::size_t v = 0; v < t.variables.size(); ++v) {
            (v < stubs ? stub : head).push_back(list_name(t.variables[v], unit));
        }
        std::vector<std::string> new_stub, new_head;
        if (alt == 1) {
            if (!stub.empty()) new_stub.assign(stub.begin() + 1, stub.end());
            if (!head.empty()) new_stub.push_back(head.back());
            if (!stub.empty()) new_head.push_back(stub.front());
            if (!head.empty()) new_head.insert(new_head.end(), head.begin(), head.end() - 1);
        } else {
            if (!head.empty()) new_stub.push_back(head.front());
            if (!stub.empty()) new_stub.insert(new_stub.end(), stub.begin(), stub.end() - 1);
            if (!head.empty()) new_head.assign(head.begin() + 1, head.end());
            if (!stub.empty()) new_head.push_back(stub.back());
        }
        for (auto& name : new_stub) add_stub_name(std::move(name));
        for (auto& name : new_head) add_head_name(std::move(name));
        return reorder_and_write(ops, road, unit, out, title);
    } catch (const std::bad_alloc&) {
        return opexport_no_result;
    }
}

int order_variables(const std::string& in, const std::string& out, const std::string& stub_order,
                    const std::string& head_order, const std::string& unit, const title_source& title) {
    try {
        operations_state& ops = operations_globals();
        op_road road(ops);
        if (int code = road.open(in, out); code != 0) return code;
        const zt_table& t = *ops.current_table;
        std::vector<long long> stub, head;
        // A blank list parses as empty, so all variables may go to one side, but together the
        // lists must name every variable once. For 3 variables, stub "3,1" with head "2" passes;
        // stub "1,2" with head "2" fails.
        if (!parse_positions(stub_order, stub) || !parse_positions(head_order, head)) return opexport_bad_order;
        std::vector<long long> all = stub;
        all.insert(all.end(), head.begin(), head.end());
        if (!is_permutation_of(all, t.variables.size())) return opexport_bad_order;
        for (long long p : stub) add_stub_name(list_name(t.variables[static_cast<std::size_t>(p - 1)], unit));
        for (long long p : head) add_head_name(list_name(t.variables[static_cast<std::size_t>(p - 1)], unit));
        return reorder_and_write(ops, road, unit, out, title);
    } catch (const std::bad_alloc&) {
        return opexport_no_result;
    }
}

int order_values(const std::string& in, const std::string& out, const std::string& positions,
                 const std::string& variable, const std::string& unit, const title_source& title) {
    try {
        operations_state& ops = operations_globals();
        op_road road(ops);
        if (int code = road.open(in, out); code != 0) return code;
        const zt_table& t = *ops.current_table;
        const int at = find_meant_variable(t, variable, unit);
        if (at == no_index) return opexport_bad_order;
        const zt_variable& v = t.variables[static_cast<std::size_t>(at)];
        const std::optional<std::string> name = v.name;
        std::vector<long long> order;
        if (!parse_positions(positions, order) || !is_permutation_of(order, v.values.size())) {
            return opexport_bad_order;
        }
        // The value texts go into the head list in the new order. op_from_order_list turns that
        // list into ops.current_op for the variable, and false from it gives no result.
        for (long long p : order) add_head_name(v.values[static_cast<std::size_t>(p - 1)].text);
        if (!op_from_order_list(v.name)) return opexport_no_result;
        ops.current_op->code = op_value_order;
        ops.op_code = op_value_order;

        if (int code = road.load_input_cells(); code != 0) return code;
        int engine = engine_ok;
        // The engine's own code is not passed on: any failure gives opexport_no_result. The result
        // table, not the current one, is titled and written.
        std::unique_ptr<zt_table> result = transform_table(*ops.current_table, *ops.current_op, nullptr, engine);
        if (!result) return opexport_no_result;
        road.reset();
        give_title(*result, title);
        clear_hierarchies(*result, name);
        return write_table_file(*result, out);
    } catch (const std::bad_alloc&) {
        return opexport_no_result;
    }
}

// --- ctvaluesweb ----------------------------------------------------------------------

namespace {

}  // namespace

op_record text_code_record(zt_table& table, const std::string& digits, bool codes_needed) {
    op_record op;
    op.code = op_text_code;
    op.mode = 'm';
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        zt_variable& v = table.variables[i];
        // Each variable in chain order reads one digit; a missing digit counts as '0' and changes
        // nothing. Prestext 1 or 2 counts as shown as text. With '1', a variable shown as text
        // stays at prestext 1 when its first value has a code or codes are not needed; otherwise
        // it gets a spec in the record. With '2', a variable shown as text gets a spec; otherwise
        // its prestext becomes 0. With '3' and a coded first value, prestext becomes 2 when shown
        // as text, else 3.
        const char digit = i < digits.size() ? digits[i] : '0';
        const bool shown_as_text = v.prestext == 1 || v.prestext == 2;
        if (digit == '1') {
            const bool coded = !v.values.empty() && v.values.front().code;
            if (shown_as_text && (coded || !codes_needed)) {
                v.prestext = 1;
            } else {
                op.specs.push_back(var_spec{v.name, std::nullopt, {}});
            }
        } else if (digit == '2') {
            if (shown_as_text) {
                op.specs.push_back(var_spec{v.name, std::nullopt, {}});
            } else {
                v.prestext = 0;
            }
        } else if (digit == '3' && !v.values.empty() && v.values.front().code) {
            v.prestext = shown_as_text ? 2 : 3;
        }
    }
    return op;
}

namespace {

const std::string* chosen_set(const valueset_state& sets, const std::string& domain) {
    for (const auto& [d, file] : sets.chosen_sets) {
        // Domains are compared with equal_folded; the first chosen set for the domain wins.
        if (equal_folded(d, domain)) return &file;
    }
    return nullptr;
}

}  // namespace

int switch_text_codes(const std::string& in, const std::string& valuesetdir, const std::string& out, int step,
                      const std::string& vsfile, const std::string& digits, std::string& domain) {
    try {
        valueset_state& sets = valueset_globals();
        sets.folder = valuesetdir;
        // At step 5 the set the caller chose is recorded for the domain the previous call stopped
        // at, beside the earlier choices. Every other step starts over with no choices.
        if (step == 5 && !sets.pending_domain.empty()) {
            sets.chosen_sets.emplace_back(sets.pending_domain, vsfile);
        } else {
            sets.chosen_sets.clear();
        }
        sets.pending_domain.clear();
        sets.walk = {};

        operations_state& ops = operations_globals();
        op_road road(ops);
        ops.op_code = op_text_code;
        if (int code = road.open(in, out); code != 0) return code;
        // Writing over a value-set file would destroy it.
        for (const std::string& file : valueset_folder_files(valuesetdir)) {
            if (platform::same_file(file, out)) return opexport_file_error;
        }
        zt_table& table = *ops.current_table;
        // Codes are not needed here, so a '1' keeps a variable shown as text even when its first
        // value has no code.
        const op_record op = text_code_record(table, digits, false);
        const std::size_t n = table.variables.size();
        // The last variable's digit as a number; 0 when the table has no variables or digits is
        // shorter.
        const int last_digit = n > 0 && n - 1 < digits.size() ? digits[n - 1] - '0' : 0;

        // The walk runs from the start on the table as read now; each domain
        // it stops at for which a value set was chosen goes on with that set.
        std::string file;
        std::string stopped;
        int walk_step = 0;
        // valueset_texts gives 1 when it stops at a domain. A domain with a recorded choice goes
        // on with that set at step 5. The first domain without one ends the call with 99: its name
        // stays in pending_domain for the next call and goes to the caller cut to domain_room
        // characters, and the recorded choices are kept.
        while (valueset_texts(table, op, walk_step, file, stopped, last_digit, sets) == 1) {
            const std::string* chosen = chosen_set(sets, stopped);
            if (chosen == nullptr) {
                sets.walk = {};
                sets.pending_domain = stopped;
                domain = stopped.substr(0, domain_room);
                return opexport_choose_set;
            }
            file = *chosen;
            walk_step = 5;
        }
        // The walk is complete: the choices are dropped, the cells loaded and the table written.
        sets.chosen_sets.clear();
        if (int code = road.load_input_cells(); code != 0) return code;
        return write_table_file(table, out);
    } catch (const std::bad_alloc&) {
        return opexport_no_result;
    }
}

// --- The C forms ----------------------------------------------------------------------

namespace {

// The C forms answer anything thrown as they answer a failure to get
// memory: no result table.
template <class Call>
int opexport_guarded(Call&& call) noexcept {
    return c_guarded<int>(opexport_no_result, opexport_no_result, call);
}

}  // namespace

extern "C" int calcvalues(const char* in, const char* out, const char* tw, int Operation, const char* InclExcl,
                          const char* sel1, const char* sel2, const char* sel3, const char* sel4, const char* sel5,
                          const char* sel6, const char* sel7, const char* sel8, const char* sel9, const char* sel10,
                          const char* sel11, const char* sel12, const char* sel13, const char* sel14,
                          const char* sel15, const char* sel16, int Order, const char* Newvalue,
                          const char* Betavalue, const char* Constant) {
    return opexport_guarded([&] {
        calcvalues_request r;
        r.in = c_text(in);
        r.out = c_text(out);
        r.title_words = c_text(tw);
        r.operation = Operation;
        r.inclexcl = c_text(InclExcl);
        // k counts every position, null or not, so selN always lands in selections[N-1]. A null
        // pointer leaves its selection absent, and mark_choices skips it.
        std::size_t k = 0;
        for (const char* s : {sel1, sel2, sel3, sel4, sel5, sel6, sel7, sel8, sel9, sel10, sel11, sel12, sel13, sel14,
                              sel15, sel16}) {
            if (s != nullptr) r.selections[k] = c_text(s);
            ++k;
        }
        r.order = Order;
        r.newvalue = c_text(Newvalue);
        r.betavalue = c_text(Betavalue);
        r.constant = c_text(Constant);
        return calc_values(r);
    });
}

extern "C" int valueorder(const char* in, const char* out, const char* positions, const char* variable,
                          const char* UnitVar, const char* tw) {
    return opexport_guarded([&] {
        return order_values(c_text(in), c_text(out), c_text(positions), c_text(variable), c_text(UnitVar),
                            {.words = c_text(tw), .ini_path = {}});
    });
}

extern "C" int variableorder(const char* in, const char* out, const char* StubOrder, const char* HeadOrder,
                             const char* UnitVar, const char* tw) {
    return opexport_guarded([&] {
        return order_variables(c_text(in), c_text(out), c_text(StubOrder), c_text(HeadOrder), c_text(UnitVar),
                               {.words = c_text(tw), .ini_path = {}});
    });
}

extern "C" int ctvaluesweb(const char* in, const char* valuesetdir, const char* out, int step, char* vsfile,
                           const char* digits, char* domain) {
    return opexport_guarded([&] {
        // vsfile is read only at step 5; at any other step a non-null vsfile is cleared to an
        // empty string for the caller.
        std::string chosen = step == 5 ? c_text(vsfile) : std::string();
        if (step != 5 && vsfile != nullptr) vsfile[0] = '\0';
        std::string stopped;
        const int code = switch_text_codes(c_text(in), c_text(valuesetdir), c_text(out), step, chosen,
                                           c_text(digits), stopped);
        if (code == opexport_choose_set && domain != nullptr) {
            // stopped holds at most domain_room characters, so with its terminating zero up to
            // domain_room + 1 bytes go into the caller's domain buffer.
            std::memcpy(domain, stopped.c_str(), stopped.size() + 1);
        }
        return code;
    });
}
