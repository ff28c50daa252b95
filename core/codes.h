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
// A KEYS row names a value that its variable lacks, or does not start with
// its keys.
inline constexpr int bad_key_row = 121;
// A cell of the DATA block holds a NUL byte: the block is refused as the
// header reader refuses a NUL in the header, with its code (180), for a
// table file holds no NUL byte.
inline constexpr int nul_byte = 180;
}  // namespace load_code

// The header reader's codes that callers test by name (the reader's full
// list is in its message table).
namespace reader_codes {
// A KEYS= or KEYS( statement is malformed, or the KEYS( statements do not
// name exactly the STUB variables.
inline constexpr int bad_keys = 121;
// End of the file before "DATA=", or a NUL byte in the file (the header,
// or a cell of its DATA block: load_code::nul_byte).
inline constexpr int no_data = 180;
// A HIERARCHYLEVELS( value that is not digits: the same number as
// load_code::no_cell_memory, but from the reader.
inline constexpr int bad_hierarchy_levels = 201;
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
