// What the XML documents of a table read from it in the same way: the code
// that stands for a value, the contents record of a value or of the table,
// the title as one line, and a multi-line keyword written as data; and the
// guard of their calls.
#pragma once

#include <string>
#include <string_view>

#include "core/table.h"
#include "exports/frame/export_codes.h"
#include "exports/xml/xml_writer.h"

// The value's code, or its text when it has none (an empty code is none):
// two values without codes stand for themselves, never for one code "".
const std::string& code_or_text(const zt_value& value);

// True for the variable that CONTVARIABLE names (a named one).
bool is_contents_variable(const zt_table& table, const zt_variable& variable);

// The first contents record named by text (exact); null for none.
const contents_info* contents_named(const zt_table& table, std::string_view text);

// The table's own contents record: the first, when the table has no
// CONTVARIABLE; null otherwise.
const contents_info* table_contents(const zt_table& table);

// The TITLE lines joined by one blank.
std::string title_line(const zt_table& table);

// The lines of a multi-line keyword as data, one after another with
// nothing between them.
void write_lines(xml_writer& w, const text_list& lines);

// `<name ATTRIBUTES>`, the lines as data, `</name>` and a line end.
void lines_element(xml_writer& w, std::string_view name, const text_list& lines,
                   std::initializer_list<xml_attribute> attributes = {});

