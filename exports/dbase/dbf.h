// dBase III data files: a handle with its field table; creating a file,
// reading one, updating one in place or copying one; the header and the
// records; numbered error lines sent to the message sink.
//
// Writing a file takes five steps:
//
//     auto h = DBFALLOC(n, record_length);        // null: allocation error
//     DBFLDSET(*h, 1, "NAME", 'C', 20, 0);        // fields 1..n, in order
//     DBFLDSET(*h, 2, "VALUE", 'N', 10, 2);
//     if (!DBFOPEN(*h, "", path)) ...;            // file not created
//     for each record:
//         dbf_putfield(*h, 0, 1, text);           // untyped: a text
//         dbf_putfield(*h, 1, 2, 3.25);           // typed by the field
//         DBFWREC(*h);
//     int rc = DBFCLOSE(*h);                      // 0, or the first error
//
// Every failing operation keeps its number in the handle's error field,
// sends "\n*** DBF error N - TEXT\n" to the thread's message sink
// (platform/messages.h; never standard output) and returns N
// (DBFALLOC and DBFOPEN return null instead).
//
// The format's limits are enforced: at most 2046 fields (the header length
// is 16-bit), field widths up to 255 (one byte in the descriptor), records
// up to 65535 bytes, field names of at most 11 characters. A number that is
// too wide for its field is written with fewer decimals when that makes it
// fit and refused (the field stays blank) when even its integer part does
// not fit; it is never cut.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exports/binary/byte_writer.h"
#include "platform/file_descriptor.h"

// Error numbers; dbfer gives the text of each.
inline constexpr int dbf_err_alloc_handle = 1;
inline constexpr int dbf_err_alloc_table = 2;
inline constexpr int dbf_err_alloc_field0 = 3;
inline constexpr int dbf_err_alloc_field = 4;
inline constexpr int dbf_err_alloc_buffer = 5;
inline constexpr int dbf_err_close_seek = 6;
inline constexpr int dbf_err_close_write = 7;
inline constexpr int dbf_err_field_range = 8;
inline constexpr int dbf_err_decimals = 9;
inline constexpr int dbf_err_next_read = 10;
inline constexpr int dbf_err_open_names = 11;
inline constexpr int dbf_err_open_copy = 12;
inline constexpr int dbf_err_open = 13;
inline constexpr int dbf_err_open_close = 14;
inline constexpr int dbf_err_open_seek = 15;
inline constexpr int dbf_err_header_read = 16;
inline constexpr int dbf_err_not_dbase = 17;
inline constexpr int dbf_err_header_alloc = 18;
inline constexpr int dbf_err_record_size = 19;
inline constexpr int dbf_err_no_cr = 20;
inline constexpr int dbf_err_header_seek = 21;
inline constexpr int dbf_err_seek_past_end = 22;
inline constexpr int dbf_err_whdr_seek = 23;
inline constexpr int dbf_err_whdr_write = 24;
inline constexpr int dbf_err_write = 25;
inline constexpr int dbf_err_printf_form = 26;
inline constexpr int dbf_err_printf_write = 27;
inline constexpr int dbf_err_too_many_fields = 28;
inline constexpr int dbf_err_width = 29;
inline constexpr int dbf_err_record_too_long = 30;
inline constexpr int dbf_err_put_range = 31;
inline constexpr int dbf_err_no_fit = 32;
inline constexpr int dbf_err_value_type = 33;
inline constexpr int dbf_err_last = 33;

// The format's limits.
inline constexpr int dbf_max_fields = 2046;  // 32 x (n + 1) + 1 must fit 16 bits
inline constexpr unsigned dbf_max_width = 255;
inline constexpr std::uint32_t dbf_max_record_length = 65535;
inline constexpr std::size_t dbf_max_name = 11;

// The header's language driver byte: the code page of the file's texts,
// by which readers decode them. A handle writes the byte of its header
// template (0 in a new one).
inline constexpr std::size_t dbf_language_driver = 29;
inline constexpr std::uint8_t dbf_driver_cp850 = 0x02;
inline constexpr std::uint8_t dbf_driver_cp1252 = 0x03;

// One field. The first group mirrors the field's 32-byte descriptor.
struct fld_des {
    std::string name = "***NULL***";  // at most 11 characters
    char type = ' ';  // 'C', 'N', 'L', 'D', 'M', '*' (deletion flag), ' ' (not set)
    std::array<std::uint8_t, 4> reserved1{};   // descriptor bytes 12-15
    std::uint8_t decimals = 0;
    std::array<std::uint8_t, 14> reserved2{};  // descriptor bytes 18-31
    std::uint32_t width = 0;
    std::uint32_t offset = 1;   // place of the field in the record
    std::string format = "%c";  // the printf form of the field's values
};

// One open file.
struct dbf_file {
    platform::file_descriptor fd;
    char mode = 0;  // 'r' read, 'w' write (also update and copy); 0 not open
    std::uint8_t version = 3;
    int error = 0;  // last error number
    std::uint32_t record_count = 0;
    std::uint64_t offset = 0;  // current byte offset in the file
    std::uint32_t header_length = 33;
    std::uint32_t record_length = 1;  // the deletion-flag byte included
    std::uint32_t field_count = 0;    // field 0 not counted
    std::vector<char> record;         // record buffer, blank-filled
    std::uint8_t deletion_field = 0;  // 1: the formatted record functions
                                      // handle field 0, readers skip deleted
    std::uint8_t default_logical = 0; // what an unrecognised logical reads as
    std::array<std::uint8_t, 32> header_template{};
    std::vector<fld_des> fields;  // field_count + 1 entries; [0] the deletion flag

    // Writing: records are collected here and written in large blocks;
    // pending_pos is the file offset of the first pending byte.
    std::vector<std::uint8_t> pending;
    std::uint64_t pending_pos = 0;
    // End of the last record, where the end mark goes at closing.
    std::uint64_t data_end = 0;
    // Writes the pending records and keeps the first write error, returned
    // again by DBFCLOSE so that a full disk is never reported as success.
    byte_writer out{pending};
};

// A value for dbf_putfield and DBPRINTF: a text ('C', 'D', untyped), a
// char ('*', 'L'), a memo block number ('M') or a number ('N').
using dbf_value = std::variant<std::string_view, char, unsigned long, double>;
// Where dbf_getfield and dbscanf store a field: a text ('C', 'D', untyped),
// a flag ('*', 'L': int or char), a memo block number ('M'), a number ('N').
using dbf_target = std::variant<std::string*, char*, int*, unsigned long*, double*>;

// A new handle for n fields with a record buffer of at least b + 1 bytes;
// null on an allocation error (1 to 5) or more than 2046 fields (28).
std::unique_ptr<dbf_file> DBFALLOC(int n, std::size_t b);
// The same defaults filled into an existing handle; its file, mode, error
// and offset stay. The handle, or null.
dbf_file* DBFALLOC(dbf_file& h, int n, std::size_t b);

// Sets field i (1..field count): a non-empty name (first 11 characters), a
// non-zero type, decimals of 0 or more ('N' only, else error 9 and ignored),
// a width of 0 or more (later fields move). 0, or 8 (i out of range),
// 29 (width above 255 or decimals above 255, value kept), 30 (record would
// exceed 65535 bytes, width kept).
int DBFLDSET(dbf_file& h, int i, std::string_view name, char type, int width, int decimals);

// input and output both empty: error 11. Output empty: read. Input empty:
// create. Both equal, or naming the same file: update in place (appends
// after the last record). Otherwise copy input to output and go on writing
// the output. The handle, or null when the file cannot be opened or created
// (13) or any other step fails.
dbf_file* DBFOPEN(dbf_file& h, const std::string& input, const std::string& output);

int DBFRHDR(dbf_file& h);
int DBFWHDR(dbf_file& h);
// Writes the record buffer at the current offset: 0 or 25.
int DBFWREC(dbf_file& h);
// Reads the next record into the buffer: 0, 10 on a short read, -1 after
// the last record of a file opened for reading.
int DBFNEXTR(dbf_file& h);
int dbf_read_record(dbf_file& h);
// Moves to record n: 0, 22 when the seek fails, -1 past the last record in
// read mode.
int DBFSEEK(dbf_file& h, long n);
// Ends the file (record count, end mark, header) in write mode, closes it
// and releases the fields and buffers. 0, or the first error of the
// handle's writes or of the closing steps (6, 7, 23, 24, 25); for a handle
// that was never opened, its error number.
int DBFCLOSE(dbf_file& h);

// Field i of the record buffer. typed 0 takes a text whatever the type;
// typed 1 takes the value the field's type asks for. 0, or 31 (no such
// field), 32 (value does not fit, field left blank), 33 (wrong kind of
// value, field left blank).
int dbf_putfield(dbf_file& h, int typed, int i, const dbf_value& value);
// The characters of v in a number field with decimals decimals (fixed
// notation, as dbf_putfield writes it when the field is wide enough); 0
// for NaN and the infinities, which no field holds.
std::size_t dbf_number_width(double v, unsigned decimals);

// Field i of the record buffer into target; 0, 31 or 33.
int dbf_getfield(dbf_file& h, int typed, int i, const dbf_target& target);

// One record from values (fields 1..n, or 0..n with the deletion-field
// switch), written at once: 0, 26 (too few values or a field refused, no
// record written) or 27 (write error).
int DBPRINTF(dbf_file& h, std::span<const dbf_value> values);
int DBPRINTF(dbf_file& h, std::initializer_list<dbf_value> values);
// The next record (deleted ones skipped with the deletion-field switch)
// into targets: the number of fields stored, -1 on an error or at the end.
int dbscanf(dbf_file& h, std::span<const dbf_target> targets);
int dbscanf(dbf_file& h, std::initializer_list<dbf_target> targets);

// Sends the error line to the message sink; returns n.
int dbf_error(int n);
// The text of error n (entry 0 for an unknown number).
const char* dbfer(int n);
