// The one registration row of an export: the Function values of INI
// queries and the function values of XML steps that run it, its arguments
// by name with where each comes from in either form of query, its call and
// the sentence of every code it answers. zenrun's INI dispatch, its XML
// dispatch and its standard-error line all read these rows
// (export_registrations), so an export joins zenrun through its row alone.
//
// The row is data: what the sources mean (the query's keys, the shared
// settings, the XML run's header) is the batch program's to read. An export
// makes its arguments, its call and its C entry from one list of argument
// rows bound to its options and its C function (row_calls.h).
//
// A row without Function values and steps is an export that zenrun does
// not offer (one of zenconv's alone): its INI sources say where a query
// would give its arguments, so that the contract test and the fuzz target
// read them as they read every other row's. An argument that no zenrun
// function has a key for is read from [Query] under its own name.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/codes.h"
#include "exports/frame/export_codes.h"

// Where an INI query gives an argument.
enum class key_read {
    text,           // read_text of section and key within limit (default_value when absent)
    number,         // the same taken as a number
    setting,        // a shared numeric [Data] setting with its own default (data_number)
    infile,         // [Files] Infile
    outfile,        // [Files] Outfile
    query_path,     // the query file itself
    symbols,        // [Data] Symbol1 .. Symbol7, Symbolnil (symbol_string)
    label_ini,      // [Files] textfile (label_ini_name)
    rounding,       // [Data] rounding as a flag (rounding_flag)
    decimal_point,  // [Data] decimalpoint (decimal_point)
    delimiter,      // [Data] delim (delimiter)
    title_words,    // [Texts] Text1 .. Text4 (title_words)
    value_list,     // Value1, Value2, .. of section (value_list)
    zero,           // the constant 0
    empty_text,     // the constant empty text
    // Set by the row's own reading hook from the key that the source
    // names (where a value comes from several keys, or a key is checked);
    // the hook runs where the first such argument stands.
    custom,
};

// Where an XML step gives an argument.
enum class step_read {
    fixed,           // the argument's fixed value
    option,          // the step's option element; the value stays for later steps
    infile,          // the step's input
    outfile,         // the step's output
    symbols,         // the header's symbols, else the usual eight
    rounding,        // the header's rounding flag
    language,        // the run's language
    unit,            // the header's unit text
    title_words,     // the header's title words
    label_ini,       // the label INI file of XML runs ("*")
    function_digit,  // the digit that ends the step's function value (XMLC1 .. XMLC3)
};

enum class arg_type { text, number };

// The INI source of an argument.
struct ini_source {
    key_read how = key_read::zero;
    std::string_view section = {};
    std::string_view key = {};
    std::size_t limit = 0;
    std::string_view default_value = {};
    // A key the query must give: the row's own reader (key_read::custom)
    // refuses the query when its value is empty.
    bool required = false;
};

// The XML source of an argument.
struct step_source {
    step_read how = step_read::fixed;
    // The option element as written, with its '<' (step_read::option).
    std::string_view element = {};
    // The option's held value, shared by every function that reads the
    // same one; empty: the element's name.
    std::string_view key = {};
    // The value of step_read::fixed (a number for a number argument).
    std::string_view fixed = {};
    // "tab" stands for one TAB character (the delimiters).
    bool tab_word = false;
};

struct export_arg {
    std::string_view name = {};
    arg_type type = arg_type::text;
    ini_source ini = {};
    step_source step = {};
};

// The argument rows that many exports take alike, in both forms of query.
namespace shared_args {
inline constexpr export_arg in{"in", arg_type::text, {key_read::infile}, {step_read::infile}};
inline constexpr export_arg out{"out", arg_type::text, {key_read::outfile}, {step_read::outfile}};
inline constexpr export_arg symbols{"symbols", arg_type::text, {key_read::symbols}, {step_read::symbols}};
inline constexpr export_arg rounding{"rounding", arg_type::number, {key_read::rounding}, {step_read::rounding}};
inline constexpr export_arg decimalpoint{"decimalpoint", arg_type::text, {key_read::decimal_point},
                                         {step_read::option, "<decimalpoint"}};
inline constexpr export_arg doublecolumn{"doublecolumn", arg_type::number,
                                         {key_read::setting, "Data", "doublecolumn"},
                                         {step_read::option, "<doublecolumn"}};
inline constexpr export_arg completeinfo{"completeinfo", arg_type::number,
                                         {key_read::setting, "Data", "completeinfo"},
                                         {step_read::option, "<completeinfo"}};
// The label INI file: [Files] textfile, "*" in XML steps.
inline constexpr export_arg textfile{"textfile", arg_type::text, {key_read::label_ini}, {step_read::label_ini}};
}  // namespace shared_args

// The arguments of a call, by name, in the order of the rows.
struct named_value {
    std::string name;
    std::variant<int, std::string> value;
    bool operator==(const named_value&) const = default;
};

// Every argument of its row is set, by the dispatch or the row's own
// reader, so a name the call does not hold is a name misspelt: asking for
// it, or for the text of a number (or the other way round), throws
// std::logic_error naming it.
struct named_args {
    std::vector<named_value> values;

    const std::string& text(std::string_view name) const;
    int number(std::string_view name) const;
    void set(std::string_view name, std::variant<int, std::string> value);
    bool operator==(const named_args&) const = default;
};

// The keys of an INI query as an export's own reading hook reads them: a
// value too long for its limit reads as the empty text and becomes the
// query's failure (the batch program's value_too_long).
class ini_keys {
public:
    virtual ~ini_keys() = default;
    virtual std::string text(std::string_view section, std::string_view key, std::size_t limit,
                             std::string_view default_value = {}) = 0;
    virtual int number(std::string_view section, std::string_view key, std::size_t limit) = 0;
    // The keys of a section in file order.
    virtual std::vector<std::string> section_keys(std::string_view section) = 0;
    // Records a check code unless an earlier one stands; returns the code
    // that stands.
    virtual int fail(int code) = 0;
};

// The exported C function that a row's C entry calls: its address, and
// the types of its parameters as a C header spells them ("const char*",
// "int", "struct zt_table*"). A test holds them to the row's export name
// and to the library's public header.
struct c_function_info {
    void (*address)() = nullptr;
    std::span<const std::string_view> parameters = {};
};

struct export_registration {
    std::string_view export_name = {};             // the exported function, e.g. "TextConv"
    std::vector<std::string_view> functions = {};  // INI Function values (any letter case)
    std::vector<std::string_view> steps = {};      // XML step function values; empty: not offered there
    std::vector<export_arg> args = {};
    // Sets the key_read::custom arguments. Returns 0, or the check code
    // that ends the run.
    int (*read_ini)(ini_keys& query, named_args& args) = nullptr;
    int (*call)(const named_args& args) = nullptr;
    // The export's own codes with their sentences, before those that every
    // export shares (export_code_table, the shared, loader and reader codes).
    code_table (*codes)() = nullptr;
    // The exported C function called with the row's arguments as a host of
    // zenconv calls it (no caller's table; an argument that zenrun does
    // not read takes 0): the promises every export keeps are tested through
    // it as well as through call.
    int (*c_entry)(const named_args& args) = nullptr;
    // The C function that c_entry calls (row_calls.h sets both).
    c_function_info c_function = {};
    // The code the export answers when a file cannot be opened or created.
    int file_error = export_code::file_error;
    // The code it answers for a DATA block that ends before its last cell.
    int short_input = export_code::short_input;
    // The files it writes beside its output, by the output's path (null:
    // none). They take their names with the output and stay as they were
    // when it fails.
    std::vector<std::string> (*companions)(const std::string& out) = nullptr;
    // The files it reads besides its input table, by its arguments (null:
    // none), as the export finds them: an output that names one of them is
    // refused like one over the input (zenrun's 713, the export's
    // file_error), and nothing is written.
    std::vector<std::string> (*reads)(const named_args& args) = nullptr;
};

// The reads of a row whose export reads the label INI file of its textfile
// argument (shared_args::textfile).
std::vector<std::string> label_ini_read(const named_args& args);

// Every export's row, in the order of the dispatch.
std::span<const export_registration* const> export_registrations();
