// Result codes of the table core, each with its message. The codes that
// every subsystem shares (success, no memory, a file that cannot be opened)
// are defined here once; the other subsystems name their own beside them.
#pragma once

namespace code {
inline constexpr int ok = 0;
// Memory ran out.
inline constexpr int no_memory = 200;
// A file cannot be opened or created, or would be written over another.
inline constexpr int file_error = 400;
}  // namespace code

// The codes of loading the cells of a DATA block.
namespace load_code {
// The cells cannot be held in memory (a plain DATA block).
inline constexpr int no_cell_memory = 201;
// The same for a DATA block of KEYS rows.
inline constexpr int no_keyed_cell_memory = 801;
// The DATA block ends before its last cell (the file ends inside a KEYS
// row): its missing cells would read as zeros, so it is no table.
inline constexpr int short_block = 100;
// The sentence of a short block, whatever the code that a function answers
// for it.
inline constexpr const char* short_block_sentence =
    "the DATA block ends before its last cell: it holds fewer cells than the table's values need";
// The same for a block that held a token with a line end inside it.
inline constexpr const char* short_glued_block_sentence =
    "the DATA block ends before its last cell: a line end alone separates no cells, so the last cell of a line and "
    "the first of the next read as one (end each line of cells with a blank, a comma or a semicolon)";
// A KEYS row names a value that its variable lacks, or does not start with
// its keys (a key longer than a value text or code holds names none).
inline constexpr int bad_key_row = 121;
inline constexpr const char* bad_key_row_sentence =
    "a KEYS row names a value its variable lacks, holds a key longer than the reader keeps (255 characters), or "
    "does not start with its keys";
// A cell of the DATA block holds a NUL byte: the block is refused as the
// header reader refuses a NUL in the header, with its code (180), for a
// table file holds no NUL byte.
inline constexpr int nul_byte = 180;
// A number cell of the DATA block is no number a table holds (held_number):
// not finite (inf, nan, or a number beyond the largest double, such as
// 1e999), or one that the writers would take for a missing-value marker
// (at or below -9e18, such as -1e19, or above 0 and below 1e-24). Written
// out it would be a text no reader takes as a number, or a missing value,
// so the block is refused as one holding a NUL byte is. Every function that
// reads the cells answers it beside the header reader's codes.
inline constexpr int non_finite = 190;
}  // namespace load_code

// The header reader's codes (metain). An error ends the reading at once; a
// warning is recorded, its statement is passed over and the reading goes
// on, and the first warning recorded is the result. Besides these the
// reader answers 0, code::no_memory, and the token codes 1 to 3 of a quoted
// text followed by ",", a line end or ")" instead of ";".
namespace reader_codes {
// Errors: a value of a statement that every table has is missing, empty,
// malformed or longer than the reader keeps (read_limit).
inline constexpr int bad_matrix = 101;
inline constexpr int bad_subject_area = 102;
// Also the warning of a per-contents UNITS( statement that fails.
inline constexpr int bad_units = 103;
inline constexpr int bad_title = 104;
inline constexpr int bad_stub = 106;
inline constexpr int bad_heading = 107;
// A VALUES( reference or value list fails, or TEXTS( or CODES( names a
// variable that has no values yet.
inline constexpr int bad_values = 108;
inline constexpr int bad_contents = 120;
// A KEYS= or KEYS( statement is malformed, or the KEYS( statements do not
// name exactly the STUB variables.
inline constexpr int bad_keys = 121;
inline constexpr int bad_subject_code = 125;
// Errors of the final checks: a statement that every table has is missing.
inline constexpr int no_title = 130;  // neither TITLE nor DESCRIPTION
inline constexpr int no_matrix = 131;
inline constexpr int no_subject_area = 132;
inline constexpr int no_subject_code = 133;
inline constexpr int no_stub_or_heading = 134;
inline constexpr int no_units = 135;
inline constexpr int no_contents = 136;
// Also a DECIMALS value that is not digits or above 15.
inline constexpr int bad_decimals = 137;
inline constexpr int no_values = 141;  // a variable without values
// A MAP( reference with a syntax error, or its value missing or malformed.
inline constexpr int bad_map = 164;
// End of the file before "DATA=", or a NUL byte in the file (the header,
// or a cell of its DATA block: load_code::nul_byte).
inline constexpr int no_data = 180;
// DEFAULT-GRAPH not digits or above 10.
inline constexpr int bad_default_graph = 187;
// A HIERARCHYLEVELS( value that is not digits (an error), or a reference
// of that statement that fails (a warning): the same number as
// load_code::no_cell_memory, but from the reader.
inline constexpr int bad_hierarchy_levels = 201;

// Warnings, one for each statement that gives it.
inline constexpr int bad_description = 105;  // also a second DESCRIPTION
inline constexpr int bad_codes = 109;  // TEXTS( and CODES(
inline constexpr int bad_note = 110;  // NOTE= and NOTEX=
inline constexpr int bad_variable_note = 111;  // NOTE( and NOTEX(
inline constexpr int bad_valuenote = 112;  // VALUENOTE( and VALUENOTEX(
inline constexpr int bad_cellnote = 113;  // CELLNOTE( and CELLNOTEX(
inline constexpr int bad_elimination = 115;
inline constexpr int bad_partitioned = 117;
inline constexpr int bad_precision = 123;
inline constexpr int bad_domain = 124;
inline constexpr int bad_showdecimals = 138;
inline constexpr int no_elimination_value = 140;  // an ELIMINATION text that names no value
inline constexpr int bad_copyright = 142;  // also a second COPYRIGHT
inline constexpr int bad_dayadj = 143;  // DAYADJ=, DAYADJ( and SEASADJ=
inline constexpr int bad_seasadj = 144;  // SEASADJ(
inline constexpr int bad_source = 145;
inline constexpr int bad_contact = 146;
inline constexpr int bad_refperiod = 147;
inline constexpr int bad_version = 148;  // ZENTAB-VERSION=
inline constexpr int bad_last_updated = 149;
inline constexpr int bad_creation_date = 150;  // also a second CREATION-DATE
inline constexpr int bad_stockfa = 151;
inline constexpr int bad_cfprices = 152;
inline constexpr int bad_baseperiod = 154;
inline constexpr int bad_database = 155;  // also a second DATABASE
inline constexpr int bad_infofile = 156;
// CONTVARIABLE= malformed, repeated or naming no variable named before it,
// and every per-contents statement without a valid CONTVARIABLE before it.
inline constexpr int bad_contvariable = 160;
inline constexpr int bad_prestext = 162;
inline constexpr int bad_charset = 163;
inline constexpr int bad_language = 165;
inline constexpr int bad_aggregallowed = 166;
inline constexpr int bad_autopen = 167;
inline constexpr int bad_doublecolumn = 168;
inline constexpr int bad_descriptiondefault = 169;
inline constexpr int bad_confidential = 170;
inline constexpr int bad_codepage = 171;
inline constexpr int bad_datasymbol = 173;  // DATASYMBOL1= to DATASYMBOL6=
inline constexpr int bad_datasymbolsum = 174;
inline constexpr int bad_datasymbolnil = 175;
inline constexpr int bad_datanotecell = 176;
inline constexpr int bad_datanotesum = 177;
inline constexpr int bad_next_update = 178;
inline constexpr int bad_server = 179;  // ZT-SERVER=
inline constexpr int bad_directory_path = 181;
inline constexpr int bad_update_frequency = 182;
inline constexpr int bad_info = 183;
inline constexpr int bad_link = 184;
inline constexpr int bad_survey = 185;
inline constexpr int bad_variable_type = 186;
inline constexpr int bad_tableid = 188;
inline constexpr int bad_levels_open = 189;  // HIERARCHYLEVELSOPEN(
inline constexpr int bad_level_names = 202;  // HIERARCHYNAMES(
inline constexpr int bad_hierarchies = 203;
inline constexpr int bad_synonyms = 205;
inline constexpr int bad_rounding = 206;

// The answers of two statement readers that metain never returns:
// read_var_ref for a reference to a variable the table does not have (the
// statement's own warning follows from it), check_timeval for a TIMEVAL
// list that does not fit its variable (the list is dropped silently).
inline constexpr int no_such_variable = 110;
inline constexpr int bad_timeval = 153;
}  // namespace reader_codes

#include <span>

// One row of a code table: a result code and the sentence a status line or
// a log shows for it.
struct code_sentence {
    int code;
    const char* sentence;
};
using code_table = std::span<const code_sentence>;

// The sentence of a code in the table; null when the table has no row for it.
const char* sentence_of(code_table table, int code);

// The tables of the core: the shared codes, the loader's and the header
// reader's (errors and warnings).
code_table shared_code_table();
code_table load_code_table();
code_table reader_code_table();

// The message of a shared code; null for any other.
const char* shared_code_message(int code);
// The message of a loader code; null for any other.
const char* load_code_message(int code);
// The message of a code of the header reader (metain): errors and
// warnings; null for a code it does not answer.
const char* reader_code_message(int code);
