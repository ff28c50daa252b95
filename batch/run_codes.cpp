#include "batch/run_codes.h"

#include "batch/codes.h"
#include "batch/edits.h"
#include "batch/ini_query.h"
#include "exports/frame/export_codes.h"
#include "operations/filecalc.h"
#include "operations/opexports.h"

namespace {

// The batch functions' own codes.
constexpr code_sentence edit_rows[] = {
    {edit_code::empty_text, "a text or name to set is empty or blank"},
    {edit_code::quote_in_text, "a text or name to set holds a double quote"},
    {edit_code::name_taken, "a new name is one that another variable has"},
    {code::no_memory, "no result table: the table cannot be edited so, or memory ran out"},
    {edit_code::file_error, "the input cannot be opened, or the output cannot be created or written, or is the input"},
};

constexpr code_sentence decimals_rows[] = {
    {edit_code::empty_text,
     "the decimals are not 0 to 15, or are 7 or more and fewer than the table's DECIMALS, which no SHOWDECIMALS "
     "can hold"},
};

constexpr code_sentence saveztweb_rows[] = {
    {edit_code::resave_file_error,
     "the input or the output cannot be opened, or both name one file (the header reader's 1, a quoted text "
     "followed by the wrong character, has this number too)"},
    {edit_code::resave_short_input, "the DATA block ends before its last cell"},
    {edit_code::quote_in_text, "a text to set holds a double quote"},
    {load_code::bad_key_row, "a KEYS row names a value its variable lacks, or does not start with its keys"},
    {code::no_memory, "memory ran out"},
};

constexpr code_sentence selvalues_rows[] = {
    {1, "no result table could be built from the selection (the header reader's 1, a quoted text followed by the "
        "wrong character, has this number too)"},
    {code::no_memory, "memory ran out"},
    {code::file_error, "the input cannot be opened, or the output cannot be created or written"},
};

constexpr code_sentence aggvalues_rows[] = {
    {92, "no result table could be built: no member of an aggregation matches, or no group of it is chosen"},
    {code::no_memory, "memory ran out"},
    {code::file_error,
     "the input or an aggregation file cannot be opened, the output cannot be created or written, or it is the "
     "aggregation file"},
};

constexpr code_sentence split_rows[] = {
    {code::file_error, "the input, the output or the written output cannot be opened"},
    {code::no_memory, "memory ran out"},
};

}  // namespace

const std::vector<function_codes>& run_code_tables() {
    static const std::vector<function_codes> tables = [] {
        const code_table shared = shared_code_table(), load = load_code_table(), reader = reader_code_table();
        const code_table edits = code_table(edit_rows), ops = opexport_code_table();
        return std::vector<function_codes>{
            {{"check"}, {batch_code_table(), shared}},
            {{"metain"}, {reader, shared}},
            {{"splitquarters", "splitmonths"}, {code_table(split_rows), reader, shared}},
            {{"decimals"}, {code_table(decimals_rows), edits, load, reader, shared}},
            {{"chgtextcontents", "chgtexts", "vardelete"}, {edits, load, reader, shared}},
            {{"ztfile"}, {code_table(saveztweb_rows), reader, shared}},
            {{"pivotauto", "pivotmanual", "valueorder", "textcode", "calcvalues", "calculation"},
             {ops, load, reader, shared}},
            {{"filecalc", "filecalculation"}, {filecalc_code_table(), ops, load, reader, shared}},
            {{"selvalues", "selection"}, {code_table(selvalues_rows), reader, shared}},
            {{"aggvalues", "aggregation"}, {code_table(aggvalues_rows), reader, shared}},
        };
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
        if (const char* m = batch_code_message(code)) return m;
    }
    const function_codes* f = codes_of(function);
    if (f == nullptr) return shared_code_message(code);
    for (code_table table : f->tables) {
        if (const char* m = sentence_of(table, code)) return m;
    }
    return nullptr;
}
