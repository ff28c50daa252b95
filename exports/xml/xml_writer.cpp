/*
 * Escapes text for XML and writes it to a platform stream. Each place (data, attribute value,
 * CDATA) has a table of bytes that need care. set_high_bytes rebuilds these tables when a
 * declaration picks how bytes above 127 are written, so the declaration should come before any
 * text. Tags, comments and elements are each built in the reused scratch_ buffer and written with
 * one write. start pushes the tag name onto open_ and end pops it. cdata_brackets_ carries the
 * count of trailing ']' from one cdata_text call to the next, so a "]]>" split across two pieces
 * is still caught.
 */
#include "exports/xml/xml_writer.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/codepage.h"
#include "platform/decimal.h"
#include "platform/stream.h"

namespace {

// Where a text is written; each place has its own characters to take
// care of.
enum class place { data, attribute, cdata };

// Index of a place's table in care_.
constexpr std::size_t at(place p) { return static_cast<std::size_t>(p); }

// Controls below 0x20 other than tab, LF and CR are not allowed in XML 1.0 text; every place
// writes them as a blank.
constexpr bool is_bad_control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// The bytes of a place that are not copied as they stand, so that runs of
// plain bytes are appended whole: besides the place's own, the bytes above
// 127 that the encoding's form changes (`high`).
using care_table = std::array<bool, 256>;

// In data, '\r' is cared for so that it is written as "&#13;" and survives a parser's line-end
// normalisation. In attributes, tab, LF and CR become references, because attribute normalisation
// would turn them into blanks. In CDATA, ']' and '>' are watched to find "]]>".
care_table care_for(place p, const care_table& high) {
    care_table t{};
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        bool care = is_bad_control(b) || high[b];
        switch (p) {
        case place::data: care = care || b == '&' || b == '<' || b == '>' || b == '\r'; break;
        case place::attribute:
            care = care || b == '&' || b == '<' || b == '>' || b == '"' || b == '\t' || b == '\n' || b == '\r';
            break;
        case place::cdata: care = care || b == ']' || b == '>'; break;
        }
        t[static_cast<std::size_t>(c)] = care;
    }
    return t;
}

// Appends a byte above 127 in the encoding's form: a reference, or UTF-8.
void append_high(unsigned char c, xml_high_bytes form, std::string& destination) {
    // The single byte is converted by platform::append_utf8.
    if (form == xml_high_bytes::utf8) {
        const char byte = static_cast<char>(c);
        platform::append_utf8(std::string_view(&byte, 1), destination);
    } else if (form == xml_high_bytes::byte_references) {
        destination += "&#";
        destination += std::to_string(c);
        destination += ';';
    } else {
        // The code point is taken from platform::ansi_code_point.
        append_ansi_reference(c, destination);
    }
}

// Appends text escaped for data or an attribute value.
void append_escaped(std::string_view text, const care_table& care, xml_high_bytes form, std::string& destination) {
    // run is where the bytes not yet copied start. Each cared byte first appends the plain run
    // before it, so "a<b" becomes "a", then "&lt;", then "b".
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!care[c]) continue;
        destination.append(text, run, i - run);
        run = i + 1;
        switch (c) {
        case '&': destination += "&amp;"; break;
        case '<': destination += "&lt;"; break;
        case '>': destination += "&gt;"; break;
        case '"': destination += "&quot;"; break;
        case '\t': destination += "&#9;"; break;
        case '\n': destination += "&#10;"; break;
        case '\r': destination += "&#13;"; break;
        default:
            // Any other cared byte is either a forbidden control or a high byte marked in the
            // table.
            if (is_bad_control(c)) {
                destination += ' ';
            } else {
                append_high(c, form, destination);
            }
        }
    }
    // The plain bytes after the last cared one.
    destination.append(text, run, text.size() - run);
}

// Appends text for a comment: controls as blanks, and the two characters
// that would end it early ("--") kept apart.
void append_comment_text(std::string_view text, std::string& destination) {
    // Each '-' followed by another gets a blank after it: "a--b" becomes "a- -b", and "---"
    // becomes "- - -".
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        destination += is_bad_control(c) ? ' ' : static_cast<char>(c);
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') destination += ' ';
    }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when text is word, letter case aside (word in upper case).
bool same_name(std::string_view text, std::string_view word) {
    // The comparison upper-cases only text, so word must already be in upper case.
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (upper(text[i]) != word[i]) return false;
    }
    return true;
}

// The names of ISO-8859-1 (its registered aliases and the common
// ISO8859-1), letter case aside.
bool names_latin1(std::string_view encoding) {
    // Matched whole, so "ISO-8859-15" is not taken as Latin-1.
    static constexpr std::string_view names[] = {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "LATIN1", "L1",
                                                 "IBM819",     "CP819",      "CSISOLATIN1", "ISO-IR-100"};
    for (std::string_view n : names) {
        if (same_name(encoding, n)) return true;
    }
    return false;
}

bool names_utf8(std::string_view encoding) { return same_name(encoding, "UTF-8") || same_name(encoding, "UTF8"); }

// The number that follows prefix (letter case aside) in encoding, when
// only digits follow it (at most four, no leading 0); -1 otherwise.
int number_after(std::string_view encoding, std::string_view prefix) {
    // When encoding is shorter than prefix, digits is empty and the result is -1. Example:
    // "CP1252" with prefix "CP" gives "1252", which is 1252; "CP01252" is refused because of the
    // leading 0.
    const std::string_view digits = encoding.substr(std::min(prefix.size(), encoding.size()));
    if (!same_name(encoding.substr(0, prefix.size()), prefix) || digits.empty() || digits.size() > 4 ||
        digits[0] == '0') {
        return -1;
    }
    // A rest that is not all digits gives no number, and so -1.
    return platform::digits_number(digits).value_or(-1);
}

// The other single-byte pages that XML parsers know, letter case aside:
// ISO-8859-2 to ISO-8859-16 (there is no 12; also written ISO8859-n and
// ISO_8859-n) and windows-1250 to windows-1258 (also CP1250 to CP1258).
bool names_single_byte_page(std::string_view encoding) {
    // Three spellings share one check: "iso8859-5" gives 5, which is accepted; "ISO-8859-12" gives
    // 12, which is refused.
    for (std::string_view prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-"}) {
        const int n = number_after(encoding, prefix);
        if (n >= 2 && n <= 16 && n != 12) return true;
    }
    // "CP1251" and "windows-1251" both give 1251.
    for (std::string_view prefix : {"WINDOWS-", "CP"}) {
        const int n = number_after(encoding, prefix);
        if (n >= 1250 && n <= 1258) return true;
    }
    return false;
}

}  // namespace

// Handles only '&', '<' and '>'. Controls and high bytes pass unchanged, whatever form the writer
// uses.
void xml_escape(std::string_view text, std::string& destination) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* entity = text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;" : nullptr;
        if (entity == nullptr) continue;
        destination.append(text, run, i - run);
        destination += entity;
        run = i + 1;
    }
    destination.append(text, run, text.size() - run);
}

// When ansi_code_point gives no positive code, the byte value itself is written.
void append_ansi_reference(unsigned char c, std::string& destination) {
    const int code = platform::ansi_code_point(c);
    destination += "&#";
    destination += std::to_string(code > 0 ? code : c);
    destination += ';';
}

std::string xml_escape(std::string_view text) {
    std::string out;
    xml_escape(text, out);
    return out;
}

// A letter followed by letters, digits, '.', '_' or '-'. An empty name is refused.
bool is_encoding_name(std::string_view name) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name.substr(1)) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

// The kept form cares for no high byte. This gives the care tables a value before any declaration
// is written.
xml_writer::xml_writer(platform::stream& out, std::string_view line_end) : out_(out), line_end_(line_end) {
    set_high_bytes(xml_high_bytes::kept, {});
}

// Writes all of scratch_; each writing method fills scratch_ anew before calling this.
void xml_writer::flush_scratch() { out_.write(scratch_); }

// A malformed name falls back to ISO-8859-1. Only Latin-1 names switch high bytes to references:
// "UTF-8" keeps them as they are.
void xml_writer::declaration(std::string_view encoding) {
    const std::string name = is_encoding_name(encoding) ? std::string(encoding) : std::string("ISO-8859-1");
    write_declaration(name, names_latin1(name) ? xml_high_bytes::ansi_references : xml_high_bytes::kept, {});
}

void xml_writer::ansi_declaration(std::string_view encoding) {
    // Checked in this order: UTF-8 names are declared as "UTF-8" and high bytes are converted;
    // Latin-1 names use ANSI references; a known single-byte page whose unassigned bytes the
    // platform reports uses byte references for those bytes.
    if (names_utf8(encoding)) {
        write_declaration("UTF-8", xml_high_bytes::utf8, {});
        return;
    }
    if (names_latin1(encoding)) {
        write_declaration(encoding, xml_high_bytes::ansi_references, {});
        return;
    }
    std::array<bool, 256> unassigned{};
    if (names_single_byte_page(encoding) && platform::unassigned_bytes(encoding, unassigned)) {
        write_declaration(encoding, xml_high_bytes::byte_references, unassigned);
        return;
    }
    // Otherwise windows-1252 is declared, and every byte without an ANSI code point is written as
    // a reference.
    for (int c = 0x80; c < 0x100; ++c) {
        unassigned[static_cast<std::size_t>(c)] = platform::ansi_code_point(static_cast<unsigned char>(c)) < 0;
    }
    write_declaration("windows-1252", xml_high_bytes::byte_references, unassigned);
}

void xml_writer::set_high_bytes(xml_high_bytes form, const std::array<bool, 256>& unassigned) {
    high_ = form;
    care_table high{};
    // utf8 cares for all of 0x80 to 0xFF. ansi_references cares only for 0x80 to 0x9F.
    // byte_references cares only for the bytes marked unassigned. kept cares for none.
    for (int c = 0x80; c < 0x100; ++c) {
        const auto b = static_cast<std::size_t>(c);
        high[b] = form == xml_high_bytes::utf8 || (form == xml_high_bytes::ansi_references && c <= 0x9F) ||
                  (form == xml_high_bytes::byte_references && unassigned[b]);
    }
    for (place p : {place::data, place::attribute, place::cdata}) care_[at(p)] = care_for(p, high);
}

void xml_writer::write_declaration(std::string_view encoding, xml_high_bytes form,
                                   const std::array<bool, 256>& unassigned) {
    // The form is set before the declaration line is written, so all text after it is escaped in
    // that form.
    encoding_ = encoding;
    set_high_bytes(form, unassigned);
    scratch_ = "<?xml version=\"1.0\" encoding=\"";
    scratch_ += encoding_;
    scratch_ += "\" ?>";
    scratch_ += line_end_;
    flush_scratch();
}

// An empty public_id gives the SYSTEM form. Neither id is escaped.
void xml_writer::doctype(std::string_view root, std::string_view public_id, std::string_view system_id) {
    scratch_ = "<!DOCTYPE ";
    scratch_ += root;
    if (!public_id.empty()) {
        scratch_ += " PUBLIC \"";
        scratch_ += public_id;
        scratch_ += "\" \"";
    } else {
        scratch_ += " SYSTEM \"";
    }
    scratch_ += system_id;
    scratch_ += "\">";
    scratch_ += line_end_;
    flush_scratch();
}

void xml_writer::comment(std::string_view text) {
    scratch_ = "<!--";
    append_comment_text(text, scratch_);
    // A text ending in '-' would make "--->", so a blank is added: "a-" gives "<!--a- -->". An
    // empty text keeps "<!---->", an empty comment.
    if (!scratch_.empty() && scratch_.back() == '-' && !text.empty()) scratch_ += ' ';
    scratch_ += "-->";
    flush_scratch();
}

// Leaves the tag unfinished in scratch_; the caller adds the closing characters and flushes. When
// escaped is false, values are copied exactly as given.
void xml_writer::open_tag(std::string_view name, std::span<const xml_attribute> attributes, bool escaped) {
    scratch_ = "<";
    scratch_ += name;
    for (const xml_attribute& a : attributes) {
        scratch_ += ' ';
        scratch_ += a.name;
        scratch_ += "=\"";
        if (escaped) {
            append_escaped(a.value, care_[at(place::attribute)], high_, scratch_);
        } else {
            scratch_ += a.value;
        }
        scratch_ += '"';
    }
}

namespace {
// The span points into the list's array, so it is used only inside the call that receives the
// list.
std::span<const xml_attribute> as_span(std::initializer_list<xml_attribute> list) {
    return {list.begin(), list.size()};
}
}  // namespace

void xml_writer::start_tag(std::string_view name, std::span<const xml_attribute> attributes, bool escaped) {
    open_tag(name, attributes, escaped);
    scratch_ += '>';
    flush_scratch();
    // A copy of the name is kept so that end() can close the element.
    open_.emplace_back(name);
}

void xml_writer::empty_tag(std::string_view name, std::span<const xml_attribute> attributes, bool escaped) {
    open_tag(name, attributes, escaped);
    scratch_ += "/>";
    flush_scratch();
}

void xml_writer::start(std::string_view name, std::initializer_list<xml_attribute> attributes) {
    start_tag(name, as_span(attributes), true);
}
void xml_writer::start(std::string_view name, std::span<const xml_attribute> attributes) {
    start_tag(name, attributes, true);
}
void xml_writer::start_raw(std::string_view name, std::initializer_list<xml_attribute> attributes) {
    start_tag(name, as_span(attributes), false);
}
void xml_writer::start_raw(std::string_view name, std::span<const xml_attribute> attributes) {
    start_tag(name, attributes, false);
}

void xml_writer::end() {
    // With nothing open, end() writes nothing.
    if (open_.empty()) return;
    scratch_ = "</";
    scratch_ += open_.back();
    scratch_ += '>';
    flush_scratch();
    open_.pop_back();
}

void xml_writer::empty(std::string_view name, std::initializer_list<xml_attribute> attributes) {
    empty_tag(name, as_span(attributes), true);
}
void xml_writer::empty(std::string_view name, std::span<const xml_attribute> attributes) {
    empty_tag(name, attributes, true);
}
void xml_writer::empty_raw(std::string_view name, std::initializer_list<xml_attribute> attributes) {
    empty_tag(name, as_span(attributes), false);
}
void xml_writer::empty_raw(std::string_view name, std::span<const xml_attribute> attributes) {
    empty_tag(name, attributes, false);
}

// Like empty, but with a blank before "/>".
void xml_writer::empty_spaced(std::string_view name, std::initializer_list<xml_attribute> attributes) {
    open_tag(name, as_span(attributes), true);
    scratch_ += " />";
    flush_scratch();
}

// Escapes into the caller's string without writing anything.
void xml_writer::escape_data(std::string_view text, std::string& destination) const {
    append_escaped(text, care_[at(place::data)], high_, destination);
}

void xml_writer::escape_attribute(std::string_view text, std::string& destination) const {
    append_escaped(text, care_[at(place::attribute)], high_, destination);
}

// The same escaping as escape_data, written out at once.
void xml_writer::data(std::string_view text) {
    scratch_.clear();
    append_escaped(text, care_[at(place::data)], high_, scratch_);
    flush_scratch();
}

// One write per element: the per-cell forms write millions of them.
void xml_writer::whole_element(std::string_view name, std::string_view text,
                               std::span<const xml_attribute> attributes, bool escaped) {
    // open_ is not touched: the element is closed in the same write, followed by the writer's line
    // end.
    open_tag(name, attributes, escaped);
    scratch_ += '>';
    if (escaped) {
        append_escaped(text, care_[at(place::data)], high_, scratch_);
    } else {
        scratch_ += text;
    }
    scratch_ += "</";
    scratch_ += name;
    scratch_ += '>';
    scratch_ += line_end_;
    flush_scratch();
}

void xml_writer::element(std::string_view name, std::string_view text,
                         std::initializer_list<xml_attribute> attributes) {
    whole_element(name, text, as_span(attributes), true);
}
void xml_writer::element(std::string_view name, std::string_view text, std::span<const xml_attribute> attributes) {
    whole_element(name, text, attributes, true);
}
void xml_writer::element_raw(std::string_view name, std::string_view text,
                             std::initializer_list<xml_attribute> attributes) {
    whole_element(name, text, as_span(attributes), false);
}

void xml_writer::cdata(std::string_view text) {
    cdata_start();
    cdata_text(text);
    cdata_end();
}

// A new section starts with no brackets counted.
void xml_writer::cdata_start() {
    out_.write("<![CDATA[");
    cdata_brackets_ = 0;
}

void xml_writer::cdata_text(std::string_view text) {
    // Example: "a]]>b" becomes "a]]]]><![CDATA[>b". The first section holds "a]]", and a new one
    // starts with ">b", so a reader gets "a]]>b" back.
    const care_table& care = care_[at(place::cdata)];
    scratch_.clear();
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!care[c]) {
            // Any other byte breaks a run of brackets.
            cdata_brackets_ = 0;
            continue;
        }
        scratch_.append(text, run, i - run);
        run = i + 1;
        if (c == ']') {
            scratch_ += ']';
            // Only the last two brackets matter, so the count stops at 2.
            if (cdata_brackets_ < 2) ++cdata_brackets_;
        } else if (c == '>') {
            // "]]>" would end the section: the brackets end this one, the
            // '>' opens the next.
            if (cdata_brackets_ == 2) scratch_ += "]]><![CDATA[";
            scratch_ += '>';
            cdata_brackets_ = 0;
        } else if (is_bad_control(c)) {
            scratch_ += ' ';
            cdata_brackets_ = 0;
        } else if (high_ == xml_high_bytes::utf8) {
            append_high(c, high_, scratch_);
            cdata_brackets_ = 0;
        } else {
            // A section holds no reference: it is written between two.
            scratch_ += "]]>";
            append_high(c, high_, scratch_);
            scratch_ += "<![CDATA[";
            cdata_brackets_ = 0;
        }
    }
    // When no byte needed care (an empty text included), the text is written as it stands, without
    // a copy.
    if (run == 0) {
        out_.write(text);
        return;
    }
    scratch_.append(text, run, text.size() - run);
    flush_scratch();
}

// Resets the bracket count, so the next section starts clean.
void xml_writer::cdata_end() {
    out_.write("]]>");
    cdata_brackets_ = 0;
}

// Bytes are written unchanged, with no escaping.
void xml_writer::raw(std::string_view bytes) { out_.write(bytes); }

void xml_writer::line_end() { out_.write(line_end_); }

// Reports the state of the stream.
bool xml_writer::failed() const { return out_.failed(); }
