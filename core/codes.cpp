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
        case load_code::bad_key_row: return "a KEYS row names a value its variable lacks, or does not start with its keys";
        default: return nullptr;
    }
}

const char* reader_code_message(int c) {
    switch (c) {
        case reader_codes::no_data: return "the file ends before DATA=";
        case reader_codes::bad_hierarchy_levels: return "a HIERARCHYLEVELS( value is not digits";
        default: return nullptr;
    }
}
