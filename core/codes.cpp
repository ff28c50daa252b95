/*
 * Holds the sentences of the core's result codes in three constant tables (shared, loader, header
 * reader) and finds a code's sentence by scanning the chosen table row by row. The table accessors
 * return spans over the static arrays, and each message function passes its own array to
 * sentence_of. The same number can stand in more than one table with different sentences, so the
 * table chosen decides the answer: 121 is a bad KEYS row for the loader but a bad KEYS statement
 * for the reader, and 201 is out of cell memory for the loader but a bad HIERARCHYLEVELS value for
 * the reader. A code absent from the chosen table yields null.
 */
#include "core/codes.h"

namespace {

// Only code::ok, code::no_memory and code::file_error have rows here; any other code gives null
// from shared_code_message.
constexpr code_sentence shared_rows[] = {
    {code::ok, "success"},
    {code::no_memory, "memory ran out"},
    {code::file_error, "a file cannot be opened or created"},
};

// The short-block and bad-KEYS-row rows take their sentences from the constants in codes.h, so the
// table and those constants cannot drift apart. load_code::nul_byte (180) and
// load_code::non_finite (190) have no row here: their sentences are looked up in reader_rows,
// where 180 is no_data and 190 is non_finite.
constexpr code_sentence load_rows[] = {
    {load_code::no_cell_memory, "the cells cannot be held in memory"},
    {load_code::no_keyed_cell_memory, "the cells of the KEYS rows cannot be held in memory"},
    {load_code::short_block, load_code::short_block_sentence},
    {load_code::bad_key_row, load_code::bad_key_row_sentence},
};

// The warnings: the reader passed over the statement and read on, but a
// function that reads a table stops on the warning and writes nothing.
constexpr const char* passed_over =
    "a statement of the header is malformed, or holds a text longer than the reader keeps: the reader passed over "
    "it, but the run stopped on this warning and wrote no output";
// Shared by the token codes 1 to 3, which the reader answers for a quoted text ended by ",", a
// line end or ")" instead of ";".
constexpr const char* wrong_end = "a quoted text is followed by \",\", a line end or \")\" instead of \";\"";

// Holds the errors first, then load_code::non_finite, code::no_memory with a reader-specific
// sentence, the HIERARCHYLEVELS error, and finally every warning, all of which share the
// passed_over sentence. Codes the reader never returns, such as reader_codes::no_such_variable and
// reader_codes::bad_timeval, have no row, so a lookup of bad_timeval (153) gives null.
constexpr code_sentence reader_rows[] = {
    {1, wrong_end},
    {2, wrong_end},
    {3, wrong_end},
    {reader_codes::bad_matrix, "the MATRIX value is missing, empty, malformed or longer than the reader keeps (20 characters)"},
    {reader_codes::bad_subject_area, "the SUBJECT-AREA value is missing, empty, malformed or longer than the reader keeps (256 characters)"},
    {reader_codes::bad_units, "the UNITS value is missing, empty, malformed or longer than the reader keeps (256 characters)"},
    {reader_codes::bad_title, "the TITLE value is missing, empty, malformed or holds a line longer than the reader keeps (256 characters)"},
    {reader_codes::bad_stub, "the STUB value is missing, empty, malformed or holds a name longer than the reader keeps (256 characters)"},
    {reader_codes::bad_heading, "the HEADING value is missing, empty, malformed or holds a name longer than the reader keeps (256 characters)"},
    {reader_codes::bad_values,
     "a VALUES( statement is malformed or holds a value text longer than the reader keeps (255 characters), or "
     "TEXTS( or CODES( names a variable without values"},
    {reader_codes::bad_contents, "the CONTENTS value is missing, empty, malformed or longer than the reader keeps (256 characters)"},
    {reader_codes::bad_keys,
     "a KEYS statement is malformed or holds a name longer than the reader keeps, or the KEYS( statements do "
     "not name exactly the STUB variables"},
    {reader_codes::bad_subject_code, "the SUBJECT-CODE value is missing, empty, malformed or longer than the reader keeps (20 characters)"},
    {reader_codes::no_title, "the table has neither TITLE nor DESCRIPTION"},
    {reader_codes::no_matrix, "MATRIX is missing"},
    {reader_codes::no_subject_area, "SUBJECT-AREA is missing"},
    {reader_codes::no_subject_code, "SUBJECT-CODE is missing"},
    {reader_codes::no_stub_or_heading, "STUB and HEADING are missing"},
    {reader_codes::no_units, "UNITS is missing"},
    {reader_codes::no_contents, "CONTENTS is missing"},
    {reader_codes::bad_decimals, "DECIMALS is missing, not digits or above 15"},
    {reader_codes::no_values, "a variable has no values"},
    {reader_codes::bad_map, "a MAP( statement is malformed, or its text is longer than the reader keeps (256 characters)"},
    {reader_codes::no_data, "the file ends before DATA=, or holds a NUL byte"},
    {reader_codes::bad_default_graph, "DEFAULT-GRAPH is not digits or above 10"},
    {load_code::non_finite,
     "a cell of the DATA block, or one calculated from it, is not a finite number, or a number of the block would "
     "read as a missing value (at or below -9e18, or above 0 and below 1e-24)"},
    {code::no_memory, "memory ran out while the header was read"},
    {reader_codes::bad_hierarchy_levels, "a HIERARCHYLEVELS( value is not digits"},
    {reader_codes::bad_description, passed_over},
    {reader_codes::bad_codes, passed_over},
    {reader_codes::bad_note, passed_over},
    {reader_codes::bad_variable_note, passed_over},
    {reader_codes::bad_valuenote, passed_over},
    {reader_codes::bad_cellnote, passed_over},
    {reader_codes::bad_elimination, passed_over},
    {reader_codes::bad_partitioned, passed_over},
    {reader_codes::bad_precision, passed_over},
    {reader_codes::bad_domain, passed_over},
    {reader_codes::bad_showdecimals, passed_over},
    {reader_codes::no_elimination_value, passed_over},
    {reader_codes::bad_copyright, passed_over},
    {reader_codes::bad_dayadj, passed_over},
    {reader_codes::bad_seasadj, passed_over},
    {reader_codes::bad_source, passed_over},
    {reader_codes::bad_contact, passed_over},
    {reader_codes::bad_refperiod, passed_over},
    {reader_codes::bad_version, passed_over},
    {reader_codes::bad_last_updated, passed_over},
    {reader_codes::bad_creation_date, passed_over},
    {reader_codes::bad_stockfa, passed_over},
    {reader_codes::bad_cfprices, passed_over},
    {reader_codes::bad_baseperiod, passed_over},
    {reader_codes::bad_database, passed_over},
    {reader_codes::bad_infofile, passed_over},
    {reader_codes::bad_contvariable, passed_over},
    {reader_codes::bad_prestext, passed_over},
    {reader_codes::bad_charset, passed_over},
    {reader_codes::bad_language, passed_over},
    {reader_codes::bad_aggregallowed, passed_over},
    {reader_codes::bad_autopen, passed_over},
    {reader_codes::bad_doublecolumn, passed_over},
    {reader_codes::bad_descriptiondefault, passed_over},
    {reader_codes::bad_confidential, passed_over},
    {reader_codes::bad_codepage, passed_over},
    {reader_codes::bad_datasymbol, passed_over},
    {reader_codes::bad_datasymbolsum, passed_over},
    {reader_codes::bad_datasymbolnil, passed_over},
    {reader_codes::bad_datanotecell, passed_over},
    {reader_codes::bad_datanotesum, passed_over},
    {reader_codes::bad_next_update, passed_over},
    {reader_codes::bad_server, passed_over},
    {reader_codes::bad_directory_path, passed_over},
    {reader_codes::bad_update_frequency, passed_over},
    {reader_codes::bad_info, passed_over},
    {reader_codes::bad_link, passed_over},
    {reader_codes::bad_survey, passed_over},
    {reader_codes::bad_variable_type, passed_over},
    {reader_codes::bad_tableid, passed_over},
    {reader_codes::bad_levels_open, passed_over},
    {reader_codes::bad_level_names, passed_over},
    {reader_codes::bad_hierarchies, passed_over},
    {reader_codes::bad_synonyms, passed_over},
    {reader_codes::bad_rounding, passed_over},
};

}  // namespace

// Linear scan that returns the first row whose code matches, or null after the last row; an empty
// table always gives null. For example, sentence_of(load_code_table(), 121) gives
// bad_key_row_sentence, while sentence_of(reader_code_table(), 121) gives the KEYS-statement
// sentence.
const char* sentence_of(code_table table, int code) {
    for (const code_sentence& row : table) {
        if (row.code == code) return row.sentence;
    }
    return nullptr;
}

// Each span views a namespace-scope constexpr array, so it stays valid for the whole run of the
// program.
code_table shared_code_table() { return shared_rows; }
code_table load_code_table() { return load_rows; }
code_table reader_code_table() { return reader_rows; }

// Thin wrappers over sentence_of: code 0 has a sentence only through shared_code_message, and each
// wrapper answers null for any code missing from its own table.
const char* shared_code_message(int c) { return sentence_of(shared_rows, c); }
const char* load_code_message(int c) { return sentence_of(load_rows, c); }
const char* reader_code_message(int c) { return sentence_of(reader_rows, c); }
