#include "exports/html/html_text.h"

#include <array>
#include <charconv>

#include "exports/xml/xml_writer.h"
#include "platform/stream.h"

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when text holds word at pos, letters in either case.
bool has_at(std::string_view text, std::size_t pos, std::string_view word) {
    if (pos + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[pos + i]) != word[i]) return false;
    }
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The tags of the note markup that stay as they are written.
constexpr std::array<std::string_view, 8> plain_tags = {"<p>",  "<br>",  "<b>",  "<i>",
                                                        "</p>", "</b>", "</i>", "</a>"};

// An address a link may lead to: http, https, or one without a scheme
// (relative to the page). Quotes, angle brackets, blanks and control
// characters have no place in it.
bool safe_address(std::string_view address) {
    for (char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') return false;
    }
    const std::size_t end = address.find_first_of(":/?#");
    if (end == std::string_view::npos || address[end] != ':') return true;
    const std::string_view scheme = address.substr(0, end);
    return (scheme.size() == 4 && has_at(scheme, 0, "http")) || (scheme.size() == 5 && has_at(scheme, 0, "https"));
}

// The length of a link tag <A HREF=address> at pos (0 when there is none
// or its address is not safe) and its address.
std::size_t link_tag(std::string_view text, std::size_t pos, std::string_view& address) {
    if (!has_at(text, pos, "<a") || pos + 2 >= text.size() || !is_blank(text[pos + 2])) return 0;
    std::size_t i = pos + 2;
    auto skip_blanks = [&] {
        while (i < text.size() && is_blank(text[i])) ++i;
    };
    skip_blanks();
    if (!has_at(text, i, "href")) return 0;
    i += 4;
    skip_blanks();
    if (i >= text.size() || text[i] != '=') return 0;
    ++i;
    skip_blanks();
    if (i >= text.size()) return 0;
    std::size_t first = i;
    std::size_t last;
    if (text[i] == '"' || text[i] == '\'') {
        const std::size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) return 0;
        first = i + 1;
        last = close;
        i = close + 1;
    } else {
        while (i < text.size() && !is_blank(text[i]) && text[i] != '>') ++i;
        last = i;
    }
    skip_blanks();
    if (i >= text.size() || text[i] != '>') return 0;
    address = text.substr(first, last - first);
    if (!safe_address(address)) return 0;
    return i + 1 - pos;
}

}  // namespace

void html_text(std::string_view text, std::string& destination) {
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        std::size_t length = 0;
        for (std::string_view tag : plain_tags) {
            if (has_at(text, i, tag)) {
                length = tag.size();
                break;
            }
        }
        std::string_view address;
        const std::size_t link = length == 0 ? link_tag(text, i, address) : 0;
        if (length == 0 && link == 0) {
            ++i;
            continue;
        }
        xml_escape(text.substr(run, i - run), destination);
        if (link > 0) {
            destination += "<A HREF=\"";
            xml_escape(address, destination);
            destination += "\">";
            length = link;
        } else {
            destination.append(text.substr(i, length));
        }
        i += length;
        run = i;
    }
    xml_escape(text.substr(run), destination);
}

std::string html_text(std::string_view text) {
    std::string out;
    html_text(text, out);
    return out;
}

void write_html_text(platform::stream& out, std::string_view text, std::string& scratch) {
    scratch.clear();
    html_text(text, scratch);
    out.write(scratch);
}

void write_html_line(platform::stream& out, std::string_view line, std::string& scratch) {
    const bool forced_break = !line.empty() && line.back() == '#';
    if (forced_break) line.remove_suffix(1);
    write_html_text(out, line, scratch);
    if (forced_break) out.put(' ');
}

void html_writer::raw(std::string_view markup) { out.write(markup); }

void html_writer::number(std::int64_t n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.write(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}
