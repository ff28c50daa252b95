// Everything the header reader takes from a table file, as one text: two
// readings of a file compare equal field by field when their texts do.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/table.h"
#include "core/tablecopy.h"
#include "platform/stream.h"

namespace testing_support {

// Header fields joined by "|" on one line, then the data symbols, every text list, the time list,
// the contents records and each variable with its values; a field left out here never takes part
// in a comparison of two readings.
inline std::string describe(const zt_table& t) {
    std::ostringstream s;
    // Each entry goes in brackets, so an empty list gives "name:" while a list of one empty line
    // gives "name:[]", and the two compare unequal.
    auto list = [&](const char* name, const text_list& l) {
        s << name << ":";
        for (const auto& line : l) s << "[" << line << "]";
        s << "\n";
    };
    s << t.matrix << "|" << t.subject_area << "|" << t.subject_code << "|" << t.contents << "|" << t.units << "|"
      << t.decimals << "|" << t.show_decimals << "|" << t.first_heading << "|" << t.copyright << "|"
      << t.language << "|" << t.creation_date << "|" << t.contents_variable << "|" << t.aggregation_allowed << "|"
      << t.autopen << "|" << t.description_default << "|" << t.confidential << "|" << t.codepage << "|"
      << t.datanote_sum << "|" << t.table_id << "|" << t.next_update << "|" << t.server << "|"
      << t.directory_path << "|" << t.update_frequency << "|" << t.link << "|" << t.survey << "|"
      << t.default_graph << "|" << t.synonyms << "|" << t.rounding << "|" << t.sum_symbol << "|" << t.nil_symbol
      << "\n";
    for (const auto& d : t.data_symbols) s << d << ";";
    s << "\n";
    list("title", t.title);
    list("note", t.note);
    list("notex", t.notex);
    list("description", t.description);
    list("source", t.source);
    list("database", t.database);
    list("infofile", t.infofile);
    list("info", t.info);
    list("cellnotex", t.cellnotex_texts);
    list("cellnote", t.cellnote_texts);
    list("datanotes", t.datanote_symbols);
    // Scale and period are written with nothing between them, and a comma follows each time value.
    for (const auto& tv : t.time_list) s << tv.scale << tv.period << ",";
    s << "\n";
    for (const auto& c : t.contents_list) {
        // A contents record without a name shows as "-".
        s << "contents " << c.name.value_or("-") << "|" << c.cfprices << "|" << c.last_updated << "|" << c.seasadj
          << "|" << c.dayadj << "|" << c.stockfa << "|" << c.units << "\n";
        list(" base", c.base_period);
        list(" contact", c.contact);
        list(" ref", c.reference_period);
    }
    for (const auto& v : t.variables) {
        // A variable without a name shows as "$$SORT".
        s << "var " << v.name.value_or("$$SORT") << "|" << v.value_count << "|" << v.time_flag << "|"
          << v.elimination << "|" << v.elimination_value << "|" << v.domain << "|" << v.map << "|" << v.prestext
          << "|" << v.keys_mode << "|" << v.double_column << "|" << v.variable_type << "|" << v.has_hierarchies
          << "|" << v.levels_open << "|" << v.levels << "\n";
        list(" note", v.note);
        list(" notex", v.notex);
        list(" levels", v.level_names);
        // Hierarchy pairs as parent:child and partitions as label@start+length; each note link is
        // written only by its value.
        for (const auto& h : v.hierarchy) s << h.parent << ":" << h.child << ",";
        for (const auto& p : v.partitions) s << p.label << "@" << p.start << "+" << p.length << ",";
        for (const auto& l : v.cellnotex_links) s << l.value << ",";
        for (const auto& l : v.cellnote_links) s << l.value << ",";
        for (const auto& l : v.datanote_links) s << l.value << ",";
        s << "\n";
        for (const auto& val : v.values) {
            // A value without a code shows as "(none)".
            s << "  " << val.text << "|" << val.code.value_or("(none)") << "|" << val.precision << "\n";
            list("  valuenote", val.valuenote);
            list("  valuenotex", val.valuenotex);
        }
    }
    return s.str();
}

// A table file read as every caller reads it: the header, its text, then
// the cells (plain or keyed).
struct table_reading {
    // Stays -1 only while nothing has been read; any nonzero code stops the reading before the
    // cells.
    int code = -1;       // of metain; 400 when the file cannot be opened
    // Left at -1 when the header read fails, since the data block is never read then.
    int data_code = -1;  // of read_data or read_keys_data
    zt_table table;
    // Empty when the header read fails.
    std::string text;    // describe() of the header, KEYS modes included
    std::vector<double> cells;
};

// Starts from new_table(), reads the header with metain, and stops at its first nonzero code. The
// text is taken after the header and before the cells, so it shows what the header alone gave. The
// first variable's keys_mode then chooses read_keys_data over read_data; with no variables the
// plain reader runs.
inline table_reading read_table_file(const std::string& path) {
    table_reading r;
    r.table = new_table();
    auto in = platform::stream::open(path, "r");
    if (!in) {
        r.code = 400;
        return r;
    }
    r.code = metain(*in, r.table);
    if (r.code != 0) return r;
    r.text = describe(r.table);
    bool keyed = !r.table.variables.empty() && r.table.variables.front().keys_mode > 0;
    r.data_code = keyed ? read_keys_data(r.table, *in) : read_data(r.table, *in);
    // Copies count_cells(table) values, and only when the reader left a data block; otherwise
    // cells stays empty.
    if (r.table.data != nullptr) r.cells.assign(r.table.data, r.table.data + count_cells(r.table));
    return r;
}

}  // namespace testing_support
