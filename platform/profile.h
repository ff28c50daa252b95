// Private-profile INI files: the query files, the notes index files of the
// exports, the Global section and the INI files of single exports.
//
// Behaviour the callers rely on:
// - Section and key names are compared without regard to case; names and
//   values are trimmed of blanks and TABs; a value enclosed in a matching
//   pair of double or single quotes loses them.
// - A value is cut to the buffer size less one character.
// - The default is returned only for an absent key (or an absent section or
//   file); a key with an empty value gives the empty text.
// - A UTF-8 byte order mark before the first line is no part of it: the
//   first section is found behind it, and a write keeps the mark.
// - A missing file reads as empty; writing creates it.
// - Relative paths resolve against the current directory.
// - Parsed files are cached; a cached file is checked against the file on
//   disk (size, time and identity) before use, and every write drops it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class stream;

struct parsed_profile;

// Copies the value (or the default) into buffer, cut to size - 1
// characters, NUL-terminated; returns the number of characters copied.
// With size 0 nothing is written and 0 is returned.
int get_private_profile_string(const char* section, const char* key, const char* default_value,
                               char* buffer, std::size_t size, const char* path);

// The same as a string: the value cut to limit - 1 characters.
std::string profile_string(std::string_view section, std::string_view key,
                           std::string_view default_value, std::size_t limit,
                           const std::string& path);

// A file read once, for a caller that looks up thousands of keys of a
// file that does not change meanwhile (a section per region of a map):
// each lookup answers as profile_string does, without a look at the file
// on disk.
class profile_snapshot {
public:
    profile_snapshot() = default;
    explicit profile_snapshot(const std::string& path);
    ~profile_snapshot();
    std::string get(std::string_view section, std::string_view key, std::string_view default_value,
                    std::size_t limit) const;
    // The value cut as get cuts it; none for an absent key (or section or
    // file), where get gives the default.
    std::optional<std::string> find(std::string_view section, std::string_view key, std::size_t limit) const;

private:
    std::shared_ptr<const parsed_profile> parsed_;
};

// An INI file that a run reads besides its input (a label, code, series,
// coordinates, host or value-set file): read once, at its first lookup,
// and every lookup of the run answered from that reading as
// profile_string answers (a missing or unreadable file reads as empty). A
// file of thousands of keys is thus read once, and a run that looks
// nothing up never reads it.
//
// A path converts to one, so that a reader that takes a side_ini is called
// with a path (one reading for that call) or with its run's (one reading
// for the run). One run's: lookups read it in place, so threads do not
// share one.
class side_ini {
public:
    side_ini() = default;
    explicit side_ini(std::string path) : path_(std::move(path)) {}
    std::string get(std::string_view section, std::string_view key, std::string_view default_value,
                    std::size_t limit) const {
        return reading().get(section, key, default_value, limit);
    }
    std::optional<std::string> find(std::string_view section, std::string_view key, std::size_t limit) const {
        return reading().find(section, key, limit);
    }

private:
    const profile_snapshot& reading() const;

    std::string path_;
    mutable std::optional<profile_snapshot> read_;
};

// The value read as a decimal number by c_number (platform/decimal.h:
// leading white space, an optional sign, the leading digits, stopped at the
// limits of int); the default for an absent or empty key; 0 for a value
// without digits.
int get_private_profile_int(const char* section, const char* key, int default_value,
                            const char* path);

// Writes key=value into section, creating the file, the section or the key
// as needed. A null value deletes the key; a null key deletes the section.
// Returns false when the file cannot be written.
bool write_private_profile_string(const char* section, const char* key, const char* value,
                                  const char* path);

// Reads and parses the file at path into the cache, so that the lookups
// that follow find it there; false when it is no regular file or cannot be
// read (it then reads as empty).
bool profile_file_readable(const std::string& path);

// Names of the sections of a file in file order (for the value-set folders).
std::vector<std::string> profile_section_names(const std::string& path);
// Keys of one section in file order.
std::vector<std::string> profile_section_keys(const std::string& path, std::string_view section);

// A section that a file names more than once (in any letter case), with
// the lines (from 1) that name it: only the keys under the first of them
// are read.
struct repeated_section {
    std::string name;  // as the first of them writes it
    std::vector<std::size_t> lines;
};
std::vector<repeated_section> profile_repeated_sections(const std::string& path);

// One INI file built in memory and written in one pass, for files that are
// written whole (notes index files): sections and keys in insertion order,
// a later set of the same key replacing the earlier value.
class profile_builder {
public:
    void set(std::string_view section, std::string_view key, std::string_view value);
    // Writes the file (replacing it) and drops its cache entry.
    bool write(const std::string& path) const;
    // Writes the sections and keys to a stream opened in binary mode.
    void write_to(stream& out) const;
    bool has(std::string_view section, std::string_view key) const;
    std::string get(std::string_view section, std::string_view key) const;

private:
    struct section_entry {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        bool indexed = false;  // its keys are in by_key_
    };
    // The entry of key in section s, or npos.
    std::size_t find_key(std::size_t s, std::string_view key) const;

    std::vector<section_entry> sections_;
    // Case-folded section name -> index in sections_.
    std::unordered_map<std::string, std::size_t> by_section_;
    // Case-folded section name, "\n", case-folded key -> index in the
    // section's entries, for sections with many keys; a few keys are
    // searched in place, which keeps files of one-key sections fast.
    std::unordered_map<std::string, std::size_t> by_key_;
};

// Drops every cached file (tests that change files behind the layer).
void profile_cache_clear();

}  // namespace platform
