// The operation exports: one table operation on a table file, written as a
// new table file. A value calculated from chosen values (calcvalues), the
// variables turned between STUB and HEADING (pivot), the values of a
// variable or the variables reordered (valueorder, variableorder), and the
// values switched between texts and codes (ctvaluesweb).
//
// Each runs the same road: read the header, build the operation, load the
// cells, run the engine, give the result its automatic title and write it
// whole or not at all. Every return leaves the operations' state empty and
// closes every file. The batch program and the interactive library call
// the same bodies.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/codes.h"
#include "core/op_types.h"
#include "core/table.h"
#include "operations/opexport_codes.h"

// The sentences of the exports' codes (the data writer's and the reader's
// stand in their own tables).
code_table opexport_code_table();
const char* opexport_message(int code);

// Where the words of the automatic title come from: the title-words string,
// or (when ini_path is given) the Global section of an INI file.
struct title_source {
    std::string words;
    std::string ini_path;
};

using selection_strings = std::array<std::optional<std::string>, 16>;

// calcvalues. newvalue is the text, optionally "#" and its code; betavalue
// a value text of the nameless variable, empty for none; constant as text.
struct calcvalues_request {
    std::string in, out;
    std::string title_words;
    int operation = 0;   // 11-14, 18, 21, 23 or 33
    std::string inclexcl;  // its first character is the mode, 'm' or 'u'
    selection_strings selections;
    int order = 0;  // 1: operands in the order of choice; other: the first chosen value last
    std::string newvalue;
    std::string betavalue;
    std::string constant;
};

// 0; 400; reader codes; 93-95 from the check of the new value; 93 a
// constant operation without a constant; 97; 740 a selection outside the
// values; 741 a table of more than 16 variables; 742 nothing chosen; 200.
int calc_values(const calcvalues_request& request);

// pivot: alt 1 or 2 (97 otherwise). unit names the nameless variable.
int pivot_table(const std::string& in, const std::string& out, int alt, const std::string& unit,
                const title_source& title);
// valueorder: positions are 1-based value numbers in the new order and
// must name every value once (98); variable equal to unit names the
// nameless variable; a variable that is not found is refused (98).
int order_values(const std::string& in, const std::string& out, const std::string& positions,
                 const std::string& variable, const std::string& unit, const title_source& title);
// variableorder: the two lists of 1-based chain positions must together
// name every variable once (98).
int order_variables(const std::string& in, const std::string& out, const std::string& stub_order,
                    const std::string& head_order, const std::string& unit, const title_source& title);

// ctvaluesweb. step 5 repeats a call that answered 99, with vsfile the
// value set chosen for the domain it named; any other step starts afresh.
// domain receives that DOMAIN text when the answer is 99.
int switch_text_codes(const std::string& in, const std::string& valuesetdir, const std::string& out, int step,
                      const std::string& vsfile, const std::string& digits, std::string& domain);

// The record of the text/code switch (operation 51) for one digit per
// variable ('1' texts, '2' codes, '3' both, other no change): one spec per
// variable whose values take texts from value sets, the presentation flags
// of the others set in place. With codes_needed, a variable shown as texts
// whose first value has no code is named in a spec too, for its texts.
op_record text_code_record(zt_table& table, const std::string& digits, bool codes_needed);

// The order lists in operation 31 (variableorder here, varorder in the
// interactive library).
// Operation 31 on the current table from the order lists: the variables in
// the order of the STUB names, then the HEADING names (a name equal to
// `nameless_text`, ignoring case, is the nameless variable). When the order
// differs from the chain the engine's result replaces the current table and
// the table it replaces is handed to `replaced` (the caller keeps it as the
// source and frees it). The first HEADING variable is then the one the
// first HEADING name names (none for an empty list). 0, or the engine's
// code when it gives no result (nothing is changed then); 200 without a
// current table.
int reorder_variables(const std::string& nameless_text, std::unique_ptr<zt_table>& replaced);

// --- Pieces the file calculation shares -----------------------------------------------

// The result written to out: header, then the cells from memory (precision
// the largest of DECIMALS and the values' PRECISION, rows of the stub
// cells, the data writer's secrecy mode). Whole or not at all. The data
// writer's result, 94 (a text holds a double quote), 98 (a text is longer
// than a table file holds), or 400.
int write_table_file(zt_table& table, const std::string& out, int secrecy = 0);

// The C forms. Strings are NUL-terminated; NULL counts as empty.
extern "C" {
int calcvalues(const char* in, const char* out, const char* tw, int Operation, const char* InclExcl,
               const char* sel1, const char* sel2, const char* sel3, const char* sel4, const char* sel5,
               const char* sel6, const char* sel7, const char* sel8, const char* sel9, const char* sel10,
               const char* sel11, const char* sel12, const char* sel13, const char* sel14, const char* sel15,
               const char* sel16, int Order, const char* Newvalue, const char* Betavalue, const char* Constant);
int valueorder(const char* in, const char* out, const char* positions, const char* variable, const char* UnitVar,
               const char* tw);
int variableorder(const char* in, const char* out, const char* StubOrder, const char* HeadOrder,
                  const char* UnitVar, const char* tw);
// vsfile and domain are writable: vsfile is cleared at a start, domain
// receives up to 256 characters of the DOMAIN text with an answer of 99.
int ctvaluesweb(const char* in, const char* valuesetdir, const char* out, int step, char* vsfile,
                const char* digits, char* domain);
}
