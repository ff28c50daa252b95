// The two code pages of the system: OEM (code page 850), in which table
// files without CHARSET="ANSI" and the OEM outputs are written, and ANSI
// (code page 1252), in which every text is held in memory.
//
// The 256-entry tables both ways come from the system's iconv. A character
// that the other page lacks maps to its transliteration when that is one
// character of the page, else to "?". Control characters map to themselves.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

unsigned char oem_to_ansi(unsigned char c);
unsigned char ansi_to_oem(unsigned char c);
// Upper case of an ANSI character (the letters of code page 1252 that have
// an upper-case form in the page; others unchanged).
unsigned char ansi_upper(unsigned char c);
// The Unicode code point of an ANSI character (0x80 gives 0x20AC, the euro
// sign); -1 for the five bytes the page leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D).
int ansi_code_point(unsigned char c);

// In-place conversions of n bytes.
void oem_to_ansi(char* text, std::size_t n);
void ansi_to_oem(char* text, std::size_t n);
void ansi_upper(char* text, std::size_t n);

std::string to_ansi(std::string_view oem);
std::string to_oem(std::string_view ansi);
std::string to_upper_ansi(std::string_view ansi);

// The bytes above 127 that the single-byte code page `page` leaves without
// a character (a name the system's iconv knows, such as "ISO-8859-3" or
// "WINDOWS-1250"); false when iconv does not know the page.
bool unassigned_bytes(std::string_view page, std::array<bool, 256>& unassigned);

// Appends an ANSI text as UTF-8. The five bytes that code page 1252 leaves
// unassigned stand for the code points of the same number (U+0081 ...), as
// the Windows conversion gives them.
void append_utf8(std::string_view ansi, std::string& destination);
std::string ansi_to_utf8(std::string_view ansi);

// The ISO 8859-1 character nearest to an ANSI character: itself where both
// pages agree (everything but 0x80-0x9F), the transliteration where that is
// one Latin-1 character (0x93 and 0x94, the typographic double quotes,
// give '"'), else '?'.
unsigned char ansi_to_latin1(unsigned char c);

}  // namespace platform
