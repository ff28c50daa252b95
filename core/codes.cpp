#include "core/codes.h"

namespace {

constexpr code_sentence shared_rows[] = {
    {code::ok, "success"},
    {code::no_memory, "memory ran out"},
    {code::file_error, "a file cannot be opened or created"},
};

constexpr code_sentence load_rows[] = {
    {load_code::no_cell_memory, "the cells cannot be held in memory"},
    {load_code::no_keyed_cell_memory, "the cells of the KEYS rows cannot be held in memory"},
    {load_code::short_block, "the DATA block ends before its last cell"},
    {load_code::bad_key_row, "a KEYS row names a value its variable lacks, or does not start with its keys"},
};

// The warnings: the reading went on, and the table is not exported.
constexpr const char* passed_over = "a statement of the header is malformed; it was passed over";
constexpr const char* wrong_end = "a quoted text is followed by \",\", a line end or \")\" instead of \";\"";

constexpr code_sentence reader_rows[] = {
    {1, wrong_end},
    {2, wrong_end},
    {3, wrong_end},
    {101, "the MATRIX value is missing, empty, too long or malformed"},
    {102, "the SUBJECT-AREA value is missing, empty, too long or malformed"},
    {103, "the UNITS value is missing, empty, too long or malformed"},
    {104, "the TITLE value is missing, empty, too long or malformed"},
    {106, "the STUB value is missing, empty, too long or malformed"},
    {107, "the HEADING value is missing, empty, too long or malformed"},
    {108, "a VALUES( statement failed, or TEXTS( or CODES( names a variable without values"},
    {120, "the CONTENTS value is missing, empty, too long or malformed"},
    {reader_codes::bad_keys,
     "a KEYS statement is malformed, or the KEYS( statements do not name exactly the STUB variables"},
    {125, "the SUBJECT-CODE value is missing, empty, too long or malformed"},
    {130, "the table has neither TITLE nor DESCRIPTION"},
    {131, "MATRIX is missing"},
    {132, "SUBJECT-AREA is missing"},
    {133, "SUBJECT-CODE is missing"},
    {134, "STUB and HEADING are missing"},
    {135, "UNITS is missing"},
    {136, "CONTENTS is missing"},
    {137, "DECIMALS is missing, not digits or above 15"},
    {141, "a variable has no values"},
    {164, "a MAP( statement is malformed"},
    {reader_codes::no_data, "the file ends before DATA=, or holds a NUL byte"},
    {187, "DEFAULT-GRAPH is not digits or above 10"},
    {code::no_memory, "memory ran out while the header was read"},
    {reader_codes::bad_hierarchy_levels, "a HIERARCHYLEVELS( value is not digits"},
    {105, passed_over}, {109, passed_over}, {110, passed_over}, {111, passed_over}, {112, passed_over},
    {113, passed_over}, {115, passed_over}, {117, passed_over}, {123, passed_over}, {124, passed_over},
    {138, passed_over}, {140, passed_over}, {142, passed_over}, {143, passed_over}, {144, passed_over},
    {145, passed_over}, {146, passed_over}, {147, passed_over}, {148, passed_over}, {149, passed_over},
    {150, passed_over}, {151, passed_over}, {152, passed_over}, {154, passed_over}, {155, passed_over},
    {156, passed_over}, {160, passed_over}, {162, passed_over}, {163, passed_over}, {165, passed_over},
    {166, passed_over}, {167, passed_over}, {168, passed_over}, {169, passed_over}, {170, passed_over},
    {171, passed_over}, {173, passed_over}, {174, passed_over}, {175, passed_over}, {176, passed_over},
    {177, passed_over}, {178, passed_over}, {179, passed_over}, {181, passed_over}, {182, passed_over},
    {183, passed_over}, {184, passed_over}, {185, passed_over}, {186, passed_over}, {188, passed_over},
    {189, passed_over}, {202, passed_over}, {203, passed_over}, {205, passed_over}, {206, passed_over},
};

}  // namespace

const char* sentence_of(code_table table, int code) {
    for (const code_sentence& row : table) {
        if (row.code == code) return row.sentence;
    }
    return nullptr;
}

code_table shared_code_table() { return shared_rows; }
code_table load_code_table() { return load_rows; }
code_table reader_code_table() { return reader_rows; }

const char* shared_code_message(int c) { return sentence_of(shared_rows, c); }
const char* load_code_message(int c) { return sentence_of(load_rows, c); }
const char* reader_code_message(int c) { return sentence_of(reader_rows, c); }
