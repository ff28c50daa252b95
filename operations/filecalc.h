// The file calculation: a table file combined with a second table file of
// the same structure (the match file) or with a constant. Add, subtract,
// multiply or divide (41-44), link the two tables (61) or overlay them on a
// new variable (71). The result is written as a new table file whole or not
// at all; the input keeps its TITLE.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/codes.h"
#include "core/table.h"
#include "operations/opexports_road.h"
#include "operations/oprecord.h"

// Result codes besides 0, 400, the reader's and the data writer's.
enum filecalc_code : int {
    filecalc_incompatible = 91,  // the input has no UNITS, or the match file does not fit it
    filecalc_blank = 93,         // an empty or blank name, text or constant
    filecalc_quote = 94,         // a double quote in a name or text
    filecalc_equal_texts = 95,   // two new value texts are equal
    filecalc_name_used = 96,     // the new variable name is already a variable
    filecalc_refused = 97,       // an Option outside 41-44, 61 and 71
    filecalc_no_result = code::no_memory,  // a mode other than 'm' and 'u' with a match file, or no result table
};

// The sentences of these codes.
code_table filecalc_code_table();

// Calculation cases of the arithmetic (41-44).
enum filecalc_case : int {
    case_match_keep = 1,       // match file, mode 'm': a new variable with three values
    case_match_units = 2,      // match file, mode 'u', the input has UNITS: UNITS becomes Newvar
    case_match_unused = 3,     // never chosen
    case_match_no_units = 4,   // match file, mode 'u', no UNITS
    case_constant_keep = 5,    // constant, mode 'm': a new variable with two values
    case_constant_other = 6,   // constant, other mode
};

// The state of one file calculation.
struct atber_state {
    std::unique_ptr<zt_table> match;  // the match table with its cells; null for a constant
    int calc_case = 0;
    int constant_decimals = 0;
    float constant = 0.0F;
    std::string new_variable;
};

atber_state& filecalc_globals();

struct tabselweb_request {
    std::string in, out;
    int has_constant = 0;  // 1: with the constant; other: with the match file
    std::string matchfile;
    int option = 0;  // 41-44, 61 or 71
    std::string title_words;  // not used: the result keeps the input's TITLE
    std::string newvar;       // the new variable's name, or the new UNITS text
    std::string newvalue1, newvalue2, newvalue3;  // each optionally "#" and a code
    std::string constant;
    std::string inclexcl;  // its first character is the mode
};

int file_calculation(const tabselweb_request& request);

// 1 when the match file's table relates to the current table as the
// option needs (61 and 71: as a link or overlay at all; 41-44: as an
// overlay); 0 also when it cannot be opened or read.
int match_file_compatible(const std::string& path, int code);

// The match file's table with its cells: 0, 400, the reader's code, the
// loader's 121, 180 or 100 (a DATA block short of its last cell), or 200
// (the cells cannot be held).
int read_match_table(const std::string& path, std::unique_ptr<zt_table>& match);

// The calculation of the state's case (41-44) on ops.current_table with
// the state's match table or constant: the names checked, the record of
// the case built and run, the new variable's values given their codes;
// the result becomes the current table, its source the previous table.
// 0, 93-96, or 200 (no result).
int filecalc_calculate(operations_state& ops, atber_state& state, int option, char mode,
                       const std::vector<new_value_parts>& parts, const std::string& newvar);
// The link (61) or the overlay (71, on the new variable newvar with the
// two values of parts; without parts on the pair's own new variable, as
// two tables of different UNITS are stacked) of ops.current_table and the
// state's match table; the result becomes the current table, its source
// the previous table. 0, 93-96, or 200 (no result).
int filecalc_combine(operations_state& ops, const atber_state& state, int option, const std::string& newvar,
                     const std::vector<new_value_parts>& parts);

// The name checks of a case: 0, 93, 94, 95 or 96.
int filecalc_check_names(const atber_state& state, int calc_case, const std::vector<std::string>& texts);
// 1 the new variable name is a variable of the current table; 2 a later text
// equals the first; else 0.
int filecalc_name_clash(const atber_state& state, int calc_case, int n, const std::vector<std::string>& texts);

extern "C" int tabselweb(const char* in, const char* out, int hasConstant, const char* Matchfile, int Option,
                         const char* tw, const char* Newvar, const char* Newvalue1, const char* Newvalue2,
                         const char* Newvalue3, const char* Constant, const char* InclExcl);
