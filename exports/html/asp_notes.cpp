/*
 * Writes a table's notes and metadata for the HTML fragment in two forms: footnote items inside
 * one footnote cell, and an ASP block of key and value spans. Both forms walk the same note blocks
 * and metadata blocks through walk_note_blocks and walk_metadata. For most metadata items, a form
 * chooses between one value for the whole table and a list of per-contents records. footnote_row
 * counts its items in n and writes the row's opening tags on the first, so each footnote writer
 * calls item or label before it writes anything. write_asp_notes writes the include line and the
 * langIndex assignment before any span that reads langIndex.
 */
#include "exports/html/asp_notes.h"

#include <string>
#include <vector>

#include "exports/frame/walkers.h"
#include "platform/decimal.h"

namespace {

// The colspan number follows this text, written by item, and asp_attribute_end closes the tag: a
// span of 5 gives <td class="footnote" colspan="5">.
constexpr std::string_view footnote_open = "<td class=\"footnote\" colspan=\"";

// The lines of a text list with their breaks: a line ending in "#" (a
// forced break) loses it and ends in "<BR>"; two lines are parted by
// "<BR>" and a line end unless the first, as written, holds "<", "R" and
// ">" (a break of its own). The list is one note: its lines share the
// markup, and what it leaves open is closed after its last line.
void br_lines(html_writer& w, const text_list& lines) {
    // The buffer is reused and cleared for each line, so has_break looks only at the markup of the
    // current line.
    std::string written;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The line "a#" becomes "a<BR>", and since "<BR>" holds '<', 'R' and '>', no second break
        // is added after it.
        const bool forced = !line.empty() && line.back() == '#';
        if (forced) line.remove_suffix(1);
        written.clear();
        // w.cell carries markup state from one line to the next, which is why close_cell runs once
        // after the loop and not after each line.
        html_text(line, written, w.cell);
        if (forced) written += "<BR>";
        w.raw(written);
        const bool has_break = written.find('<') != std::string::npos && written.find('R') != std::string::npos &&
                               written.find('>') != std::string::npos;
        // The last line never gets a trailing break: the plain lines a, b and c give
        // a<BR>\r\nb<BR>\r\nc.
        if (i + 1 < lines.size() && !has_break) w.raw("<BR>\r\n");
    }
    w.close_cell();
}

// Used for the stockfa and cfprices fields, where either a space or a NUL character means that no
// kind is given.
bool is_blank_kind(char k) { return k == ' ' || k == '\0'; }

// YYYYMMDD as YYYY-MM-DD; what follows the eighth character after a blank.
std::string shown_date(std::string_view d) {
    // Callers test shown_date_length first, so d holds at least eight characters and each substr
    // starts inside it: "12345678" gives "1234-56-78", and "123456789X" gives "1234-56-78 9X".
    std::string out;
    out.append(d.substr(0, 4)).append("-").append(d.substr(4, 2)).append("-").append(d.substr(6, 2));
    if (d.size() > 8) out.append(" ").append(d.substr(8));
    return out;
}

// A date is shown only when it is longer than 7 characters.
bool shown_date_length(const std::string& d) { return d.size() > 7; }

// The value that variable v's link of cell note k names (no_index: every
// value, or none).
int linked_value(const zt_variable& v, note_block_kind kind, int k) {
    // Only the cellnotex kind reads cellnotex_links; any other kind reads cellnote_links.
    const std::vector<cellnote_link>& links =
        kind == note_block_kind::cellnotex ? v.cellnotex_links : v.cellnote_links;
    // A negative k or a k past the end of the list gives no_index, so the callers skip a variable
    // that has no link for this note.
    return k >= 0 && static_cast<std::size_t>(k) < links.size() ? links[static_cast<std::size_t>(k)].value : no_index;
}

// --- The footnote row ----------------------------------------------------------

struct footnote_row {
    // The writer that all items go to; br_lines and the callers write through it directly.
    html_writer& w;
    // The colspan of the footnote cell, written once by the first item.
    std::int64_t span;
    // The number of items so far; 0 means the row's tags have not been written yet.
    int n = 0;

    // Counts an item; the first opens the row.
    void item() {
        // Only the call that makes n equal to 1 writes markup; every later call only counts.
        if (++n != 1) return;
        w.raw("<tr>\r\n");
        w.raw(footnote_open);
        w.number(span);
        w.raw(asp_attribute_end);
        w.raw("Footnotetext");
    }
    void br_text(const text_list& lines) {
        // A break and a line end come before the list; br_lines then escapes the lines and closes
        // what they leave open.
        w.raw("<BR>\r\n");
        br_lines(w, lines);
    }
    // A lowercase break that parts the pieces of one item inside the cell.
    void br() { w.raw("<br>"); }
    // The label is written raw, unescaped; every caller passes one of the export's own constant
    // texts.
    void label(std::string_view l) {
        item();
        br();
        w.raw(l);
    }
};

// Items come out in the order that walk_note_blocks yields the blocks.
void footnote_notes(footnote_row& row, const zt_table& t, int completeinfo) {
    html_writer& w = row.w;
    walk_note_blocks(t, [&](const note_block& b) {
        // Below completeinfo 2, only the kinds that is_mandatory accepts are written; from 2 on,
        // every kind is written.
        if (!is_mandatory(b.kind) && completeinfo < 2) return;
        switch (b.kind) {
            case note_block_kind::table_notex:
            case note_block_kind::table_note:
                row.item();
                row.br_text(*b.lines);
                row.br();
                return;
            case note_block_kind::variable_notex:
            case note_block_kind::variable_note:
                row.item();
                row.br();
                // b.variable and b.value index the vectors with no bounds check, so they must be
                // valid positions in the table.
                w.closed_text(variable_label(t.variables[static_cast<std::size_t>(b.variable)]));
                row.br_text(*b.lines);
                row.br();
                return;
            case note_block_kind::value_notex:
            case note_block_kind::value_note: {
                const zt_variable& var = t.variables[static_cast<std::size_t>(b.variable)];
                row.item();
                row.br();
                w.closed_text(variable_label(var));
                row.br();
                w.closed_text(var.values[static_cast<std::size_t>(b.value)].text);
                row.br_text(*b.lines);
                row.br();
                return;
            }
            case note_block_kind::cellnotex:
            case note_block_kind::cellnote:
                // Each variable linked to this cell note adds its own item with its label and its
                // value; two linked variables raise n by 2. The note's text then follows once.
                for (const zt_variable& var : t.variables) {
                    const int value = linked_value(var, b.kind, b.cellnote);
                    if (value == no_index) continue;
                    row.item();
                    row.br();
                    w.closed_text(variable_label(var));
                    row.br();
                    w.closed_text(var.values[static_cast<std::size_t>(value)].text);
                }
                // A note of "*" alone still needs the row open.
                if (row.n == 0) row.item();
                // The single text is wrapped as a one-line list, so br_lines escapes and closes it
                // in the same way as the other notes.
                row.br_text(text_list{*b.text});
                row.br();
                return;
        }
    });
}

// The kinds of STOCKFA and CFPRICES: the label of a footnote and the ASP
// expression of the block.
struct kind_text {
    // The character stored in a record's stockfa or cfprices field.
    char kind;
    // The plain text that the footnote writes raw after its break.
    std::string_view label;
    // The ASP code that a value span holds.
    std::string_view expression;
};
// The two tables are searched apart, so 'F' is Flow in the stockfa field and Fprices in the
// cfprices field.
constexpr kind_text data_types[] = {
    {'A', "Average", "<%=strAverage(langIndex)%>"},
    {'F', "Flow", "<%=strFlow(langIndex)%>"},
    {'S', "Stock", "<%=strStock(langIndex)%>"},
};
constexpr kind_text price_kinds[] = {
    {'C', "Cprices", "<%=strCurPrice(langIndex)%>"},
    {'F', "Fprices", "<%=strFixPrice(langIndex)%>"},
};

// The text of kind k (empty for a kind none of them is).
template <std::size_t n>
std::string_view kind_of(const kind_text (&kinds)[n], char k, bool expression) {
    // A linear search in which the first entry with a matching kind wins.
    for (const kind_text& t : kinds) {
        if (t.kind == k) return expression ? t.expression : t.label;
    }
    // The empty view is what the callers test with .empty() to skip a kind that is not in the
    // table.
    return {};
}

std::string_view data_type_label(char k) { return kind_of(data_types, k, false); }
std::string_view prices_label(char k) { return kind_of(price_kinds, k, false); }
std::string_view data_type_expression(char k) { return kind_of(data_types, k, true); }
std::string_view prices_expression(char k) { return kind_of(price_kinds, k, true); }

// A period list (REFPERIOD, BASEPERIOD) of the records.
void footnote_periods(footnote_row& row, const metadata_block& b, text_list contents_info::*field,
                      std::string_view label) {
    const contents_info* first = b.first();
    // The first record alone decides whether the label appears: if its list is empty, nothing is
    // written, even when later records hold periods.
    if (first == nullptr || (first->*field).empty()) return;
    row.label(label);
    // For the whole table, the first record's list stands for every record.
    if (!b.per_contents) {
        row.br_text(first->*field);
        row.br();
        return;
    }
    row.br();
    // Per contents, each record with a non-empty list gets its name and then its list.
    for (const contents_info& r : b.records) {
        if ((r.*field).empty()) continue;
        row.w.closed_text(contents_name(r));
        row.br_text(r.*field);
        row.br();
    }
}

// DAYADJ or SEASADJ=YES of the records.
void footnote_adjustment(footnote_row& row, const metadata_block& b, int contents_info::*field,
                         std::string_view label) {
    // These fields are ints, and only the value 1 counts as an adjustment.
    if (!b.per_contents) {
        if (b.first() == nullptr || b.first()->*field != 1) return;
        row.label(label);
        row.br();
        return;
    }
    bool any = false;
    // A first pass decides whether any record qualifies, so no item is counted when none does.
    for (const contents_info& r : b.records) any = any || r.*field == 1;
    if (!any) return;
    row.item();
    // Each record whose value is 1 adds a break, its name, a break and the label: values 1, 0, 1
    // give two pairs, then a closing break.
    for (const contents_info& r : b.records) {
        if (r.*field != 1) continue;
        row.br();
        row.w.closed_text(contents_name(r));
        row.br();
        row.w.raw(label);
    }
    row.br();
}

void footnote_last_update(footnote_row& row, const metadata_block& b) {
    html_writer& w = row.w;
    const contents_info* first = b.first();
    // Per contents, the label comes before the first record that has any last_updated text. A
    // record whose text has 7 characters or fewer shows its name without a date.
    if (b.per_contents) {
        bool any = false;
        for (const contents_info& r : b.records) {
            if (r.last_updated.empty()) continue;
            if (!any) row.label("LAST-UPDATED");
            any = true;
            row.br();
            w.closed_text(contents_name(r));
            if (shown_date_length(r.last_updated)) {
                row.br();
                w.closed_text(shown_date(r.last_updated));
            }
        }
        if (any) row.br();
    } else if (first != nullptr && shown_date_length(first->last_updated)) {
        row.label("LAST-UPDATED");
        row.br();
        w.closed_text(shown_date(first->last_updated));
        row.br();
    }
}

void footnote_contact(footnote_row& row, const metadata_block& b) {
    html_writer& w = row.w;
    const contents_info* first = b.first();
    if (b.per_contents) {
        bool any = false;
        // The label is written only when at least one record has a contact, so an item is never
        // counted for an empty list.
        for (const contents_info& r : b.records) any = any || !r.contact.empty();
        if (!any) return;
        row.label("CONTACT:");
        for (const contents_info& r : b.records) {
            if (r.contact.empty()) continue;
            row.br();
            w.closed_text(contents_name(r));
            row.br_text(r.contact);
        }
        row.br();
    } else if (first != nullptr && !first->contact.empty()) {
        row.label("CONTACT:");
        row.br_text(first->contact);
        row.br();
    }
}

void footnote_units(footnote_row& row, const metadata_block& b, const zt_table& t) {
    html_writer& w = row.w;
    // Per contents, each record's own units are written; otherwise the table's units are written,
    // as has_units(t) allows.
    if (b.per_contents) {
        bool any = false;
        for (const contents_info& r : b.records) {
            if (r.units.empty()) continue;
            if (!any) {
                row.label("UNIT:");
                row.br();
            }
            any = true;
            w.closed_text(contents_name(r));
            row.br();
            w.closed_text(r.units);
            row.br();
        }
    } else if (has_units(t)) {
        row.label("UNIT:");
        row.br();
        w.closed_text(t.units);
        row.br();
    }
}

void footnote_data_type(footnote_row& row, const metadata_block& b) {
    html_writer& w = row.w;
    const contents_info* first = b.first();
    if (b.per_contents) {
        // Per contents, the first record's kind gates the whole list. Inside the loop, a record
        // whose kind is not A, F or S writes an empty label.
        if (first == nullptr || is_blank_kind(first->stockfa)) return;
        row.label("STOCKFA:");
        row.br();
        for (const contents_info& r : b.records) {
            if (is_blank_kind(r.stockfa)) continue;
            w.closed_text(contents_name(r));
            row.br();
            w.raw(data_type_label(r.stockfa));
            row.br();
        }
    } else if (first != nullptr && !data_type_label(first->stockfa).empty()) {
        row.label("STOCKFA:");
        row.br();
        w.raw(data_type_label(first->stockfa));
        row.br();
    }
}

void footnote_prices(footnote_row& row, const metadata_block& b) {
    html_writer& w = row.w;
    const contents_info* first = b.first();
    if (b.per_contents) {
        if (first == nullptr || is_blank_kind(first->cfprices)) return;
        // Per contents, no header label is written: the item opens, and each record's name is
        // followed by its price label.
        row.item();
        for (const contents_info& r : b.records) {
            if (is_blank_kind(r.cfprices)) continue;
            row.br();
            w.closed_text(contents_name(r));
            row.br();
            w.raw(prices_label(r.cfprices));
        }
        row.br();
    } else if (first != nullptr && !prices_label(first->cfprices).empty()) {
        // For the whole table, the price label itself serves as the item's label.
        row.label(prices_label(first->cfprices));
        row.br();
    }
}

// A text list of the table's own under its label.
void footnote_list(footnote_row& row, const text_list& lines, std::string_view label) {
    // An empty list writes nothing and counts no item.
    if (lines.empty()) return;
    row.label(label);
    row.br_text(lines);
    row.br();
}

void footnote_metadata(footnote_row& row, const zt_table& t) {
    walk_metadata(t, [&](const metadata_block& b) {
        switch (b.item) {
            case metadata_item::last_updated: footnote_last_update(row, b); return;
            case metadata_item::source: footnote_list(row, t.source, "SOURCE:"); return;
            case metadata_item::contact: footnote_contact(row, b); return;
            case metadata_item::copyright:
                if (t.copyright == 1) {
                    row.label("COPYRIGHT");
                    row.br();
                }
                return;
            case metadata_item::units: footnote_units(row, b, t); return;
            case metadata_item::data_type: footnote_data_type(row, b); return;
            case metadata_item::reference_period:
                footnote_periods(row, b, &contents_info::reference_period, "REFPERIOD:");
                return;
            case metadata_item::base_period:
                footnote_periods(row, b, &contents_info::base_period, "BASEPERIOD:");
                return;
            case metadata_item::prices: footnote_prices(row, b); return;
            case metadata_item::day_adjustment: footnote_adjustment(row, b, &contents_info::dayadj, "Dayadj"); return;
            case metadata_item::seasonal_adjustment:
                footnote_adjustment(row, b, &contents_info::seasadj, "Seasadj");
                return;
            case metadata_item::database: footnote_list(row, t.database, "Database:"); return;
            case metadata_item::matrix:
                if (!t.matrix.empty()) {
                    row.label("MATRIX:");
                    row.br();
                    row.w.closed_text(t.matrix);
                }
                return;
        }
    });
}

// --- The ASP block ------------------------------------------------------------------

struct asp_block {
    // Every span goes to this writer; the only state the block keeps is the inside_inline flag on
    // w.cell.
    html_writer& w;

    // A span is an entry of its own, and inline: a table's text in it
    // holds no <P>, and what it opens is closed before the span ends.
    void open(std::string_view cls) {
        w.raw("<span class=\"");
        w.raw(cls);
        w.raw("\">");
        w.cell.inside_inline = true;
    }
    void close() {
        // close_cell runs while inside_inline is still set and before </span>, so whatever it
        // closes lands inside the span.
        w.close_cell();
        w.cell.inside_inline = false;
        w.raw("</span>\r\n");
    }
    // A span holding a text of the table.
    void text(std::string_view cls, std::string_view content) {
        open(cls);
        w.text(content);
        close();
    }
    // A span holding a text list of the table.
    void lines(std::string_view cls, const text_list& content) {
        open(cls);
        br_lines(w, content);
        close();
    }
    // A span holding an ASP expression of the export's own.
    void expression(std::string_view cls, std::string_view content) {
        open(cls);
        w.raw(content);
        close();
    }
    // A record's contents name, escaped, in a variable_value span.
    void record(const contents_info& r) { text("variable_value", contents_name(r)); }
};

void asp_block_notes(asp_block& b, const zt_table& t) {
    // Every note kind is written here, with no completeinfo filter; the X kinds use class names
    // that hold an x.
    walk_note_blocks(t, [&](const note_block& n) {
        switch (n.kind) {
            case note_block_kind::table_notex: b.lines("notex_value", *n.lines); return;
            case note_block_kind::table_note: b.lines("note_value", *n.lines); return;
            case note_block_kind::variable_notex:
            case note_block_kind::variable_note: {
                const bool x = n.kind == note_block_kind::variable_notex;
                b.text(x ? "notevx_key" : "notev_key", variable_label(t.variables[static_cast<std::size_t>(n.variable)]));
                b.lines(x ? "notevx_value" : "notev_value", *n.lines);
                return;
            }
            case note_block_kind::value_notex:
            case note_block_kind::value_note: {
                const bool x = n.kind == note_block_kind::value_notex;
                const zt_variable& var = t.variables[static_cast<std::size_t>(n.variable)];
                const std::string_view key = x ? "valuenotex_key" : "valuenote_key";
                b.text(key, variable_label(var));
                // For a value note, both the variable label and the value text use the same key
                // class.
                b.text(key, var.values[static_cast<std::size_t>(n.value)].text);
                b.lines(x ? "valuenotex_value" : "valuenote_value", *n.lines);
                return;
            }
            case note_block_kind::cellnotex:
            case note_block_kind::cellnote: {
                const bool x = n.kind == note_block_kind::cellnotex;
                const std::string_view key = x ? "cellnotex_key" : "cellnote_key";
                for (const zt_variable& var : t.variables) {
                    const int value = linked_value(var, n.kind, n.cellnote);
                    if (value == no_index) continue;
                    b.text(key, variable_label(var));
                    b.text(key, var.values[static_cast<std::size_t>(value)].text);
                }
                // The note's text forms one span after all the linked key pairs; when no variable
                // is linked, only this span appears.
                b.text(x ? "cellnotex_value" : "cellnote_value", *n.text);
                return;
            }
        }
    });
}

// A list of the records, per contents: the key once, then the name and
// the value of each record that has one, each after `before`.
template <class Has, class Value>
void asp_records(asp_block& b, const metadata_block& m, std::string_view key_class, std::string_view key, Has has,
                 Value value, std::string_view before = {}) {
    // The key span is written once, before the first record that has passes; when no record
    // passes, nothing is written.
    bool any = false;
    for (const contents_info& r : m.records) {
        if (!has(r)) continue;
        if (!any) b.expression(key_class, key);
        any = true;
        // before is written raw ahead of each record's name span; asp_last_update passes "\r\n".
        if (!before.empty()) b.w.raw(before);
        b.record(r);
        value(r);
    }
}

// A text list of the table's own: the key, then the list.
void asp_list(asp_block& b, const text_list& lines, std::string_view name, std::string_view key) {
    if (lines.empty()) return;
    // Class names are built from name: "source" gives source_key and source_value.
    b.expression(std::string(name) + "_key", key);
    b.lines(std::string(name) + "_value", lines);
}

void asp_periods(asp_block& b, const metadata_block& m, text_list contents_info::*field, std::string_view name,
                 std::string_view key) {
    const contents_info* first = m.first();
    // As in the footnote, the first record's list gates the whole item.
    if (first == nullptr || (first->*field).empty()) return;
    if (!m.per_contents) {
        asp_list(b, first->*field, name, key);
        return;
    }
    const std::string value_class = std::string(name) + "_value";
    asp_records(b, m, std::string(name) + "_key", key, [&](const contents_info& r) { return !(r.*field).empty(); },
                [&](const contents_info& r) { b.lines(value_class, r.*field); });
}

// STOCKFA or CFPRICES: the expression of the record's kind; per contents
// only when the first record names one.
void asp_kind(asp_block& b, const metadata_block& m, char contents_info::*field, std::string_view (*expression)(char),
              std::string_view name, std::string_view key) {
    // For the whole table, a kind must be known before anything is written. Per contents, the
    // first record must name a kind, and then each record with a known kind is listed: stockfa 'S'
    // gives the strStock expression.
    const contents_info* first = m.first();
    if (first == nullptr) return;
    const std::string key_class = std::string(name) + "_key";
    const std::string value_class = std::string(name) + "_value";
    if (!m.per_contents) {
        if (expression(first->*field).empty()) return;
        b.expression(key_class, key);
        b.expression(value_class, expression(first->*field));
        return;
    }
    if (is_blank_kind(first->*field)) return;
    asp_records(b, m, key_class, key, [&](const contents_info& r) { return !expression(r.*field).empty(); },
                [&](const contents_info& r) { b.expression(value_class, expression(r.*field)); });
}

void asp_adjustment(asp_block& b, const metadata_block& m, int contents_info::*field, std::string_view name,
                    std::string_view key, std::string_view per_contents_end) {
    const std::string key_class = std::string(name) + "_key";
    const std::string value_class = std::string(name) + "_value";
    // Per contents, each yes gets per_contents_end appended: "<br>" for dayadj and nothing for
    // seasadj. The case for the whole table uses the bare expression.
    const std::string yes = std::string("<%=strYes(langIndex)%>") + std::string(per_contents_end);
    if (!m.per_contents) {
        if (m.first() == nullptr || m.first()->*field != 1) return;
        b.expression(key_class, key);
        b.expression(value_class, "<%=strYes(langIndex)%>");
        return;
    }
    asp_records(b, m, key_class, key, [&](const contents_info& r) { return r.*field == 1; },
                [&](const contents_info&) { b.expression(value_class, yes); });
}

void asp_last_update(asp_block& b, const metadata_block& m) {
    if (m.per_contents) {
        // Per contents, only records with dates longer than 7 characters are listed, each preceded
        // by a line end.
        asp_records(b, m, "lastupdated_key", "<%=strLastUpdate(langIndex)%>",
                    [](const contents_info& r) { return shown_date_length(r.last_updated); },
                    [&](const contents_info& r) { b.text("lastupdated_value", shown_date(r.last_updated)); }, "\r\n");
    } else if (m.first() != nullptr && shown_date_length(m.first()->last_updated)) {
        b.expression("lastupdated_key", "<%=strLastUpdate(langIndex)%>");
        b.text("lastupdated_value", shown_date(m.first()->last_updated));
    }
}

// The block names the table's own copyright and database before the
// contents' contact.
constexpr metadata_move asp_block_moves[] = {
    {metadata_item::copyright, metadata_item::contact},
    {metadata_item::database, metadata_item::contact},
};

void asp_block_metadata(asp_block& b, const zt_table& t) {
    walk_metadata(
        t,
        [&](const metadata_block& m) {
            const contents_info* first = m.first();
            switch (m.item) {
                case metadata_item::last_updated: asp_last_update(b, m); return;
                case metadata_item::source: asp_list(b, t.source, "source", "<%=strSource(langIndex)%>"); return;
                case metadata_item::copyright:
                    if (t.copyright == 1) {
                        b.expression("copyright_key", "<%=strCopyright(langIndex)%>");
                        // The value span is opened by hand around a fixed expression and ended by
                        // close.
                        b.w.raw("<span class=\"copyright_value\"><%=strYes(LangIndex)%>");
                        b.close();
                    }
                    return;
                case metadata_item::database:
                    asp_list(b, t.database, "database", "<%=strDatabase(langIndex)%>");
                    return;
                case metadata_item::contact:
                    // Per contents, each record's contact list gets its own span; for the whole
                    // table, the first record's list is used, and asp_list writes nothing when
                    // that list is empty.
                    if (m.per_contents) {
                        asp_records(b, m, "contact_key", "<%=strContact(langIndex)%>",
                                    [](const contents_info& r) { return !r.contact.empty(); },
                                    [&](const contents_info& r) { b.lines("contact_value", r.contact); });
                    } else if (first != nullptr) {
                        asp_list(b, first->contact, "contact", "<%=strContact(langIndex)%>");
                    }
                    return;
                case metadata_item::units:
                    if (m.per_contents) {
                        asp_records(b, m, "unit_key", "<%=strUnit(langIndex)%>",
                                    [](const contents_info& r) { return !r.units.empty(); },
                                    [&](const contents_info& r) { b.text("unit_value", r.units); });
                    } else if (has_units(t)) {
                        b.expression("unit_key", "<%=strUnit(langIndex)%>");
                        b.text("unit_value", t.units);
                    }
                    return;
                case metadata_item::data_type:
                    asp_kind(b, m, &contents_info::stockfa, data_type_expression, "stockfa",
                             "<%=strDatatype(langIndex)%>");
                    return;
                case metadata_item::reference_period:
                    asp_periods(b, m, &contents_info::reference_period, "refperiod", "<%=strRefPeriod(langIndex)%>");
                    return;
                case metadata_item::base_period:
                    asp_periods(b, m, &contents_info::base_period, "baseperiod", "<%=strBasePeriod(langIndex)%>");
                    return;
                case metadata_item::prices:
                    asp_kind(b, m, &contents_info::cfprices, prices_expression, "cfprices",
                             "<%=strPricetype(LangIndex)%>");
                    return;
                case metadata_item::day_adjustment:
                    asp_adjustment(b, m, &contents_info::dayadj, "dayadj", "<%=strDayadj(LangIndex)%>", "<br>");
                    return;
                case metadata_item::seasonal_adjustment:
                    asp_adjustment(b, m, &contents_info::seasadj, "seasadj", "<%=strSeasadj(LangIndex)%>", "");
                    return;
                case metadata_item::matrix:
                    if (!t.matrix.empty()) {
                        b.expression("matrix_key", "<%=strMatrixlbl(langIndex)%>");
                        b.text("matrix_value", t.matrix);
                    }
                    return;
            }
        },
        asp_block_moves);
}

}  // namespace

int number_at_start(std::string_view text) {
    const char first = text.empty() ? '\0' : text.front();
    // A leading space, tab, line feed, vertical tab, form feed or carriage return gives 0 before
    // c_number can skip it, so " 3" gives 0. An empty text reaches c_number.
    if (first == ' ' || (first >= '\t' && first <= '\r')) return 0;
    return platform::c_number(text);
}

int write_footnote_items(html_writer& w, const zt_table& table, int completeinfo, std::int64_t span) {
    // The count starts at 0; notes always come first, and metadata follows only from completeinfo
    // 3 on.
    footnote_row row{w, span};
    footnote_notes(row, table, completeinfo);
    if (completeinfo >= 3) footnote_metadata(row, table);
    return row.n;
}

void write_asp_notes(html_writer& w, const zt_table& table, std::string_view guilang) {
    // The include line and the langIndex assignment come before every span, since each ASP
    // expression in the spans reads langIndex.
    w.raw("<!-- #include file=\"../dialog/includes/Global1.asp\" -->\r\n<%langIndex = ");
    w.number(number_at_start(guilang));
    w.raw("%>\r\n");
    asp_block b{w};
    asp_block_notes(b, table);
    asp_block_metadata(b, table);
}
