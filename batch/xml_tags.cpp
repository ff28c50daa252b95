/*
 * Reads a query file's tags and values one character at a time through get and unget, which keep
 * line_ in step with the reading position and make every read after the end or a fault return end
 * of file. next splits the text into tags, and each line end is a one-character tag of its own.
 * next_element and value build on next, and value reads what follows the current tag. fail keeps
 * the first fault only.
 */
#include "batch/xml_tags.h"

#include <utility>

int xml_tags::get() {
    if (ended_ || malformed_) return platform::end_of_file;
    int c = file_.get();
    if (c == 0) {
        // A query file is text: a NUL byte means it is damaged, and nothing
        // after it can be trusted.
        fail(line_, "a NUL byte: the file is not text zenrun reads (saved as UTF-16?)");
        // The NUL byte fails the file: ended_ stays unset, but malformed_ makes each later get
        // return end of file.
        return platform::end_of_file;
    }
    if (c == platform::end_of_file) ended_ = true;
    if (c == '\n') ++line_;
    return c;
}

void xml_tags::unget(int c) {
    // A returned line end takes back the line it counted, so the next get counts it again.
    if (c == '\n') --line_;
    file_.unget(c);
}

void xml_tags::fail(std::size_t line, std::string what) {
    // A later fault does not overwrite the first one's message or line.
    if (malformed_) return;
    malformed_ = true;
    fault_ = std::move(what);
    fault_line_ = line;
}

bool xml_tags::next() {
    tag_.clear();
    int c = get();
    // Indentation is no part of a tag.
    while (c == ' ' || c == '\t') c = get();
    tag_line_ = line_;
    if (c == platform::end_of_file) return false;
    if (c == '\n' || c == '\r') {
        // The line end belongs to the line it ends.
        if (c == '\n') tag_line_ = line_ - 1;
        tag_.push_back(static_cast<char>(c));
        return true;
    }
    while (true) {
        tag_.push_back(static_cast<char>(c));
        if (c == '>') return true;
        // The check follows the push, so 999 characters pass and the 1000th without '>' fails.
        if (tag_.size() > tag_limit) {
            fail(tag_line_, "a tag longer than " + std::to_string(tag_limit) + " characters");
            return false;
        }
        c = get();
        if (c == platform::end_of_file) break;
        if (c == '\n' || c == '\r') {
            // The line end is left for the next call, which returns it as its own tag.
            unget(c);
            break;
        }
    }
    // A NUL byte met inside the tag has already failed the file.
    if (malformed_) return false;
    // An element opened and not closed before its line ends.
    if (tag_[0] == '<') {
        fail(tag_line_, quoted_tag(tag_) + " is not closed by '>' before its line ends");
        return false;
    }
    return true;
}

bool xml_tags::next_element() {
    while (next()) {
        if (tag_[0] == '<') return true;
    }
    return false;
}

std::string xml_tags::value() {
    std::string v;
    while (true) {
        int c = get();
        if (c == platform::end_of_file) break;
        // The '<' is consumed, so the rest of a closing tag, such as "/name>", no longer begins
        // with '<' and next_element passes over it.
        if (c == '<') break;
        if (c == '\n' || c == '\r') {
            unget(c);
            break;
        }
        v.push_back(static_cast<char>(c));
        if (v.size() > value_limit) {
            fail(tag_line_, "the value of " + quoted_tag(tag_) + " is longer than " + std::to_string(value_limit) +
                                " characters");
            break;
        }
    }
    return v;
}

std::string quoted_tag(std::string_view tag) {
    constexpr std::size_t shown = 40;
    while (!tag.empty() && (tag.back() == '\n' || tag.back() == '\r')) tag.remove_suffix(1);
    // Line ends are stripped first, so a line-end tag quotes as empty.
    if (tag.size() <= shown) return std::string(tag);
    return std::string(tag.substr(0, shown)) + "...";
}
