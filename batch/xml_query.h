// XML query files: several functions chained in one run.
//
// A header of settings shared by every step, then the steps, each opened by
// `<ztquery step="n">`: a function, its input, output and status file and
// its options. Steps run in file order and feed each other only through the
// files they name. Option values carry from one step to the next unless a
// step gives them again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "batch/operation_registration.h"
#include "exports/frame/registration.h"

class xml_tags;

// What one step holds while it is read and called beyond its options (an
// open input, a file calculation's flags): each family that needs it
// defines its own, its begin hook makes it fresh (begin_step_state), and
// it is dropped when the step ends.
struct xml_step_state {
    virtual ~xml_step_state() = default;
};

// What a run holds from its header and its steps.
struct xml_run {
    // Header settings.
    std::string language;     // at most 3 characters
    std::string title_words;  // the title words, each followed by ";"
    std::string unit;         // <text id="unit">
    int rounding = 0;
    std::string secrecy = "0";
    std::string symbols;  // every symbol followed by ";"; empty: the defaults
    std::string label_ini = "*";
    std::string query_path;  // the query file, whose folder holds the value sets
    // The step in progress.
    std::string function, in, out, errorfile;
    bool has_errorfile = false;
    // Option values by name: a value stays for later steps until one gives
    // it again. The operation and the selection strings of the variable
    // lists are held here too (batch/xml_steps.h).
    std::map<std::string, std::string, std::less<>> options;
    // The state of the step in progress; null for a step without one.
    std::unique_ptr<xml_step_state> step_state;
    int code = 0;

    // An option as text ("" when no step gave it) and as a number.
    std::string text(std::string_view key) const;
    int number(std::string_view key) const;
    // The symbols the exports get: the header's, else the usual eight.
    std::string export_symbols() const;
};

// Makes the step's state fresh, as its family's type.
template <class State>
State& begin_step_state(xml_run& run) {
    auto state = std::make_unique<State>();
    State& made = *state;
    run.step_state = std::move(state);
    return made;
}

// The state of the step in progress as its family's type; a step that
// holds none of that type is a std::logic_error.
template <class State>
State& step_state_of(const xml_run& run) {
    auto* state = dynamic_cast<State*>(run.step_state.get());
    if (state == nullptr) throw std::logic_error("the step holds no state of its function's family");
    return *state;
}

// One row of the XML dispatch: the functions it runs, the option elements
// it reads (element as written, with its '<', and the option it sets) and
// the export it calls. A row without a call is a function whose export this
// build lacks: it answers no_function.
struct xml_option {
    std::string_view element;
    std::string_view key;
};
using xml_call = std::function<int(xml_run&, xml_tags&)>;
struct xml_row {
    std::vector<std::string_view> functions;
    std::vector<xml_option> options;
    // Reads what a plain option element cannot express (variable lists,
    // operations); called for every element tag before the plain options.
    // Returns 1 when it took the tag, 0 when not, or a negative check code
    // that ends the chain.
    int (*element)(xml_run&, xml_tags&) = nullptr;
    // Runs before the options (making the step's state, opening the input)
    // and after them (checks), and after the call.
    int (*begin)(xml_run&) = nullptr;
    int (*end)(xml_run&) = nullptr;
    void (*finish)(xml_run&) = nullptr;
    xml_call call;
    // The step reads its options itself (the time split).
    bool reads_own_options = false;
    // The files the step reads besides its input, once its options are
    // read: its output and status file may name none of them.
    std::function<std::vector<std::string>(const xml_run&)> inputs = {};
    // The files the step writes beside its output besides the notes index,
    // by the output's path.
    std::function<std::vector<std::string>(const std::string& out)> companions = {};
};
using xml_rows = std::vector<xml_row>;

// One row for each batch function's registration row and then for each
// export's that offers XML steps.
xml_rows xml_dispatch_table(std::span<const export_registration* const> exports = export_registrations());

// The row of a registered export: its option elements, and a call with its
// arguments taken from the run by their step sources.
xml_row registered_step(const export_registration& registration);
xml_row registered_step(const operation_registration& registration);
// The arguments of a registered export, or of a batch function, in a step
// of run.
named_args step_args(const xml_run& run, const export_registration& registration);
operation_values step_values(const xml_run& run, const operation_registration& registration);
// The held value an option element sets.
std::string_view option_key(const step_source& from);

// How an XML query ended, for the line on standard error.
struct xml_query_end {
    // The function of the step that gave the code or ended the chain
    // ("check" for a check before any step).
    std::string function;
    // The steps whose function was called.
    int steps_run = 0;
    // Where the query ended before its steps were through, and why, as a
    // user is told: the query file and its line, what is wrong there, and
    // whether any step ran. Empty when every step was read.
    std::string said;
    // A step that could not be read and did not run, where a later step
    // ran and gave the run its code: the same, without what ran.
    std::vector<std::string> warnings;
};

// Runs the XML query file at path and returns the run's code: the result of
// the last step that ran, or the code that ended the chain; 400 when it
// cannot be read, 733 when it is no text zenrun reads, is damaged or holds
// no step.
int run_xml_query(const std::string& path);
int run_xml_query(const std::string& path, const xml_rows& rows);
// The same, telling in end how it ended.
int run_xml_query(const std::string& path, const xml_rows& rows, xml_query_end& end);
