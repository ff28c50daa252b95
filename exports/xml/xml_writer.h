// The one writer of the XML documents (the XML dialects, KML, HTML): the
// declaration, DOCTYPE lines, comments, start, end and empty tags with
// their attribute lists, escaped data and CDATA sections, written to a
// stream as they come. The writer keeps the names of the open elements, so
// that every end tag matches its start tag.
//
// Every text that comes from a table goes through the escaping forms, so
// that the document is well formed and reads back as the text was:
// - data: "&", "<", ">" as entities, a CR as "&#13;" (a parser would turn
//   it into a line feed);
// - attribute values: the same and '"', with TAB, LF and CR as references
//   (a parser would turn them into blanks);
// - a control character that XML 1.0 cannot hold (below 0x20 but TAB, LF,
//   CR) becomes a blank, in CDATA and comments too;
// - under a declared ISO-8859-1 a byte 0x80-0x9F, which is a character of
//   code page 1252 there (the ANSI page the texts are held in), is written
//   as a reference to that character (0x80: "&#8364;").
// Nothing else changes: apostrophes and the other bytes above 127 stand as
// they are, in the encoding the declaration names; a caller that declares
// UTF-8 converts first. A document declared by ansi_declaration takes
// ANSI texts and writes them in the encoding it names.
//
// The raw twins (raw, start_raw, empty_raw, element_raw) write their text
// as it stands, for what is known to be safe: fixed markup of a format,
// numbers, pieces escaped already. A text from a table never goes there.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class stream;
}

// Appends text with "&", "<" and ">" replaced by their entities, in one
// pass; nothing else changes (quotes, apostrophes, bytes above 127).
void xml_escape(std::string_view text, std::string& destination);
std::string xml_escape(std::string_view text);

// Appends the character reference of an ANSI byte: the code point of its
// code page 1252 character, or of the byte itself where the page has none
// ("&#8364;" for 0x80, "&#129;" for 0x81).
void append_ansi_reference(unsigned char c, std::string& destination);

// True for a well-formed encoding name of a declaration: a letter, then
// letters, digits, '.', '_' and '-'.
bool is_encoding_name(std::string_view name);

// What a writer makes of the bytes above 127 of the texts it escapes.
enum class xml_high_bytes : char {
    kept,             // they stand as they are
    ansi_references,  // 0x80-0x9F as references to their code page 1252 characters
    byte_references,  // the bytes a page leaves unassigned as references to their numbers
    utf8,             // every one as the UTF-8 of its code page 1252 character
};

struct xml_attribute {
    std::string_view name;
    std::string_view value;  // escaped when written, except by the raw twins
};

class xml_writer {
public:
    // line_end ends every line the writer is asked to end.
    explicit xml_writer(platform::stream& out, std::string_view line_end = "\r\n");

    // `<?xml version="1.0" encoding="ENCODING" ?>` and a line end. A name
    // that is no well-formed encoding name is not declared: "ISO-8859-1"
    // stands in its place.
    void declaration(std::string_view encoding);
    // The declaration of a document whose texts are held in the ANSI code
    // page, under the name that a table gives its document (a parser must
    // know it and read the bytes written in it):
    // - UTF-8 (also "UTF8"): declared "UTF-8", every text converted;
    // - a name of ISO-8859-1: as declaration() declares it;
    // - another single-byte page that XML parsers know, ISO-8859-2 to -16
    //   or windows-1250 to -1258 (also CP1250 ...): declared as given, the
    //   bytes as they stand but those the page leaves unassigned, which are
    //   written as references to the code point of the same number;
    // - any other name: "windows-1252", the ANSI page itself, in the same
    //   way.
    void ansi_declaration(std::string_view encoding);
    // The encoding the declaration named; empty before it.
    const std::string& encoding() const { return encoding_; }
    // `<!DOCTYPE ROOT PUBLIC "PUBLIC_ID" "SYSTEM_ID">` (`SYSTEM "SYSTEM_ID"`
    // without a public id) and a line end. The ids are fixed texts of a
    // format, written as they stand.
    void doctype(std::string_view root, std::string_view public_id, std::string_view system_id);
    // `<!--TEXT-->`. A "--" in text is written "- -", a '-' at its end "- ".
    void comment(std::string_view text);

    // `<name a="v" b="w">`; the element stays open until end().
    void start(std::string_view name, std::initializer_list<xml_attribute> attributes = {});
    void start(std::string_view name, std::span<const xml_attribute> attributes);
    // The same with the attribute values as they stand.
    void start_raw(std::string_view name, std::initializer_list<xml_attribute> attributes);
    void start_raw(std::string_view name, std::span<const xml_attribute> attributes);
    // The end tag of the innermost open element; nothing when none is open.
    void end();
    // `<name a="v"/>` (no blank before the slash).
    void empty(std::string_view name, std::initializer_list<xml_attribute> attributes = {});
    void empty(std::string_view name, std::span<const xml_attribute> attributes);
    void empty_raw(std::string_view name, std::initializer_list<xml_attribute> attributes);
    void empty_raw(std::string_view name, std::span<const xml_attribute> attributes);
    // `<name a="v" />`: the empty tag with a blank before the slash, the
    // form some dialects fix in their documents.
    void empty_spaced(std::string_view name, std::initializer_list<xml_attribute> attributes);
    // Escaped character data; texts written one after another run together.
    void data(std::string_view text);
    // One line: start tag, escaped text, end tag, line end.
    void element(std::string_view name, std::string_view text,
                 std::initializer_list<xml_attribute> attributes = {});
    void element(std::string_view name, std::string_view text, std::span<const xml_attribute> attributes);
    // The same with the text and the attribute values as they stand.
    void element_raw(std::string_view name, std::string_view text,
                     std::initializer_list<xml_attribute> attributes = {});

    // A CDATA section: `<![CDATA[`, the text, `]]>`. A "]]>" in the text is
    // split across two sections; a byte that a section cannot hold (see
    // above) is written as a reference between two sections.
    void cdata(std::string_view text);
    // The same in pieces, for a section streamed from its source: the
    // pieces run together, and a "]]>" split over two pieces is split in
    // the document too.
    void cdata_start();
    void cdata_text(std::string_view text);
    void cdata_end();

    // Appends text as data() or an attribute value would write it, under
    // the declared encoding: for pieces that a writer joins itself before
    // it writes them with raw() (the keys of millions of cells).
    void escape_data(std::string_view text, std::string& destination) const;
    void escape_attribute(std::string_view text, std::string& destination) const;

    // Bytes as they stand: fixed markup and lines of a format, indentation.
    // The caller answers for their being well formed.
    void raw(std::string_view bytes);
    void line_end();

    // Elements open, innermost last.
    std::size_t depth() const { return open_.size(); }
    // True once a write of the stream failed.
    bool failed() const;

private:
    void open_tag(std::string_view name, std::span<const xml_attribute> attributes, bool escaped);
    void start_tag(std::string_view name, std::span<const xml_attribute> attributes, bool escaped);
    void empty_tag(std::string_view name, std::span<const xml_attribute> attributes, bool escaped);
    void whole_element(std::string_view name, std::string_view text, std::span<const xml_attribute> attributes,
                       bool escaped);
    void flush_scratch();
    void set_high_bytes(xml_high_bytes form, const std::array<bool, 256>& unassigned);
    void write_declaration(std::string_view encoding, xml_high_bytes form, const std::array<bool, 256>& unassigned);

    platform::stream& out_;
    std::string line_end_;
    std::string encoding_;
    xml_high_bytes high_ = xml_high_bytes::kept;
    std::array<std::array<bool, 256>, 3> care_{};  // per place, the bytes not copied as they stand
    int cdata_brackets_ = 0;  // ']' that ended the section so far (up to 2)
    std::vector<std::string> open_;
    std::string scratch_;
};
