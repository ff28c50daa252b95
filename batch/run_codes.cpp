/*
 * Builds, once, a list of code tables keyed by function name. "check" and "metain" come first,
 * then one entry per registration row, holding its INI functions plus any step names it lacks.
 * run_code_message finds the entry for a function without regard to case and returns the sentence
 * from the first of its tables that has the code.
 */
#include "batch/run_codes.h"

#include <algorithm>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/operation_registration.h"

const std::vector<function_codes>& run_code_tables() {
    static const std::vector<function_codes> tables = [] {
        const code_table shared = shared_code_table();
        std::vector<function_codes> out{
            {{"check"}, {batch_code_table(), shared}},
            {{"metain"}, {reader_code_table(), shared}},
        };
        for (const operation_registration& r : operation_registrations()) {
            function_codes f{r.functions, r.codes()};
            for (std::string_view step : r.steps) {
                // The test is exact and case-sensitive; it only keeps a step named like its
                // function from being listed twice.
                if (std::find(f.functions.begin(), f.functions.end(), step) == f.functions.end()) {
                    f.functions.push_back(step);
                }
            }
            out.push_back(std::move(f));
        }
        return out;
    }();
    return tables;
}

namespace {
const function_codes* codes_of(std::string_view function) {
    for (const function_codes& f : run_code_tables()) {
        for (std::string_view n : f.functions) {
            if (equal_ignoring_case(n, function)) return &f;
        }
    }
    return nullptr;
}
}  // namespace

const char* run_code_message(const std::string& function, int code) {
    // A code above 700 is reported as a check: zenrun's own, or one that
    // the function gave beyond them (the loader's 801).
    if (code > 700 || function == "check") {
        // When the checks have no sentence for a code above 700, the function's own tables are
        // tried next.
        if (const char* m = batch_code_message(code)) return m;
    }
    const function_codes* f = codes_of(function);
    // For an unknown function, only the shared table is consulted.
    if (f == nullptr) return shared_code_message(code);
    for (code_table table : f->tables) {
        if (const char* m = sentence_of(table, code)) return m;
    }
    return nullptr;
}
