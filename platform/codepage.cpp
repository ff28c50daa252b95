/*
 * Builds lookup tables once per process by asking iconv about one byte at a time: code page 850 to
 * 1252 and back, the code points of 1252, a 1252 upper-case table, and 1252 to Latin-1. pages()
 * keeps them in a function-local static, so the first call of any public function pays for the
 * build and every later call only indexes an array. Each in-place or string conversion is one
 * table lookup per byte, and append_utf8 encodes from the code-point table.
 */
#include "platform/codepage.h"

#include <array>
#include <cstdint>
#include <iconv.h>
#include <locale.h>

namespace platform {

namespace {

using byte_table = std::array<unsigned char, 256>;

// Converts one byte of page `from` to one byte of page `to` with iconv.
// Returns -1 when the conversion gives anything but a single byte.
int convert_byte(const char* to, const char* from, unsigned char c) {
    // A fresh descriptor for each byte means no shift state carries from one byte into the next. A
    // page iconv cannot open gives -1, which build turns into '?'.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char in[1] = {static_cast<char>(c)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    std::size_t il = 1, ol = sizeof out;
    std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    if (r != static_cast<std::size_t>(-1)) {
        // Flush any shift state.
        iconv(cd, nullptr, nullptr, &op, &ol);
    }
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || il != 0) return -1;
    // A result of several bytes (a transliteration into more than one character) counts as no fit.
    if (op - out != 1) return -1;
    return static_cast<unsigned char>(out[0]);
}

byte_table build(const char* to, const char* from) {
    std::string translit = std::string(to) + "//TRANSLIT";
    byte_table t{};
    for (int c = 0; c < 256; ++c) {
        // Control bytes and 0x7F are copied as they are and never reach iconv.
        if (c < 0x20 || c == 0x7F) {
            t[c] = static_cast<unsigned char>(c);
            continue;
        }
        int r = convert_byte(to, from, static_cast<unsigned char>(c));
        // Exact conversion comes first; transliteration is tried only for a byte the target page
        // lacks.
        if (r < 0) r = convert_byte(translit.c_str(), from, static_cast<unsigned char>(c));
        if (r < 0 || (r == '?' && c != '?')) r = '?';
        t[c] = static_cast<unsigned char>(r);
    }
    return t;
}

using code_point_table = std::array<int, 256>;

// The code point of every byte of a single-byte code page, from iconv; -1
// for the bytes the page leaves unassigned. False when iconv does not know
// the page.
bool code_points_of(const char* page, code_point_table& cp) {
    iconv_t cd = iconv_open("UTF-32LE", page);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    for (int c = 0; c < 256; ++c) {
        char in[1] = {static_cast<char>(c)};
        unsigned char out[8] = {};
        char* ip = in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 1, ol = sizeof out;
        const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
        // Resets the descriptor between bytes, so one byte's state cannot change how the next is
        // read.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        // A byte counts as assigned only when iconv produced exactly one 4-byte unit, which is
        // assembled little-endian: AC 20 00 00 gives 0xAC | 0x20 << 8 = 0x20AC.
        cp[static_cast<std::size_t>(c)] = r == static_cast<std::size_t>(-1) || ol != 4
                                              ? -1
                                              : out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
    }
    iconv_close(cd);
    return true;
}

// Simple upper-case mapping of the Latin letters that code page 1252 holds.
int upper_code_point(int u) {
    if (u >= 'a' && u <= 'z') return u - 32;
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return u - 32;
    if (u == 0xFF) return 0x178;
    if (u >= 0x100 && u <= 0x17F && u != 0x130 && u != 0x131 && u != 0x138 && u != 0x149 &&
        u != 0x17F) {
        // Latin Extended-A pairs: even upper, odd lower, except the stretch
        // 0x139..0x148 and 0x179..0x17E, where odd is upper.
        bool odd_upper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        // Worked pairs: 0x13A is even inside the odd-upper stretch and gives 0x139; 0x101 is odd
        // outside it and gives 0x100; 0x100 stays as it is.
        if (odd_upper) return (u % 2 == 0) ? u - 1 : u;
        return (u % 2 == 1) ? u - 1 : u;
    }
    return u;
}

// The fill with -1 comes first, so if iconv lacks CP1252 every byte reads as unassigned. The upper
// table then maps each byte to itself, and append_utf8 falls back to the byte's own value.
code_point_table build_code_points() {
    code_point_table cp;
    cp.fill(-1);
    code_points_of("CP1252", cp);
    return cp;
}

// The upper-case code point is searched for among the page's own bytes. When no byte of the page
// holds it, the byte maps to itself.
byte_table build_upper(const code_point_table& cp) {
    byte_table t{};
    for (int c = 0; c < 256; ++c) {
        t[c] = static_cast<unsigned char>(c);
        if (cp[c] < 0) continue;
        int up = upper_code_point(cp[c]);
        if (up == cp[c]) continue;
        for (int d = 0; d < 256; ++d) {
            if (cp[d] == up) {
                t[c] = static_cast<unsigned char>(d);
                break;
            }
        }
    }
    return t;
}

struct code_pages {
    byte_table oem_ansi;
    byte_table ansi_oem;
    code_point_table code_points;
    byte_table upper;
    byte_table ansi_latin1;
};

// Transliteration follows the character classes of the current locale:
// the tables are built under a fixed UTF-8 locale so that the best fits are
// the same whatever the process's locale is.
code_pages build_pages() {
    // If this locale cannot be made, the tables are built under the thread's current locale
    // instead.
    locale_t fixed = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    locale_t previous = fixed ? uselocale(fixed) : static_cast<locale_t>(0);
    // The upper table is left empty here and filled next, because it reads the code points built
    // in this same initializer.
    code_pages p{build("CP1252", "CP850"), build("CP850", "CP1252"), build_code_points(), {},
                 build("ISO-8859-1", "CP1252")};
    p.upper = build_upper(p.code_points);
    if (fixed) {
        // The thread's previous locale is restored before the fixed one is freed, so the thread is
        // never left on a freed locale.
        uselocale(previous);
        freelocale(fixed);
    }
    return p;
}

const code_pages& pages() {
    // Built on first use; C++ guarantees that a concurrent first call waits for that single
    // initialization.
    static const code_pages p = build_pages();
    return p;
}

}  // namespace

unsigned char oem_to_ansi(unsigned char c) { return pages().oem_ansi[c]; }
unsigned char ansi_to_oem(unsigned char c) { return pages().ansi_oem[c]; }
unsigned char ansi_upper(unsigned char c) { return pages().upper[c]; }
int ansi_code_point(unsigned char c) { return pages().code_points[c]; }
unsigned char ansi_to_latin1(unsigned char c) { return pages().ansi_latin1[c]; }

bool unassigned_bytes(std::string_view page, std::array<bool, 256>& unassigned) {
    code_point_table cp;
    if (!code_points_of(std::string(page).c_str(), cp)) return false;
    // Only bytes from 0x80 up are ever flagged; lower bytes count as assigned whatever iconv said.
    for (std::size_t c = 0; c < cp.size(); ++c) unassigned[c] = c >= 0x80 && cp[c] < 0;
    return true;
}

// Bytes below 0x80 are copied in runs; each high byte first flushes the pending run and then
// writes its own encoding. Examples: 0x80 maps to 0x20AC and becomes E2 82 AC; the unassigned 0x81
// keeps its own value and becomes C2 81.
void append_utf8(std::string_view ansi, std::string& destination) {
    const auto& cp = pages().code_points;
    std::size_t run = 0;
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        const auto c = static_cast<unsigned char>(ansi[i]);
        if (c < 0x80) continue;
        destination.append(ansi, run, i - run);
        run = i + 1;
        const int u = cp[c] >= 0 ? cp[c] : c;
        // Every value here is below 0x10000 (a byte's own value or a code point of code page
        // 1252), so two or three bytes always suffice.
        if (u < 0x800) {
            destination += static_cast<char>(0xC0 | (u >> 6));
        } else {
            destination += static_cast<char>(0xE0 | (u >> 12));
            destination += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        }
        destination += static_cast<char>(0x80 | (u & 0x3F));
    }
    // Copies the run of plain bytes after the last high byte, or the whole text when there was
    // none.
    destination.append(ansi, run, ansi.size() - run);
}

std::string ansi_to_utf8(std::string_view ansi) {
    std::string out;
    append_utf8(ansi, out);
    return out;
}

void oem_to_ansi(char* text, std::size_t n) {
    const auto& t = pages().oem_ansi;
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(t[static_cast<unsigned char>(text[i])]);
}
void ansi_to_oem(char* text, std::size_t n) {
    const auto& t = pages().ansi_oem;
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(t[static_cast<unsigned char>(text[i])]);
}
void ansi_upper(char* text, std::size_t n) {
    const auto& t = pages().upper;
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(t[static_cast<unsigned char>(text[i])]);
}

std::string to_ansi(std::string_view oem) {
    std::string s(oem);
    oem_to_ansi(s.data(), s.size());
    return s;
}
std::string to_oem(std::string_view ansi) {
    std::string s(ansi);
    ansi_to_oem(s.data(), s.size());
    return s;
}
std::string to_upper_ansi(std::string_view ansi) {
    std::string s(ansi);
    ansi_upper(s.data(), s.size());
    return s;
}

}  // namespace platform
