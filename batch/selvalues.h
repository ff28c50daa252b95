// Batch value selection and aggregation: selvalues keeps the chosen values
// of a table file's variables and sums away the variables without a
// choice; aggvalues does the same and can group a variable's values by an
// aggregation file. Both write the result as a new table file with an
// automatic title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch/valuesel.h"
#include "core/table.h"
#include "operations/marking.h"

// selvalues
struct selvalues_args {
    std::string in, out;
    std::string title_words;
    value_selections selections;
    int secrecy = 0;    // the data writer's small-count rule
    std::string lang;   // a language code for the reader; empty: none
    int keepdescr = 0;  // non-zero keeps DESCRIPTION
    bool operator==(const selvalues_args&) const = default;
};

// aggvalues
struct aggvalues_args {
    std::string in, out;
    std::string title_words;
    std::string classcat;  // the value-set directory
    value_selections selections;
    int secrecy = 0;
    std::string lang;
    int keepdescr = 0;
    bool operator==(const aggvalues_args&) const = default;
};

// mark_selection: operations/marking.h.

// The aggregation files that the selection strings name ("A;", the file,
// ";" and the groups), in slot order.
std::vector<std::string> aggregation_files(const value_selections& selections);

// Swaps text and code of every value of the variable that has a code and
// flips its presentation flag (0 becomes 1, anything else 0). Returns 0.
int swap_text_code(zt_table& table, int variable);

// The exports. Results: 0 or the data writer's result; 400 when the input
// cannot be opened or the output not created or written; the reader's
// code; 1 (selvalues) or 92 (aggvalues) when no result table can be built;
// the selection checks 740, 741, 742 and 745; aggvalues also 400 when an
// aggregation file cannot be opened.
int select_values(const selvalues_args& args);
int aggregate_values(const aggvalues_args& args);

extern "C" int selvalues(const char* in, const char* out, const char* title_words, const char* sel1,
                         const char* sel2, const char* sel3, const char* sel4, const char* sel5,
                         const char* sel6, const char* sel7, const char* sel8, const char* sel9,
                         const char* sel10, const char* sel11, const char* sel12, const char* sel13,
                         const char* sel14, const char* sel15, const char* sel16, int secrecy, const char* lang,
                         int keepdescr);
extern "C" int aggvalues(const char* in, const char* out, const char* title_words, const char* classcat,
                         const char* sel1, const char* sel2, const char* sel3, const char* sel4,
                         const char* sel5, const char* sel6, const char* sel7, const char* sel8,
                         const char* sel9, const char* sel10, const char* sel11, const char* sel12,
                         const char* sel13, const char* sel14, const char* sel15, const char* sel16,
                         int secrecy, const char* lang, int keepdescr);
