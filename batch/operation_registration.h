// The one registration row of a batch function (a selection, a
// calculation, an edit, the time split): its Function values in INI
// queries and its step names in XML queries, its arguments by name with
// where each comes from in either form of query, its call and the code
// tables of its messages. The INI dispatch, the XML dispatch and the
// messages read these rows (operation_registrations), as they read the
// exports' rows (exports/frame/registration.h), so a batch function joins
// zenrun through its row alone.
//
// An argument's INI source is read by the dispatch; key_read::custom marks
// one that the row's own reader (read_ini) sets from the key it names,
// where a value comes from several keys or a key is checked. Its step
// source is read from the XML run; step_read::option with an empty element
// is a value that the row's element hook sets.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/selvalues.h"
#include "batch/valuesel.h"
#include "core/codes.h"
#include "exports/frame/registration.h"

struct ini_query;
struct xml_run;
class xml_tags;
struct zt_table;

// One argument's value.
using arg_value = std::variant<int, std::string, const zt_table*, value_selections>;
// A batch function's arguments in the order of its row.
using arg_list = std::vector<arg_value>;

// What the INI dispatch hands a row's call: a batch function's arguments in
// the order of its row (or the options struct of its export), an export's
// by name (its registration row).
using export_args = std::variant<arg_list, named_args, selvalues_args, aggvalues_args>;

// The arguments of a batch function by name, in the order of its row.
struct operation_values {
    struct entry {
        std::string_view name;
        arg_value value;
    };
    std::vector<entry> values;

    // The value of an argument; the empty text, 0 or no selections when it
    // has none of that kind.
    const std::string& text(std::string_view name) const;
    int number(std::string_view name) const;
    const value_selections& selections(std::string_view name) const;
    void set(std::string_view name, arg_value value);
    const arg_value* find(std::string_view name) const;
};

struct operation_registration {
    std::string_view export_name = {};             // the function called, e.g. "chgdecweb"
    std::vector<std::string_view> functions = {};  // INI Function values (any letter case)
    std::vector<std::string_view> steps = {};      // XML step function values; empty: not offered there
    std::vector<export_arg> args = {};
    // Sets the key_read::custom arguments; called where the first of them
    // stands, so the keys are read in the order of the rows. Returns 0 or
    // the check code that ends the run.
    int (*read_ini)(ini_query& query, operation_values& values) = nullptr;
    // The option elements a step reads that are no argument of their own
    // (a new value's code, joined to the value by end).
    std::vector<std::string_view> step_options = {};
    // XML steps: what a plain option element cannot express (variable
    // lists, operations), called for every element tag before the plain
    // options (1 took it, 0 not, a negative check code); what runs before
    // the options and after them.
    int (*element)(xml_run& run, xml_tags& tags) = nullptr;
    int (*begin)(xml_run& run) = nullptr;
    int (*end)(xml_run& run) = nullptr;
    // A step that reads its own settings from the step's elements (the time
    // split): called in place of the arguments and call.
    int (*own_step)(xml_run& run, xml_tags& tags) = nullptr;
    int (*call)(const operation_values& values) = nullptr;
    // The files the function reads besides its input: its output and
    // status file may name none of them.
    std::vector<std::string> (*inputs)(const operation_values& values) = nullptr;
    // Its own code table first, then those of the parts it passes on.
    std::vector<code_table> (*codes)() = nullptr;
    // For a function whose export takes an options struct: the struct the
    // INI dispatch hands its call, and the arguments back from it.
    // Null: the values in the order of the row (arg_list).
    export_args (*pack)(const operation_values& values) = nullptr;
    operation_values (*unpack)(const export_args& pack) = nullptr;
};

// Every batch function's row, in the order of the dispatch.
std::span<const operation_registration> operation_registrations();

// The pack the INI dispatch hands the row's call, and the values back.
export_args pack_of(const operation_registration& row, const operation_values& values);
operation_values values_of(const operation_registration& row, const export_args& pack);

// The folder of a query file, "." when the path names none: the value
// sets of a textcode query lie there.
std::string query_folder(std::string_view query_path);

// The row whose INI Function value or XML step name equals name without
// regard to case; null for none.
const operation_registration* find_operation(std::string_view name);
