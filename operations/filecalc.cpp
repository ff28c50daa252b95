/*
 * Runs a calculation on one table file and writes the result: tabselweb copies its C arguments
 * into a request, and file_calculation opens the input and output, loads the cells and, unless a
 * constant is given, checks the match file against the table. The table options then go through
 * tabb_meny, which reads the match table or the constant, picks a calculation case and hands it to
 * filecalc_calculate for the name checks and calc_two_tables. The link options go through
 * filecalc_link and combine_two_tables. Every path works on the thread's shared operations_state,
 * where a result becomes the current table and the one before it the previous table, and on a
 * thread-local atber_state that each call empties at entry and exit.
 */
#include "operations/filecalc.h"

#include <new>

#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/tablepair.h"
#include "operations/calculation.h"
#include "operations/opexports.h"
#include "operations/opexports_road.h"
#include "operations/twotable.h"
#include "operations/valuesets.h"
#include "platform/stream.h"
#include "platform/c_text.h"

namespace {

// Empties the state on every return: the match table never outlives a call.
struct atber_scope {
    atber_state& state;
    // Emptying at entry as well as at exit means a call never sees a match table, case or constant
    // left by an earlier call, even one that ended by an exception.
    explicit atber_scope(atber_state& s) : state(s) { state = {}; }
    ~atber_scope() { state = {}; }
    // A copy would empty the shared state a second time when it is destroyed.
    atber_scope(const atber_scope&) = delete;
    atber_scope& operator=(const atber_scope&) = delete;
};

// The texts a case checks, and whether its new variable name takes part.
struct case_names {
    // How many leading entries of the texts vector the case checks.
    int count = 0;
    // Whether the state's new variable name is checked along with the texts.
    bool with_name = false;
};

// The texts checked per case: three value texts and the name for case_match_keep, two and the name
// for case_constant_keep, one and the name for case_match_no_units, one without the name for the
// two UNITS match cases, and none otherwise.
case_names names_of(int calc_case) {
    switch (calc_case) {
        case case_match_keep: return {3, true};
        case case_match_units:
        case case_match_unused: return {1, false};
        case case_match_no_units: return {1, true};
        case case_constant_keep: return {2, true};
        default: return {0, false};
    }
}

// Gives the new values of the result's new variable their codes.
void give_codes(zt_table& result, const std::string& variable, const std::vector<new_value_parts>& values) {
    // Without that variable in the result nothing is coded; values are matched by their text, and
    // those without has_code keep no code.
    const int at = find_variable(result, variable);
    if (at == no_index) return;
    for (const new_value_parts& v : values) {
        if (v.has_code) set_variable_value_code(result.variables[static_cast<std::size_t>(at)], v.text, v.code);
    }
}

// The record of a case, the two-table calculation, and its result in place
// of the current table. 0 or 200.
int filecalc_apply(operations_state& ops, const atber_state& state, int code, char mode,
                   const std::vector<std::string>& texts, const std::string& new_units) {
    // The option becomes the operation code; mode is the first character of InclExcl, or NUL.
    op_record op;
    op.code = code;
    op.mode = mode;
    const int c = state.calc_case;
    // Only the cases that make a new variable pass a spec; case_match_no_units names the variable
    // but gives it no value texts.
    if (c == case_match_keep || c == case_match_no_units || c == case_constant_keep) {
        var_spec spec;
        spec.name = state.new_variable;
        if (c == case_match_keep) spec.values = {texts[0], texts[1], texts[2]};
        if (c == case_constant_keep) spec.values = {texts[0], texts[1]};
        op.specs.push_back(std::move(spec));
    }
    if (c == case_match_no_units) op.new_text = texts[0];
    if (c == case_match_units || c == case_match_unused || c == case_constant_other) op.new_text = new_units;
    if (c == case_constant_keep || c == case_constant_other) {
        op.constant = state.constant;
        op.constant_decimals = state.constant_decimals;
    }
    // For the constant cases state.match is empty, so the calculation gets a null match table.
    table_ptr result = calc_two_tables(*ops.current_table, state.match.get(), op);
    if (!result) return filecalc_no_result;
    // The old current table is kept as the previous table only once a result exists, so a failure
    // leaves both unchanged.
    ops.previous_table = std::move(ops.current_table);
    ops.current_table = std::move(result);
    return 0;
}

// 41-44.
int tabb_meny(operations_state& ops, atber_state& state, const tabselweb_request& r, bool with_match) {
    const std::vector<new_value_parts> parts = {split_new_value(r.newvalue1), split_new_value(r.newvalue2),
                                                split_new_value(r.newvalue3)};
    const char mode = r.inclexcl.empty() ? '\0' : r.inclexcl.front();
    if (with_match) {
        // The match table is read before the mode is looked at, so a bad match file is reported
        // even when the mode would be refused.
        if (int code = read_match_table(r.matchfile, state.match); code != 0) return code;
        if (mode == 'm') {
            state.calc_case = case_match_keep;
        } else if (mode == 'u') {
            // For mode 'u' the case depends on whether the current table has UNITS.
            state.calc_case = has_units(*ops.current_table) ? case_match_units : case_match_no_units;
        } else {
            return filecalc_no_result;
        }
    } else {
        // A constant that is not a number would calculate with 0, or write
        // "inf" in every new cell, which no table file holds.
        if (!read_constant(r.constant, state.constant)) return filecalc_blank;
        // The number of decimals is counted from the constant's text, not from the parsed value.
        state.constant_decimals = constant_decimals(r.constant);
        state.calc_case = mode == 'm' ? case_constant_keep : case_constant_other;
    }
    if (int code = filecalc_calculate(ops, state, r.option, mode, parts, r.newvar); code != 0) return code;
    // The current table, now the result, is written to the output path.
    return write_table_file(*ops.current_table, r.out);
}

// 61 and 71.
int filecalc_link(operations_state& ops, atber_state& state, const tabselweb_request& r) {
    if (int code = read_match_table(r.matchfile, state.match); code != 0) return code;
    // Link and overlay take only two new value texts.
    const std::vector<new_value_parts> parts = {split_new_value(r.newvalue1), split_new_value(r.newvalue2)};
    if (int code = filecalc_combine(ops, state, r.option, r.newvar, parts); code != 0) return code;
    return write_table_file(*ops.current_table, r.out);
}

}  // namespace

int read_match_table(const std::string& path, std::unique_ptr<zt_table>& match) {
    // A scratch state keeps the loaded match file out of the thread's current and previous tables;
    // `match` changes only when opening and loading both succeed.
    operations_state scratch;
    op_road road(scratch);
    if (int code = road.open_input(path, platform::file_role::match_file); code != 0) return code;
    if (int code = road.load_input_cells(); code != 0) return code;
    match = std::move(scratch.current_table);
    return 0;
}

int filecalc_calculate(operations_state& ops, atber_state& state, int option, char mode,
                       const std::vector<new_value_parts>& parts, const std::string& newvar) {
    const int c = state.calc_case;
    // Only the cases that make a new variable set its name; in the other cases it stays empty from
    // the scope reset, and no codes are given afterwards.
    if (c == case_match_keep || c == case_match_no_units || c == case_constant_keep) state.new_variable = newvar;
    // The new UNITS text of cases 2, 3 and 6 is Newvar; it is the one text
    // case 2 checks.
    std::vector<std::string> texts = {parts[0].text, parts[1].text, parts[2].text};
    if (c == case_match_units || c == case_match_unused || c == case_constant_other) texts = {newvar};
    if (int code = filecalc_check_names(state, c, texts); code != 0) return code;
    // The checks may have seen {Newvar}, but the calculation always gets the three value texts
    // back.
    texts = {parts[0].text, parts[1].text, parts[2].text};
    if (int code = filecalc_apply(ops, state, option, mode, texts, newvar); code != 0) return code;
    if (!state.new_variable.empty()) give_codes(*ops.current_table, state.new_variable, parts);
    return 0;
}

// Combines the current table with the match table as a link or an overlay; an overlay with value
// parts makes a new variable named Newvar whose two values are the first two parts.
int filecalc_combine(operations_state& ops, const atber_state& state, int option, const std::string& newvar,
                     const std::vector<new_value_parts>& parts) {
    op_record op;
    op.code = option;
    op.mode = 'm';
    // With named set, parts must hold at least two entries; filecalc_link always passes two.
    const bool named = option == op_overlay && !parts.empty();
    if (named) {
        const std::vector<std::string> texts = {parts[0].text, parts[1].text};
        // The checks run in order (blank, quote, name already in the table, equal texts), and the
        // first failure decides the code.
        if (check_not_blank(2, 1, texts, newvar) == 0) return filecalc_blank;
        if (check_no_quote(2, 1, texts, newvar) == 0) return filecalc_quote;
        if (find_variable(*ops.current_table, newvar) != no_index) return filecalc_name_used;
        if (texts[0] == texts[1]) return filecalc_equal_texts;
        var_spec spec;
        spec.name = newvar;
        spec.values = texts;
        op.specs.push_back(std::move(spec));
    }
    // Checked after the name checks, so a missing match table is reported only once they pass.
    if (!state.match) return filecalc_no_result;
    table_ptr result = combine_two_tables(*ops.current_table, *state.match, op);
    if (!result) return filecalc_no_result;
    ops.previous_table = std::move(ops.current_table);
    ops.current_table = std::move(result);
    if (named) give_codes(*ops.current_table, newvar, parts);
    return 0;
}

namespace {

bool offered_option(int option) {
    // Anything else is refused before any file is opened.
    return (option >= op_table_add && option <= op_table_divide) || option == op_link || option == op_overlay;
}

}  // namespace

namespace {
// The sentence for each code this calculation returns, served through filecalc_code_table.
constexpr code_sentence filecalc_rows[] = {
    {filecalc_incompatible, "the input has no UNITS, or the match file does not fit it or cannot be read"},
    {filecalc_blank, "a new variable, a new value text or the constant is empty or blank, or the constant is no "
                     "number a table holds"},
    {filecalc_quote, "a new name or text holds a double quote"},
    {filecalc_equal_texts, "two new value texts are equal"},
    {filecalc_name_used, "the new variable's name is already a variable of the table"},
    {filecalc_refused, "an Option outside 41-44, 61 and 71"},
    {filecalc_no_result,
     "no result table: a mode other than m and u with a match file, a pair of tables that cannot be combined, "
     "or memory ran out"},
    {code::file_error, "the input, the match file or the output cannot be opened, or the output is the match file"},
};
}  // namespace

code_table filecalc_code_table() { return filecalc_rows; }

atber_state& filecalc_globals() {
    // Each thread has its own state; file_calculation empties it for each call.
    thread_local atber_state state;
    return state;
}

// 1 when the match file fits the current table, 0 otherwise; only the match file's header is read,
// and a missing current table or an unreadable header gives 0.
int match_file_compatible(const std::string& path, int code) {
    const operations_state& ops = operations_globals();
    if (!ops.current_table) return 0;
    platform::stream_ptr file;
    zt_table match = new_table();
    if (open_and_read_header(path, file, match, platform::file_role::match_file) != 0) return 0;
    if (code == op_link || code == op_overlay) {
        const int relation = compare_tables(*ops.current_table, match, code);
        return relation >= 0 && relation <= 89 ? 1 : 0;
    }
    // Options other than link and overlay are compared as an overlay and must fall between
    // relation_equal and relation_both_orders.
    const int relation = compare_tables(*ops.current_table, match, op_overlay);
    return relation >= relation_equal && relation <= relation_both_orders ? 1 : 0;
}

// 1 when the new variable name is already a variable of the current table (only for cases that
// make one); 2 when one of the first n texts after the first equals the first; else 0.
int filecalc_name_clash(const atber_state& state, int calc_case, int n, const std::vector<std::string>& texts) {
    const bool with_name =
        calc_case == case_match_keep || calc_case == case_match_no_units || calc_case == case_constant_keep;
    const operations_state& ops = operations_globals();
    if (with_name && ops.current_table && find_variable(*ops.current_table, state.new_variable) != no_index) {
        return 1;
    }
    if ((calc_case == case_match_keep || calc_case == case_constant_keep) && n >= 2) {
        // Each later text is compared with the first only.
        for (int i = 1; i < n; ++i) {
            if (texts[static_cast<std::size_t>(i)] == texts[0]) return 2;
        }
    }
    return 0;
}

// 0 or the filecalc code of the first failed check, in the order blank, quote, name used, equal
// texts; check_not_blank and check_no_quote give 0 on failure.
int filecalc_check_names(const atber_state& state, int calc_case, const std::vector<std::string>& texts) {
    const case_names names = names_of(calc_case);
    // The new UNITS text of case 6 may be anything a table file holds.
    if (calc_case == case_constant_other) return check_no_quote(1, 0, texts, {}) == 0 ? filecalc_quote : 0;
    if (names.count == 0 && !names.with_name) return 0;
    const int flag = names.with_name ? 1 : 0;
    // With flag 1 the new variable name is checked along with the first names.count texts.
    if (check_not_blank(names.count, flag, texts, state.new_variable) == 0) return filecalc_blank;
    if (check_no_quote(names.count, flag, texts, state.new_variable) == 0) return filecalc_quote;
    const int clash = filecalc_name_clash(state, calc_case, names.count, texts);
    if (clash == 1) return filecalc_name_used;
    if (clash == 2) return filecalc_equal_texts;
    return 0;
}

int file_calculation(const tabselweb_request& r) {
    try {
        // Checked before the state is reset or any file is opened.
        if (!offered_option(r.option)) return filecalc_refused;
        atber_state& state = filecalc_globals();
        atber_scope state_scope(state);
        operations_state& ops = operations_globals();
        op_road road(ops);
        ops.op_code = r.option;
        if (int code = road.open(r.in, r.out); code != 0) return code;
        if (int code = road.load_input_cells(); code != 0) return code;
        // Any hasConstant other than 1 means a match file is used.
        const bool with_match = r.has_constant != 1;
        // Writing over the match table would destroy it.
        if (with_match && platform::same_file(r.matchfile, r.out)) return code::file_error;
        if (with_match) {
            // The input must have UNITS and fit the match file before the match file itself is
            // read in full.
            if (!has_units(*ops.current_table)) return filecalc_incompatible;
            if (match_file_compatible(r.matchfile, r.option) == 0) return filecalc_incompatible;
        }
        // Options from op_link up take the link path; the rest calculate with a match table or a
        // constant.
        if (r.option >= op_link) return filecalc_link(ops, state, r);
        return tabb_meny(ops, state, r, with_match);
    } catch (const std::bad_alloc&) {
        // Running out of memory anywhere in the call ends it with no result; the scope still
        // empties the state.
        return filecalc_no_result;
    }
}

extern "C" int tabselweb(const char* in, const char* out, int hasConstant, const char* Matchfile, int Option,
                         const char* tw, const char* Newvar, const char* Newvalue1, const char* Newvalue2,
                         const char* Newvalue3, const char* Constant, const char* InclExcl) {
    // Copies each C argument into a request and runs file_calculation inside c_guarded, which is
    // given filecalc_no_result for both of its fallback results.
    return c_guarded<int>(filecalc_no_result, filecalc_no_result, [&] {
        tabselweb_request r;
        r.in = c_text(in);
        r.out = c_text(out);
        r.has_constant = hasConstant;
        r.matchfile = c_text(Matchfile);
        r.option = Option;
        r.title_words = c_text(tw);
        r.newvar = c_text(Newvar);
        r.newvalue1 = c_text(Newvalue1);
        r.newvalue2 = c_text(Newvalue2);
        r.newvalue3 = c_text(Newvalue3);
        r.constant = c_text(Constant);
        r.inclexcl = c_text(InclExcl);
        return file_calculation(r);
    });
}
