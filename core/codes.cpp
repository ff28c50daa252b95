#include "core/codes.h"

const char* shared_code_message(int c) {
    switch (c) {
        case code::ok: return "success";
        case code::no_memory: return "memory ran out";
        case code::file_error: return "a file cannot be opened or created";
        default: return nullptr;
    }
}

const char* load_code_message(int c) {
    switch (c) {
        case load_code::no_cell_memory: return "the cells cannot be held in memory";
        case load_code::no_keyed_cell_memory: return "the cells of the KEYS rows cannot be held in memory";
        case load_code::short_block: return "the DATA block ends before its last cell";
        case load_code::bad_key_row: return "a KEYS row names a value its variable lacks, or does not start with its keys";
        default: return nullptr;
    }
}

const char* reader_code_message(int c) {
    switch (c) {
        case 1:
        case 2:
        case 3: return "a quoted text is followed by \",\", a line end or \")\" instead of \";\"";
        case 101: return "the MATRIX value is missing, empty, too long or malformed";
        case 102: return "the SUBJECT-AREA value is missing, empty, too long or malformed";
        case 103: return "the UNITS value is missing, empty, too long or malformed";
        case 104: return "the TITLE value is missing, empty, too long or malformed";
        case 106: return "the STUB value is missing, empty, too long or malformed";
        case 107: return "the HEADING value is missing, empty, too long or malformed";
        case 108: return "a VALUES( statement failed, or TEXTS( or CODES( names a variable without values";
        case 120: return "the CONTENTS value is missing, empty, too long or malformed";
        case reader_codes::bad_keys:
            return "a KEYS statement is malformed, or the KEYS( statements do not name exactly the STUB variables";
        case 125: return "the SUBJECT-CODE value is missing, empty, too long or malformed";
        case 130: return "the table has neither TITLE nor DESCRIPTION";
        case 131: return "MATRIX is missing";
        case 132: return "SUBJECT-AREA is missing";
        case 133: return "SUBJECT-CODE is missing";
        case 134: return "STUB and HEADING are missing";
        case 135: return "UNITS is missing";
        case 136: return "CONTENTS is missing";
        case 137: return "DECIMALS is missing, not digits or above 15";
        case 141: return "a variable has no values";
        case 164: return "a MAP( statement is malformed";
        case reader_codes::no_data: return "the file ends before DATA=, or holds a NUL byte";
        case 187: return "DEFAULT-GRAPH is not digits or above 10";
        case code::no_memory: return "memory ran out while the header was read";
        case reader_codes::bad_hierarchy_levels: return "a HIERARCHYLEVELS( value is not digits";
        default: break;
    }
    // The warnings: the reading went on, and the table is not exported.
    const bool warning = c == 105 || (c >= 109 && c <= 113) || c == 115 || c == 117 || c == 123 || c == 124 ||
                         c == 138 || c == 140 || (c >= 142 && c <= 152) || (c >= 154 && c <= 156) || c == 160 ||
                         c == 162 || c == 163 || (c >= 165 && c <= 171) || (c >= 173 && c <= 179) ||
                         (c >= 181 && c <= 186) || c == 188 || c == 189 || c == 202 || c == 203 || c == 205 ||
                         c == 206;
    return warning ? "a statement of the header is malformed; it was passed over" : nullptr;
}
