#include "core/writer/note_writers.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/format/notetext.h"
#include "core/state.h"
#include "platform/codepage.h"

namespace {

// The reader keeps 255 characters of a value text, also where a statement
// names the value; writing the same cut everywhere keeps the names matching.
constexpr std::size_t value_text_limit = 255;
// The reader keeps 255 characters of a variable's first code, 256 of the
// others.
constexpr std::size_t first_code_limit = 255;
constexpr std::size_t code_limit = 256;
// Cell-note texts are stored in pieces of at most this many characters.
constexpr int piece_width = 60;

// Where the statements go: the stream, or a check of the quoted texts.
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

std::string_view value_text(const zt_value& value) {
    return std::string_view(value.text).substr(0, value_text_limit);
}

// The value a link names, or null for "*"; false when the link is missing or
// names no value of the variable.
bool linked_value(const std::vector<cellnote_link>& links, std::size_t k, const zt_variable& v, const zt_value*& value) {
    if (k >= links.size()) return false;
    int index = links[k].value;
    if (index == no_index) {
        value = nullptr;
        return true;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= v.values.size()) return false;
    value = &v.values[static_cast<std::size_t>(index)];
    return true;
}

template <class Sink>
void quoted(Sink& s, std::string_view text) {
    s.raw("\"");
    s.text(text);
    s.raw("\"");
}

template <class Sink>
void emit_cellnotes(Sink& s, const zt_table& table, bool x) {
    const text_list& texts = x ? table.cellnotex_texts : table.cellnote_texts;
    if (table.variables.empty()) return;
    const bool oem = core_globals().no_oem_output == 0;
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
            } else if (oem) {
                converted = platform::to_oem(value_text(*named[i]));
                quoted(s, converted);
            } else {
                quoted(s, value_text(*named[i]));
            }
        }
        s.raw(")=");
        // The code page maps blanks and "#" to themselves, so the pieces of
        // the converted text are the converted pieces.
        if (oem) converted = platform::to_oem(texts[k]);
        const std::vector<std::string> pieces = cut_pieces(oem ? std::string_view(converted) : texts[k], piece_width);
        for (std::size_t j = 0; j < pieces.size(); ++j) {
            if (j > 0) s.raw("\n");
            quoted(s, pieces[j]);
        }
        s.raw(";\n");
    }
}

template <class Sink>
void emit_datanotes(Sink& s, const zt_table& table) {
    if (table.variables.empty()) return;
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
                quoted(s, std::string_view(*value->code).substr(0, limit));
            } else {
                quoted(s, value_text(*value));
            }
        }
        s.raw(")=");
        quoted(s, table.datanote_symbols[k]);
        s.raw(";\n");
    }
}

}  // namespace

void write_cellnotex(platform::stream& out, const zt_table& table) {
    stream_sink s{out};
    emit_cellnotes(s, table, true);
}

void write_cellnote(platform::stream& out, const zt_table& table) {
    stream_sink s{out};
    emit_cellnotes(s, table, false);
}

void write_datanotecell(platform::stream& out, const zt_table& table) {
    stream_sink s{out};
    emit_datanotes(s, table);
}

int note_texts_writable(const zt_table& table) {
    quote_check check;
    emit_cellnotes(check, table, true);
    emit_cellnotes(check, table, false);
    emit_datanotes(check, table);
    return check.found ? 0 : 1;
}
