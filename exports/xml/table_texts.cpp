/*
 * Small lookups over a parsed table shared by the XML exports: the name a value is written under,
 * whether a variable is the contents variable, which contents record applies to the table or to a
 * value, the title as one line, and writing a list of lines as one element.
 */
#include "exports/xml/table_texts.h"

const std::string& code_or_text(const zt_value& value) {
    // An empty code counts as none: a value whose code is "" is written under its text.
    return value.code && !value.code->empty() ? *value.code : value.text;
}

bool is_contents_variable(const zt_table& table, const zt_variable& variable) {
    return !table.contents_variable.empty() && variable.name && *variable.name == table.contents_variable;
}

const contents_info* contents_named(const zt_table& table, std::string_view text) {
    for (const contents_info& c : table.contents_list) {
        if (c.name && *c.name == text) return &c;
    }
    return nullptr;
}

const contents_info* table_contents(const zt_table& table) {
    // The table-wide record exists only when no contents variable is named; with one, records
    // belong to values and contents_named finds them by value text.
    if (!table.contents_variable.empty() || table.contents_list.empty()) return nullptr;
    return &table.contents_list.front();
}

std::string title_line(const zt_table& table) {
    std::string title;
    for (const std::string& line : table.title) {
        // Lines are joined with one blank, e.g. A and B give "A B"; comparing addresses, not
        // texts, keeps the blank before a later line equal to the first.
        if (&line != &table.title.front()) title += ' ';
        title += line;
    }
    return title;
}

// Writes each line as character data in order, adding nothing between them.
void write_lines(xml_writer& w, const text_list& lines) {
    for (const std::string& line : lines) w.data(line);
}

void lines_element(xml_writer& w, std::string_view name, const text_list& lines,
                   std::initializer_list<xml_attribute> attributes) {
    w.start(name, attributes);
    write_lines(w, lines);
    w.end();
    w.line_end();
}
