// The one registration row of a batch function (a selection, a
// calculation, an edit, the time split): its Function values in INI
// queries and its step names in XML queries, its arguments by name with
// where each comes from in either form of query, its call and the code
// tables of its messages. The INI dispatch, the XML dispatch and the
// messages read these rows (operation_registrations), as they read the
// exports' rows (exports/frame/registration.h), so a batch function joins
// zenrun through its row alone.
//
// The rows stand by family, each family in one unit beside its functions
// with its INI readers, its XML hooks and the state of its steps
// (batch/families.h); operation_registrations() reads the list that names
// the families.
//
// An argument's INI source is read by the dispatch; key_read::custom marks
// one that the row's own reader (read_ini) sets, where a value comes from
// several keys or a key is checked: the reader reads the key by the
// argument's name (row_keys), so section, key and limit stand in the row
// alone. Its step source is read from the XML run; step_read::option with
// an empty element is a value that the row's element hook sets, and a
// from_step hook gives what only the step's own state holds.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/value_selections.h"
#include "core/codes.h"
#include "exports/frame/registration.h"

struct ini_query;
struct xml_run;
class xml_tags;

// One argument's value.
using arg_value = std::variant<int, std::string, value_selections>;

// The arguments of a batch function by name, in the order of its row: what
// both dispatches hand its call. The dispatches set every argument of the
// row, so a name that is not among them is a misspelt name, and so is the
// text of a number (or the other way round): asking for it throws
// std::logic_error naming it.
struct operation_values {
    struct entry {
        std::string_view name;
        arg_value value;
        bool operator==(const entry&) const = default;
    };
    std::vector<entry> values;

    const std::string& text(std::string_view name) const;
    int number(std::string_view name) const;
    const value_selections& selections(std::string_view name) const;
    void set(std::string_view name, arg_value value);
    // Null for a name that is not set.
    const arg_value* find(std::string_view name) const;
    bool operator==(const operation_values&) const = default;
};

// Where an XML step gives an argument that no export's step has: what the
// step's own state holds (its variable lists, a file calculation's constant
// flag) or what of the run's header only batch functions read.
using step_value = arg_value (*)(const xml_run& run);

// An argument of a batch function: an export's argument row, and the hook
// that gives its value in an XML step in place of its step source (null:
// the step source). The kind of a value from_step gives is the hook's.
struct operation_arg : export_arg {
    step_value from_step = nullptr;

    constexpr operation_arg(const export_arg& arg, step_value from = nullptr) : export_arg(arg), from_step(from) {}
    constexpr operation_arg(std::string_view name_, arg_type type_, ini_source ini_ = {}, step_source step_ = {},
                            step_value from = nullptr)
        : export_arg{name_, type_, ini_, step_}, from_step(from) {}
};

// A key that a row's own reader reads and that is no argument of the call
// (a count, a time option, a key read only to be checked, a setting of a
// function that reads its own query).
struct operation_key {
    std::string_view name = {};
    ini_source ini = {};
    // The option element that gives it in an XML step that reads its own
    // settings (own_step), as written with its '<'.
    std::string_view element = {};
};

class row_keys;

struct operation_registration {
    std::string_view export_name = {};             // the function called, e.g. "chgdecweb"
    std::vector<std::string_view> functions = {};  // INI Function values (any letter case)
    std::vector<std::string_view> steps = {};      // XML step function values; empty: not offered there
    std::vector<operation_arg> args = {};
    // The keys that the reader reads besides the arguments' own.
    std::vector<operation_key> keys = {};
    // Sets the key_read::custom arguments; called where the first of them
    // stands, so the keys are read in the order of the rows. Returns 0 or
    // the check code that ends the run.
    int (*read_ini)(row_keys& keys) = nullptr;
    // The option elements a step reads that are no argument of their own
    // (a new value's code, joined to the value by end).
    std::vector<std::string_view> step_options = {};
    // XML steps: what a plain option element cannot express (variable
    // lists, operations), called for every element tag before the plain
    // options (1 took it, 0 not, a negative check code); what runs before
    // the options (making the step's state) and after them; what runs
    // after the call.
    int (*element)(xml_run& run, xml_tags& tags) = nullptr;
    int (*begin)(xml_run& run) = nullptr;
    int (*end)(xml_run& run) = nullptr;
    void (*finish)(xml_run& run) = nullptr;
    // A step that reads its own settings from the step's elements (the time
    // split): called in place of the arguments and call.
    int (*own_step)(xml_run& run, xml_tags& tags) = nullptr;
    int (*call)(const operation_values& values) = nullptr;
    // The files the function reads besides its input: its output and
    // status file may name none of them.
    std::vector<std::string> (*inputs)(const operation_values& values) = nullptr;
    // Its own code table first, then those of the parts it passes on.
    std::vector<code_table> (*codes)() = nullptr;
};

// The keys of an INI query as a row's own reader reads them: by the name of
// an argument or key of the row, whose source gives section, key, limit
// and default. A name the row does not have is a std::logic_error.
class row_keys {
public:
    row_keys(ini_query& query, const operation_registration& row, operation_values& values)
        : query_(query), row_(row), values_(values) {}

    ini_query& query() { return query_; }
    const ini_source& source(std::string_view name) const;
    // The value of the key that the source names (its default when it is
    // absent); the empty text when it is too long, with the failure
    // recorded.
    std::string text(std::string_view name);
    int number(std::string_view name);
    // Of a family of numbered keys whose first the source names (Var1, or
    // [Var1] Value1): the key numbered n, in the section numbered section
    // (0: the section as the source names it), with its numbered_default.
    std::string numbered_text(std::string_view name, int n, int section = 0);
    // Sets an argument of the row.
    void set(std::string_view name, arg_value value);
    // Records a check code unless an earlier one stands; returns the code
    // that stands.
    int fail(int code);

private:
    ini_query& query_;
    const operation_registration& row_;
    operation_values& values_;
};

// The argument rows that several batch functions take alike.
namespace operation_args {
inline constexpr operation_arg in{shared_args::in}, out{shared_args::out};
inline constexpr operation_arg title_arg{"title_words", arg_type::text, {key_read::title_words},
                                           {step_read::title_words}};
inline constexpr operation_arg unit{"unit", arg_type::text, {key_read::text, "Query", "UnitVar", 260},
                                    {step_read::unit}};
}  // namespace operation_args

// Every batch function's row, family by family.
std::span<const operation_registration> operation_registrations();

// The member n of a family of numbered keys, sections, defaults or option
// elements, by its first: the number that ends the first (before a closing
// '>') replaced by n, so Var1 gives Var3, "Quarter 1" "Quarter 4" and
// <month1> <month12>. A first without a number stands as it is.
std::string numbered_name(std::string_view first, int n);
// The default of the key numbered n of a family whose first the source
// names: a default that ends in the first key's number is numbered alike
// ("Quarter 1" of Quarter1 gives "Quarter 4" of Quarter4); any other
// stands as it is.
std::string numbered_default(const ini_source& from, int n);

// The folder of a query file, "." when the path names none: the value
// sets of a textcode query lie there.
std::string query_folder(std::string_view query_path);

// The row whose INI Function value or XML step name equals name without
// regard to case; null for none.
const operation_registration* find_operation(std::string_view name);
