#include "platform/profile.h"

#include "platform/codepage.h"
#include "platform/decimal.h"
#include "platform/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// Lines and names

constexpr std::string_view blanks = " \t";

std::string_view trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

// Names are compared without case in the ANSI page, so that "Ä" finds "ä".
std::string fold(std::string_view s) {
    std::string r(s);
    ansi_upper(r.data(), r.size());
    return r;
}

// The lookup key of one entry: section and key may not hold a line end, so
// "\n" cannot join two different pairs into the same text.
std::string entry_key(std::string_view section, std::string_view key) {
    std::string r;
    r.reserve(section.size() + key.size() + 1);
    r += section;
    r += '\n';
    r += key;
    ansi_upper(r.data(), r.size());
    return r;
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

enum class line_kind { other, section, entry };

struct line_info {
    line_kind kind = line_kind::other;
    std::string_view name;   // section name or key, trimmed
    std::string_view value;  // entry value, trimmed and unquoted
};

// Reads one line (without its line end). A NUL byte ends what the line
// says; "[" opens a section whose name runs to the last "]" (or the line's
// end); ";" starts a comment; a line without "=" or with an empty key says
// nothing.
line_info classify(std::string_view line) {
    line_info info;
    if (std::size_t z = line.find('\0'); z != std::string_view::npos) line = line.substr(0, z);
    std::size_t b = line.find_first_not_of(blanks);
    if (b == std::string_view::npos) return info;
    line.remove_prefix(b);
    if (line.front() == '[') {
        std::size_t close = line.rfind(']');
        info.kind = line_kind::section;
        info.name = trim(close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1));
        return info;
    }
    if (line.front() == ';') return info;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return info;
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty()) return info;
    info.kind = line_kind::entry;
    info.name = key;
    info.value = unquote(trim(line.substr(eq + 1)));
    return info;
}

// The UTF-8 byte order mark that some editors put before the first line.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Calls f(line, begin, next) for every line of text: line without its line
// end (LF or CR LF), begin its offset, next the offset after its line end.
// A byte order mark at the start of the file is no part of its first line,
// which would otherwise hide the first section from readers and writers
// alike; the offsets still count it, so an edit keeps it.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    std::size_t pos = text.starts_with(byte_order_mark) ? byte_order_mark.size() : 0;
    while (pos < text.size()) {
        const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
        std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
        std::size_t next = nl ? end + 1 : end;
        std::size_t content_end = end;
        if (content_end > pos && text[content_end - 1] == '\r') --content_end;
        f(text.substr(pos, content_end - pos), pos, next);
        pos = next;
    }
}

// A name or value as it may be written: one line, so text from a caller can
// never add lines (keys, sections) to the file.
std::string_view one_line(std::string_view s) {
    std::size_t cut = s.find_first_of("\r\n");
    return cut == std::string_view::npos ? s : s.substr(0, cut);
}

}  // namespace

// ---------------------------------------------------------------------------
// Parsed files

// The sections and entries of one file. Only the first occurrence of a
// section and of a key within it counts; later ones are not looked at.
struct parsed_profile {
    struct section {
        std::string_view name;
        std::size_t first = 0, last = 0;  // its entries in `entries`
    };
    struct entry {
        std::string_view key, value;
    };
    std::string text;  // the file's bytes; every view points into it
    std::vector<section> sections;
    std::vector<entry> entries;
    std::unordered_map<std::string, std::size_t> section_index;  // folded name
    std::unordered_map<std::string, std::size_t> entry_index;    // entry_key

    const entry* find(std::string_view sec, std::string_view key) const {
        auto it = entry_index.find(entry_key(sec, key));
        return it == entry_index.end() ? nullptr : &entries[it->second];
    }
};

namespace {

// Parses p->text in place (the views need the text not to move).
void parse(parsed_profile& p) {
    bool in_section = false;  // inside the first occurrence of a section
    std::string_view current;
    for_each_line(p.text, [&](std::string_view line, std::size_t, std::size_t) {
        line_info info = classify(line);
        if (info.kind == line_kind::section) {
            auto [it, fresh] = p.section_index.try_emplace(fold(info.name), p.sections.size());
            in_section = fresh;
            if (fresh) {
                p.sections.push_back({info.name, p.entries.size(), p.entries.size()});
                current = info.name;
            }
            return;
        }
        if (info.kind != line_kind::entry || !in_section) return;
        auto [it, fresh] = p.entry_index.try_emplace(entry_key(current, info.name), p.entries.size());
        if (!fresh) return;
        p.entries.push_back({info.name, info.value});
        p.sections.back().last = p.entries.size();
    });
}

struct file_identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
};

file_identity identity_of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool same_identity(const file_identity& a, const file_identity& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && same_time(a.mtime, b.mtime) &&
           same_time(a.ctime, b.ctime);
}

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// File times advance in clock ticks (whole seconds on some file systems),
// so a file changed again within the tick in which it was read can keep its
// size and times. A file read that soon after its last change is read again
// before each use until its times lie safely in the past.
bool changed_too_recently(const file_identity& id, std::int64_t read_at) {
    bool whole_seconds = id.mtime.tv_nsec == 0 && id.ctime.tv_nsec == 0;
    std::int64_t margin = whole_seconds ? 2'000'000'000 : 100'000'000;
    std::int64_t changed = std::max(nanoseconds(id.mtime), nanoseconds(id.ctime));
    std::int64_t age = read_at - changed;
    return age < margin && age > -margin;
}

std::int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

// Reads a whole file. Returns false (errno set) when it cannot be opened or
// read; st receives the file's state after reading.
bool read_whole(const std::string& path, std::string& bytes, struct stat& st) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    if (::fstat(fd, &st) != 0) ok = false;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// The cache of parsed files, by device and inode, so that every spelling of
// a path and every current directory find the same entry.
// Each thread keeps its own, so that threads never share an entry; an entry
// is checked against its file before it is used, so what another thread
// wrote is seen.
struct profile_cache {
    struct cached {
        file_identity id;
        bool recent = false;  // read within the tick of its last change
        std::shared_ptr<const parsed_profile> parsed;
    };
    std::map<std::pair<dev_t, ino_t>, cached> files;
    std::size_t bytes = 0;

    // Bounds that keep many or large files from piling up; past them the
    // cache starts afresh.
    static constexpr std::size_t max_files = 256;
    static constexpr std::size_t max_bytes = std::size_t{256} << 20;

    void clear() {
        files.clear();
        bytes = 0;
    }
};

profile_cache& cache() {
    thread_local profile_cache c;
    return c;
}

// The parsed form of the file at path, or null for a missing or unreadable
// file (which reads as empty).
std::shared_ptr<const parsed_profile> load(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    profile_cache& c = cache();
    file_identity id = identity_of(st);
    auto where = std::make_pair(id.dev, id.ino);
    auto it = c.files.find(where);
    if (it != c.files.end() && same_identity(it->second.id, id) && !it->second.recent) {
        return it->second.parsed;
    }

    std::int64_t read_at = now_ns();
    auto fresh = std::make_shared<parsed_profile>();
    struct stat after {};
    if (!read_whole(path, fresh->text, after)) return nullptr;
    file_identity after_id = identity_of(after);
    bool steady = same_identity(id, after_id) && fresh->text.size() == static_cast<std::size_t>(after.st_size);

    if (it != c.files.end() && it->second.parsed->text == fresh->text) {
        // Read again because it was recent, and unchanged: keep the parse.
        if (steady) {
            it->second.id = after_id;
            it->second.recent = changed_too_recently(after_id, read_at);
        }
        return it->second.parsed;
    }
    parse(*fresh);
    if (it != c.files.end()) {
        c.bytes -= it->second.parsed->text.size();
        c.files.erase(it);
    }
    if (steady) {
        if (c.files.size() >= profile_cache::max_files ||
            c.bytes + fresh->text.size() > profile_cache::max_bytes) {
            c.clear();
        }
        c.files[where] = {after_id, changed_too_recently(after_id, read_at), fresh};
        c.bytes += fresh->text.size();
    }
    return fresh;
}

// The value of section/key, or nullopt when the file, section or key is
// absent.
std::optional<std::string_view> lookup(const parsed_profile* p, std::string_view section,
                                       std::string_view key) {
    if (p == nullptr) return std::nullopt;
    section = trim(section);
    key = trim(key);
    if (section.find('\n') != std::string_view::npos || key.find('\n') != std::string_view::npos) {
        return std::nullopt;
    }
    const parsed_profile::entry* e = p->find(section, key);
    if (e == nullptr) return std::nullopt;
    return e->value;
}

std::string_view cut(std::string_view s, std::size_t limit) {
    return limit == 0 ? std::string_view() : s.substr(0, std::min(s.size(), limit - 1));
}

// ---------------------------------------------------------------------------
// Writing

enum class read_state { ok, missing, failed };

read_state read_for_update(const char* path, std::string& bytes) {
    struct stat st {};
    if (::stat(path, &st) != 0) return errno == ENOENT ? read_state::missing : read_state::failed;
    if (!S_ISREG(st.st_mode)) return read_state::failed;  // a folder, a pipe, a device
    if (read_whole(path, bytes, st)) return S_ISREG(st.st_mode) ? read_state::ok : read_state::failed;
    return errno == ENOENT ? read_state::missing : read_state::failed;
}

struct span {
    std::size_t begin, end;
};

std::string without(std::string_view text, const std::vector<span>& cuts) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (const span& s : cuts) {
        out.append(text.substr(pos, s.begin - pos));
        pos = s.end;
    }
    out.append(text.substr(pos));
    return out;
}

void append_line(std::string& out, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    out.append(a).append(b).append(c).append("\r\n");
}

// Ends the last line of out; a file of a byte order mark alone has none.
void end_last_line(std::string& out) {
    if (!out.empty() && out.back() != '\n' && out != byte_order_mark) out.append("\r\n");
}

// The file with key set to value, or nullopt when nothing changes. A null
// value removes the key's lines from the section; a null key removes every
// occurrence of the section with its lines.
std::optional<std::string> edit_profile(std::string_view text, std::string_view section,
                                        const std::optional<std::string_view>& key,
                                        const std::optional<std::string_view>& value) {
    const std::string want_section = fold(section);
    const std::string want_key = key ? fold(*key) : std::string();

    enum { before, inside, after } where = before;
    std::vector<span> section_spans;  // every occurrence, up to the next section line
    std::vector<span> key_lines;      // the key's lines in the first occurrence
    std::string_view found_key_name;
    std::size_t header_next = 0, last_entry_next = 0;
    bool seen_section = false, seen_entry = false;
    bool in_any = false;  // inside some occurrence of the section

    for_each_line(text, [&](std::string_view line, std::size_t begin, std::size_t next) {
        line_info info = classify(line);
        if (info.kind == line_kind::section) {
            if (in_any) section_spans.back().end = begin;
            in_any = fold(info.name) == want_section;
            if (in_any) section_spans.push_back({begin, text.size()});
            if (where == inside) where = after;
            if (in_any && where == before) {
                where = inside;
                seen_section = true;
                header_next = next;
            }
            return;
        }
        if (where != inside || info.kind != line_kind::entry) return;
        seen_entry = true;
        last_entry_next = next;
        if (key && fold(info.name) == want_key) {
            if (key_lines.empty()) found_key_name = info.name;
            key_lines.push_back({begin, next});
        }
    });

    if (!key) {
        if (section_spans.empty()) return std::nullopt;
        return without(text, section_spans);
    }
    if (!value) {
        if (key_lines.empty()) return std::nullopt;
        return without(text, key_lines);
    }
    std::string out;
    out.reserve(text.size() + section.size() + key->size() + value->size() + 8);
    if (!key_lines.empty()) {
        const span& line = key_lines.front();
        out.append(text.substr(0, line.begin));
        append_line(out, found_key_name, "=", *value);
        out.append(text.substr(line.end));
    } else if (seen_section) {
        std::size_t at = seen_entry ? last_entry_next : header_next;
        out.append(text.substr(0, at));
        end_last_line(out);
        append_line(out, *key, "=", *value);
        out.append(text.substr(at));
    } else {
        out.append(text);
        end_last_line(out);
        append_line(out, "[", section, "]");
        append_line(out, *key, "=", *value);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

std::string profile_string(std::string_view section, std::string_view key, std::string_view default_value,
                           std::size_t limit, const std::string& path) {
    auto p = load(path.c_str());
    auto value = lookup(p.get(), section, key);
    return std::string(cut(value ? *value : default_value, limit));
}

profile_snapshot::profile_snapshot(const std::string& path) : parsed_(load(path.c_str())) {}

profile_snapshot::~profile_snapshot() = default;

std::string profile_snapshot::get(std::string_view section, std::string_view key, std::string_view default_value,
                                  std::size_t limit) const {
    auto value = lookup(parsed_.get(), section, key);
    return std::string(cut(value ? *value : default_value, limit));
}

std::optional<std::string> profile_snapshot::find(std::string_view section, std::string_view key,
                                                  std::size_t limit) const {
    auto value = lookup(parsed_.get(), section, key);
    if (!value) return std::nullopt;
    return std::string(cut(*value, limit));
}

const profile_snapshot& side_ini::reading() const {
    if (!read_) read_.emplace(path_);
    return *read_;
}

int get_private_profile_string(const char* section, const char* key, const char* default_value, char* buffer,
                               std::size_t size, const char* path) {
    if (buffer == nullptr || size == 0) return 0;
    std::string_view fallback = default_value ? default_value : "";
    std::string_view result = cut(fallback, size);
    std::shared_ptr<const parsed_profile> p;
    try {
        if (section != nullptr && key != nullptr) {
            p = load(path);
            if (auto value = lookup(p.get(), section, key)) result = cut(*value, size);
        }
    } catch (const std::bad_alloc&) {
        result = cut(fallback, size);
    }
    if (!result.empty()) std::memcpy(buffer, result.data(), result.size());
    buffer[result.size()] = '\0';
    return static_cast<int>(result.size());
}

int get_private_profile_int(const char* section, const char* key, int default_value, const char* path) {
    if (section == nullptr || key == nullptr) return default_value;
    try {
        auto p = load(path);
        auto value = lookup(p.get(), section, key);
        if (!value || value->empty()) return default_value;
        return c_number(*value);
    } catch (const std::bad_alloc&) {
        return default_value;
    }
}

bool profile_file_readable(const std::string& path) { return load(path.c_str()) != nullptr; }

std::vector<std::string> profile_section_names(const std::string& path) {
    std::vector<std::string> names;
    auto p = load(path.c_str());
    if (!p) return names;
    names.reserve(p->sections.size());
    for (const auto& s : p->sections) names.emplace_back(s.name);
    return names;
}

std::vector<std::string> profile_section_keys(const std::string& path, std::string_view section) {
    std::vector<std::string> keys;
    auto p = load(path.c_str());
    if (!p) return keys;
    auto it = p->section_index.find(fold(trim(section)));
    if (it == p->section_index.end()) return keys;
    const auto& s = p->sections[it->second];
    keys.reserve(s.last - s.first);
    for (std::size_t i = s.first; i < s.last; ++i) keys.emplace_back(p->entries[i].key);
    return keys;
}

std::vector<repeated_section> profile_repeated_sections(const std::string& path) {
    std::vector<repeated_section> sections;
    auto p = load(path.c_str());
    if (!p) return sections;
    std::unordered_map<std::string, std::size_t> seen;  // folded name -> its entry in sections
    std::size_t line = 0;
    for_each_line(p->text, [&](std::string_view text, std::size_t, std::size_t) {
        ++line;
        line_info info = classify(text);
        if (info.kind != line_kind::section) return;
        auto [it, fresh] = seen.try_emplace(fold(info.name), sections.size());
        if (fresh) sections.push_back({std::string(info.name), {}});
        sections[it->second].lines.push_back(line);
    });
    std::erase_if(sections, [](const repeated_section& s) { return s.lines.size() < 2; });
    return sections;
}

// ---------------------------------------------------------------------------
// Writing

bool write_private_profile_string(const char* section, const char* key, const char* value, const char* path) {
    try {
        profile_cache_clear();
        if (path == nullptr || *path == '\0') return false;
        // All three null only asks to forget cached state, which is done.
        if (section == nullptr) return key == nullptr && value == nullptr;
        std::string_view sec = trim(one_line(section));
        std::optional<std::string_view> k, v;
        if (key != nullptr) {
            k = trim(one_line(key));
            if (k->empty()) return false;
            if (value != nullptr) v = one_line(value);
        }

        std::string bytes;
        read_state state = read_for_update(path, bytes);
        if (state == read_state::failed) return false;
        bool deleting = key == nullptr || value == nullptr;
        if (state == read_state::missing && deleting) return true;

        std::optional<std::string> edited = edit_profile(bytes, sec, k, v);
        if (!edited) return true;
        bool ok = write_file(path, *edited);
        profile_cache_clear();
        return ok;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void profile_cache_clear() { cache().clear(); }

// ---------------------------------------------------------------------------
// profile_builder

namespace {
constexpr std::size_t scan_limit = 8;  // keys searched in place before a section gets indexed

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && ansi_upper(x) != ansi_upper(y)) return false;
    }
    return true;
}
}  // namespace

std::size_t profile_builder::find_key(std::size_t s, std::string_view key) const {
    const section_entry& sec = sections_[s];
    if (sec.indexed) {
        auto it = by_key_.find(entry_key(sec.name, key));
        return it == by_key_.end() ? std::string_view::npos : it->second;
    }
    for (std::size_t i = 0; i < sec.entries.size(); ++i) {
        if (same_name(sec.entries[i].first, key)) return i;
    }
    return std::string_view::npos;
}

void profile_builder::set(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(one_line(section.substr(0, section.find('\0'))));
    key = trim(one_line(key.substr(0, key.find('\0'))));
    value = one_line(value.substr(0, value.find('\0')));
    if (key.empty()) return;
    auto [sit, fresh_section] = by_section_.try_emplace(fold(section), sections_.size());
    if (fresh_section) sections_.push_back({std::string(section), {}, false});
    std::size_t s = sit->second;
    std::size_t at = fresh_section ? std::string_view::npos : find_key(s, key);
    section_entry& sec = sections_[s];
    if (at != std::string_view::npos) {
        sec.entries[at].second.assign(value);
        return;
    }
    sec.entries.emplace_back(std::string(key), std::string(value));
    if (sec.indexed) {
        by_key_.emplace(entry_key(sec.name, key), sec.entries.size() - 1);
    } else if (sec.entries.size() > scan_limit) {
        for (std::size_t i = 0; i < sec.entries.size(); ++i) {
            by_key_.emplace(entry_key(sec.name, sec.entries[i].first), i);
        }
        sec.indexed = true;
    }
}

bool profile_builder::has(std::string_view section, std::string_view key) const {
    auto sit = by_section_.find(fold(trim(section)));
    return sit != by_section_.end() && find_key(sit->second, trim(key)) != std::string_view::npos;
}

std::string profile_builder::get(std::string_view section, std::string_view key) const {
    auto sit = by_section_.find(fold(trim(section)));
    if (sit == by_section_.end()) return {};
    std::size_t at = find_key(sit->second, trim(key));
    return at == std::string_view::npos ? std::string() : sections_[sit->second].entries[at].second;
}

void profile_builder::write_to(stream& out) const {
    for (const section_entry& s : sections_) {
        out.write("[");
        out.write(s.name);
        out.write("]\r\n");
        for (const auto& [key, value] : s.entries) {
            out.write(key);
            out.write("=");
            out.write(value);
            out.write("\r\n");
        }
    }
}

bool profile_builder::write(const std::string& path) const {
    profile_cache_clear();
    auto out = stream::open(path, "wb");
    if (!out) return false;
    write_to(*out);
    bool ok = out->close();
    profile_cache_clear();
    return ok;
}

}  // namespace platform
