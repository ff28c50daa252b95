// The file calculation (operations/filecalc.h) in zenrun: its row, the
// reader of its constant and match file, the hooks and state of its XML
// steps.
#include <string>

#include "batch/families.h"
#include "batch/operation_registration.h"
#include "batch/xml_steps.h"
#include "batch/xml_tags.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"

namespace {

using key = key_read;
using step = step_read;
using operation_args::in, operation_args::out, operation_args::title_arg;
// Shorthands for the argument types in the row below.
constexpr arg_type text = arg_type::text, number = arg_type::number;

// The code tables of tabselweb: the file calculation's codes first, then those of the operation
// exports, the loader, the reader and the shared ones.
std::vector<code_table> filecalc_codes() {
    return {filecalc_code_table(), opexport_code_table(), load_code_table(), reader_code_table(), shared_code_table()};
}

// --- INI: without a constant and a match file the table is calculated with the constant 1 ---

int filecalc_keys(row_keys& k) {
    // Both keys are read from the INI; has_constant is 1 only when a constant is given.
    std::string constant = k.text("constant");
    std::string matchfile = k.text("matchfile");
    int has_constant = constant.empty() ? 0 : 1;
    // With neither key, the table is calculated with the constant 1. For example, Constant and
    // Matchfile both empty give has_constant 1 and constant "1"; Matchfile "m.zt" alone gives
    // has_constant 0.
    if (constant.empty() && matchfile.empty()) {
        has_constant = 1;
        constant = "1";
    }
    // The rows of has_constant and constant both read [Query] Constant; these sets put the flag
    // and the text in their place.
    k.set("has_constant", has_constant);
    k.set("matchfile", std::move(matchfile));
    k.set("constant", std::move(constant));
    return 0;
}

// --- XML --------------------------------------------------------------------------------------

// Whether the step gave a constant or a match file.
struct filecalc_step : xml_step_state {
    // Set when the step has a <constant> element, or by filecalc_end when the step names neither a
    // constant nor a match file.
    int constant_flag = 0;
    int matchfile_mark = 0;
};

// The operation names operation_element accepts in a step, each with its number.
constexpr named_operation file_calculations[] = {{"linktab", 61},  {"overlaytab", 71}, {"add", 41},
                                                 {"subtract", 42}, {"multiply", 43},   {"divide", 44}};

int filecalc_begin(xml_run& run) {
    // A fresh state for each step.
    begin_step_state<filecalc_step>(run);
    // Clears the new value and code options left by an earlier step, so that filecalc_end combines
    // only this step's values.
    for (const char* key : {"newvalue1", "newvalue2", "newvalue3", "newcode1", "newcode2", "newcode3"})
        run.options.erase(key);
    return 0;
}

int filecalc_element(xml_run& run, xml_tags& tags) {
    filecalc_step& step = step_state_of<filecalc_step>(run);
    // A <constant> or <matchfile> element is stored under the option the row reads, and the step
    // notes which one it had.
    if (tags.is("<constant")) {
        run.options["constant"] = tags.value();
        step.constant_flag = 1;
        return 1;
    }
    if (tags.is("<matchfile")) {
        run.options["matchfile"] = tags.value();
        step.matchfile_mark = 1;
        return 1;
    }
    // Any other element is given to operation_element with the table of names; 0 leaves it to the
    // other readers.
    return operation_element(run, tags, file_calculations) ? 1 : 0;
}

int filecalc_end(xml_run& run) {
    filecalc_step& step = step_state_of<filecalc_step>(run);
    // The XML form of filecalc_keys's default: a step with neither element calculates with the
    // constant 1.
    if (step.constant_flag == 0 && step.matchfile_mark == 0) {
        step.constant_flag = 1;
        run.options["constant"] = "1";
    }
    for (const char* n : {"1", "2", "3"}) {
        const std::string value = std::string("newvalue") + n, code = std::string("newcode") + n;
        // A new value and its code are joined with "#" only when both are given; for example,
        // newvalue1 "Total" with newcode1 "T" becomes "Total#T".
        if (!run.text(value).empty() && !run.text(code).empty()) run.options[value] += "#" + run.text(code);
    }
    return 0;
}

// 1 when the step calculates with a constant.
arg_value constant_flag(const xml_run& run) { return step_state_of<filecalc_step>(run).constant_flag; }

// --- The call ----------------------------------------------------------------------------------

int filecalc_call(const operation_values& v) {
    // has_constant and option are read as numbers, every other value as text, under the row's
    // argument names.
    return file_calculation({.in = v.text("in"),
                             .out = v.text("out"),
                             .has_constant = v.number("has_constant"),
                             .matchfile = v.text("matchfile"),
                             .option = v.number("option"),
                             .title_words = v.text("title_words"),
                             .newvar = v.text("newvar"),
                             .newvalue1 = v.text("newvalue1"),
                             .newvalue2 = v.text("newvalue2"),
                             .newvalue3 = v.text("newvalue3"),
                             .constant = v.text("constant"),
                             .inclexcl = v.text("inclexcl")});
}

// The match file is read unless the constant is calculated with.
std::vector<std::string> filecalc_inputs(const operation_values& v) {
    // The match file counts as an input of the step only when no constant is used; with the
    // constant the list is empty.
    if (v.number("has_constant") == 1) return {};
    return {v.text("matchfile")};
}

}  // namespace

std::span<const operation_registration> filecalc_family() {
    // The newcode elements feed no argument: step_options stores them as options, and filecalc_end
    // appends each one to its new value.
    static const operation_registration rows[] = {
        {
            .export_name = "tabselweb",
            .functions = {"filecalc"},
            .steps = {"filecalculation"},
            .args =
                {
                    in,
                    out,
                    {"has_constant", number, {key::custom, "Query", "Constant", 100}, {}, constant_flag},
                    {"matchfile", text, {key::custom, "Query", "Matchfile", 100}, {step::option, {}, "matchfile"}},
                    {"option", number, {key::number, "Query", "Option", 10}, {step::option, {}, "operation"}},
                    title_arg,
                    {"newvar", text, {key::text, "Query", "Newvar", 100}, {step::option, "<newvar"}},
                    {"newvalue1", text, {key::text, "Query", "Newvalue1", 260}, {step::option, "<newvalue1"}},
                    {"newvalue2", text, {key::text, "Query", "Newvalue2", 260}, {step::option, "<newvalue2"}},
                    {"newvalue3", text, {key::text, "Query", "Newvalue3", 260}, {step::option, "<newvalue3"}},
                    {"constant", text, {key::custom, "Query", "Constant", 100}, {step::option, {}, "constant"}},
                    {"inclexcl", text, {key::text, "Query", "InclExcl", 10}, {step::option, {}, "includeexclude"}},
                },
            .read_ini = filecalc_keys,
            .step_options = {"<newcode1", "<newcode2", "<newcode3"},
            .element = filecalc_element,
            .begin = filecalc_begin,
            .end = filecalc_end,
            .call = filecalc_call,
            .inputs = filecalc_inputs,
            .codes = filecalc_codes,
        },
    };
    // The span covers the single tabselweb row.
    return rows;
}
