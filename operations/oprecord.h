// The operation record under construction and the state the operations keep
// between the steps of one call (and, in the interactive library, between
// the phases of one export): the current and previous tables, the current
// record, the operation code and the users' value marks.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/op_types.h"
#include "core/table.h"

// Result codes of check_new_value.
enum new_value_codes : int {
    new_value_blank = 93,  // empty or all blanks
    new_value_quote = 94,  // holds a double quote
    new_value_used = 95,   // already a value (or UNITS) of the operated variable
};

inline constexpr int selection_capacity = 16;

// The users' choices, one mark per value for each of at most 16 variables in
// chain order: 0 not chosen, 1 chosen, 2 chosen and placed after the marks 1.
// A mark array's length is its variable's value count.
struct selection_state {
    std::array<std::vector<int>, selection_capacity> marks;
    int variable_count = 0;  // the number of variables set up
};

struct operations_state {
    std::unique_ptr<zt_table> current_table;   // the table in work
    std::unique_ptr<zt_table> previous_table;  // the source while the engine builds the result
    std::optional<op_record> current_op;       // empty: no record is started
    int op_code = 0;                           // the code of the call in progress
    selection_state selection;
    order_lists order;
};

// One per thread: the phased calls of a dialogue keep their table here
// between calls, so a host makes all the calls of one dialogue on one
// thread, and dialogues on other threads stay apart.
operations_state& operations_globals();

// --- Building the current record --------------------------------------------

// Starts a record (code 5) with this spec, or appends it. 1, or 0 when memory
// is exhausted.
int op_add_spec(var_spec spec);
// Appends a value name to the last spec. 1, or 0 when no record is started.
int op_add_value(std::string text);
// Builds the current record from the marks of the first `n` variables of the
// current table. 1; 0 when memory is exhausted or the marks cannot describe
// the table (no table, more variables than the selection holds, `n` out of
// range, a mark array whose length is not its variable's value count).
// Nothing chosen anywhere leaves no record started.
int op_from_selection(const selection_state& selection, int n);
// The same on the given state; `positions` (when given) receives the chain
// position of the variable of each spec.
int op_from_selection(operations_state& state, const selection_state& selection, int n,
                      std::vector<int>* positions);
// Gives the current record a base: a nameless spec with one value name.
// 1, or 0 when no record is started.
int set_base_value(std::string_view text);
int set_base_value(operations_state& state, std::string_view text);
// A new current record (code 0) with one spec: the variable's name and, as
// value names, the heading-name list of the order lists, which it takes
// over; both lists are left empty. 1, or 0 when memory is exhausted.
int op_from_order_list(const std::optional<std::string>& variable_name);
// Drops the current record: the next op_add_spec starts a new one.
void free_op_record();

// The STUB and HEADING name lists of a reordering.
void add_stub_name(std::string name);
void add_head_name(std::string name);
void free_order_lists();

// --- Other records (owned by their caller) ----------------------------------

var_spec new_spec_value(std::string_view text);
// Code 0, mode 'm', one spec: `name` with the texts of all values of that
// variable (of the first variable of the chain when `name` is absent).
op_record op_all_values(const zt_table& table, const std::optional<std::string>& name);
// Code 0, mode 'm', one name-only spec per variable in chain order.
op_record op_all_vars(const zt_table& table);
// The record with each spec's value names put into the table's value order;
// names the variable lacks are dropped. No base, aggregation or decimals.
op_record copy_op_present(const op_record& op, const zt_table& table);
// Code, mode, constant, new text and the specs with their value names.
op_record copy_op(const op_record& op);

// --- Lookups in the current table -------------------------------------------

// Index of the first variable named `name` (absent: the first nameless
// variable), or no_index.
int find_var(const std::optional<std::string>& name);
int find_nameless_var(const zt_table& table);
// The name of the variable at position n (absent also when there is none).
std::optional<std::string> var_name_at(int n);
// 1 when the variable at position n has ELIMINATION=YES or an ELIMINATION value.
int var_has_elimination(int n);
// '0' when a value has exactly this text (code; values without code never
// match), else '1'.
char value_text_missing(const zt_variable& variable, std::string_view text);
char value_code_missing(const zt_variable& variable, std::string_view code);
// '0' when a variable has exactly this name, else '1'.
char var_name_missing(const zt_table& table, std::string_view name);

// --- Checks of new names -----------------------------------------------------

// 0 when, with flag > 0, `new_variable_name` is empty or all blanks, or one of
// the first n texts is; else 1.
int check_not_blank(int n, int flag, std::span<const std::string> texts, std::string_view new_variable_name);
// 0 when the new variable name (flag > 0) or one of the first n texts holds a
// double quote; else 1.
int check_no_quote(int n, int flag, std::span<const std::string> texts, std::string_view new_variable_name);
// The new value of a one-table calculation: 0, 93, 94 or 95.
int check_new_value(std::string_view text, std::string_view code);
// The same against the given state's table, record and operation code.
int check_new_value(const operations_state& state, std::string_view text, std::string_view code);
