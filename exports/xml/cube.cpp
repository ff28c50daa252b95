/*
 * Writes one table as an XML cube document. run_cube gives run_export a body whose write step
 * drives a cube_writer through the metadata header, one dimension per variable, the mandatory and
 * then the optional cell notes, and last the data part. The data part is either dsave's copy of
 * the DATA block (ztmltype other than 1) or write_cell_elements fed by a form that cube_cell_form
 * builds ahead, one attribute text per value of each variable. cube_writer keeps no state of its
 * own beyond the writer and the table, so the order of calls in the body is the order of the
 * document.
 */
#include "exports/xml/cube.h"

#include <algorithm>
#include <string>

#include "core/cellnotes.h"
#include "core/format/notetext.h"
#include "exports/frame/row_calls.h"
#include "exports/xml/table_texts.h"
#include "exports/xml/xml_data.h"

namespace {

// The cube on the export road: its cells streamed from the input (loaded
// for a keyed input, whose rows are not in the cells' order), none of the
// symbols, data-note or rounding steps.
constexpr export_road cube_road{
    .name = "xmlsave",
    .input = export_input_kind::path,
    .reflow = notes_reflow::none,
    .data = cell_data::streamed,
    .symbols = symbols_source::none,
    .markers = datanote_use::none,
    .table_rounding = false,
    .output_mode = "w+b",
    .file_error = export_code::file_error,
};

// Writes the cube's parts through w from table t; each method starts at the writer's current
// position and ends its own lines, so the methods must be called in document order.
struct cube_writer {
    xml_writer& w;
    const zt_table& t;

    void fixed(std::string_view line) {
        w.raw(line);
        w.line_end();
    }
    void element(std::string_view name, std::string_view text) { w.element(name, text); }
    void number(std::string_view name, int n) { w.element_raw(name, std::to_string(n)); }
    void yes(std::string_view name) {
        w.element_raw(name, "YES");
    }

    // The metadata of one contents record; with_units for a value's record.
    void contents(const contents_info& c, bool with_units) {
        // A blank ' ' in stockfa or cfprices means the element is left out; dayadj and seasadj
        // appear only as YES when exactly 1, and are otherwise left out rather than written as NO.
        if (!c.last_updated.empty()) element("last-updated", c.last_updated);
        if (c.stockfa != ' ') element("stockfa", std::string(1, c.stockfa));
        if (c.cfprices != ' ') element("cfprices", std::string(1, c.cfprices));
        if (c.dayadj == 1) yes("dayadj");
        if (c.seasadj == 1) yes("seasadj");
        if (with_units && !c.units.empty()) element("units", c.units);
        if (!c.contact.empty()) lines_element(w, "contact", c.contact);
        if (!c.reference_period.empty()) lines_element(w, "refperiod", c.reference_period);
        if (!c.base_period.empty()) lines_element(w, "baseperiod", c.base_period);
    }

    // A note or value note of both kinds, each on one line.
    void notes(std::string_view name, const text_list& mandatory, const text_list& optional) {
        // Mandatory notes come before optional ones; an empty list writes nothing, so a record
        // with neither kind adds no element.
        if (!mandatory.empty()) lines_element(w, name, mandatory, {{"type", "mandatory"}});
        if (!optional.empty()) lines_element(w, name, optional, {{"type", "optional"}});
    }

    // Writes the declaration, the opening of cube and metadata, and every table-wide keyword in a
    // fixed order; the closing of metadata is left to run_cube, after the dimensions and cell
    // notes.
    void head() {
        w.declaration("iso-8859-1");
        fixed("<cube>");
        fixed("<metadata>");
        fixed("<charset>ANSI</charset>");
        // The cube's format version, whatever the table's.
        fixed("<zentab-version>2004</zentab-version>");
        if (!t.language.empty()) element("language", t.language);
        if (!t.creation_date.empty()) element("creation-date", t.creation_date);
        // subject, matrix, title, units, decimals and showdecimals are always written, even when
        // their text is empty; the other keywords only when set.
        w.element("subject", t.subject_area, {{"code", t.subject_code}});
        element("matrix", t.matrix);
        if (!t.description.empty()) lines_element(w, "description", t.description);
        element("title", title_line(t));
        if (!t.contents.empty()) element("contents", t.contents);
        w.element_raw("aggregallowed", t.aggregation_allowed != 0 ? "YES" : "NO");
        if (t.autopen == 1) yes("autopen");
        // descriptiondefault is written only when there is a description for it to refer to.
        if (t.description_default == 1 && !t.description.empty()) yes("descriptiondefault");
        element("units", t.units);
        number("decimals", t.decimals);
        number("showdecimals", t.show_decimals);
        if (!t.confidential.empty()) element("confidential", t.confidential);
        if (!t.source.empty()) lines_element(w, "source", t.source);
        if (t.copyright == 1 || t.copyright == 0) w.element_raw("copyright", t.copyright == 1 ? "YES" : "NO");
        if (!t.database.empty()) lines_element(w, "database", t.database);
        if (!t.infofile.empty()) lines_element(w, "infofile", t.infofile);
        // table_contents gives a record only when no contents variable exists; units are left out
        // of it because the table's units were already written above.
        if (const contents_info* c = table_contents(t)) contents(*c, false);
        notes("note", t.notex, t.note);
    }

    // n is the variable's index, giving code d1 for index 0; order comes from dimensions and place
    // from is_heading, so the attributes tie the dimension to its cell and cellnote attributes.
    void dimension(std::size_t n, int order, const zt_variable& var) {
        const std::string code = "d" + std::to_string(n + 1);
        const bool heading = is_heading(t, static_cast<int>(n));
        w.start_raw("dimension", {{"code", code}, {"place", heading ? "heading" : "stub"},
                                  {"order", std::to_string(order)}});
        w.line_end();
        // A variable without a name is written as $$SORT of type unit; if it is also a time
        // variable a second dimtype follows.
        if (var.name) {
            element("name", *var.name);
        } else {
            fixed("<name>$$SORT</name>");
            fixed("<dimtype>unit</dimtype>");
        }
        // Only one type is chosen: time wins over a map, and a map over being the contents
        // variable.
        if (var.time_flag != 0) {
            fixed("<dimtype>time</dimtype>");
            // The frequency is the first TIMEVAL scale, or empty text when the table has no
            // TIMEVAL list.
            element("frequency", t.time_list.empty() ? std::string_view() : std::string_view(t.time_list[0].scale));
        } else if (!var.map.empty()) {
            fixed("<dimtype>geo</dimtype>");
            element("map", var.map);
        } else if (is_contents_variable(t, var)) {
            fixed("<dimtype>contents</dimtype>");
        }
        if (var.double_column == 1) yes("doublecolumn");
        // prestext is left out at its usual value 1.
        if (var.prestext != 1) number("prestext", var.prestext);
        if (!var.domain.empty()) element("domain", var.domain);
        if (!var.partitions.empty()) {
            fixed("<partitioned>");
            // Parts are numbered from 1 in list order; partlength is left out when 0.
            int p = 0;
            for (const partition_item& item : var.partitions) {
                w.start_raw("part", {{"no", std::to_string(++p)}, {"start", std::to_string(item.start)}});
                w.line_end();
                element("name", item.label);
                if (item.length != 0) number("partlength", item.length);
                w.end();
                w.line_end();
            }
            fixed("</partitioned>");
        }
        // elimination_value is an index into values; a negative or too large index writes no
        // elimination text, while the flag below is written on its own.
        if (var.elimination_value >= 0 && static_cast<std::size_t>(var.elimination_value) < var.values.size()) {
            element("elimination", var.values[static_cast<std::size_t>(var.elimination_value)].text);
        }
        if (var.elimination != 0) yes("elimination");
        notes("note", var.notex, var.note);
        fixed("<values>");
        for (const zt_value& value : var.values) {
            w.start("value", {{"code", code_or_text(value)}});
            w.line_end();
            element("name", value.text);
            // A value's precision is written only when it is above the table's show_decimals, e.g.
            // 3 against 1, but not 1 against 1.
            if (value.precision > t.show_decimals) number("precision", value.precision);
            // Per-value contents records are looked up by value text only when the table names a
            // contents variable; a value without a matching record gets none.
            if (!t.contents_variable.empty()) {
                if (const contents_info* c = contents_named(t, value.text)) contents(*c, true);
            }
            notes("valuenote", value.valuenotex, value.valuenote);
            w.end();
            w.line_end();
        }
        fixed("</values>");
        w.end();
        w.line_end();
    }

    // Writes every variable as a dimension in table order.
    void dimensions() {
        fixed("<dimensions>");
        const int stubs = stub_count(t);
        for (std::size_t n = 0; n < t.variables.size(); ++n) {
            // Indices below the stub count get orders 1 upward, the rest restart at 1: with three
            // variables and two stubs the orders are 1, 2, 1.
            const int k = static_cast<int>(n) < stubs ? static_cast<int>(n) + 1 : static_cast<int>(n) - stubs + 1;
            dimension(n, k, t.variables[n]);
        }
        fixed("</dimensions>");
    }

    // The notes of one kind: note k is the k-th text with the k-th link of
    // every variable.
    void cellnotes(std::string_view type, const text_list& texts,
                   std::vector<cellnote_link> zt_variable::*links) {
        // With no variables there are no notes; returning here also keeps front() below from being
        // called on an empty list.
        if (t.variables.empty()) return;
        // The number of notes is the smaller of the text count and the first variable's link
        // count, so surplus texts or links are left out.
        const std::size_t count = std::min(texts.size(), (t.variables.front().*links).size());
        std::vector<std::string> codes;
        for (std::size_t n = 0; n < t.variables.size(); ++n) codes.push_back("d" + std::to_string(n + 1));
        std::vector<xml_attribute> attributes;
        for (std::size_t k = 0; k < count; ++k) {
            attributes.assign(1, {"type", type});
            for (std::size_t n = 0; n < t.variables.size(); ++n) {
                const zt_variable& var = t.variables[n];
                const zt_value* value = nullptr;
                // A variable without a link for note k gets an empty attribute; a link without a
                // single value gets "*", otherwise the value's code or text.
                if (!linked_value(var.*links, k, var, value)) {
                    attributes.push_back({codes[n], ""});
                } else {
                    attributes.push_back({codes[n], value != nullptr ? std::string_view(code_or_text(*value)) : "*"});
                }
            }
            w.start("cellnote", attributes);
            w.line_end();
            // Each note's text is wrapped at 60 characters and written as character data, one line
            // end between lines.
            const text_list lines = join_wrap_markup(text_list{texts[k]}, 60);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) w.line_end();
                w.data(lines[i]);
            }
            w.line_end();
            w.end();
            w.line_end();
        }
    }
};

// Builds the cell element form: pieces[n][v] is the ready attribute text for value v of variable
// n, e.g. code A of the second variable gives d2="A" with a leading blank and the code escaped for
// an attribute.
cell_element_form cube_cell_form(const zt_table& t, const xml_writer& w) {
    cell_element_form form;
    form.head = "<cell";
    form.close = ">";
    for (std::size_t n = 0; n < t.variables.size(); ++n) {
        std::vector<std::string>& pieces = form.pieces.emplace_back();
        const std::string name = " d" + std::to_string(n + 1) + "=\"";
        for (const zt_value& value : t.variables[n].values) {
            std::string piece = name;
            w.escape_attribute(code_or_text(value), piece);
            piece += '"';
            pieces.push_back(std::move(piece));
        }
    }
    return form;
}

// Runs the cube export; ztmltype exactly 1 selects one element per cell, any other value the DATA
// block copy.
int run_cube(const cube_options& o) {
    const export_request request(o);
    const bool per_cell = o.ztmltype == 1;
    export_body body;
    body.write = [per_cell](export_run& r) {
        xml_writer w(*r.output);
        cube_writer cube{w, *r.table};
        cube.head();
        cube.dimensions();
        cube.cellnotes("mandatory", r.table->cellnotex_texts, &zt_variable::cellnotex_links);
        cube.cellnotes("optional", r.table->cellnote_texts, &zt_variable::cellnote_links);
        // Only the element form declares 0 as the default, since it writes no element for a cell
        // that is 0.
        if (per_cell) cube.fixed("<datadefault>0</datadefault>");
        cube.fixed("</metadata>");
        cube.fixed("<data>");
        if (per_cell) {
            write_cell_elements(r, w, cube_cell_form(*r.table, w));
        } else {
            // On a dsave failure its code is returned at once and the closing data and cube lines
            // are not written.
            const int code = dsave(r, w, false);
            if (code != export_code::ok) return code;
            w.line_end();
        }
        cube.fixed("</data>");
        cube.fixed("</cube>");
        return export_code::ok;
    };
    return run_export(cube_road, request, body);
}

}  // namespace

int xml_cube_save(const cube_options& o) { return export_guarded([&] { return run_cube(o); }); }

namespace {

// Argument rows: the shared in and out, and ZTMLtype read as a number from the Query section with
// "0" as its fixed step value, filling ztmltype.
constexpr option_row<cube_options> cube_args[] = {
    {shared_args::in, &cube_options::in},
    {shared_args::out, &cube_options::out},
    {{"ZTMLtype", arg_type::number, {key_read::number, "Query", "ZTMLtype", 10}, {step_read::fixed, {}, {}, "0"}},
     &cube_options::ztmltype},
};

}  // namespace

// C entry point; its arguments map to cube_args in the same order.
extern "C" int xmlsave(const char* in, const char* out, int ZTMLtype) {
    return c_entry<cube_args, xml_cube_save>(in, out, ZTMLtype);
}

// zenrun's XML queries do not offer the cube.
const export_registration cube_registration = row_registration<cube_args, xml_cube_save, xmlsave>({
    .export_name = "xmlsave",
    .functions = {"ZTML"},
    .steps = {},
});
