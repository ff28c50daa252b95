#include "exports/html/html_text.h"

#include <array>
#include <charconv>

#include "exports/xml/xml_writer.h"
#include "platform/codepage.h"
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

using element = html_markup::element;

// The tags of the note markup besides the link, as they may be written.
struct plain_tag {
    std::string_view text;
    bool end;
    bool empty;  // <BR>: opens nothing
    element name;
};
constexpr std::array<plain_tag, 8> plain_tags = {{
    {"<p>", false, false, element::p},
    {"<br>", false, true, element::p},
    {"<b>", false, false, element::b},
    {"<i>", false, false, element::i},
    {"</p>", true, false, element::p},
    {"</b>", true, false, element::b},
    {"</i>", true, false, element::i},
    {"</a>", true, false, element::a},
}};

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

// What becomes of a byte on a page: itself, an entity, a reference, or
// nothing.
enum class byte_form : char { kept, entity, reference, dropped };

const std::array<byte_form, 256>& byte_forms() {
    static const std::array<byte_form, 256> forms = [] {
        std::array<byte_form, 256> f{};
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<unsigned char>(c);
            byte_form form = byte_form::kept;
            if (c == '&' || c == '<' || c == '>') form = byte_form::entity;
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) form = byte_form::dropped;
            if (c >= 0x80 && c <= 0x9F) {
                form = platform::ansi_code_point(b) < 0 ? byte_form::dropped : byte_form::reference;
            }
            f[b] = form;
        }
        return f;
    }();
    return forms;
}

// Appends a run of text without markup: escaped, the bytes in their page
// form.
void append_run(std::string_view text, std::string& destination) {
    const std::array<byte_form, 256>& forms = byte_forms();
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const byte_form f = forms[c];
        if (f == byte_form::kept) continue;
        destination.append(text, run, i - run);
        run = i + 1;
        if (f == byte_form::entity) {
            destination += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
        } else if (f == byte_form::reference) {
            append_ansi_reference(c, destination);
        }
    }
    destination.append(text, run, text.size() - run);
}

// How the note markup of a text is written: nested in its cell, or left
// out.
enum class markup_form { nested, left_out };

// True when a tag of the markup may stand where the cell is: the end tag of
// its innermost element; a <P> where no inline element is open, of the
// markup or the unit's own (a span), and it closes an open P; a link
// outside a link; <B>, <I> and <BR> anywhere.
bool fits(const html_markup& cell, element name, bool end, bool empty) {
    const auto& open = cell.open;
    if (end) return !open.empty() && open.back() == name;
    if (empty) return true;
    if (name == element::p) return !cell.inside_inline && (open.empty() || open.back() == element::p);
    if (name == element::a) {
        for (element e : open) {
            if (e == element::a) return false;
        }
    }
    return true;
}

// What a tag that fits leaves open; a <P> ends the P before it.
void update(html_markup& cell, element name, bool end, bool empty) {
    if (empty) return;
    if (end || (name == element::p && !cell.open.empty())) cell.open.pop_back();
    if (!end) cell.open.push_back(name);
}

void escape_html(std::string_view text, std::string& destination, markup_form form, html_markup& cell) {
    std::size_t run = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const plain_tag* tag = nullptr;
        for (const plain_tag& t : plain_tags) {
            if (has_at(text, i, t.text)) {
                tag = &t;
                break;
            }
        }
        std::string_view address;
        const std::size_t link = tag == nullptr ? link_tag(text, i, address) : 0;
        if (tag == nullptr && link == 0) {
            ++i;
            continue;
        }
        const element name = tag != nullptr ? tag->name : element::a;
        const bool end = tag != nullptr && tag->end;
        const bool empty = tag != nullptr && tag->empty;
        if (form == markup_form::nested && !fits(cell, name, end, empty)) {
            ++i;
            continue;
        }
        append_run(text.substr(run, i - run), destination);
        const std::size_t length = tag != nullptr ? tag->text.size() : link;
        if (form == markup_form::left_out) {
            if (empty || (name == element::p && !end)) destination += ' ';
        } else if (link > 0) {
            destination += "<A HREF=\"";
            append_run(address, destination);
            destination += "\">";
        } else {
            destination.append(text.substr(i, length));
        }
        if (form == markup_form::nested) update(cell, name, end, empty);
        i += length;
        run = i;
    }
    append_run(text.substr(run), destination);
}

}  // namespace

void html_text(std::string_view text, std::string& destination, html_markup& cell) {
    escape_html(text, destination, markup_form::nested, cell);
}

void html_close(html_markup& cell, std::string& destination) {
    static constexpr std::string_view end_tags[] = {"</P>", "</B>", "</I>", "</A>"};
    while (!cell.open.empty()) {
        destination += end_tags[static_cast<std::size_t>(cell.open.back())];
        cell.open.pop_back();
    }
}

void html_cell_text(std::string_view text, std::string& destination) {
    html_markup cell;
    html_text(text, destination, cell);
    html_close(cell, destination);
}

void html_plain_text(std::string_view text, std::string& destination) {
    html_markup none;
    escape_html(text, destination, markup_form::left_out, none);
}

void html_writer::raw(std::string_view markup) { out.write(markup); }

void html_writer::number(std::int64_t n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.write(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

void html_writer::text(std::string_view t) {
    scratch.clear();
    html_text(t, scratch, cell);
    out.write(scratch);
}

void html_writer::closed_text(std::string_view t) {
    text(t);
    close_cell();
}

void html_writer::line(std::string_view l) {
    const bool forced_break = !l.empty() && l.back() == '#';
    if (forced_break) l.remove_suffix(1);
    text(l);
    if (forced_break) out.put(' ');
}

void html_writer::close_cell() {
    if (cell.open.empty()) return;
    scratch.clear();
    html_close(cell, scratch);
    out.write(scratch);
}
