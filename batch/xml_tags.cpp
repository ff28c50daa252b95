#include "batch/xml_tags.h"

int xml_tags::get() {
    if (ended_ || malformed_) return platform::end_of_file;
    int c = file_.get();
    if (c == 0) {
        // A query file is text: a NUL byte means it is damaged, and nothing
        // after it can be trusted.
        malformed_ = true;
        return platform::end_of_file;
    }
    if (c == platform::end_of_file) ended_ = true;
    return c;
}

bool xml_tags::next() {
    tag_.clear();
    int c = get();
    if (c == platform::end_of_file) return false;
    if (c == '\n' || c == '\r') {
        tag_.push_back(static_cast<char>(c));
        return true;
    }
    while (true) {
        tag_.push_back(static_cast<char>(c));
        if (c == '>') return true;
        if (tag_.size() > tag_limit) {
            malformed_ = true;
            return false;
        }
        c = get();
        if (c == platform::end_of_file) break;
        if (c == '\n' || c == '\r') {
            file_.unget(c);
            break;
        }
    }
    if (malformed_) return false;
    // An element opened and not closed before its line ends.
    if (tag_[0] == '<') {
        malformed_ = true;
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
        if (c == '<') break;
        if (c == '\n' || c == '\r') {
            file_.unget(c);
            break;
        }
        v.push_back(static_cast<char>(c));
        if (v.size() > value_limit) {
            malformed_ = true;
            break;
        }
    }
    return v;
}
