// The small tag reader of XML query files.
//
// Stored query files rely on its rules rather than on XML's: a tag is the
// text up to and including the next '>' (or up to the line end), it matches
// an element when it begins with the element's text in the same letter
// case, and a value runs from a matched tag to the next '<' (which is
// consumed) or the line end. Blanks and TABs before a tag are no part of
// it, so an element indented by an editor is read as one at the start of
// its line. Every read is bounded: a tag longer than any element can be, an
// element left open at its line end or a NUL byte makes the file
// malformed, and the reader tells on which line and why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/stream.h"

class xml_tags {
public:
    explicit xml_tags(platform::stream& file) : file_(file) {}

    // Reads the next tag into tag(); false at the end of the file or once
    // the file is found malformed.
    bool next();
    // The next tag that begins with '<': what is left of a closing tag
    // after its value and the line ends are passed over.
    bool next_element();
    // The value after the current tag, up to the next '<' or line end.
    std::string value();

    const std::string& tag() const { return tag_; }
    bool is(std::string_view element) const { return tag_.starts_with(element); }
    bool malformed() const { return malformed_; }

    // The line (from 1) on which the current tag begins.
    std::size_t line() const { return tag_line_; }
    // What makes the file malformed, and the line it is on; empty while it
    // is not.
    const std::string& fault() const { return fault_; }
    std::size_t fault_line() const { return fault_line_; }

    // The longest tag a query file holds, and the longest value.
    static constexpr std::size_t tag_limit = 999;
    static constexpr std::size_t value_limit = 4999;

private:
    int get();
    void unget(int c);
    void fail(std::size_t line, std::string what);

    platform::stream& file_;
    std::string tag_;
    bool malformed_ = false;
    bool ended_ = false;
    std::size_t line_ = 1;  // the line of the reading position
    std::size_t tag_line_ = 1;
    std::string fault_;
    std::size_t fault_line_ = 0;
};

// A tag as a message quotes it: its first characters, without its line end.
std::string quoted_tag(std::string_view tag);
