/*
 * Wraps note texts into lines of a given width and writes a table's notes out as text. next_line
 * cuts one line at a time in one of three modes: '#' forces a break, and a word longer than the
 * width is hyphenated or cut. wrap_lines repeats it over a whole text. markup_to_text turns a
 * small set of tags into '#' breaks, plain text and bracketed link targets, and reflow_all joins
 * each note list of a table and re-wraps it, with or without that conversion. write_notes_text
 * writes table, variable and value notes under name headings and then the cell-note listing, and
 * write_notes_file runs it inside an atomic output that is committed at the end.
 */
#include "core/format/notetext.h"

#include <algorithm>

#include "core/cellnotes.h"
#include "platform/atomic_output.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace {

enum class wrap_mode {
    title,   // break blank dropped; a word too long is hyphenated
    text,    // break blank and "#" kept; a word too long is hyphenated
    pieces,  // as text, but a word too long is cut without a hyphen
};

// A word may be cut at full width without a hyphen next to these characters.
bool is_stop(char c) { return c == ',' || c == '.'; }

// The width at which the CELLNOTEX listing re-flows each note.
constexpr int cellnote_listing_width = 60;

// Takes the next line from rest into line; returns the number of characters
// of rest that it used up (at least 1 while rest is not empty).
std::size_t next_line(std::string_view rest, std::size_t width, wrap_mode mode, std::string& line) {
    // In the text modes a '#' inside the width ends the line there and stays in it, before any
    // other rule applies.
    if (mode != wrap_mode::title) {
        std::string_view window = rest.substr(0, std::min(width, rest.size()));
        std::size_t hash = window.find('#');
        if (hash != std::string_view::npos) {
            line.assign(rest.substr(0, hash + 1));
            return hash + 1;
        }
        if (rest.size() <= width) {
            line.assign(rest);
            return rest.size();
        }
        // The break blank stays at the end of the line, so joining the lines gives the text back.
        std::size_t blank = window.rfind(' ');
        if (blank != std::string_view::npos) {
            line.assign(rest.substr(0, blank + 1));
            return blank + 1;
        }
    } else {
        if (rest.size() <= width) {
            line.assign(rest);
            return rest.size();
        }
        // A title consumes its break blank but does not keep it.
        std::size_t blank = rest.substr(0, width).rfind(' ');
        if (blank != std::string_view::npos) {
            line.assign(rest.substr(0, blank));
            return blank + 1;
        }
    }
    // No blank within the width: rest is longer than width here.
    const char last = rest[width - 1];
    const char next = rest[width];
    // Width 1 cannot hyphenate: width - 1 would consume no character, and wrap_lines would never
    // end.
    if (mode == wrap_mode::pieces || width == 1 || is_stop(last) || is_stop(next) || next == ' ') {
        // The line keeps the full width; the next character starts the next
        // line, except a title's break blank.
        line.assign(rest.substr(0, width));
        return width + (mode == wrap_mode::title && next == ' ' ? 1 : 0);
    }
    // Example at width 5 in text mode: "abcd efgh" breaks after the blank as "abcd ", "abcdefgh"
    // gives "abcd-" and leaves "efgh", and "abcd.fgh" keeps "abcd." whole.
    line.assign(rest.substr(0, width - 1));
    line += '-';
    return width - 1;
}

int wrap_lines(std::string_view text, text_list& lines, int width, int& count, wrap_mode mode) {
    // A width below 1 is taken as 1. The do-while gives an empty text one empty line.
    const auto w = static_cast<std::size_t>(std::max(width, 1));
    int added = 0;
    do {
        std::string line;
        text.remove_prefix(next_line(text, w, mode, line));
        lines.push_back(std::move(line));
        ++added;
    } while (!text.empty());
    // count runs on across calls; the return value counts only this call's lines.
    count += added;
    return added;
}

// Lines are joined with nothing between them. Text-mode lines keep their break blanks and '#', so
// re-wrapping the join at a new width loses no separator.
std::string joined(const text_list& list) {
    std::size_t size = 0;
    for (const auto& l : list) size += l.size();
    std::string text;
    text.reserve(size);
    for (const auto& l : list) text += l;
    return text;
}

// One past the end of the tag that starts at p: after its ">", or the end
// of the text for a tag left open.
std::size_t tag_end(std::string_view text, std::size_t p) {
    std::size_t gt = text.find('>', p);
    return gt == std::string_view::npos ? text.size() : gt + 1;
}

// Appends the text from `from` up to the next "<" and returns where the
// conversion goes on: after the tag at that "<" (dropped), or at the end.
std::size_t keep_until_tag(std::string_view text, std::size_t from, std::string& out) {
    std::size_t next = text.find('<', from);
    if (next == std::string_view::npos) {
        out.append(text.substr(from));
        return text.size();
    }
    out.append(text.substr(from, next - from));
    return tag_end(text, next);
}

template <class Join>
void reflow_all(zt_table& table, int width, Join join) {
    // Source, database and the base period are wrapped ten columns narrower, but never below 1.
    const int narrow = std::max(width - 10, 1);
    auto reflow = [&join](text_list& list, int w) {
        // Empty lists stay empty; any other list is replaced by its joined text wrapped at w.
        if (!list.empty()) list = join(list, w);
    };
    reflow(table.notex, width);
    reflow(table.note, width);
    for (auto& var : table.variables) {
        reflow(var.notex, width);
        reflow(var.note, width);
        for (auto& val : var.values) {
            reflow(val.valuenotex, width);
            reflow(val.valuenote, width);
        }
    }
    // Without a contents variable only the first contents record is re-flowed, if there is one;
    // with one, every record is.
    const std::size_t records = table.contents_variable.empty() ? std::min<std::size_t>(table.contents_list.size(), 1)
                                                                : table.contents_list.size();
    for (std::size_t i = 0; i < records; ++i) {
        contents_info& info = table.contents_list[i];
        reflow(info.contact, width);
        reflow(info.reference_period, width);
        reflow(info.base_period, narrow);
    }
    reflow(table.source, narrow);
    reflow(table.database, narrow);
}

}  // namespace

int wrap_title(std::string_view text, text_list& lines, int width, int& count) {
    return wrap_lines(text, lines, width, count, wrap_mode::title);
}

int wrap_text(std::string_view text, text_list& lines, int width, int& count) {
    return wrap_lines(text, lines, width, count, wrap_mode::text);
}

std::vector<std::string> cut_pieces(std::string_view text, int width) {
    std::vector<std::string> pieces;
    int count = 0;
    wrap_lines(text, pieces, width, count, wrap_mode::pieces);
    return pieces;
}

// An empty list gives no lines at all, not the single empty line that wrap_text would make.
text_list join_wrap(const text_list& list, int width) {
    text_list lines;
    if (list.empty()) return lines;
    int count = 0;
    wrap_text(joined(list), lines, width, count);
    return lines;
}

std::string markup_to_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t p = text.find('<', i);
        if (p == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, p - i));
        const std::size_t end = tag_end(text, p);
        // An unterminated tag runs to the end of the text, so its last character is not '>'.
        const bool closed = text[end - 1] == '>';
        const std::string_view tag = text.substr(p, end - p);
        // A paragraph becomes two forced breaks. After the writers strip each trailing '#', that
        // leaves an empty line: "text##more" wraps to "text#", "#" and "more".
        if (tag == "<P>" || tag == "<p>") {
            out += "##";
            i = end;
        } else if (closed && tag.size() == 4 && (tag[1] == 'B' || tag[1] == 'b')) {
            out += '#';
            i = end;
        } else if (tag == "<B>" || tag == "<b>" || tag == "<I>" || tag == "<i>") {
            // Bold and italic keep their text. The first tag after it is dropped, whatever it is,
            // and that text is not scanned for further tags.
            i = keep_until_tag(text, end, out);
        } else if (tag.starts_with("<A ") || tag.starts_with("<a ")) {
            // The link target is whatever follows the first '=', with single quotes removed.
            // Example: <A HREF='x.htm'>see</A> gives "(x.htm) see".
            std::string_view attributes = tag.substr(0, closed ? tag.size() - 1 : tag.size());
            std::size_t eq = attributes.find('=');
            std::string_view value = eq == std::string_view::npos ? std::string_view() : attributes.substr(eq + 1);
            out += '(';
            for (char c : value) {
                if (c != '\'') out += c;
            }
            out += ") ";
            i = keep_until_tag(text, end, out);
        } else if (tag.starts_with("</")) {
            i = end;
        } else {
            // A tag this conversion does not know ends it: it stays with
            // everything after it.
            out.append(text.substr(p));
            break;
        }
    }
    return out;
}

text_list join_wrap_markup(const text_list& list, int width) {
    text_list lines;
    if (list.empty()) return lines;
    int count = 0;
    wrap_text(markup_to_text(joined(list)), lines, width, count);
    return lines;
}

void reflow_notes(zt_table& table, int width) { reflow_all(table, width, join_wrap_markup); }

void reflow_notes_plain(zt_table& table, int width) { reflow_all(table, width, join_wrap); }

// Returns at the first note found. Only the first contents record counts, and its last_updated
// counts as well, though reflow_all never wraps it.
int has_notes(const zt_table& table) {
    if (!table.note.empty() || !table.notex.empty()) return 1;
    for (const auto& var : table.variables) {
        if (!var.note.empty() || !var.notex.empty()) return 1;
        for (const auto& val : var.values) {
            if (!val.valuenote.empty() || !val.valuenotex.empty()) return 1;
        }
    }
    if (!table.source.empty()) return 1;
    if (!table.contents_list.empty()) {
        const contents_info& info = table.contents_list.front();
        if (!info.contact.empty() || !info.last_updated.empty() || !info.reference_period.empty() ||
            !info.base_period.empty()) {
            return 1;
        }
    }
    return table.database.empty() ? 0 : 1;
}

std::string nameless_label(const platform::side_ini& labels) { return labels.get("Global", "$$SORT", "$$SORT", 80); }

int write_notes_file(const zt_table& table, const std::string& path, const platform::side_ini& labels) {
    // Returns 2 when the output cannot be created or committed. Otherwise it returns 99 when
    // table, variable or value notes were written and 0 when not; the cell-note listing does not
    // affect the result.
    platform::atomic_output_ptr file = platform::atomic_output::create(path, "wb");
    if (!file) return 2;
    const bool wrote = write_notes_text(table, file->out(), labels);
    if (!file->commit()) return 2;
    return wrote ? 99 : 0;
}

void list_cellnotex(const zt_table& table, platform::stream& out, const platform::side_ini& labels) {
    // Line ends follow the stream: "\n" for a text-mode stream, "\r\n" otherwise.
    const char* eol = out.text_mode() ? "\n" : "\r\n";
    std::string nameless;
    // The nameless label is read from the INI at most once per listing.
    bool nameless_read = false;
    const text_list& texts = table.cellnotex_texts;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        bool first = true;
        for (const auto& v : table.variables) {
            const zt_value* value = nullptr;
            // Only variables with a value linked to note k get a heading, and the first of them is
            // preceded by two line ends.
            if (!linked_value(v.cellnotex_links, k, v, value) || value == nullptr) continue;
            if (first) {
                out.write(eol);
                out.write(eol);
                first = false;
            }
            if (v.name) {
                out.write(*v.name);
            } else {
                if (!nameless_read) {
                    nameless = nameless_label(labels);
                    nameless_read = true;
                }
                out.write(nameless);
            }
            out.write(": ");
            out.write(eol);
            out.write(value->text);
            out.write(": ");
            out.write(eol);
        }
        // The stored text stays as it is: only the copy is re-flowed.
        for (std::string_view line : join_wrap_markup(text_list{texts[k]}, cellnote_listing_width)) {
            // The '#' that ended a line at a forced break is not written.
            if (!line.empty() && line.back() == '#') line.remove_suffix(1);
            out.write(line);
            out.write(eol);
        }
    }
}

bool write_notes_text(const zt_table& table, platform::stream& file, const platform::side_ini& labels) {
    platform::stream* out = &file;
    bool wrote = false;
    auto write_line = [out](std::string_view line) {
        if (!line.empty() && line.back() == '#') line.remove_suffix(1);
        out->write(line);
        out->write("\r\n");
    };
    // A heading that follows anything already written is set off by an empty line. The table's own
    // notes come first and have no heading.
    auto write_heading = [out, &wrote](std::string_view name) {
        if (wrote) out->write("\r\n");
        out->write(name);
        out->write(":\r\n");
    };
    std::string nameless;
    auto label = [&](const zt_variable& var) -> std::string_view {
        if (var.name) return *var.name;
        // Read on the first nameless variable and kept for the rest.
        if (nameless.empty()) nameless = nameless_label(labels);
        return nameless;
    };

    for (const auto& line : table.notex) write_line(line);
    if (!table.notex.empty()) wrote = true;
    for (const auto& var : table.variables) {
        if (var.notex.empty()) continue;
        write_heading(label(var));
        for (const auto& line : var.notex) write_line(line);
        wrote = true;
    }
    // Value notes come after all variable notes, each under its variable's heading followed by the
    // value's text.
    for (const auto& var : table.variables) {
        for (const auto& val : var.values) {
            if (val.valuenotex.empty()) continue;
            write_heading(label(var));
            out->write(val.text);
            out->write(":\r\n");
            for (const auto& line : val.valuenotex) write_line(line);
            wrote = true;
        }
    }
    // The cell-note listing is written but does not change the returned flag.
    list_cellnotex(table, *out, labels);
    return wrote;
}

int free_text_list(text_list& list) {
    // Swapping with an empty list releases the list's storage along with its lines, which clear()
    // alone would keep.
    text_list().swap(list);
    return 0;
}
