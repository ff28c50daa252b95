#include "exports/xml/xml_writer.h"

#include "platform/stream.h"

namespace {

// A double quote would end a value delimited by double quotes early, so
// attribute values escape it as well.
void escape_attribute(std::string_view text, std::string& destination) {
    for (char c : text) {
        switch (c) {
        case '&': destination += "&amp;"; break;
        case '<': destination += "&lt;"; break;
        case '>': destination += "&gt;"; break;
        case '"': destination += "&quot;"; break;
        default: destination += c;
        }
    }
}

}  // namespace

void xml_escape(std::string_view text, std::string& destination) {
    for (char c : text) {
        switch (c) {
        case '&': destination += "&amp;"; break;
        case '<': destination += "&lt;"; break;
        case '>': destination += "&gt;"; break;
        default: destination += c;
        }
    }
}

std::string xml_escape(std::string_view text) {
    std::string out;
    xml_escape(text, out);
    return out;
}

xml_writer::xml_writer(platform::stream& out, std::string_view line_end) : out_(out), line_end_(line_end) {}

void xml_writer::declaration(std::string_view encoding) {
    scratch_ = "<?xml version=\"1.0\" encoding=\"";
    escape_attribute(encoding, scratch_);
    scratch_ += "\" ?>";
    scratch_ += line_end_;
    out_.write(scratch_);
}

void xml_writer::open_tag(std::string_view name, const xml_attribute* first, std::size_t n) {
    scratch_ = "<";
    scratch_ += name;
    for (std::size_t i = 0; i < n; ++i) {
        scratch_ += ' ';
        scratch_ += first[i].name;
        scratch_ += "=\"";
        escape_attribute(first[i].value, scratch_);
        scratch_ += '"';
    }
}

void xml_writer::start(std::string_view name, std::initializer_list<xml_attribute> attributes) {
    open_tag(name, attributes.begin(), attributes.size());
    scratch_ += '>';
    out_.write(scratch_);
    open_.emplace_back(name);
}

void xml_writer::start(std::string_view name, const std::vector<xml_attribute>& attributes) {
    open_tag(name, attributes.data(), attributes.size());
    scratch_ += '>';
    out_.write(scratch_);
    open_.emplace_back(name);
}

void xml_writer::end() {
    if (open_.empty()) return;
    scratch_ = "</";
    scratch_ += open_.back();
    scratch_ += '>';
    out_.write(scratch_);
    open_.pop_back();
}

void xml_writer::empty(std::string_view name, std::initializer_list<xml_attribute> attributes) {
    open_tag(name, attributes.begin(), attributes.size());
    scratch_ += "/>";
    out_.write(scratch_);
}

void xml_writer::data(std::string_view text) {
    scratch_.clear();
    xml_escape(text, scratch_);
    out_.write(scratch_);
}

void xml_writer::raw(std::string_view bytes) { out_.write(bytes); }

void xml_writer::line_end() { out_.write(line_end_); }

void xml_writer::element(std::string_view name, std::string_view text,
                         std::initializer_list<xml_attribute> attributes) {
    start(name, attributes);
    data(text);
    end();
    line_end();
}

bool xml_writer::failed() const { return out_.failed(); }
