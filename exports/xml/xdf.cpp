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

date_parts date_of(std::string_view s) {
    date_parts d;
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
    if (s.size() >= time_at + 5) d.time = s.substr(time_at, 5);
    return d;
}

std::string number(std::int64_t n) { return std::to_string(n); }

struct xdf_writer {
    xml_writer& w;
    const zt_table& t;
    int type;
    std::string lang;

    // --- Line forms --------------------------------------------------------

    void fixed(std::string_view line) {
        w.raw(line);
        w.line_end();
    }
    void element(std::string_view name, std::string_view text) { w.element(name, text); }
    // `<name xml:lang="lang">text</name>`
    void lang_element(std::string_view name, std::string_view text) {
        w.element(name, text, {{"xml:lang", lang}});
    }
    // `<name xml:lang="lang">` the lines `</name>`
    void lang_lines(std::string_view name, const text_list& lines) {
        lines_element(w, name, lines, {{"xml:lang", lang}});
    }
    // Three lines: `<NAMEgrp>`, the lang element, `</NAMEgrp>`.
    void group(std::string_view name, const text_list& lines) {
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
        w.empty_spaced(name, {{attribute, value}});
        w.line_end();
    }
    void flag(std::string_view name, bool yes) { empty_line(name, "valid", yes ? "yes" : "no"); }
    void letter(std::string_view name, char c) { empty_line(name, "type", std::string_view(&c, 1)); }
    void count(std::string_view name, std::string_view attribute, std::int64_t n) {
        empty_line(name, attribute, number(n));
    }
    void para(std::string_view text) {
        w.start("para", {{"xml:lang", lang}});
        w.data(text);
        w.end();
    }

    // --- Prolog, title and document metadata ---------------------------------

    void prolog(int incdtd) {
        w.ansi_declaration(t.codepage.empty() ? std::string("ISO-8859-1") : platform::to_upper_ansi(t.codepage));
        struct root_form {
            std::string_view root, public_id, system_id;
        };
        static constexpr root_form keys{"quentar_keys", "-//TALVO//DTD QUENTAR_KEYS 1.0//EN", "quentar_keys.dtd"};
        static constexpr root_form xdf{"quentar_xdf", "-//TALVO//DTD QUENTAR_XDF 1.0//EN", "quentar_xdf.dtd"};
        static constexpr root_form cals{"quentar_cals", "-//TALVO//DTD QUENTAR_CALS 1.0//EN", "quentar_cals.dtd"};
        const root_form& form = type == keys_document ? keys : type == xdf_document ? xdf : cals;
        if (incdtd == 1) w.doctype(form.root, form.public_id, form.system_id);
        w.start(form.root);
        w.line_end();
    }

    void title() {
        fixed("<tabletitlegrp tableIdRef=\"meta\">");
        w.start("tabletitle", {{"xml:lang", lang}});
        w.line_end();
        element("tablemaintitle", title_line(t));
        w.end();
        w.line_end();
        fixed("</tabletitlegrp>");
    }

    void date_lines(std::string_view s, bool modified) {
        const date_parts d = date_of(s);
        element("day", d.day);
        if (d.time.empty()) {
            if (modified) fixed("</modified>");
            return;
        }
        w.start("time");
        w.data(d.time);
        w.end();
        if (modified) w.raw("</modified>");
        w.line_end();
    }

    void docmeta() {
        fixed("<docmeta>");
        group("subject", t.subject_area);
        if (!t.creation_date.empty()) {
            fixed("<date>");
            fixed("<published>");
            date_lines(t.creation_date, false);
            fixed("</published>");
            const contents_info* c = table_contents(t);
            if (c != nullptr && !c->last_updated.empty()) {
                fixed("<modified>");
                date_lines(c->last_updated, true);
            }
            fixed("</date>");
        }
        fixed("<typegrp>");
        fixed("<type>ZENTAB</type>");
        fixed("</typegrp>");
        fixed("<language>");
        element("main_language", lang);
        fixed("</language>");
        fixed("<document_info>");
        w.empty("categories", {{"type", t.subject_code}});
        w.line_end();
        fixed("</document_info>");
        fixed("<identifier>");
        element("documentnumber", t.matrix);
        fixed("</identifier>");
        if (!t.infofile.empty()) {
            group("resourcerelation", t.infofile);
        }
        if (!t.source.empty()) group("source", t.source);
        fixed("</docmeta>");
    }

    // --- Process metadata --------------------------------------------------------

    bool has_symbol_block() const {
        for (const std::string& s : t.data_symbols) {
            if (!s.empty()) return true;
        }
        return !t.sum_symbol.empty() || !t.nil_symbol.empty() || !t.datanote_sum.empty() ||
               (!t.variables.empty() && !t.variables.front().datanote_links.empty());
    }

    void symbol_block() {
        fixed("<npm>");
        auto symbol = [&](std::string_view kind, const std::string& text) {
            if (text.empty()) return;
            w.element("datasymbol", text, {{"xml:lang", lang}, {"type", kind}});
        };
        static constexpr std::string_view levels[] = {"1", "2", "3", "4", "5", "6"};
        for (std::size_t k = 0; k < 6; ++k) symbol(levels[k], t.data_symbols[k]);
        symbol("sum", t.sum_symbol);
        symbol("nil", t.nil_symbol);
        if (!t.datanote_sum.empty()) lang_element("datanotesum", t.datanote_sum);
        fixed("</npm>");
    }

    void hierarchy(const zt_variable& var) {
        fixed("<hierarchy>");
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
        element("hierarchies", links);
        count("hierarchylevelsopen", "openlevels", var.levels_open);
        if (var.levels > 0) count("hierarchylevels", "existinglevels", var.levels);
        if (!var.level_names.empty()) {
            std::string names;
            for (const std::string& name : var.level_names) {
                if (!names.empty()) names += ',';
                names += '"';
                names += name;
                names += '"';
            }
            group("hierarchynames", names);
        }
        fixed("</hierarchy>");
    }

    void value_block(std::size_t n, std::size_t i, const zt_variable& var, const zt_value& value, bool contents) {
        const bool eliminated = var.elimination_value == static_cast<int>(i);
        const bool precise = value.precision > t.show_decimals;
        if (!eliminated && !precise && !contents) return;
        const std::string id = "ztvar" + number(static_cast<std::int64_t>(n + 1)) + "ztval" +
                               number(static_cast<std::int64_t>(i + 1));
        w.start_raw("ztvalue", {{"procmetaId", id}});
        w.line_end();
        const contents_info* c = contents ? contents_named(t, value.text) : nullptr;
        if (c != nullptr) {
            if (!c->base_period.empty()) group("baseperiod", c->base_period);
            if (c->cfprices != ' ') letter("cfprices", c->cfprices);
            if (!c->contact.empty()) group("contact", c->contact);
            flag("dayadj", c->dayadj == 1);
        }
        if (eliminated) flag("elimination", true);
        if (c != nullptr && !c->last_updated.empty()) element("lastupdated", c->last_updated);
        if (precise) count("precision", "number", value.precision);
        if (c != nullptr) {
            if (!c->reference_period.empty()) group("refperiod", c->reference_period);
            flag("seasadj", c->seasadj == 1);
            if (c->stockfa != ' ') letter("stockfa", c->stockfa);
        }
        w.end();
        w.line_end();
    }

    void variable_block(std::size_t n, const zt_variable& var) {
        const std::string id = "ztvar" + number(static_cast<std::int64_t>(n + 1));
        w.start_raw("ztvariable", {{"procmetaId", id}});
        w.line_end();
        const bool contents = is_contents_variable(t, var);
        if (contents) fixed("<contvariable valid=\"yes\" />");
        if (var.double_column == 1) fixed("<doublecolumn valid=\"yes\" />");
        if (var.elimination != 0) fixed("<elimination valid=\"yes\" />");
        if (var.has_hierarchies != 0 && !var.hierarchy.empty()) hierarchy(var);
        if (var.keys_mode > 0) {
            fixed(var.keys_mode == 1 ? "<keys valuesCodes=\"values\" />" : "<keys valuesCodes=\"codes\" />");
        }
        if (!var.partitions.empty()) {
            fixed("<partitionedgrp>");
            for (const partition_item& item : var.partitions) {
                const std::string start = number(item.start), length = number(item.length);
                if (item.length != 0) {
                    w.element("partitioned", item.label, {{"xml:lang", lang}, {"position", start}, {"length", length}});
                } else {
                    w.element("partitioned", item.label, {{"xml:lang", lang}, {"position", start}});
                }
            }
            fixed("</partitionedgrp>");
        }
        if (var.prestext != 1) w.element_raw("prestext", number(var.prestext));
        if (var.time_flag != 0) {
            const std::string_view scale =
                t.time_list.empty() ? std::string_view() : std::string_view(t.time_list.front().scale).substr(0, 1);
            w.element("timeval", var.values.empty() ? std::string_view() : std::string_view(var.values.front().text),
                      {{"frequency", scale}});
        }
        if (!var.variable_type.empty()) element("variabletype", var.variable_type);
        for (std::size_t i = 0; i < var.values.size(); ++i) value_block(n, i, var, var.values[i], contents);
        w.end();
        w.line_end();
    }

    void procmeta() {
        fixed("<procmeta>");
        fixed("<ztmeta>");
        const contents_info* c = table_contents(t);
        if (t.aggregation_allowed == 0) fixed("<aggregallowed valid=\"no\" />");
        if (t.autopen == 1) fixed("<autopen open=\"yes\" />");
        // A table without ZENTAB-VERSION is taken for this version.
        element("zentabversion", t.version.empty() ? std::string_view("2005>") : std::string_view(t.version));
        if (c != nullptr && !c->base_period.empty()) group("baseperiod", c->base_period);
        if (c != nullptr && c->cfprices != ' ') letter("cfprices", c->cfprices);
        fixed("<charset>ANSI</charset>");
        if (!t.confidential.empty()) element("confidential", t.confidential);
        if (c != nullptr && !c->contact.empty()) group("contact", c->contact);
        if (!t.contents.empty()) group("contents", t.contents);
        if (t.copyright == 1 || t.copyright == 0) flag("copyright", t.copyright == 1);
        if (!t.database.empty()) group("database", t.database);
        if (c != nullptr && (c->dayadj == 1 || c->dayadj == 0)) flag("dayadj", c->dayadj == 1);
        count("decimals", "number", t.decimals);
        if (t.default_graph != 0) w.element_raw("defaultgraph", number(t.default_graph));
        if (t.description_default == 1 && !t.description.empty()) fixed("<descriptiondefault valid=\"yes\" />");
        if (!t.description.empty()) {
            open_group("description");
            w.start("description", {{"xml:lang", lang}});
            w.line_end();
            write_lines(w, t.description);
            w.end();
            w.line_end();
            close_group("description");
        }
        if (!t.directory_path.empty()) element("directorypath", t.directory_path);
        if (!t.info.empty()) group("info", t.info);
        if (!t.next_update.empty()) element("nextupdate", t.next_update);
        if (has_symbol_block()) symbol_block();
        if (!t.server.empty()) element("ztserver", t.server);
        if (c != nullptr && !c->reference_period.empty()) group("refperiod", c->reference_period);
        if (c != nullptr && (c->seasadj == 1 || c->seasadj == 0)) flag("seasadj", c->seasadj == 1);
        count("showdecimals", "number", t.show_decimals);
        if (c != nullptr && c->stockfa != ' ') letter("stockfa", c->stockfa);
        if (!t.survey.empty()) group("survey", t.survey);
        if (!t.update_frequency.empty()) element("updatefrequency", t.update_frequency);
        for (std::size_t n = 0; n < t.variables.size(); ++n) variable_block(n, t.variables[n]);
        fixed("</ztmeta>");
        fixed("</procmeta>");
    }

    // --- The CALS table ------------------------------------------------------------

    void metadataref(std::string_view linkend, std::string_view id) {
        w.raw("<metadataref linkend=\"");
        w.raw(linkend);
        w.raw("\" procmetaIdRef=\"");
        w.raw(id);
        w.raw("\">*</metadataref>");
    }
    void variable_ref(std::size_t n) {
        const std::string v = number(static_cast<std::int64_t>(n + 1));
        metadataref("var" + v, "ztvar" + v);
    }
    // An entry of a heading name or value over the columns first..last.
    void spanning_entry(std::int64_t first, std::int64_t last) {
        const std::string a = number(first), b = number(last);
        w.raw("<entry colname=\"" + a + "\" namest=\"" + a + "\" nameend=\"" + b + "\">");
    }

    void cals_head(std::int64_t j, std::int64_t cols) {
        const std::vector<heading_level> levels = heading_levels(t);
        const auto h = static_cast<std::int64_t>(levels.size());
        fixed("<thead>");
        fixed("<row hierarchylevel=\"0\">");
        for (std::int64_t n = 0; n < j; ++n) {
            // Every stub name stands over all the heading rows (none
            // without HEADING variables).
            w.raw("<entry colname=\"" + number(n + 1) + "\" morerows=\"" + number(std::max<std::int64_t>(2 * h - 1, 0)) +
                  "\">");
            para(variable_label(t.variables[static_cast<std::size_t>(n)]));
            variable_ref(static_cast<std::size_t>(n));
            w.raw("</entry>\r\n");
        }
        if (levels.empty()) {
            fixed("</row>");
            fixed("</thead>");
            return;
        }
        spanning_entry(j + 1, cols);
        para(variable_label(t.variables[static_cast<std::size_t>(levels.front().variable)]));
        variable_ref(static_cast<std::size_t>(levels.front().variable));
        w.raw("</entry>\r\n");
        fixed("</row>");
        int level = 0;
        const std::int64_t heading = cols - j;
        for (std::size_t l = 0; l < levels.size(); ++l) {
            const heading_level& hl = levels[l];
            const auto var = static_cast<std::size_t>(hl.variable);
            const zt_variable& variable = t.variables[var];
            ++level;
            if (l > 0) {
                // The name over every repetition of the variable's values.
                fixed("<row hierarchylevel=\"" + number(level) + "\">");
                const std::int64_t width = hl.stride * hl.values;
                for (std::int64_t r = 0; r < hl.repeat; ++r) {
                    const std::int64_t e = j + 1 + r * width;
                    spanning_entry(e, e + width - 1);
                    para(variable_label(variable));
                    variable_ref(var);
                    w.raw("</entry>\r\n");
                }
                fixed("</row>");
                ++level;
            }
            fixed("<row hierarchylevel=\"" + number(level) + "\">");
            const bool last = hl.variable + 1 == static_cast<int>(t.variables.size());
            const bool contents = is_contents_variable(t, variable);
            std::int64_t k = 0;
            walk_heading_labels(hl, 0, heading, [&](int value, std::int64_t column, std::int64_t span) {
                const std::int64_t c = j + 1 + column;
                if (last) {
                    w.raw("<entry colname=\"" + number(c) + "\">");
                } else {
                    spanning_entry(c, c + span - 1);
                }
                const auto vi = static_cast<std::size_t>(value);
                para(vi < variable.values.size() ? std::string_view(variable.values[vi].text) : std::string_view());
                if (contents && column < hl.stride * hl.values) {
                    const std::string v = number(static_cast<std::int64_t>(var + 1)), i = number(k + 1);
                    metadataref("var" + v + "_" + i, "ztvar" + v + "ztval" + i);
                }
                w.raw("</entry>\r\n");
                ++k;
            });
            fixed("</row>");
        }
        fixed("</thead>");
    }

    // The body rows, their cells taken from the road as they come; false
    // when the input ran out. A row opens at the outermost STUB variable
    // whose value starts there; each of those values stands over the rows
    // it spans. The text goes through a pipe, so that a large body is
    // written while its next rows are made.
    bool cals_body(export_run& r, std::int64_t j, std::int64_t heading) {
        text_pipe pipe(w, 1, r.cell_total >= threaded_cells);
        std::string para_open = "<para xml:lang=\"";
        w.escape_attribute(lang, para_open);
        para_open += "\">";
        auto text = [&pipe]() -> std::string& { return pipe.parts().front(); };
        export_cell cell;
        auto cells = [&] {
            for (std::int64_t c = 0; c < heading; ++c) {
                if (!next_cell(r, cell)) return false;
                std::string& out = text();
                out += "<entry>";
                if (cell.quoted()) {
                    // A symbol is written without its quotes.
                    std::string_view symbol = std::string_view(cell.token).substr(1);
                    if (!symbol.empty() && symbol.back() == '"') symbol.remove_suffix(1);
                    w.escape_data(symbol, out);
                } else {
                    out += cell_text(r.rule, r.cells_taken - 1, cell.value);
                }
                out += "</entry>\r\n";
                if (out.size() >= 1 << 20) pipe.send(1);
            }
            return true;
        };
        bool whole = true;
        if (j == 0) {
            text() += "<row>\r\n";
            whole = cells();
            text() += "</row>\r\n";
        } else {
            walk_stub_rows(t, [&](const stub_row& row) {
                if (!whole) return;
                std::string& head = text();
                head += "<row>\r\n";
                for (std::size_t l = static_cast<std::size_t>(row.first_start); l < row.levels.size(); ++l) {
                    const stub_level& level = row.levels[l];
                    if (l + 1 < row.levels.size()) {
                        head += "<entry morerows=\"" + number(level.span - 1) + "\">";
                    } else {
                        head += "<entry>";
                    }
                    const zt_variable& var = t.variables[static_cast<std::size_t>(level.variable)];
                    const auto vi = static_cast<std::size_t>(level.value);
                    head += para_open;
                    if (vi < var.values.size()) w.escape_data(var.values[vi].text, head);
                    head += "</para></entry>\r\n";
                }
                whole = cells();
                text() += "</row>\r\n";
            });
        }
        pipe.send(1);
        pipe.finish();
        return whole;
    }

    void footnotes() {
        if (t.variables.empty() || t.variables.front().datanote_links.empty()) return;
        fixed("<footnotes>");
        const std::size_t notes = std::min(t.variables.front().datanote_links.size(), t.datanote_symbols.size());
        for (std::size_t k = 0; k < notes; ++k) {
            fixed("<footnote id=\"note" + number(static_cast<std::int64_t>(k + 1)) + "\">");
            fixed("<notegrp dataNote=\"1\">");
            lang_element("note", t.datanote_symbols[k]);
            fixed("</notegrp>");
            fixed("</footnote>");
        }
        fixed("</footnotes>");
    }

    int cals(export_run& r) {
        const std::int64_t j = stub_count(t);
        const std::int64_t heading = heading_cells(t);
        const std::int64_t cols = j + heading;
        fixed("<statdata>");
        fixed("<tgroup cols=\"" + number(cols) + "\">");
        for (std::int64_t c = 1; c <= cols; ++c) {
            const std::string n = number(c);
            if (c <= j) {
                fixed("<colspec colname=\"" + n + "\" colnum=\"" + n + "\" hierarchylevel=\"" + number(c - 1) + "\" />");
            } else {
                fixed("<colspec colname=\"" + n + "\" colnum=\"" + n + "\" />");
            }
        }
        cals_head(j, cols);
        fixed("<tbody>");
        if (!cals_body(r, j, heading)) return export_code::short_input;
        fixed("</tbody>");
        fixed("</tgroup>");
        footnotes();
        fixed("</statdata>");
        return export_code::ok;
    }

    // --- Statistical and table metadata -------------------------------------------

    void concept_definition(const text_list& mandatory, const text_list& optional) {
        fixed("<conceptdefinition>");
        fixed("<conceptdefdescgrp>");
        if (!mandatory.empty()) {
            lines_element(w, "conceptdefdesc", mandatory, {{"xml:lang", lang}, {"forcedNote", "yes"}});
        }
        if (!optional.empty()) {
            lines_element(w, "conceptdefdesc", optional, {{"xml:lang", lang}, {"forcedNote", "no"}});
        }
        fixed("</conceptdefdescgrp>");
        fixed("</conceptdefinition>");
    }

    // The class values of the variable's value notes; the number written.
    int class_values(const zt_variable& var) {
        int written = 0;
        auto one = [&](const zt_value& value, const text_list& notes, std::string_view forced) {
            if (notes.empty()) return;
            if (written++ == 0) w.raw("<classvalues>");
            fixed("<classvalue>");
            group("classvaluename", value.text);
            fixed("<classvaluedescgrp>");
            lines_element(w, "classvaluedesc", notes, {{"xml:lang", lang}, {"forcedNote", forced}});
            fixed("</classvaluedescgrp>");
            fixed("</classvalue>");
        };
        for (const zt_value& value : var.values) {
            one(value, value.valuenotex, "yes");
            one(value, value.valuenote, "no");
        }
        return written;
    }

    void contents_variables(std::size_t n, const zt_variable& var) {
        const std::string v = number(static_cast<std::int64_t>(n + 1));
        for (std::size_t r = 0; r < t.contents_list.size(); ++r) {
            const contents_info& c = t.contents_list[r];
            fixed("<variable variableId=\"var" + v + "_" + number(static_cast<std::int64_t>(r + 1)) + "\">");
            group("variablename", c.name ? std::string_view(*c.name) : std::string_view());
            const zt_value* value = nullptr;
            for (const zt_value& candidate : var.values) {
                if (c.name && candidate.text == *c.name) {
                    value = &candidate;
                    break;
                }
            }
            if (value != nullptr) {
                if (!value->valuenotex.empty() || !value->valuenote.empty()) {
                    concept_definition(value->valuenotex, value->valuenote);
                }
                if (!c.units.empty()) {
                    fixed("<measurement>");
                    group("measunit", c.units);
                    fixed("</measurement>");
                }
            }
            // The last record's variable is closed with the others' blocks.
            if (r + 1 < t.contents_list.size()) w.raw("</variable>");
            w.line_end();
        }
    }

    void statmeta() {
        fixed("<statmeta>");
        for (std::size_t n = 0; n < t.variables.size(); ++n) {
            const zt_variable& var = t.variables[n];
            fixed("<variable variableId=\"var" + number(static_cast<std::int64_t>(n + 1)) + "\">");
            group("variablename", variable_label(var));
            if (is_contents_variable(t, var)) {
                // A table read from a file has a contents record; without
                // one the variable is closed below.
                if (!t.contents_list.empty()) {
                    fixed("</variable>");
                    contents_variables(n, var);
                }
            } else {
                if (!var.notex.empty() || !var.note.empty()) concept_definition(var.notex, var.note);
                if (!var.domain.empty()) {
                    fixed("<classification>");
                    group("refid", var.domain);
                    if (class_values(var) > 0) fixed("</classvalues>");
                    fixed("</classification>");
                } else {
                    const bool any = std::any_of(var.values.begin(), var.values.end(), [](const zt_value& v) {
                        return !v.valuenotex.empty() || !v.valuenote.empty();
                    });
                    if (any) {
                        fixed("<classification>");
                        class_values(var);
                        fixed("</classvalues>");
                        fixed("</classification>");
                    }
                }
                if (!var.map.empty()) {
                    fixed("<figuregrp>");
                    w.start("figure", {{"xml:lang", lang}});
                    w.line_end();
                    element("caption", var.map);
                    w.empty("graphic", {{"src", var.map}});
                    w.line_end();
                    w.end();
                    w.line_end();
                    fixed("</figuregrp>");
                }
            }
            fixed("</variable>");
        }
        fixed("</statmeta>");
    }

    void tablemeta() {
        fixed("<tablemeta tableId=\"meta\">");
        if (!t.notex.empty()) {
            fixed("<notegrp forcedNote=\"yes\">");
            lang_lines("note", t.notex);
            fixed("</notegrp>");
        }
        if (!t.note.empty()) {
            w.raw("<notegrp forcedNote=\"no\">");
            lang_lines("note", t.note);
            fixed("</notegrp>");
        }
        if (t.contents_variable.empty()) {
            group("tableunits", t.units);
        }
        fixed("</tablemeta>");
    }

    // --- The keys and XDF data part ---------------------------------------------------

    void textlang_name(std::string_view text) {
        fixed("<name>");
        lang_element("textlang", text);
        fixed("</name>");
    }

    void axes() {
        for (std::size_t n = 0; n < t.variables.size(); ++n) {
            const zt_variable& var = t.variables[n];
            const std::string v = number(static_cast<std::int64_t>(n + 1));
            fixed("<axis axisId=\"axisvar" + v + "\" procmetaIdRef=\"ztvar" + v + "\" axisIdRef=\"var" + v + "\">");
            textlang_name(variable_label(var));
            const bool contents = is_contents_variable(t, var);
            bool coded = false;
            for (std::size_t i = 0; i < var.values.size(); ++i) {
                const zt_value& value = var.values[i];
                const std::string id = number(static_cast<std::int64_t>(i + 1));
                if (contents) {
                    fixed("<value valueId=\"var" + v + "val" + id + "\" valueRef=\"var" + v + "_" + id +
                          "\" procmetaIdRef=\"ztvar" + v + "ztval" + id + "\">");
                } else {
                    fixed("<value valueId=\"var" + v + "val" + id + "\">");
                }
                lang_element("textlang", value.text);
                fixed("</value>");
                coded = coded || (value.code && !value.code->empty());
            }
            // A value without a code stands by its text, as in the other
            // documents: every item of the list names its own value.
            if (coded) {
                std::string codes;
                for (const zt_value& value : var.values) {
                    if (&value != &var.values.front()) codes += ',';
                    codes += code_or_text(value);
                }
                element("valueList", codes);
            }
            fixed("</axis>");
        }
    }

    // The cell notes of one kind as XDF notes; opened tells whether an
    // earlier kind wrote the notes' head.
    void xdf_notes(const text_list& texts, std::vector<cellnote_link> zt_variable::*links, std::string_view group,
                   bool reflow, bool& opened) {
        if (t.variables.empty()) return;
        const std::size_t notes = std::min(texts.size(), (t.variables.front().*links).size());
        if (notes == 0) return;
        if (!opened) {
            fixed("<notes><locationOrder>");
            for (std::size_t n = 0; n < t.variables.size(); ++n) {
                fixed("<index axisIdRef=\"axisvar" + number(static_cast<std::int64_t>(n + 1)) + "\" />");
            }
            fixed("</locationOrder>");
            opened = true;
        }
        for (std::size_t k = 0; k < notes; ++k) {
            std::string location;
            for (std::size_t n = 0; n < t.variables.size(); ++n) {
                const zt_variable& var = t.variables[n];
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
            w.element_raw("location", location);
            fixed(group);
            if (reflow) {
                lang_lines("note", join_wrap_markup(text_list{texts[k]}, 60));
            } else {
                lang_element("note", texts[k]);
            }
            fixed("</notegrp>");
        }
    }

    int keys_or_xdf(export_run& r) {
        fixed("<statdata>");
        fixed(type == keys_document ? "<statkeys>" : "<xdf>");
        fixed("<array>");
        fixed("<fieldAxis>");
        for (std::size_t n = static_cast<std::size_t>(stub_count(t)); n < t.variables.size(); ++n) {
            fixed("<field>");
            textlang_name(variable_label(t.variables[n]));
            fixed("</field>");
        }
        fixed("</fieldAxis>");
        axes();
        fixed("<read>");
        for (std::size_t n = 0; n < t.variables.size(); ++n) {
            fixed("<for axisIdRef=\"axisvar" + number(static_cast<std::int64_t>(n + 1)) + "\">");
        }
        fixed("<readCell />");
        fixed("<skipChars count=\"1\" output=\"\" />");
        for (std::size_t n = 0; n < t.variables.size(); ++n) fixed("</for>");
        fixed("</read>");
        bool opened = false;
        xdf_notes(t.cellnotex_texts, &zt_variable::cellnotex_links, "<notegrp forcedNote=\"yes\">", true, opened);
        xdf_notes(t.cellnote_texts, &zt_variable::cellnote_links, "<notegrp forcedNote=\"no\">", true, opened);
        xdf_notes(t.datanote_symbols, &zt_variable::datanote_links, "<notegrp dataNote=\"1\">", false, opened);
        if (opened) fixed("</notes>");
        fixed("<data>");
        if (type == keys_document) {
            write_cell_elements(r, w, keys_cell_form());
        } else {
            const int code = dsave(r, w, true);
            if (code != export_code::ok) return code;
        }
        w.line_end();
        fixed("</data>");
        fixed("</array>");
        fixed(type == keys_document ? "</statkeys>" : "</xdf>");
        fixed("</statdata>");
        return export_code::ok;
    }

    cell_element_form keys_cell_form() const {
        cell_element_form form;
        form.head = "<cell cellIdRefs=\"";
        form.close = "\">";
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

    int document(export_run& r, int incdtd) {
        prolog(incdtd);
        title();
        docmeta();
        procmeta();
        if (type == cals_document) {
            const int code = cals(r);
            if (code != export_code::ok) return code;
        }
        statmeta();
        tablemeta();
        if (type != cals_document) {
            const int code = keys_or_xdf(r);
            if (code != export_code::ok) return code;
        }
        w.end();  // the root
        w.line_end();
        return export_code::ok;
    }
};

// The symbols of the cells that the documents write: the markers' own.
void set_dot_symbols(export_state& ex) {
    for (std::size_t k = 0; k < 7; ++k) ex.export_symbols[k] = marker_symbols[k];
    ex.export_symbols[7] = "-";
}

int run_xdf(const xdf_options& o) {
    const export_request request(o);
    export_body body;
    body.prepare = [](export_run& r) {
        set_dot_symbols(r.state);
        return export_code::ok;
    };
    body.write = [&o](export_run& r) {
        xml_writer w(*r.output);
        const zt_table& t = *r.table;
        xdf_writer x{w, t, o.xmltype, t.language.empty() ? o.language : t.language};
        return x.document(r, o.incdtd);
    };
    return run_export(xdf_road, request, body);
}

}  // namespace

int xdf_save(const xdf_options& o) { return export_guarded([&] { return run_xdf(o); }); }

namespace {

using k = key_read;
using s = step_read;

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
    return c_entry<xdf_args, xdf_save>(in, out, XMLtype, language, rounding, incDtd);
}

const export_registration xdf_registration = row_registration<xdf_args, xdf_save, xdfsave>({
    .export_name = "xdfsave",
    .functions = {"XMLC"},
    .steps = {"XMLC1", "XMLC2", "XMLC3"},
});
