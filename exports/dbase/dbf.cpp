/*
 * Reads and writes dBase III tables through a dbf_file handle. DBFALLOC and DBFLDSET lay out the
 * fields and the record buffer, DBFOPEN picks read, create, update or copy by which names are
 * given, and DBFCLOSE finishes the file. dbf_putfield or DBPRINTF build a record in the handle's
 * buffer, and DBFWREC queues it in a pending block. That block is written at its start position
 * when it fills, when the position moves, and before any read, seek, header write or close.
 * Reading runs the other way: DBFNEXTR loads the record at the current offset into the same
 * buffer, and dbf_getfield or dbscanf take values from it. Closing in write mode derives the
 * record count from the highest byte written, puts an end mark after the last record and writes
 * the header again.
 */
#include "exports/dbase/dbf.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <unistd.h>
#include <utility>

#include "exports/binary/file_library.h"
#include "platform/stream.h"

namespace {

// Messages indexed by the dbf_err codes; the static_assert below keeps table and code list the
// same length, so a new code needs its text here in the same place.
constexpr const char* error_texts[] = {
    "dbfer: invalid error value",
    "DBFALLOC: allocation error dbf_file",
    "DBFALLOC: allocation error: fld_des*[]",
    "DBFALLOC: allocation error: fld_des[0]",
    "DBFALLOC: allocation error: fld_des[i]",
    "DBFALLOC: allocation error: record buffer",
    "DBFCLOSE: seek error, end of file",
    "DBFCLOSE: write error",
    "DBFLDSET: fld_num out of range",
    "DBFLDSET: dec_pos not valid for field, ignored",
    "DBFNEXTR: read error",
    "DBFOPEN: both datafile names are empty",
    "DBFOPEN: error in copy",
    "DBFOPEN: Error opening file",
    "DBFOPEN: Error closing file",
    "DBFOPEN: lseek error",
    "DBFRHDR: read error",
    "DBFRHDR: Not dBase III format",
    "DBFRHDR: allocation error",
    "DBFRHDR: record size check error",
    "DBFRHDR: no <CR> after header",
    "DBFRHDR seek error, end of header",
    "DBFSEEK: Seek past EOF on Input file",
    "DBFWHDR seek error, beginning of file",
    "DBFWHDR: write error",
    "DBFWREC: write error",
    "DBPRINTF: error forming record",
    "DBPRINTF: error writing record",
    "DBFALLOC: too many fields",
    "DBFLDSET: field width out of range",
    "DBFLDSET: record too long",
    "dbf_putfield: fld_num out of range",
    "dbf_putfield: value does not fit field",
    "dbf_putfield: value of wrong type",
};
static_assert(std::size(error_texts) == dbf_err_last + 1);
constexpr library_errors dbf_errors{"DBF", error_texts};

// The byte dBase puts after the last record; DBFCLOSE writes it and open_update steps back over
// it.
constexpr char end_mark = 0x1A;

// Passes the code with this file's table to keep_error and returns its result, so callers can
// write return fail(h, code).
int fail(dbf_file& h, int n) { return keep_error(h, dbf_errors, n); }

// Reads n bytes at pos; the number read (less at the end of the file).
std::size_t read_at(int fd, std::uint64_t pos, void* data, std::size_t n) {
    // A failed seek reads nothing, so callers see it as a short read.
    if (::lseek(fd, static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(-1)) return 0;
    char* p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0) {
            // An interrupted read is retried; any other error or end of file ends the loop with
            // what was read so far.
            if (errno == EINTR) continue;
            break;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// Writes the pending records; a failure is kept as the handle's write error.
bool flush_pending(dbf_file& h) {
    if (h.pending.empty()) return true;
    bool ok = h.fd.is_open() && platform::write_at(h.fd.get(), h.pending_pos, h.pending.data(), h.pending.size());
    // The block is emptied whether or not the write succeeded, so the next record starts a new
    // block at the current offset; the failure lives on only through h.out.
    h.pending.clear();
    if (!ok) h.out.fail(dbf_err_write);
    return ok;
}

// Rebuilds the printf-style format from type, width and decimals: an N field of width 10 with 2
// decimals gets %10.2lf, a C field of width 8 gets %8c; an unknown type keeps its old format.
void rebuild_format(fld_des& f) {
    char buf[32];
    switch (f.type) {
    case 'C':
        std::snprintf(buf, sizeof buf, "%%%uc", static_cast<unsigned>(f.width));
        break;
    case 'D':
    case 'M':
        std::snprintf(buf, sizeof buf, "%%%uld", static_cast<unsigned>(f.width));
        break;
    case 'N':
        std::snprintf(buf, sizeof buf, "%%%u.%ulf", static_cast<unsigned>(f.width),
                      static_cast<unsigned>(f.decimals));
        break;
    case 'L':
    case '*':
        std::snprintf(buf, sizeof buf, "%%c");
        break;
    default:
        return;
    }
    f.format = buf;
}

// Swapping with empty vectors gives their memory back, which clear would not; the file descriptor
// is not touched here.
void release(dbf_file& h) {
    std::vector<fld_des>().swap(h.fields);
    std::vector<char>().swap(h.record);
    std::vector<std::uint8_t>().swap(h.pending);
    h.mode = 0;
}

// The number right-aligned in a field of width characters, with the most
// decimals up to decimals that fit; false when no form fits.
bool put_number(char* field, std::uint32_t width, std::uint32_t decimals, double v) {
    if (!std::isfinite(v) || width == 0) return false;
    char buf[dbf_max_width + 1];
    // "0." plus d decimals already needs d + 2 characters.
    int d = static_cast<int>(std::min<std::uint32_t>(decimals, width >= 2 ? width - 2 : 0));
    // Each pass drops one decimal until to_chars fits in width. Example: width 5, decimals 3,
    // 123.456: 123.456 and 123.46 are too long, 123.5 fits. A minus sign counts toward the width.
    for (; d >= 0; --d) {
        auto r = std::to_chars(buf, buf + width, v, std::chars_format::fixed, d);
        if (r.ec == std::errc()) {
            std::size_t len = static_cast<std::size_t>(r.ptr - buf);
            // Right-aligned: the caller has blanked the field, so spaces stay in front of the
            // digits.
            std::memcpy(field + (width - len), buf, len);
            return true;
        }
    }
    return false;
}

// Writes the digits right-aligned; false, with the field untouched, when they need more than width
// characters. buf holds dbf_max_width characters, the most DBFLDSET lets a field have.
bool put_unsigned(char* field, std::uint32_t width, unsigned long v) {
    char buf[dbf_max_width + 1];
    auto r = std::to_chars(buf, buf + width, v);
    if (r.ec != std::errc()) return false;
    std::size_t len = static_cast<std::size_t>(r.ptr - buf);
    std::memcpy(field + (width - len), buf, len);
    return true;
}

// Copies the text left-aligned, cut at width bytes or at an embedded NUL, whichever comes first;
// the rest keeps the caller's spaces, and nothing marks a cut.
void put_text(char* field, std::uint32_t width, std::string_view text) {
    std::size_t n = std::min<std::size_t>(width, text.size());
    if (const void* nul = std::memchr(text.data(), '\0', n)) n = static_cast<const char*>(nul) - text.data();
    std::memcpy(field, text.data(), n);
}

// Closes the file of a failed opening; null for the caller to return.
dbf_file* close_quietly(dbf_file& h) {
    // Pending records are dropped, not written, since the opening has already failed.
    h.pending.clear();
    h.fd.close();
    h.mode = 0;
    return nullptr;
}

// The fields must already be laid out by DBFALLOC and DBFLDSET, because the header is written from
// them at once; data then starts right after the header.
dbf_file* open_create(dbf_file& h, const std::string& output) {
    h.fd = platform::create_file(output);
    if (!h.fd.is_open()) {
        fail(h, dbf_err_open);
        return nullptr;
    }
    h.mode = 'w';
    if (DBFWHDR(h) != 0) return close_quietly(h);
    h.offset = h.header_length;
    h.data_end = h.offset;
    return &h;
}

// Opens an existing file with the open(2) flags and reads its header; the
// handle is in read mode after it.
dbf_file* open_with_header(dbf_file& h, const std::string& path, int flags) {
    h.fd = platform::open_file(path, flags);
    if (!h.fd.is_open()) {
        fail(h, dbf_err_open);
        return nullptr;
    }
    h.mode = 'r';
    // DBFRHDR replaces the handle's fields and record buffer with those the file describes, so any
    // layout set before is lost.
    if (DBFRHDR(h) != 0) return close_quietly(h);
    return &h;
}

dbf_file* open_read(dbf_file& h, const std::string& input) {
    if (open_with_header(h, input, O_RDONLY) == nullptr) return nullptr;
    h.offset = h.header_length;
    return &h;
}

dbf_file* open_update(dbf_file& h, const std::string& name) {
    if (open_with_header(h, name, O_RDWR) == nullptr) return nullptr;
    int fd = h.fd.get();
    // New records go where the end mark is; a file written without one is
    // appended to, not cut by a byte.
    off_t len = ::lseek(fd, 0, SEEK_END);
    if (len == static_cast<off_t>(-1)) {
        fail(h, dbf_err_open_seek);
        return close_quietly(h);
    }
    std::uint64_t end = static_cast<std::uint64_t>(len);
    char last = 0;
    // Only a byte past the header can be the end mark. Example: header 129, three records of 21
    // and a trailing 0x1A make 193 bytes, and writing resumes at 192.
    if (end > h.header_length && read_at(fd, end - 1, &last, 1) == 1 && last == end_mark) --end;
    if (::lseek(fd, static_cast<off_t>(end), SEEK_SET) == static_cast<off_t>(-1)) {
        fail(h, dbf_err_open_seek);
        return close_quietly(h);
    }
    // data_end starts at the old end, so DBFCLOSE counts old and new records together.
    h.mode = 'w';
    h.offset = end;
    h.data_end = end;
    return &h;
}

dbf_file* open_copy(dbf_file& h, const std::string& input, const std::string& output) {
    // Removing the output first would destroy an input reached by another
    // name; copying a file onto itself and going on is updating it.
    if (platform::same_file(input, output)) return open_update(h, input);
    if (open_with_header(h, input, O_RDONLY) == nullptr) return nullptr;
    // The input descriptor is taken out of the handle so open_create can put the new file there;
    // the handle keeps the input's layout, header template and record count, and the new header is
    // written with them.
    platform::file_descriptor source = std::move(h.fd);
    h.mode = 0;
    if (open_create(h, output) == nullptr) {
        fail(h, dbf_err_open_copy);
        return nullptr;
    }
    // The count comes from the input header; an input shorter than it says stops the copy with an
    // error.
    for (std::uint32_t k = 0; k < h.record_count; ++k) {
        std::uint64_t pos = h.header_length + std::uint64_t(k) * h.record_length;
        if (read_at(source.get(), pos, h.record.data(), h.record_length) != h.record_length ||
            DBFWREC(h) != 0) {
            fail(h, dbf_err_open_copy);
            return close_quietly(h);
        }
    }
    if (!source.close()) {
        fail(h, dbf_err_open_close);
        return close_quietly(h);
    }
    return &h;
}

// Resets the handle for n fields and a b-byte record: header_length is 32 bytes of file header, 32
// per field and one terminator byte, so n = 3 gives 129. record_length starts at 1, the deletion
// flag, and grows as DBFLDSET sets widths.
bool fill_defaults(dbf_file& h, int n, std::size_t b) {
    h.version = 3;
    h.record_count = 0;
    h.record_length = 1;
    h.header_length = 32u * static_cast<std::uint32_t>(n + 1) + 1u;
    h.field_count = static_cast<std::uint32_t>(n);
    h.deletion_field = 0;
    h.default_logical = 0;
    h.header_template.fill(0);
    // stage names the allocation under way so the error tells which failed; the vectors are built
    // aside and moved in only when all succeed, so a failure keeps the old ones while the counts
    // above are already reset.
    int stage = dbf_err_alloc_table;
    try {
        std::vector<fld_des> fields;
        fields.reserve(static_cast<std::size_t>(n) + 1);
        stage = dbf_err_alloc_field0;
        // Field 0 is the one-byte deletion flag at the start of each record; DBFWHDR writes no
        // descriptor for it.
        fld_des& f0 = fields.emplace_back();
        f0.name = "deleted?";
        f0.type = '*';
        f0.width = 1;
        f0.offset = 0;
        stage = dbf_err_alloc_field;
        for (int i = 1; i <= n; ++i) {
            fld_des& f = fields.emplace_back();
            // Byte 20 of each new field's descriptor, index 2 of reserved2 since reserved2 starts
            // at byte 18, is set to 1.
            f.reserved2[20 - 18] = 1;
        }
        stage = dbf_err_alloc_buffer;
        // One byte beyond the record length, filled with spaces; b = 0 still gives two bytes.
        std::vector<char> record(std::max<std::size_t>(b, 1) + 1, ' ');
        h.fields = std::move(fields);
        h.record = std::move(record);
    } catch (const std::bad_alloc&) {
        fail(h, stage);
        return false;
    } catch (const std::length_error&) {
        fail(h, stage);
        return false;
    }
    return true;
}

}  // namespace

const char* dbfer(int n) { return library_error_text(dbf_errors, n); }

int dbf_error(int n) { return report_library_error(dbf_errors, n); }

// Range and allocation failures go to dbf_error here, as there is no handle yet to keep them in.
std::unique_ptr<dbf_file> DBFALLOC(int n, std::size_t b) {
    if (n < 0 || n > dbf_max_fields) {
        dbf_error(dbf_err_too_many_fields);
        return nullptr;
    }
    std::unique_ptr<dbf_file> h;
    try {
        h = std::make_unique<dbf_file>();
    } catch (const std::bad_alloc&) {
        dbf_error(dbf_err_alloc_handle);
        return nullptr;
    }
    if (!fill_defaults(*h, n, b)) return nullptr;
    return h;
}

// Reuses an existing handle, as DBFRHDR does; its old fields are replaced.
dbf_file* DBFALLOC(dbf_file& h, int n, std::size_t b) {
    if (n < 0 || n > dbf_max_fields) {
        fail(h, dbf_err_too_many_fields);
        return nullptr;
    }
    return fill_defaults(h, n, b) ? &h : nullptr;
}

// Sets field i, 1 to field_count; an empty name, a type of 0, or a negative width or decimals
// leave that part as it is. A name is cut at dbf_max_name characters or at a NUL.
int DBFLDSET(dbf_file& h, int i, std::string_view name, char type, int width, int decimals) {
    if (i < 1 || static_cast<std::uint32_t>(i) > h.field_count ||
        static_cast<std::size_t>(i) >= h.fields.size())
        return fail(h, dbf_err_field_range);
    fld_des& f = h.fields[static_cast<std::size_t>(i)];
    int rc = 0;
    if (!name.empty()) {
        std::string_view n = name.substr(0, dbf_max_name);
        if (std::size_t nul = n.find('\0'); nul != std::string_view::npos) n = n.substr(0, nul);
        f.name.assign(n);
    }
    if (type != 0) f.type = type;
    // Checked against the type after any new type is set, so one call can make a field N and give
    // its decimals.
    if (decimals >= 0) {
        if (decimals > 0 && f.type != 'N')
            dbf_error(dbf_err_decimals);  // only reported; the call goes on
        else if (decimals > 255)
            rc = fail(h, dbf_err_width);
        else
            f.decimals = static_cast<std::uint8_t>(decimals);
    }
    if (width >= 0) {
        if (static_cast<unsigned>(width) > dbf_max_width) {
            rc = fail(h, dbf_err_width);
        } else {
            // A width change moves each later field by the difference. Example: record_length 11,
            // field 2 going from 4 to 6: delta 2, length 13, fields 3 onward shift by 2 bytes.
            std::int64_t delta = std::int64_t(width) - std::int64_t(f.width);
            std::int64_t length = std::int64_t(h.record_length) + delta;
            if (length > std::int64_t(dbf_max_record_length)) {
                rc = fail(h, dbf_err_record_too_long);
            } else {
                // The buffer only grows, keeping one byte beyond the record; a failed resize
                // leaves the width and record length unchanged.
                if (h.record.size() < static_cast<std::size_t>(length) + 1) {
                    try {
                        h.record.resize(static_cast<std::size_t>(length) + 1, ' ');
                    } catch (const std::bad_alloc&) {
                        // Rebuilt before the early return so a type or decimals set above still
                        // show in the format.
                        rebuild_format(f);
                        return fail(h, dbf_err_alloc_buffer);
                    }
                }
                f.width = static_cast<std::uint32_t>(width);
                h.record_length = static_cast<std::uint32_t>(length);
                for (std::size_t k = static_cast<std::size_t>(i) + 1; k < h.fields.size(); ++k)
                    h.fields[k].offset = static_cast<std::uint32_t>(std::int64_t(h.fields[k].offset) + delta);
            }
        }
    }
    // rc holds the last failure of the call; parts that passed are applied even when another
    // failed.
    rebuild_format(f);
    return rc;
}

// Only input reads, only output creates, equal names update, different names copy and then append.
// A previous file in the handle is closed without writing its pending records or header, so
// DBFCLOSE comes first.
dbf_file* DBFOPEN(dbf_file& h, const std::string& input, const std::string& output) {
    if (input.empty() && output.empty()) {
        fail(h, dbf_err_open_names);
        return nullptr;
    }
    h.fd.close();
    h.mode = 0;
    h.pending.clear();
    h.out.clear_error();
    if (output.empty()) return open_read(h, input);
    if (input.empty()) return open_create(h, output);
    if (input == output) return open_update(h, input);
    return open_copy(h, input, output);
}

int DBFRHDR(dbf_file& h) {
    unsigned char head[32];
    int fd = h.fd.get();
    if (read_at(fd, 0, head, sizeof head) != sizeof head) return fail(h, dbf_err_header_read);
    // Only the low seven bits must be 3, so a version byte with its top bit set passes too; it is
    // kept as read.
    if ((head[0] & 0x7F) != 3) return fail(h, dbf_err_not_dbase);
    std::uint32_t header_length = get_u16(head + 8);
    std::uint32_t record_length = get_u16(head + 10);
    if (header_length < 33) return fail(h, dbf_err_not_dbase);
    // The header length gives the field count: 129 / 32 − 1 = 3; the terminator byte is lost in
    // the division.
    int n = static_cast<int>(header_length / 32) - 1;
    // record_length goes back to 1 here and is rebuilt by the DBFLDSET calls below.
    if (DBFALLOC(h, n, record_length) == nullptr) return fail(h, dbf_err_header_alloc);
    h.version = head[0];
    h.record_count = get_u32(head + 4);
    std::copy(std::begin(head), std::end(head), h.header_template.begin());
    for (int i = 1; i <= n; ++i) {
        unsigned char d[32];
        if (read_at(fd, 32u * static_cast<unsigned>(i), d, sizeof d) != sizeof d)
            return fail(h, dbf_err_header_read);
        std::size_t len = 0;
        while (len < dbf_max_name && d[len] != 0) ++len;
        std::string name(reinterpret_cast<const char*>(d), len);
        char type = static_cast<char>(d[11]);
        // A type byte of 0 becomes a space, since DBFLDSET reads 0 as leave as it is. Its result
        // is not checked; the record-length comparison after the loop rejects widths that do not
        // add up.
        DBFLDSET(h, i, name, type == 0 ? ' ' : type, d[16], d[17]);
        fld_des& f = h.fields[static_cast<std::size_t>(i)];
        // Bytes DBFLDSET has no part for are kept so DBFWHDR writes them back unchanged.
        std::copy(d + 12, d + 16, f.reserved1.begin());
        std::copy(d + 18, d + 32, f.reserved2.begin());
    }
    if (h.record_length != record_length) return fail(h, dbf_err_record_size);
    unsigned char cr = 0;
    // The terminator follows the last descriptor, at 32 × (n + 1).
    if (read_at(fd, 32u * static_cast<unsigned>(n + 1), &cr, 1) != 1) return fail(h, dbf_err_header_read);
    if (cr != 0x0D) return fail(h, dbf_err_no_cr);
    if (::lseek(fd, static_cast<off_t>(header_length), SEEK_SET) == static_cast<off_t>(-1))
        return fail(h, dbf_err_header_seek);
    // The file's own header length replaces the computed one, so records are found where the file
    // says they start.
    h.header_length = header_length;
    h.offset = header_length;
    return 0;
}

int DBFWHDR(dbf_file& h) {
    // A failed flush is recorded, but the header is still written.
    if (!flush_pending(h)) fail(h, dbf_err_write);
    int fd = h.fd.get();
    if (!h.fd.is_open() || ::lseek(fd, 0, SEEK_SET) == static_cast<off_t>(-1))
        return fail(h, dbf_err_whdr_seek);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<std::uint8_t> head;
    head.reserve(h.header_length);
    byte_writer w(head);
    w.u8(h.version);
    // tm_year counts from 1900, as the header's year byte does; only its low byte is kept.
    w.u8(static_cast<std::uint8_t>(local.tm_year & 0xFF));
    w.u8(static_cast<std::uint8_t>(local.tm_mon + 1));
    w.u8(static_cast<std::uint8_t>(local.tm_mday));
    w.u32(h.record_count);
    w.u16(static_cast<std::uint16_t>(h.header_length));
    w.u16(static_cast<std::uint16_t>(h.record_length));
    // The rest of the first 32 bytes as the file read had them.
    w.bytes(h.header_template.data() + 12, h.header_template.size() - 12);
    // One 32-byte descriptor per field from field 1, stopping before the header length would be
    // passed.
    for (std::size_t i = 1; i < h.fields.size() && head.size() + 32 <= h.header_length; ++i) {
        const fld_des& f = h.fields[i];
        std::size_t n = std::min(f.name.size(), dbf_max_name);
        w.bytes(f.name.data(), n);
        w.fill(0, dbf_max_name - n);
        w.u8(static_cast<std::uint8_t>(f.type));
        w.bytes(f.reserved1.data(), f.reserved1.size());
        w.u8(static_cast<std::uint8_t>(f.width));
        w.u8(f.decimals);
        w.bytes(f.reserved2.data(), f.reserved2.size());
    }
    // The terminator goes in only if a byte is left; a longer header is zero-filled to exactly
    // header_length.
    if (head.size() < h.header_length) w.u8(0x0D);
    head.resize(h.header_length, 0);
    if (!platform::write_at(fd, 0, head.data(), head.size())) {
        h.out.fail(dbf_err_whdr_write);
        return fail(h, dbf_err_whdr_write);
    }
    return 0;
}

int DBFWREC(dbf_file& h) {
    if (h.mode != 'w' || !h.fd.is_open()) return fail(h, dbf_err_write);
    // The pending block must stay one run from pending_pos: after a seek moves the offset, the
    // block is written first and a new one begins at the offset.
    if (!h.pending.empty() && h.pending_pos + h.pending.size() != h.offset && !flush_pending(h))
        return fail(h, dbf_err_write);
    if (h.pending.empty()) h.pending_pos = h.offset;
    // Takes the record as it stands in the buffer, which dbf_putfield or DBPRINTF fill.
    h.out.bytes(h.record.data(), h.record_length);
    h.offset += h.record_length;
    // data_end keeps the highest byte written, so rewriting an earlier record after a seek does
    // not shrink the count DBFCLOSE derives.
    h.data_end = std::max(h.data_end, h.offset);
    if (h.pending.size() >= library_block_size && !flush_pending(h)) return fail(h, dbf_err_write);
    return 0;
}

int DBFNEXTR(dbf_file& h) {
    if (!h.fd.is_open()) return fail(h, dbf_err_next_read);
    // Only read mode stops at the header's record count with -1; in write mode a read past the end
    // fails as a short read.
    if (h.mode == 'r' && h.offset >= h.header_length + std::uint64_t(h.record_count) * h.record_length)
        return -1;
    // Queued records are written first, so a record written in update mode can be read back.
    if (!flush_pending(h)) return fail(h, dbf_err_write);
    if (read_at(h.fd.get(), h.offset, h.record.data(), h.record_length) != h.record_length)
        return fail(h, dbf_err_next_read);
    h.offset += h.record_length;
    return 0;
}

int dbf_read_record(dbf_file& h) { return DBFNEXTR(h); }

int DBFSEEK(dbf_file& h, long n) {
    // Outside write mode n must be below record_count; in write mode any n from 0 is taken. Record
    // 2 with header 129 and 21-byte records is at 129 + 42 = 171.
    if (n < 0 || (h.mode != 'w' && static_cast<unsigned long>(n) >= h.record_count)) return -1;
    std::uint64_t pos = h.header_length + std::uint64_t(n) * h.record_length;
    if (!flush_pending(h)) fail(h, dbf_err_write);
    if (!h.fd.is_open() || ::lseek(h.fd.get(), static_cast<off_t>(pos), SEEK_SET) == static_cast<off_t>(-1))
        return fail(h, dbf_err_seek_past_end);
    h.offset = pos;
    return 0;
}

int DBFCLOSE(dbf_file& h) {
    // A handle with no open file returns its kept error; its buffers are freed either way.
    if (!h.fd.is_open()) {
        int rc = h.error;
        release(h);
        return rc;
    }
    int rc = 0;
    // Only the first failure is returned; later steps still run.
    auto note = [&rc](int n) {
        if (rc == 0) rc = n;
    };
    if (h.mode == 'w') {
        if (!flush_pending(h)) fail(h, dbf_err_write);
        // An earlier write failure kept in h.out comes before anything failing later.
        note(h.out.error());
        std::uint64_t end = h.data_end;
        if (::lseek(h.fd.get(), static_cast<off_t>(end), SEEK_SET) == static_cast<off_t>(-1)) {
            note(fail(h, dbf_err_close_seek));
        } else {
            // Header 129, record length 21 and data_end 192 give 63 / 21 = 3 records; a partial
            // record is not counted.
            h.record_count =
                static_cast<std::uint32_t>((end - h.header_length) / std::max<std::uint32_t>(h.record_length, 1));
            // The end mark follows the last record, and the header is rewritten after it so it
            // carries the new count.
            if (!platform::write_at(h.fd.get(), end, &end_mark, 1)) note(fail(h, dbf_err_close_write));
            if (int w = DBFWHDR(h); w != 0) note(w);
        }
    }
    bool closed = h.fd.close();
    if (!closed) {
        if (h.mode == 'w')
            note(fail(h, dbf_err_close_write));
        else
            note(h.error);
    }
    release(h);
    return rc;
}

// Puts one value into field i of the record buffer, i = 0 being the deletion flag. The field is
// blanked first, so a value of the wrong type or one too wide leaves spaces.
int dbf_putfield(dbf_file& h, int typed, int i, const dbf_value& value) {
    if (i < 0 || static_cast<std::uint32_t>(i) > h.field_count ||
        static_cast<std::size_t>(i) >= h.fields.size())
        return fail(h, dbf_err_put_range);
    const fld_des& f = h.fields[static_cast<std::size_t>(i)];
    char* field = h.record.data() + f.offset;
    // Blanking field 1 reaches back one byte to the deletion flag.
    if (i == 1)
        std::memset(field - 1, ' ', f.width + 1);
    else
        std::memset(field, ' ', f.width);
    // Untyped puts treat every field as text.
    char type = typed ? f.type : 'C';
    switch (type) {
    case 'C':
    case 'D':
        if (auto* text = std::get_if<std::string_view>(&value)) {
            put_text(field, f.width, *text);
            return 0;
        }
        return fail(h, dbf_err_value_type);
    case '*':
    case 'L':
        // A nonzero char marks the record deleted with '*' or, for a logical field, true with 'T'.
        if (auto* c = std::get_if<char>(&value)) {
            *field = type == '*' ? (*c ? '*' : ' ') : (*c ? 'T' : 'F');
            return 0;
        }
        return fail(h, dbf_err_value_type);
    case 'M':
        if (auto* u = std::get_if<unsigned long>(&value)) {
            // Zero leaves the memo field blank; other numbers go in as right-aligned digits.
            if (*u == 0 || put_unsigned(field, f.width, *u)) return 0;
            return fail(h, dbf_err_no_fit);
        }
        return fail(h, dbf_err_value_type);
    case 'N': {
        double v;
        // An unsigned long is taken for an N field too, converted to double.
        if (auto* d = std::get_if<double>(&value))
            v = *d;
        else if (auto* u = std::get_if<unsigned long>(&value))
            v = static_cast<double>(*u);
        else
            return fail(h, dbf_err_value_type);
        if (put_number(field, f.width, f.decimals, v)) return 0;
        return fail(h, dbf_err_no_fit);
    }
    default:
        // A field of unknown type stays blank, and the call succeeds.
        return 0;
    }
}

// Copies field i of the record buffer to the variant's target, whose pointer type must match the
// field type, or be std::string* when typed is 0.
int dbf_getfield(dbf_file& h, int typed, int i, const dbf_target& target) {
    if (i < 0 || static_cast<std::uint32_t>(i) > h.field_count ||
        static_cast<std::size_t>(i) >= h.fields.size())
        return fail(h, dbf_err_put_range);
    const fld_des& f = h.fields[static_cast<std::size_t>(i)];
    const char* field = h.record.data() + f.offset;
    std::string_view text(field, f.width);
    char type = typed ? f.type : 'C';
    auto store_flag = [&](int v) {
        if (auto* p = std::get_if<int*>(&target)) {
            **p = v;
            return 0;
        }
        if (auto* p = std::get_if<char*>(&target)) {
            **p = static_cast<char>(v);
            return 0;
        }
        return fail(h, dbf_err_value_type);
    };
    switch (type) {
    case 'C':
    case 'D':
        if (auto* p = std::get_if<std::string*>(&target)) {
            std::size_t end = text.find_last_not_of(' ');
            (*p)->assign(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
            return 0;
        }
        return fail(h, dbf_err_value_type);
    case '*':
        // The deletion flag comes from the first record byte, whichever field was asked for.
        return store_flag(h.record[0] == '*' ? 1 : 0);
    case 'L': {
        char c = text.empty() ? ' ' : text[0];
        // A letter that is neither true nor false, a blank included, gives default_logical, which
        // fill_defaults sets to 0.
        int v = h.default_logical;
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') v = 1;
        if (c == 'N' || c == 'n' || c == 'F' || c == 'f') v = 0;
        return store_flag(v);
    }
    case 'M':
        if (auto* p = std::get_if<unsigned long*>(&target)) {
            // Only the first 10 characters count; a blank field gives 0.
            std::string digits(text.substr(0, 10));
            **p = digits.find_first_not_of(' ') == std::string::npos ? 0 : std::strtoul(digits.c_str(), nullptr, 10);
            return 0;
        }
        return fail(h, dbf_err_value_type);
    case 'N':
        if (auto* p = std::get_if<double*>(&target)) {
            // Copied so strtod stops at the field's end: a field "  42" before a field "17" would
            // otherwise read 4217. A blank or unreadable field gives 0.
            std::string digits(text);
            **p = std::strtod(digits.c_str(), nullptr);
            return 0;
        }
        return fail(h, dbf_err_value_type);
    default:
        return 0;
    }
}

// With deletion_field set, values[0] is the flag and the fields follow; otherwise values start at
// field 1. Example: 3 fields, deletion_field 0: values[0] to [2] go to fields 1 to 3. Extra values
// are ignored.
int DBPRINTF(dbf_file& h, std::span<const dbf_value> values) {
    std::size_t first = h.deletion_field ? 0 : 1;
    std::size_t count = h.field_count + 1 - first;
    // Too few values fail before any field is touched.
    if (values.size() < count) {
        return fail(h, dbf_err_printf_form);
    }
    // Field 1 also blanks the deletion flag, so the flag is put last.
    for (std::size_t i = 1; i <= h.field_count; ++i)
        if (dbf_putfield(h, 1, static_cast<int>(i), values[i - first]) != 0) return fail(h, dbf_err_printf_form);
    if (first == 0 && dbf_putfield(h, 1, 0, values[0]) != 0) return fail(h, dbf_err_printf_form);
    if (DBFWREC(h) != 0) return fail(h, dbf_err_printf_write);
    return 0;
}

int DBPRINTF(dbf_file& h, std::initializer_list<dbf_value> values) {
    return DBPRINTF(h, std::span<const dbf_value>(values.begin(), values.size()));
}

// Deleted records are skipped only when deletion_field is set, and then the flag is the first
// target. Returns the number of targets filled, at most one per field, or -1 at the end of the
// file or on any failure.
int dbscanf(dbf_file& h, std::span<const dbf_target> targets) {
    for (;;) {
        if (DBFNEXTR(h) != 0) return -1;
        if (!(h.deletion_field && h.record[0] == '*')) break;
    }
    int stored = 0;
    std::size_t first = h.deletion_field ? 0 : 1;
    for (std::size_t i = first, t = 0; i <= h.field_count && t < targets.size(); ++i, ++t) {
        if (dbf_getfield(h, 1, static_cast<int>(i), targets[t]) != 0) return -1;
        ++stored;
    }
    return stored;
}

int dbscanf(dbf_file& h, std::initializer_list<dbf_target> targets) {
    return dbscanf(h, std::span<const dbf_target>(targets.begin(), targets.size()));
}
