// The one writer of the XML documents (the XML dialects, KML, HTML): the
// declaration, start and end tags with their attribute lists, escaped
// data, written to a stream as they come. The writer keeps the names of
// the open elements, so that every end tag matches its start tag.
//
// It converts no bytes: the declaration names the encoding the caller's
// bytes are in (the texts held in memory are ANSI, which the dialects
// declare as "iso-8859-1"); a caller that declares UTF-8 converts first.
#pragma once

#include <initializer_list>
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

struct xml_attribute {
    std::string_view name;
    std::string_view value;  // escaped when written
};

class xml_writer {
public:
    // line_end ends every line the writer is asked to end.
    explicit xml_writer(platform::stream& out, std::string_view line_end = "\r\n");

    // `<?xml version="1.0" encoding="ENCODING" ?>` and a line end.
    void declaration(std::string_view encoding);
    // `<name a="v" b="w">`; the element stays open until end().
    void start(std::string_view name, std::initializer_list<xml_attribute> attributes = {});
    void start(std::string_view name, const std::vector<xml_attribute>& attributes);
    // The end tag of the innermost open element; nothing when none is open.
    void end();
    // `<name a="v"/>`.
    void empty(std::string_view name, std::initializer_list<xml_attribute> attributes = {});
    // Escaped character data.
    void data(std::string_view text);
    // Bytes as they stand: fixed lines, copied blocks (CDATA). The caller
    // answers for their being well formed.
    void raw(std::string_view bytes);
    void line_end();
    // One line: start tag, escaped text, end tag, line end.
    void element(std::string_view name, std::string_view text,
                 std::initializer_list<xml_attribute> attributes = {});

    // Elements open, innermost last.
    std::size_t depth() const { return open_.size(); }
    // True once a write of the stream failed.
    bool failed() const;

private:
    void open_tag(std::string_view name, const xml_attribute* first, std::size_t n);

    platform::stream& out_;
    std::string line_end_;
    std::vector<std::string> open_;
    std::string scratch_;
};
