/*
 * Writes one of three statistical XML documents of a table: a keys document, an XDF document or a
 * CALS table, chosen by the XMLtype option. xdf_writer bundles the output writer, the table, the
 * document type and the text language, and provides the line forms that every part uses.
 * document() calls the parts in a fixed order: prolog, title, docmeta, procmeta, then statmeta and
 * tablemeta. The CALS data goes before statmeta and the keys or XDF data after tablemeta. The
 * parts link to each other through ids built from 1-based positions, such as ztvarN, varN,
 * axisvarN and ztvarNztvalI. run_xdf runs the writing on the export road, xdf_save guards it, and
 * the C entry maps its arguments onto xdf_options through the rows of xdf_args.
 */
#include "exports/xml/xdf.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/cellnotes.h"
#include "core/format/notetext.h"
#include "core/reader/datablock.h"
#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/frame/walkers.h"
#include "exports/xml/table_texts.h"
#include "exports/xml/xml_data.h"
#include "exports/xml/xml_writer.h"
#include "platform/codepage.h"

namespace {

// The values that XMLtype selects. prolog picks the keys or XDF root only for 1 or 2 and the CALS
// root for any other value, while document() runs the CALS data only for exactly 3.
enum xdf_type { keys_document = 1, xdf_document = 2, cals_document = 3 };

// The statistical XML on the export road: the cells streamed (loaded for
// a keyed input, whose rows are not in the cells' order), the table's
// ROUNDING over the caller's for the CALS cells, none of the symbols or
// data-note steps.
constexpr export_road xdf_road{
    .name = "xdfsave",
    .input = export_input_kind::path,
    .reflow = notes_reflow::none,
    .data = cell_data::streamed,
    .symbols = symbols_source::none,
    .markers = datanote_use::none,
    .table_rounding = true,
    .output_mode = "w+b",
    .file_error = export_code::file_error,
};

// The day and time of a date text: an ISO date ('-' as its fifth
// character) at any length, else the digits yyyymmdd; the time (five
// characters) after a blank, when the text holds all five.
struct date_parts {
    std::string day;
    std::string time;
};

// For an ISO text, the day is its first ten characters and the time is read at position 11.
// Otherwise the day is rebuilt from the pieces at 0–4, 4–6 and 6–8 joined by '-', and the time is
// read at 9. So "yyyymmdd hh:mm" gives "yyyy-mm-dd" and "hh:mm". A text of six characters gives
// only "yyyy-mm", and a text shorter than five is copied as it is.
date_parts date_of(std::string_view s) {
    date_parts d;
    // Where the time would start. It is set by the branch taken, because the rebuilt day is longer
    // than the text it came from.
    std::size_t time_at = 0;
    if (s.size() >= 5 && s[4] == '-') {
        d.day = s.substr(0, 10);
        time_at = 11;
    } else {
        d.day = s.substr(0, 4);
        if (s.size() > 4) {
            d.day += '-';
            d.day += s.substr(4, 2);
        }
        if (s.size() > 6) {
            d.day += '-';
            d.day += s.substr(6, 2);
        }
        time_at = 9;
    }
    // A time is taken only when all five of its characters are present. An ISO text of 15
    // characters therefore gives a day and no time.
    if (s.size() >= time_at + 5) d.time = s.substr(time_at, 5);
    return d;
}

// Ids, counts and attribute values are all written through this decimal form.
std::string number(std::int64_t n) { return std::to_string(n); }

// A document being written: its writer, its table, its type and the
// language of its texts, with the line forms that every part of it takes.
// The parts are the free functions below, in the order of the document.
struct xdf_writer {
    // Every part writes through this one writer, so the document's text comes out in the order the
    // parts are called.
    xml_writer& w;
    const zt_table& t;
    // One of the xdf_type values. It is compared in prolog, document and keys_or_xdf to choose
    // roots and data parts.
    int type;
    // Goes into every xml:lang attribute. run_xdf sets it to the table's own language, or to the
    // caller's when the table has none.
    std::string lang;

    // --- Line forms --------------------------------------------------------

    void fixed(std::string_view line) {
        // Writes the text raw, with no escaping, so callers pass complete markup. The only values
        // they put into it are numbers and ids.
        w.raw(line);
        w.line_end();
    }
    void element(std::string_view name, std::string_view text) { w.element(name, text); }
    // `<name xml:lang="lang">text</name>`
    void lang_element(std::string_view name, std::string_view text) {
        // The text is escaped by the writer; only the language is added as an attribute.
        w.element(name, text, {{"xml:lang", lang}});
    }
    // `<name xml:lang="lang">` the lines `</name>`
    void lang_lines(std::string_view name, const text_list& lines) {
        lines_element(w, name, lines, {{"xml:lang", lang}});
    }
    // Three lines: `<NAMEgrp>`, the lang element, `</NAMEgrp>`.
    void group(std::string_view name, const text_list& lines) {
        // The wrapper is the name with "grp" appended, so the name "contact" gives contactgrp
        // around a contact element.
        open_group(name);
        lang_lines(name, lines);
        close_group(name);
    }
    void group(std::string_view name, std::string_view text) {
        open_group(name);
        lang_element(name, text);
        close_group(name);
    }
    void open_group(std::string_view name) {
        // Writes its own CRLF instead of calling line_end, so group tags always end with "\r\n".
        w.raw("<");
        w.raw(name);
        w.raw("grp>\r\n");
    }
    void close_group(std::string_view name) {
        w.raw("</");
        w.raw(name);
        w.raw("grp>\r\n");
    }
    // `<name attribute="value" />` on a line of its own.
    void empty_line(std::string_view name, std::string_view attribute, std::string_view value) {
        // Uses the writer's spaced empty form, which gives the ` />` ending that the fixed tags of
        // the document also use.
        w.empty_spaced(name, {{attribute, value}});
        w.line_end();
    }
    // The element is written in both cases. False gives valid="no"; it is never left out.
    void flag(std::string_view name, bool yes) { empty_line(name, "valid", yes ? "yes" : "no"); }
    // The one-character view points at the parameter c and is used only inside this call.
    void letter(std::string_view name, char c) { empty_line(name, "type", std::string_view(&c, 1)); }
    void count(std::string_view name, std::string_view attribute, std::int64_t n) {
        empty_line(name, attribute, number(n));
    }
    void para(std::string_view text) {
        // Only the text is escaped as data; the para element carries the document language.
        w.start("para", {{"xml:lang", lang}});
        w.data(text);
        w.end();
    }
};

// --- Prolog, title and document metadata ---------------------------------

void prolog(xdf_writer& x, int incdtd) {
    // The encoding declared is the table's codepage in upper case, or ISO-8859-1 when the table
    // names none.
    x.w.ansi_declaration(x.t.codepage.empty() ? std::string("ISO-8859-1") : platform::to_upper_ansi(x.t.codepage));
    struct root_form {
        std::string_view root, public_id, system_id;
    };
    static constexpr root_form keys{"quentar_keys", "-//TALVO//DTD QUENTAR_KEYS 1.0//EN", "quentar_keys.dtd"};
    static constexpr root_form xdf{"quentar_xdf", "-//TALVO//DTD QUENTAR_XDF 1.0//EN", "quentar_xdf.dtd"};
    static constexpr root_form cals{"quentar_cals", "-//TALVO//DTD QUENTAR_CALS 1.0//EN", "quentar_cals.dtd"};
    // Anything other than the keys or XDF type falls through to the CALS root and DTD names.
    const root_form& form = x.type == keys_document ? keys : x.type == xdf_document ? xdf : cals;
    // The DOCTYPE is written only when incdtd is exactly 1; any other value leaves it out.
    if (incdtd == 1) x.w.doctype(form.root, form.public_id, form.system_id);
    // The root stays open through every part. document() closes it last with w.end().
    x.w.start(form.root);
    x.w.line_end();
}

void title(xdf_writer& x) {
    // The tableIdRef "meta" is the tableId that tablemeta gives its own element.
    x.fixed("<tabletitlegrp tableIdRef=\"meta\">");
    x.w.start("tabletitle", {{"xml:lang", x.lang}});
    x.w.line_end();
    // The TITLE lines are joined into one line by title_line, so a multi-line title becomes a
    // single element.
    x.element("tablemaintitle", title_line(x.t));
    x.w.end();
    x.w.line_end();
    x.fixed("</tabletitlegrp>");
}

// When modified is set, the caller has opened <modified> and this call closes it. With a time, the
// closing tag goes on the time's line; without one, it goes on a line of its own.
void date_lines(xdf_writer& x, std::string_view s, bool modified) {
    const date_parts d = date_of(s);
    x.element("day", d.day);
    if (d.time.empty()) {
        if (modified) x.fixed("</modified>");
        return;
    }
    x.w.start("time");
    x.w.data(d.time);
    x.w.end();
    if (modified) x.w.raw("</modified>");
    x.w.line_end();
}

void docmeta(xdf_writer& x) {
    x.fixed("<docmeta>");
    // The subject group is written even when the subject area is empty.
    x.group("subject", x.t.subject_area);
    // The whole date block depends on the creation date. A last-updated date without a creation
    // date is not written here.
    if (!x.t.creation_date.empty()) {
        x.fixed("<date>");
        x.fixed("<published>");
        date_lines(x, x.t.creation_date, false);
        x.fixed("</published>");
        // table_contents is null when the table has a CONTVARIABLE. In that case no modified date
        // is written here, and the per-value blocks of procmeta carry the dates instead.
        const contents_info* c = table_contents(x.t);
        if (c != nullptr && !c->last_updated.empty()) {
            x.fixed("<modified>");
            date_lines(x, c->last_updated, true);
        }
        x.fixed("</date>");
    }
    x.fixed("<typegrp>");
    x.fixed("<type>ZENTAB</type>");
    x.fixed("</typegrp>");
    x.fixed("<language>");
    x.element("main_language", x.lang);
    x.fixed("</language>");
    x.fixed("<document_info>");
    // The categories element is always written, carrying the subject code even when that code is
    // empty.
    x.w.empty("categories", {{"type", x.t.subject_code}});
    x.w.line_end();
    x.fixed("</document_info>");
    x.fixed("<identifier>");
    x.element("documentnumber", x.t.matrix);
    x.fixed("</identifier>");
    if (!x.t.infofile.empty()) {
        x.group("resourcerelation", x.t.infofile);
    }
    if (!x.t.source.empty()) x.group("source", x.t.source);
    x.fixed("</docmeta>");
}

// --- Process metadata --------------------------------------------------------

bool has_symbol_block(const zt_table& t) {
    // True when symbol_block would have something to write: any of the six level symbols, the sum
    // or nil symbol, the data-note sum, or data-note links on the first variable.
    for (const std::string& s : t.data_symbols) {
        if (!s.empty()) return true;
    }
    return !t.sum_symbol.empty() || !t.nil_symbol.empty() || !t.datanote_sum.empty() ||
           (!t.variables.empty() && !t.variables.front().datanote_links.empty());
}

void symbol_block(xdf_writer& x) {
    x.fixed("<npm>");
    // Empty symbols are skipped, so only the symbols that are set appear inside npm.
    auto symbol = [&](std::string_view kind, const std::string& text) {
        if (text.empty()) return;
        x.w.element("datasymbol", text, {{"xml:lang", x.lang}, {"type", kind}});
    };
    static constexpr std::string_view levels[] = {"1", "2", "3", "4", "5", "6"};
    // The level symbols are written in index order with the types "1" to "6".
    for (std::size_t k = 0; k < 6; ++k) symbol(levels[k], x.t.data_symbols[k]);
    symbol("sum", x.t.sum_symbol);
    symbol("nil", x.t.nil_symbol);
    if (!x.t.datanote_sum.empty()) x.lang_element("datanotesum", x.t.datanote_sum);
    x.fixed("</npm>");
}

// The first link is written as its child alone, and each later link as ,"parent":"child". Links
// (p, a) then (a, b) give `"a","a":"b"`; the first link's parent is never written.
void hierarchy(xdf_writer& x, const zt_variable& var) {
    x.fixed("<hierarchy>");
    std::string links;
    for (std::size_t i = 0; i < var.hierarchy.size(); ++i) {
        const hierarchy_link& link = var.hierarchy[i];
        if (i > 0) {
            links += ",\"";
            links += link.parent;
            links += "\":";
        }
        links += '"';
        links += link.child;
        links += '"';
    }
    x.element("hierarchies", links);
    // The number of open levels is always written. The number of existing levels is written only
    // when it is positive.
    x.count("hierarchylevelsopen", "openlevels", var.levels_open);
    if (var.levels > 0) x.count("hierarchylevels", "existinglevels", var.levels);
    // The level names become one comma-separated list of quoted names inside a single group.
    if (!var.level_names.empty()) {
        std::string names;
        for (const std::string& name : var.level_names) {
            if (!names.empty()) names += ',';
            names += '"';
            names += name;
            names += '"';
        }
        x.group("hierarchynames", names);
    }
    x.fixed("</hierarchy>");
}

// A value gets a block only when it is the variable's elimination value, has more decimals than
// the table shows, or belongs to the contents variable. The id is 1-based on both positions: n=0
// and i=2 give "ztvar1ztval3", the id that axes and cals_head point to.
void value_block(xdf_writer& x, std::size_t n, std::size_t i, const zt_variable& var, const zt_value& value,
                 bool contents) {
    // elimination_value holds the 0-based index of the value, so it is compared to i directly.
    const bool eliminated = var.elimination_value == static_cast<int>(i);
    const bool precise = value.precision > x.t.show_decimals;
    if (!eliminated && !precise && !contents) return;
    const std::string id = "ztvar" + number(static_cast<std::int64_t>(n + 1)) + "ztval" +
                           number(static_cast<std::int64_t>(i + 1));
    x.w.start_raw("ztvalue", {{"procmetaId", id}});
    x.w.line_end();
    // A contents variable's value gets its record by exact text. When no record has that name,
    // only the elimination and precision children can appear.
    const contents_info* c = contents ? contents_named(x.t, value.text) : nullptr;
    if (c != nullptr) {
        if (!c->base_period.empty()) x.group("baseperiod", c->base_period);
        // A blank cfprices letter means the record sets none; stockfa below is treated the same
        // way.
        if (c->cfprices != ' ') x.letter("cfprices", c->cfprices);
        if (!c->contact.empty()) x.group("contact", c->contact);
        // dayadj is always written when a record exists, with valid="yes" only for 1. procmeta
        // instead writes it only for 0 or 1.
        x.flag("dayadj", c->dayadj == 1);
    }
    if (eliminated) x.flag("elimination", true);
    if (c != nullptr && !c->last_updated.empty()) x.element("lastupdated", c->last_updated);
    if (precise) x.count("precision", "number", value.precision);
    if (c != nullptr) {
        if (!c->reference_period.empty()) x.group("refperiod", c->reference_period);
        x.flag("seasadj", c->seasadj == 1);
        if (c->stockfa != ' ') x.letter("stockfa", c->stockfa);
    }
    x.w.end();
    x.w.line_end();
}

void variable_block(xdf_writer& x, std::size_t n, const zt_variable& var) {
    // The same ztvarN id that axes cites as procmetaIdRef and variable_ref cites in the CALS head.
    const std::string id = "ztvar" + number(static_cast<std::int64_t>(n + 1));
    x.w.start_raw("ztvariable", {{"procmetaId", id}});
    x.w.line_end();
    const bool contents = is_contents_variable(x.t, var);
    if (contents) x.fixed("<contvariable valid=\"yes\" />");
    if (var.double_column == 1) x.fixed("<doublecolumn valid=\"yes\" />");
    if (var.elimination != 0) x.fixed("<elimination valid=\"yes\" />");
    // A hierarchy is written only when the variable has the flag and at least one link, so
    // hierarchy() never sees an empty list.
    if (var.has_hierarchies != 0 && !var.hierarchy.empty()) hierarchy(x, var);
    // A keys_mode of 1 means values; any larger value means codes.
    if (var.keys_mode > 0) {
        x.fixed(var.keys_mode == 1 ? "<keys valuesCodes=\"values\" />" : "<keys valuesCodes=\"codes\" />");
    }
    if (!var.partitions.empty()) {
        x.fixed("<partitionedgrp>");
        for (const partition_item& item : var.partitions) {
            const std::string start = number(item.start), length = number(item.length);
            // A length of 0 leaves the length attribute out and keeps only the position.
            if (item.length != 0) {
                x.w.element("partitioned", item.label, {{"xml:lang", x.lang}, {"position", start}, {"length", length}});
            } else {
                x.w.element("partitioned", item.label, {{"xml:lang", x.lang}, {"position", start}});
            }
        }
        x.fixed("</partitionedgrp>");
    }
    // prestext is written for every value but 1, which is left out.
    if (var.prestext != 1) x.w.element_raw("prestext", number(var.prestext));
    if (var.time_flag != 0) {
        // The frequency is the first character of the first time-list scale, or empty when the
        // table has no time list.
        const std::string_view scale =
            x.t.time_list.empty() ? std::string_view() : std::string_view(x.t.time_list.front().scale).substr(0, 1);
        // The timeval text is the variable's first value, or empty when it has no values.
        x.w.element("timeval", var.values.empty() ? std::string_view() : std::string_view(var.values.front().text),
                  {{"frequency", scale}});
    }
    if (!var.variable_type.empty()) x.element("variabletype", var.variable_type);
    // Every value is offered to value_block, which decides for itself whether to write anything.
    for (std::size_t i = 0; i < var.values.size(); ++i) value_block(x, n, i, var, var.values[i], contents);
    x.w.end();
    x.w.line_end();
}

void procmeta(xdf_writer& x) {
    x.fixed("<procmeta>");
    x.fixed("<ztmeta>");
    // Null when the table has a CONTVARIABLE. The period, price, contact and adjustment fields are
    // then written per value in variable_block instead of here.
    const contents_info* c = table_contents(x.t);
    if (x.t.aggregation_allowed == 0) x.fixed("<aggregallowed valid=\"no\" />");
    if (x.t.autopen == 1) x.fixed("<autopen open=\"yes\" />");
    // A table without ZENTAB-VERSION is taken for this version.
    x.element("zentabversion", x.t.version.empty() ? std::string_view("2005>") : std::string_view(x.t.version));
    if (c != nullptr && !c->base_period.empty()) x.group("baseperiod", c->base_period);
    if (c != nullptr && c->cfprices != ' ') x.letter("cfprices", c->cfprices);
    x.fixed("<charset>ANSI</charset>");
    if (!x.t.confidential.empty()) x.element("confidential", x.t.confidential);
    if (c != nullptr && !c->contact.empty()) x.group("contact", c->contact);
    if (!x.t.contents.empty()) x.group("contents", x.t.contents);
    if (x.t.copyright == 1 || x.t.copyright == 0) x.flag("copyright", x.t.copyright == 1);
    if (!x.t.database.empty()) x.group("database", x.t.database);
    if (c != nullptr && (c->dayadj == 1 || c->dayadj == 0)) x.flag("dayadj", c->dayadj == 1);
    x.count("decimals", "number", x.t.decimals);
    if (x.t.default_graph != 0) x.w.element_raw("defaultgraph", number(x.t.default_graph));
    // The default flag is written only together with a description, so it never points at an empty
    // one.
    if (x.t.description_default == 1 && !x.t.description.empty()) x.fixed("<descriptiondefault valid=\"yes\" />");
    if (!x.t.description.empty()) {
        x.open_group("description");
        x.w.start("description", {{"xml:lang", x.lang}});
        x.w.line_end();
        // The description is written line by line inside one element, not as a group with one
        // joined text.
        write_lines(x.w, x.t.description);
        x.w.end();
        x.w.line_end();
        x.close_group("description");
    }
    if (!x.t.directory_path.empty()) x.element("directorypath", x.t.directory_path);
    if (!x.t.info.empty()) x.group("info", x.t.info);
    if (!x.t.next_update.empty()) x.element("nextupdate", x.t.next_update);
    if (has_symbol_block(x.t)) symbol_block(x);
    if (!x.t.server.empty()) x.element("ztserver", x.t.server);
    if (c != nullptr && !c->reference_period.empty()) x.group("refperiod", c->reference_period);
    if (c != nullptr && (c->seasadj == 1 || c->seasadj == 0)) x.flag("seasadj", c->seasadj == 1);
    x.count("showdecimals", "number", x.t.show_decimals);
    if (c != nullptr && c->stockfa != ' ') x.letter("stockfa", c->stockfa);
    if (!x.t.survey.empty()) x.group("survey", x.t.survey);
    if (!x.t.update_frequency.empty()) x.element("updatefrequency", x.t.update_frequency);
    // The loop index is passed on so that each block's ids follow the variable's position.
    for (std::size_t n = 0; n < x.t.variables.size(); ++n) variable_block(x, n, x.t.variables[n]);
    x.fixed("</ztmeta>");
    x.fixed("</procmeta>");
}

// --- The CALS table ------------------------------------------------------------

void metadataref(xdf_writer& x, std::string_view linkend, std::string_view id) {
    // The link end and the id are written raw. Every caller builds them from numbers and fixed
    // prefixes.
    x.w.raw("<metadataref linkend=\"");
    x.w.raw(linkend);
    x.w.raw("\" procmetaIdRef=\"");
    x.w.raw(id);
    x.w.raw("\">*</metadataref>");
}

void variable_ref(xdf_writer& x, std::size_t n) {
    const std::string v = number(static_cast<std::int64_t>(n + 1));
    // Points the CALS entry at the statmeta variable varN and at the procmeta block ztvarN of the
    // same variable.
    metadataref(x, "var" + v, "ztvar" + v);
}

// An entry of a heading name or value over the columns first..last.
void spanning_entry(xdf_writer& x, std::int64_t first, std::int64_t last) {
    // The entry is named after its first column and spans to the last. Columns 3 and 5 give
    // colname="3" namest="3" nameend="5".
    const std::string a = number(first), b = number(last);
    x.w.raw("<entry colname=\"" + a + "\" namest=\"" + a + "\" nameend=\"" + b + "\">");
}

void cals_head(xdf_writer& x, std::int64_t j, std::int64_t cols) {
    // One level per HEADING variable. Each level after the first takes two rows, one for its name
    // and one for its values, and the first takes one; together with row 0 that makes 2h rows.
    const std::vector<heading_level> levels = heading_levels(x.t);
    const auto h = static_cast<std::int64_t>(levels.size());
    x.fixed("<thead>");
    x.fixed("<row hierarchylevel=\"0\">");
    for (std::int64_t n = 0; n < j; ++n) {
        // Every stub name stands over all the heading rows (none
        // without HEADING variables).
        x.w.raw("<entry colname=\"" + number(n + 1) + "\" morerows=\"" + number(std::max<std::int64_t>(2 * h - 1, 0)) +
              "\">");
        x.para(variable_label(x.t.variables[static_cast<std::size_t>(n)]));
        variable_ref(x, static_cast<std::size_t>(n));
        x.w.raw("</entry>\r\n");
    }
    // Without heading variables the head has only the stub names' row.
    if (levels.empty()) {
        x.fixed("</row>");
        x.fixed("</thead>");
        return;
    }
    // The first heading variable's name spans every heading column, j+1 to cols.
    spanning_entry(x, j + 1, cols);
    x.para(variable_label(x.t.variables[static_cast<std::size_t>(levels.front().variable)]));
    variable_ref(x, static_cast<std::size_t>(levels.front().variable));
    x.w.raw("</entry>\r\n");
    x.fixed("</row>");
    // Counts the head rows. A name row and a value row each take one level.
    int level = 0;
    const std::int64_t heading = cols - j;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const heading_level& hl = levels[l];
        const auto var = static_cast<std::size_t>(hl.variable);
        const zt_variable& variable = x.t.variables[var];
        ++level;
        if (l > 0) {
            // The name over every repetition of the variable's values.
            x.fixed("<row hierarchylevel=\"" + number(level) + "\">");
            // One repetition of the variable's values covers stride × values columns. With stride
            // 2, 3 values and j=1, the names span columns 2–7, then 8–13, and so on for each
            // repeat.
            const std::int64_t width = hl.stride * hl.values;
            for (std::int64_t r = 0; r < hl.repeat; ++r) {
                const std::int64_t e = j + 1 + r * width;
                spanning_entry(x, e, e + width - 1);
                x.para(variable_label(variable));
                variable_ref(x, var);
                x.w.raw("</entry>\r\n");
            }
            x.fixed("</row>");
            ++level;
        }
        x.fixed("<row hierarchylevel=\"" + number(level) + "\">");
        // The values of the last table variable take one column each. The others span the columns
        // their stride gives them.
        const bool last = hl.variable + 1 == static_cast<int>(x.t.variables.size());
        const bool contents = is_contents_variable(x.t, variable);
        std::int64_t k = 0;
        // walk_heading_labels yields each label's value index, its column offset inside the
        // heading part and its width. The offset is moved past the j stub columns.
        walk_heading_labels(hl, 0, heading, [&](int value, std::int64_t column, std::int64_t span) {
            const std::int64_t c = j + 1 + column;
            if (last) {
                x.w.raw("<entry colname=\"" + number(c) + "\">");
            } else {
                spanning_entry(x, c, c + span - 1);
            }
            const auto vi = static_cast<std::size_t>(value);
            // A value index outside the variable's list gives an empty para instead of a text.
            x.para(vi < variable.values.size() ? std::string_view(variable.values[vi].text) : std::string_view());
            // Only the labels in the first repetition carry a reference. k counts every label in
            // walk order, so its number is the label's position in that walk.
            if (contents && column < hl.stride * hl.values) {
                const std::string v = number(static_cast<std::int64_t>(var + 1)), i = number(k + 1);
                // The link end var{v}_{i} has the form of the variableId that contents_variables
                // writes for each contents record.
                metadataref(x, "var" + v + "_" + i, "ztvar" + v + "ztval" + i);
            }
            x.w.raw("</entry>\r\n");
            ++k;
        });
        x.fixed("</row>");
    }
    x.fixed("</thead>");
}

// The body rows, their cells taken from the road as they come; false
// when the input ran out. A row opens at the outermost STUB variable
// whose value starts there; each of those values stands over the rows
// it spans. The text goes through a pipe, so that a large body is
// written while its next rows are made.
bool cals_body(xdf_writer& x, export_run& r, std::int64_t j, std::int64_t heading) {
    // A pipe with one part. The last argument enables the threaded mode when the run holds at
    // least threaded_cells cells.
    text_pipe pipe(x.w, 1, r.cell_total >= threaded_cells);
    // The opening para tag is escaped once and reused for every stub entry of every row.
    std::string para_open = "<para xml:lang=\"";
    x.w.escape_attribute(x.lang, para_open);
    para_open += "\">";
    // All body text is collected in the pipe's first part.
    auto text = [&pipe]() -> std::string& { return pipe.parts().front(); };
    export_cell cell;
    // Reads the heading cells of one row. When next_cell fails, it stops at once and returns
    // false, leaving that row with fewer entries.
    auto cells = [&] {
        for (std::int64_t c = 0; c < heading; ++c) {
            if (!next_cell(r, cell)) return false;
            std::string& out = text();
            out += "<entry>";
            // A quoted token loses its leading quote, and its trailing quote when it has one. The
            // rest is escaped as data.
            if (cell.quoted()) {
                // A symbol is written without its quotes.
                std::string_view symbol = std::string_view(cell.token).substr(1);
                if (!symbol.empty() && symbol.back() == '"') symbol.remove_suffix(1);
                x.w.escape_data(symbol, out);
            } else {
                // cells_taken has already counted this cell, so cells_taken−1 is the 0-based index
                // of the cell just read.
                out += cell_text(r.rule, r.cells_taken - 1, cell.value);
            }
            out += "</entry>\r\n";
            // The collected text is handed to the pipe once it reaches 1 MiB (1 << 20 bytes). This
            // bounds the buffer on large bodies.
            if (out.size() >= 1 << 20) pipe.send(1);
        }
        return true;
    };
    bool whole = true;
    // Without stub variables the whole body is one row of all heading cells.
    if (j == 0) {
        text() += "<row>\r\n";
        whole = cells();
        text() += "</row>\r\n";
    } else {
        walk_stub_rows(x.t, [&](const stub_row& row) {
            // Once the input has run out, the remaining rows are skipped, and whole stays false.
            if (!whole) return;
            std::string& head = text();
            head += "<row>\r\n";
            // The levels before first_start continue from an earlier row and are covered there by
            // morerows. With two stub variables whose outer value spans three rows, the first row
            // writes both entries and the next two start at the inner level.
            for (std::size_t l = static_cast<std::size_t>(row.first_start); l < row.levels.size(); ++l) {
                const stub_level& level = row.levels[l];
                // Only outer levels span rows, by span−1. The innermost stub entry is always one
                // row.
                if (l + 1 < row.levels.size()) {
                    head += "<entry morerows=\"" + number(level.span - 1) + "\">";
                } else {
                    head += "<entry>";
                }
                const zt_variable& var = x.t.variables[static_cast<std::size_t>(level.variable)];
                const auto vi = static_cast<std::size_t>(level.value);
                head += para_open;
                if (vi < var.values.size()) x.w.escape_data(var.values[vi].text, head);
                head += "</para></entry>\r\n";
            }
            whole = cells();
            text() += "</row>\r\n";
        });
    }
    // The last send and finish also run after the input has run out, so the text already made is
    // written before false is returned.
    pipe.send(1);
    pipe.finish();
    return whole;
}

void footnotes(xdf_writer& x) {
    // Footnotes exist only when the first variable has data-note links.
    if (x.t.variables.empty() || x.t.variables.front().datanote_links.empty()) return;
    x.fixed("<footnotes>");
    // The number of notes is the smaller of the link count and the symbol count. Each note gets
    // the id note1, note2 and so on, in order.
    const std::size_t notes = std::min(x.t.variables.front().datanote_links.size(), x.t.datanote_symbols.size());
    for (std::size_t k = 0; k < notes; ++k) {
        x.fixed("<footnote id=\"note" + number(static_cast<std::int64_t>(k + 1)) + "\">");
        x.fixed("<notegrp dataNote=\"1\">");
        x.lang_element("note", x.t.datanote_symbols[k]);
        x.fixed("</notegrp>");
        x.fixed("</footnote>");
    }
    x.fixed("</footnotes>");
}

int cals(xdf_writer& x, export_run& r) {
    const std::int64_t j = stub_count(x.t);
    const std::int64_t heading = heading_cells(x.t);
    // The table has one column per stub variable, followed by one column per heading cell.
    const std::int64_t cols = j + heading;
    x.fixed("<statdata>");
    x.fixed("<tgroup cols=\"" + number(cols) + "\">");
    for (std::int64_t c = 1; c <= cols; ++c) {
        const std::string n = number(c);
        if (c <= j) {
            // Stub columns record their depth: column c has hierarchylevel c−1.
            x.fixed("<colspec colname=\"" + n + "\" colnum=\"" + n + "\" hierarchylevel=\"" + number(c - 1) + "\" />");
        } else {
            x.fixed("<colspec colname=\"" + n + "\" colnum=\"" + n + "\" />");
        }
    }
    cals_head(x, j, cols);
    x.fixed("<tbody>");
    // On short input the code is returned at once. document() passes it up, and no later part is
    // written.
    if (!cals_body(x, r, j, heading)) return export_code::short_input;
    x.fixed("</tbody>");
    x.fixed("</tgroup>");
    footnotes(x);
    x.fixed("</statdata>");
    return export_code::ok;
}

// --- Statistical and table metadata -------------------------------------------

void concept_definition(xdf_writer& x, const text_list& mandatory, const text_list& optional) {
    // The mandatory lines are written with forcedNote="yes" and the optional ones with "no";
    // either is left out when empty.
    x.fixed("<conceptdefinition>");
    x.fixed("<conceptdefdescgrp>");
    if (!mandatory.empty()) {
        lines_element(x.w, "conceptdefdesc", mandatory, {{"xml:lang", x.lang}, {"forcedNote", "yes"}});
    }
    if (!optional.empty()) {
        lines_element(x.w, "conceptdefdesc", optional, {{"xml:lang", x.lang}, {"forcedNote", "no"}});
    }
    x.fixed("</conceptdefdescgrp>");
    x.fixed("</conceptdefinition>");
}

// The class values of the variable's value notes; the number written.
int class_values(xdf_writer& x, const zt_variable& var) {
    // The opening classvalues tag is written only before the first entry. The count lets the
    // caller close it only when it was opened.
    int written = 0;
    auto one = [&](const zt_value& value, const text_list& notes, std::string_view forced) {
        if (notes.empty()) return;
        if (written++ == 0) x.w.raw("<classvalues>");
        x.fixed("<classvalue>");
        x.group("classvaluename", value.text);
        x.fixed("<classvaluedescgrp>");
        lines_element(x.w, "classvaluedesc", notes, {{"xml:lang", x.lang}, {"forcedNote", forced}});
        x.fixed("</classvaluedescgrp>");
        x.fixed("</classvalue>");
    };
    for (const zt_value& value : var.values) {
        // A value can give two entries: its forced notes first, then its plain notes.
        one(value, value.valuenotex, "yes");
        one(value, value.valuenote, "no");
    }
    return written;
}

void contents_variables(xdf_writer& x, std::size_t n, const zt_variable& var) {
    // Writes one variable element for each contents record, with the id var{n+1}_{r+1}. The
    // record's position, not a value's position, numbers it.
    const std::string v = number(static_cast<std::int64_t>(n + 1));
    for (std::size_t r = 0; r < x.t.contents_list.size(); ++r) {
        const contents_info& c = x.t.contents_list[r];
        x.fixed("<variable variableId=\"var" + v + "_" + number(static_cast<std::int64_t>(r + 1)) + "\">");
        // A record without a name gives an empty variable name.
        x.group("variablename", c.name ? std::string_view(*c.name) : std::string_view());
        const zt_value* value = nullptr;
        // The first value whose text equals the record's name is used. A record without a name
        // never matches.
        for (const zt_value& candidate : var.values) {
            if (c.name && candidate.text == *c.name) {
                value = &candidate;
                break;
            }
        }
        // The concept definition and the units are written only when a value matches the record's
        // name.
        if (value != nullptr) {
            if (!value->valuenotex.empty() || !value->valuenote.empty()) {
                concept_definition(x, value->valuenotex, value->valuenote);
            }
            if (!c.units.empty()) {
                x.fixed("<measurement>");
                x.group("measunit", c.units);
                x.fixed("</measurement>");
            }
        }
        // The last record's variable is closed with the others' blocks.
        if (r + 1 < x.t.contents_list.size()) x.w.raw("</variable>");
        x.w.line_end();
    }
}

void statmeta(xdf_writer& x) {
    x.fixed("<statmeta>");
    for (std::size_t n = 0; n < x.t.variables.size(); ++n) {
        const zt_variable& var = x.t.variables[n];
        x.fixed("<variable variableId=\"var" + number(static_cast<std::int64_t>(n + 1)) + "\">");
        x.group("variablename", variable_label(var));
        if (is_contents_variable(x.t, var)) {
            // A table read from a file has a contents record; without
            // one the variable is closed below.
            if (!x.t.contents_list.empty()) {
                // The contents variable's own element is closed before its records. The final
                // </variable> of the loop then closes the last record's element.
                x.fixed("</variable>");
                contents_variables(x, n, var);
            }
        } else {
            if (!var.notex.empty() || !var.note.empty()) concept_definition(x, var.notex, var.note);
            if (!var.domain.empty()) {
                x.fixed("<classification>");
                x.group("refid", var.domain);
                // The closing tag is written only when class_values opened the list.
                if (class_values(x, var) > 0) x.fixed("</classvalues>");
                x.fixed("</classification>");
            } else {
                // Without a domain, a classification is written only when some value has notes.
                // class_values then surely opens the list, so its closing tag is written
                // unconditionally.
                const bool any = std::any_of(var.values.begin(), var.values.end(), [](const zt_value& v) {
                    return !v.valuenotex.empty() || !v.valuenote.empty();
                });
                if (any) {
                    x.fixed("<classification>");
                    class_values(x, var);
                    x.fixed("</classvalues>");
                    x.fixed("</classification>");
                }
            }
            if (!var.map.empty()) {
                x.fixed("<figuregrp>");
                x.w.start("figure", {{"xml:lang", x.lang}});
                x.w.line_end();
                // The map text serves as both the figure's caption and the graphic's source.
                x.element("caption", var.map);
                x.w.empty("graphic", {{"src", var.map}});
                x.w.line_end();
                x.w.end();
                x.w.line_end();
                x.fixed("</figuregrp>");
            }
        }
        x.fixed("</variable>");
    }
    x.fixed("</statmeta>");
}

void tablemeta(xdf_writer& x) {
    x.fixed("<tablemeta tableId=\"meta\">");
    if (!x.t.notex.empty()) {
        x.fixed("<notegrp forcedNote=\"yes\">");
        x.lang_lines("note", x.t.notex);
        x.fixed("</notegrp>");
    }
    if (!x.t.note.empty()) {
        x.w.raw("<notegrp forcedNote=\"no\">");
        x.lang_lines("note", x.t.note);
        x.fixed("</notegrp>");
    }
    // Table units are written only without a CONTVARIABLE; otherwise each contents record carries
    // its own units.
    if (x.t.contents_variable.empty()) {
        x.group("tableunits", x.t.units);
    }
    x.fixed("</tablemeta>");
}

// --- The keys and XDF data part ---------------------------------------------------

void textlang_name(xdf_writer& x, std::string_view text) {
    x.fixed("<name>");
    x.lang_element("textlang", text);
    x.fixed("</name>");
}

void axes(xdf_writer& x) {
    // Each axis links three ids of the same variable: its own axisvarN, the procmeta block ztvarN
    // and the statmeta variable varN.
    for (std::size_t n = 0; n < x.t.variables.size(); ++n) {
        const zt_variable& var = x.t.variables[n];
        const std::string v = number(static_cast<std::int64_t>(n + 1));
        x.fixed("<axis axisId=\"axisvar" + v + "\" procmetaIdRef=\"ztvar" + v + "\" axisIdRef=\"var" + v + "\">");
        textlang_name(x, variable_label(var));
        const bool contents = is_contents_variable(x.t, var);
        bool coded = false;
        for (std::size_t i = 0; i < var.values.size(); ++i) {
            const zt_value& value = var.values[i];
            const std::string id = number(static_cast<std::int64_t>(i + 1));
            // The values of the contents variable also point at their contents variable and at
            // their value block in procmeta.
            if (contents) {
                x.fixed("<value valueId=\"var" + v + "val" + id + "\" valueRef=\"var" + v + "_" + id +
                        "\" procmetaIdRef=\"ztvar" + v + "ztval" + id + "\">");
            } else {
                x.fixed("<value valueId=\"var" + v + "val" + id + "\">");
            }
            x.lang_element("textlang", value.text);
            x.fixed("</value>");
            // A value list is written only when at least one value has a non-empty code.
            coded = coded || (value.code && !value.code->empty());
        }
        // A value without a code stands by its text, as in the other
        // documents: every item of the list names its own value.
        if (coded) {
            std::string codes;
            for (const zt_value& value : var.values) {
                // Values are compared by address, so a comma goes before every value but the first
                // even when texts repeat.
                if (&value != &var.values.front()) codes += ',';
                codes += code_or_text(value);
            }
            x.element("valueList", codes);
        }
        x.fixed("</axis>");
    }
}

// The cell notes of one kind as XDF notes; opened tells whether an
// earlier kind wrote the notes' head.
void xdf_notes(xdf_writer& x, const text_list& texts, std::vector<cellnote_link> zt_variable::*links,
               std::string_view group, bool reflow, bool& opened) {
    if (x.t.variables.empty()) return;
    // The number of notes is the smaller of the text count and the first variable's link count for
    // this kind.
    const std::size_t notes = std::min(texts.size(), (x.t.variables.front().*links).size());
    if (notes == 0) return;
    if (!opened) {
        // The location order is written once. Later kinds see opened set and add only their notes.
        x.fixed("<notes><locationOrder>");
        for (std::size_t n = 0; n < x.t.variables.size(); ++n) {
            x.fixed("<index axisIdRef=\"axisvar" + number(static_cast<std::int64_t>(n + 1)) + "\" />");
        }
        x.fixed("</locationOrder>");
        opened = true;
    }
    for (std::size_t k = 0; k < notes; ++k) {
        std::string location;
        // Each location has one entry per variable: 0 when linked_value reports no link, * when
        // the link names no single value, otherwise the value's 1-based position.
        for (std::size_t n = 0; n < x.t.variables.size(); ++n) {
            const zt_variable& var = x.t.variables[n];
            const zt_value* value = nullptr;
            if (n > 0) location += ' ';
            if (!linked_value(var.*links, k, var, value)) {
                location += "0 ";
            } else if (value == nullptr) {
                location += "* ";
            } else {
                // The position of the first value with the linked text.
                const auto first = std::find_if(var.values.begin(), var.values.end(),
                                                [&](const zt_value& v) { return v.text == value->text; });
                location += number(first - var.values.begin() + 1) + " ";
            }
        }
        x.w.element_raw("location", location);
        x.fixed(group);
        if (reflow) {
            // Reflowed notes are wrapped at 60 characters and written as lines. Unreflowed ones go
            // out as one element.
            x.lang_lines("note", join_wrap_markup(text_list{texts[k]}, 60));
        } else {
            x.lang_element("note", texts[k]);
        }
        x.fixed("</notegrp>");
    }
}

// Gives each variable one piece per value, "var{n+1}val{i+1}", with a leading blank for every
// variable after the first. One piece per variable joins into a list of valueIds: the second
// variable's third value is " var2val3".
cell_element_form keys_cell_form(const zt_table& t) {
    cell_element_form form;
    form.head = "<cell cellIdRefs=\"";
    form.close = "\">";
    // The markers are written unquoted inside the cell elements.
    form.quoted_markers = false;
    for (std::size_t n = 0; n < t.variables.size(); ++n) {
        std::vector<std::string>& pieces = form.pieces.emplace_back();
        const std::string name = (n > 0 ? " var" : "var") + number(static_cast<std::int64_t>(n + 1)) + "val";
        for (std::size_t i = 0; i < t.variables[n].values.size(); ++i) {
            pieces.push_back(name + number(static_cast<std::int64_t>(i + 1)));
        }
    }
    return form;
}

int keys_or_xdf(xdf_writer& x, export_run& r) {
    x.fixed("<statdata>");
    x.fixed(x.type == keys_document ? "<statkeys>" : "<xdf>");
    x.fixed("<array>");
    x.fixed("<fieldAxis>");
    // The field axis lists only the variables from stub_count on, which are the heading variables.
    for (std::size_t n = static_cast<std::size_t>(stub_count(x.t)); n < x.t.variables.size(); ++n) {
        x.fixed("<field>");
        textlang_name(x, variable_label(x.t.variables[n]));
        x.fixed("</field>");
    }
    x.fixed("</fieldAxis>");
    axes(x);
    x.fixed("<read>");
    // One nested for per variable, outermost first. Each innermost step reads a cell and then
    // skips one character.
    for (std::size_t n = 0; n < x.t.variables.size(); ++n) {
        x.fixed("<for axisIdRef=\"axisvar" + number(static_cast<std::int64_t>(n + 1)) + "\">");
    }
    x.fixed("<readCell />");
    x.fixed("<skipChars count=\"1\" output=\"\" />");
    for (std::size_t n = 0; n < x.t.variables.size(); ++n) x.fixed("</for>");
    x.fixed("</read>");
    bool opened = false;
    // Forced cell notes come first, then plain cell notes, then data notes. Only the two kinds of
    // cell notes are reflowed.
    xdf_notes(x, x.t.cellnotex_texts, &zt_variable::cellnotex_links, "<notegrp forcedNote=\"yes\">", true, opened);
    xdf_notes(x, x.t.cellnote_texts, &zt_variable::cellnote_links, "<notegrp forcedNote=\"no\">", true, opened);
    xdf_notes(x, x.t.datanote_symbols, &zt_variable::datanote_links, "<notegrp dataNote=\"1\">", false, opened);
    if (opened) x.fixed("</notes>");
    x.fixed("<data>");
    // The keys document writes cell elements with the ids of keys_cell_form. The XDF document
    // writes the data through dsave, and a failure code from dsave is returned at once.
    if (x.type == keys_document) {
        write_cell_elements(r, x.w, keys_cell_form(x.t));
    } else {
        const int code = dsave(r, x.w, true);
        if (code != export_code::ok) return code;
    }
    x.w.line_end();
    x.fixed("</data>");
    x.fixed("</array>");
    x.fixed(x.type == keys_document ? "</statkeys>" : "</xdf>");
    x.fixed("</statdata>");
    return export_code::ok;
}

int document(xdf_writer& x, export_run& r, int incdtd) {
    // The order fixes where the data goes: the CALS table between procmeta and statmeta, and the
    // keys or XDF data after tablemeta.
    prolog(x, incdtd);
    title(x);
    docmeta(x);
    procmeta(x);
    if (x.type == cals_document) {
        const int code = cals(x, r);
        if (code != export_code::ok) return code;
    }
    statmeta(x);
    tablemeta(x);
    if (x.type != cals_document) {
        const int code = keys_or_xdf(x, r);
        if (code != export_code::ok) return code;
    }
    // Closes the root element that prolog opened.
    x.w.end();  // the root
    x.w.line_end();
    return export_code::ok;
}

// The symbols of the cells that the documents write: the markers' own.
void set_dot_symbols(export_state& ex) {
    // The first seven export symbols are copied from marker_symbols, and the eighth is set to "-".
    for (std::size_t k = 0; k < 7; ++k) ex.export_symbols[k] = marker_symbols[k];
    ex.export_symbols[7] = "-";
}

int run_xdf(const xdf_options& o) {
    const export_request request(o);
    export_body body;
    // The prepare step only installs the symbols and always reports ok.
    body.prepare = [](export_run& r) {
        set_dot_symbols(r.state);
        return export_code::ok;
    };
    body.write = [&o](export_run& r) {
        xml_writer w(*r.output);
        const zt_table& t = *r.table;
        // The table's own language takes precedence over the option. An empty option is used only
        // when the table has no language either.
        xdf_writer x{w, t, o.xmltype, t.language.empty() ? o.language : t.language};
        return document(x, r, o.incdtd);
    };
    // The road streams the cells, or loads them for a keyed input, and applies the table's
    // ROUNDING to the CALS cells.
    return run_export(xdf_road, request, body);
}

}  // namespace

// Every run goes through export_guarded, which wraps the whole export.
int xdf_save(const xdf_options& o) { return export_guarded([&] { return run_xdf(o); }); }

namespace {

using k = key_read;
using s = step_read;

// The rows are in the order of xdfsave's parameters. Each row names its argument, its query key
// and the reading step, and binds it to a field of xdf_options.
constexpr option_row<xdf_options> xdf_args[] = {
    {shared_args::in, &xdf_options::in},
    {shared_args::out, &xdf_options::out},
    {{"XMLtype", arg_type::number, {k::number, "Query", "XMLtype", 10}, {s::function_digit}}, &xdf_options::xmltype},
    {{"language", arg_type::text, {k::text, "Query", "Language", 10}, {s::language}}, &xdf_options::language},
    {shared_args::rounding, &xdf_options::rounding},
    {{"incDtd", arg_type::number, {k::number, "Query", "IncDtd", 10}, {s::option, "<incDtd"}}, &xdf_options::incdtd},
};

}  // namespace

extern "C" int xdfsave(const char* in, const char* out, int XMLtype, const char* language, int rounding,
                       int incDtd) {
    // c_entry reads the C arguments through the rows of xdf_args and calls xdf_save with the
    // options they fill.
    return c_entry<xdf_args, xdf_save>(in, out, XMLtype, language, rounding, incDtd);
}

// Registers the export under its name with its function and steps, using the same rows and entry
// points as the C call.
const export_registration xdf_registration = row_registration<xdf_args, xdf_save, xdfsave>({
    .export_name = "xdfsave",
    .functions = {"XMLC"},
    .steps = {"XMLC1", "XMLC2", "XMLC3"},
});
