#include "core/writer/note_writers.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/cellnotes.h"
#include "core/format/notetext.h"
#include "core/reader/reader.h"
#include "platform/codepage.h"

namespace {

// What the reader holds of a value text, also where a statement names the
// value, and of a variable's first code and its others. The header writer
// refuses a table whose values hold more, so the names written here always
// match the values written whole.
constexpr std::size_t value_text_limit = read_limit::value_text;
constexpr std::size_t first_code_limit = read_limit::first_code;
constexpr std::size_t code_limit = read_limit::code;
// Cell-note texts are stored in pieces of at most this many characters.
constexpr int piece_width = 60;

// Where the statements go: the stream, or a check of the quoted texts.
// Texts arrive already in the output's code page.
struct stream_sink {
    platform::stream& out;
    void raw(std::string_view s) { out.write(s); }
    void text(std::string_view s) { out.write(s); }
};

struct quote_check {
    bool found = false;
    void raw(std::string_view) {}
    void text(std::string_view s) { found = found || s.find('"') != std::string_view::npos; }
};

// A text in the output's code page; `buffer` holds a converted copy.
std::string_view in_page(std::string_view text, bool oem, std::string& buffer) {
    if (!oem) return text;
    buffer = platform::to_oem(text);
    return buffer;
}

std::string_view value_text(const zt_value& value) {
    return std::string_view(value.text).substr(0, value_text_limit);
}


template <class Sink>
void quoted(Sink& s, std::string_view text) {
    s.raw("\"");
    s.text(text);
    s.raw("\"");
}

template <class Sink>
void emit_cellnotes(Sink& s, const zt_table& table, bool x, bool oem) {
    const text_list& texts = x ? table.cellnotex_texts : table.cellnote_texts;
    if (table.variables.empty()) return;
    std::vector<const zt_value*> named(table.variables.size());
    std::string converted;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        bool whole = true;
        for (std::size_t i = 0; i < table.variables.size() && whole; ++i) {
            const zt_variable& v = table.variables[i];
            whole = linked_value(x ? v.cellnotex_links : v.cellnote_links, k, v, named[i]);
        }
        if (!whole) continue;
        s.raw(x ? "CELLNOTEX(" : "CELLNOTE(");
        for (std::size_t i = 0; i < named.size(); ++i) {
            if (i > 0) s.raw(", ");
            if (named[i] == nullptr) {
                quoted(s, "*");
            } else {
                quoted(s, in_page(value_text(*named[i]), oem, converted));
            }
        }
        s.raw(")=");
        // The code page maps blanks and "#" to themselves, so the pieces of
        // the converted text are the converted pieces.
        const std::vector<std::string> pieces = cut_pieces(in_page(texts[k], oem, converted), piece_width);
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            if (j > 0) s.raw("\n");
            quoted(s, pieces[j]);
        }
        s.raw(";\n");
    }
}

template <class Sink>
void emit_datanotes(Sink& s, const zt_table& table, bool oem) {
    if (table.variables.empty()) return;
    std::string converted;
    // A variable with codes is named by its codes in the file (a value
    // without one by its text, as the CODES statement gives it); the others
    // by their texts.
    std::vector<int> coded(table.variables.size());
    for (std::size_t i = 0; i < table.variables.size(); ++i) coded[i] = has_codes(table.variables[i]);
    std::vector<const zt_value*> named(table.variables.size());
    const std::size_t count = table.variables.front().datanote_links.size();
    for (std::size_t k = 0; k < count; ++k) {
        bool whole = k < table.datanote_symbols.size();
        for (std::size_t i = 0; i < table.variables.size() && whole; ++i) {
            const zt_variable& v = table.variables[i];
            whole = linked_value(v.datanote_links, k, v, named[i]);
        }
        if (!whole) continue;
        s.raw("DATANOTECELL(");
        for (std::size_t i = 0; i < named.size(); ++i) {
            if (i > 0) s.raw(", ");
            const zt_value* value = named[i];
            if (value == nullptr) {
                quoted(s, "*");
            } else if (coded[i] && value->code) {
                const zt_variable& v = table.variables[i];
                const std::size_t limit = value == &v.values.front() ? first_code_limit : code_limit;
                quoted(s, in_page(std::string_view(*value->code).substr(0, limit), oem, converted));
            } else {
                quoted(s, in_page(value_text(*value), oem, converted));
            }
        }
        s.raw(")=");
        quoted(s, in_page(table.datanote_symbols[k], oem, converted));
        s.raw(";\n");
    }
}

}  // namespace

void write_cellnotex(platform::stream& out, const zt_table& table, const write_options& options) {
    stream_sink s{out};
    emit_cellnotes(s, table, true, writes_oem(options));
}

void write_cellnote(platform::stream& out, const zt_table& table, const write_options& options) {
    stream_sink s{out};
    emit_cellnotes(s, table, false, writes_oem(options));
}

void write_datanotecell(platform::stream& out, const zt_table& table, const write_options& options) {
    stream_sink s{out};
    emit_datanotes(s, table, writes_oem(options));
}

int note_texts_writable(const zt_table& table, const write_options& options) {
    const bool oem = writes_oem(options);
    quote_check check;
    emit_cellnotes(check, table, true, oem);
    emit_cellnotes(check, table, false, oem);
    emit_datanotes(check, table, oem);
    return check.found ? 0 : 1;
}
