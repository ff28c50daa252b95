/*
 * Writes an SDMX-ML 2.0 structure message for one table and no cells. run_sdmx's prepare step
 * returns 609 for any XMLtype other than 0, and its write step drives an sdmx_writer through
 * header, codelists, concepts and key_family in that order, each opening and closing its own part
 * of the message. Most of the text is constant; only the MATRIX, the first title line, the
 * variables' names and values, the first reference period of the first contents record and the
 * language come from the table and the options.
 */
#include "exports/xml/sdmx.h"

#include <string>

#include "exports/frame/frame.h"
#include "exports/frame/row_calls.h"
#include "exports/xml/table_texts.h"
#include "exports/xml/xml_writer.h"

namespace {

// The structure message on the export road: the header only, no cells.
constexpr export_road sdmx_road{
    .name = "sdmxsave",
    .input = export_input_kind::path,
    .reflow = notes_reflow::none,
    .data = cell_data::none,
    .symbols = symbols_source::none,
    .markers = datanote_use::none,
    .table_rounding = false,
    .output_mode = "w+b",
    .file_error = export_code::file_error,
};

// The attributes of the key family, as the message has always written
// them (their spellings and the blanks before the line ends included).
constexpr std::string_view attachment_group = "<structure:AttachmentGroup>SiblingGroup</structure:AttachmentGroup>";
// Written under each attribute whose inner is 2, P before Q, the same codes the
// CrossSectionalMeasure lines in key_family give to STOCKS and FLOWS.
constexpr std::string_view measures[] = {"<structure:AttachmentMeasure>P</structure:AttachmentMeasure>",
                                         "<structure:AttachmentMeasure>Q</structure:AttachmentMeasure>"};

// start is a whole opening tag written as it stands; inner chooses what follows it, and 0 means
// start already closes itself so neither content nor closing tag follows.
struct sdmx_attribute {
    std::string_view start;
    int inner;  // 0 none, 1 the attachment group, 2 the measures
};

// The key family's attributes in document order: three with the attachment group, two self-closing
// and three with both measures.
constexpr sdmx_attribute attributes[] = {
    {"<structure:Attribute conceptRef=\"AVAILABILITY\" codelist=\"CL_AVAILABILITY\" attachmentLevel=\"Group\" "
     "assignmentStatus=\"Mandatory\" crossSectionalAttachDataSet=\"false\" crossSectionalAttachGroup=\"true\" "
     "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\"> ",
     1},
    {"<structure:Attribute conceptRef=\"TIME_FORMAT\" codelist=\"CL_TIME_FORMAT\" attachmentLevel=\"Series\" "
     "assignmentStatus=\"Mandatory\" isTimeFormat=\"true\" crossSectionalAttachDataset=\"false\" "
     "crossSectionalAttachGroup=\"false\" crossSectionalAttachSection=\"true\" "
     "crossSectionalAttachObservation=\"false\" /> ",
     0},
    {"<structure:Attribute conceptRef=\"COLLECTION\" codelist=\"CL_COLLECTION\" attachmentLevel=\"Series\" "
     "assignmentStatus=\"Mandatory\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"false\" "
     "crossSectionalAttachSection=\"true\" crossSectionalAttachObservation=\"false\" /> ",
     0},
    {"<structure:Attribute conceptRef=\"DECIMALS\" codelist=\"CL_DECIMALS\" attachmentLevel=\"Group\" "
     "assignmentStatus=\"Mandatory\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"true\" "
     "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\" > ",
     1},
    {"<structure:Attribute conceptRef=\"OBS_CONF\" codelist=\"CL_BIS_OBS_CONF\" attachmentLevel=\"Observation\" "
     "assignmentStatus=\"Conditional\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"true\" "
     "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\" > ",
     2},
    {"<structure:Attribute conceptRef=\"OBS_STATUS\" codelist=\"CL_OBS_STATUS\" attachmentLevel=\"Observation\" "
     "assignmentStatus=\"Mandatory\" crossSectionalAttachGroup=\"false\" crossSectionalAttachSection=\"false\" "
     "crossSectionalAttachObservation=\"true\" > ",
     2},
    {"<structure:Attribute conceptRef=\"OBS_PRE_BREAK\" attachmentLevel=\"Observation\" "
     "assignmentStatus=\"Conditional\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"false\" "
     "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"true\" > ",
     2},
    {"<structure:Attribute conceptRef=\"BIS_UNIT\" codelist=\"CL_BIS_UNIT\" attachmentLevel=\"Group\" "
     "assignmentStatus=\"Mandatory\" crossSectionalAttachDataset=\"false\" crossSectionalAttachGroup=\"true\" "
     "crossSectionalAttachSection=\"false\" crossSectionalAttachObservation=\"false\" > ",
     1},
};

// A constant code with its description, used for the fixed code lists and for the concepts.
struct fixed_code {
    std::string_view value, description;
};

// Writes the structure message through w; lang is the xml:lang of the names and the variables'
// code list descriptions, while the fixed lists and concepts always use en.
struct sdmx_writer {
    xml_writer& w;
    const zt_table& t;
    std::string_view lang;

    void fixed(std::string_view line) {
        w.raw(line);
        w.line_end();
    }
    void lang_name(std::string_view element, std::string_view text) {
        w.element(element, text, {{"xml:lang", lang}});
    }

    // A code list of fixed codes with English descriptions.
    void fixed_list(std::string_view id, std::string_view description, std::initializer_list<fixed_code> codes) {
        w.start("structure:Codelist", {{"id", id}});
        w.line_end();
        // An empty description leaves its element out, as for CL_OBS_STATUS.
        if (!description.empty()) w.element("structure:Description", description, {{"xml:lang", "en"}});
        for (const fixed_code& c : codes) {
            w.start("structure:Code", {{"value", c.value}});
            w.line_end();
            w.element("structure:Description", c.description, {{"xml:lang", "en"}});
            w.end();
            w.line_end();
        }
        w.end();
        w.line_end();
    }

    // Writes a party element with a constant id, name and contact; Sender and Receiver get the
    // same content.
    void party(std::string_view element) {
        w.start_raw(element, {{"id", "xx"}});
        w.line_end();
        lang_name("Name", "nn");
        fixed("<Contact>");
        lang_name("Name", "nn");
        fixed("<Telephone>000</Telephone>");
        fixed("</Contact>");
        w.end();
        w.line_end();
    }

    void header() {
        w.declaration("iso-8859-1");
        fixed("<Structure xmlns:structure=\"http://www.SDMX.org/resources/SDMXML/schemas/v2_0/structure\">");
        fixed("<Header>");
        // The message ID is the table's MATRIX, the same text that names the key family.
        w.element("ID", t.matrix);
        fixed("<Test>true</Test>");
        fixed("<Truncated>false</Truncated>");
        lang_name("Name", "nn");
        fixed("<Prepared>2006-04-12T08:00:00</Prepared>");
        party("Sender");
        party("Receiver");
        fixed("<Extracted>2006-04-12T08:00:00</Extracted>");
        fixed("</Header>");
    }

    void codelists() {
        fixed("<Codelists>");
        fixed_list("CL_OBS_STATUS", {}, {{"A", "Present"}, {"M", "Missing"}});
        fixed_list("CL_FREQ", "Frequency", {{"A", "Annual"}, {"Q", "Quarterly"}, {"M", "Monthly"}});
        fixed_list("CL_TIME_FORMAT", "Time formats based on ISO 8601",
                   {{"P1Y", "Annual"}, {"P3M", "Quarterly"}, {"P1M", "Monthly"}});
        // One code list per variable in table order; an unnamed variable is listed as
        // unitvariable, the same name key_family uses for its DimensionRef, so each reference in
        // the group matches a list here.
        for (const zt_variable& var : t.variables) {
            const std::string_view name = var.name ? std::string_view(*var.name) : std::string_view("unitvariable");
            w.start("structure:Codelist", {{"id", name}});
            w.line_end();
            lang_name("structure:Description", name);
            for (const zt_value& value : var.values) {
                // Each value's code is its code when that is set and not empty, otherwise its
                // text.
                w.start("structure:Code", {{"value", code_or_text(value)}});
                w.line_end();
                lang_name("structure:Description", value.text);
                w.end();
                w.line_end();
            }
            w.end();
            w.line_end();
        }
        fixed_list("CL_AVAILABILITY", "Availability", {{"A", "Free"}});
        // Takes the first line of the first contents record's reference period, whether or not the
        // table has a contents variable; no records or no period gives an empty code.
        const std::string_view refperiod = !t.contents_list.empty() && !t.contents_list.front().reference_period.empty()
                                               ? std::string_view(t.contents_list.front().reference_period.front())
                                               : std::string_view();
        fixed_list("refperiod", "referance period", {{refperiod, "refperiod"}});
        fixed_list("showdecimals", "showdecimals", {{"1", "one"}});
        fixed_list("units", "units", {{"number", "number"}});
        fixed("</Codelists>");
    }

    void concepts() {
        fixed("<Concepts>");
        // The four concepts are fixed, whatever the table holds.
        static constexpr fixed_code concepts[] = {
            {"TIME", "Time"}, {"FREQ", "Frequency"}, {"DECIMALS", "Decimals"}, {"UNIT", "Unit"}};
        for (const fixed_code& c : concepts) {
            w.start_raw("structure:Concept", {{"id", c.value}});
            w.line_end();
            w.element("structure:Name", c.description, {{"xml:lang", "en"}});
            w.end();
            w.line_end();
        }
        fixed("</Concepts>");
    }

    void key_family() {
        fixed("<KeyFamilies>");
        w.start("structure:KeyFamily", {{"id", t.matrix}});
        w.line_end();
        // The key family's name is only the first title line, or empty text when the table has no
        // title.
        w.element("structure:Name", t.title.empty() ? std::string_view() : std::string_view(t.title.front()),
                  {{"xml:lang", "en"}});
        fixed("<structure:Components>");
        fixed("<structure:Dimension conceptRef=\"FREQ\" codelist=\"CL_FREQ\" isFrequencyDimension=\"true\"/>");
        fixed("<structure:Dimension conceptRef=\"JD_TYPE\" codelist=\"CL_JD_TYPE\" isMeasureDimension=\"true\"/>");
        fixed("<structure:TimeDimension conceptRef=\"TIME\" crossSectionalAttachGroup=\"true\"/>");
        fixed("<structure:Group id=\"SiblingGroup\">");
        // The sibling group references every variable by the same name its code list got in
        // codelists.
        for (const zt_variable& var : t.variables) {
            w.element("structure:DimensionRef", var.name ? std::string_view(*var.name) : std::string_view("unitvariable"));
        }
        fixed("</structure:Group>");
        fixed("<structure:PrimaryMeasure conceptRef=\"OBS_VALUE\">");
        fixed("<structure:TextFormat textType=\"DOUBLE\" />");
        fixed("</structure:PrimaryMeasure>");
        fixed("<structure:CrossSectionalMeasure conceptRef=\"STOCKS\" measureDimension=\"xx\" code=\"P\" />");
        fixed("<structure:CrossSectionalMeasure conceptRef=\"FLOWS\" measureDimension=\"xx\" code=\"Q\" />");
        // Each attribute's opening line is written as it stands; for inner 0 the loop skips the
        // closing tag, inner 1 adds the attachment group and any other value both measures.
        for (const sdmx_attribute& a : attributes) {
            fixed(a.start);
            if (a.inner == 0) continue;
            if (a.inner == 1) {
                fixed(attachment_group);
            } else {
                for (std::string_view m : measures) fixed(m);
            }
            fixed("</structure:Attribute>");
        }
        fixed("</structure:Components>");
        w.end();
        w.line_end();
        fixed("</KeyFamilies>");
        fixed("</Structure>");
    }
};

// Runs the structure export; the lambdas capture o by reference, which holds because run_export is
// called while o is still in scope.
int run_sdmx(const sdmx_options& o) {
    const export_request request(o);
    export_body body;
    body.prepare = [&o](export_run&) {
        return o.xmltype == 0 ? export_code::ok : sdmx_code::message_type;
    };
    body.write = [&o](export_run& r) {
        xml_writer w(*r.output);
        sdmx_writer s{w, *r.table, o.language};
        s.header();
        s.codelists();
        s.concepts();
        s.key_family();
        return export_code::ok;
    };
    return run_export(sdmx_road, request, body);
}

}  // namespace

int sdmx_save(const sdmx_options& o) { return export_guarded([&] { return run_sdmx(o); }); }

namespace {
// The only code of this export with its sentence; sdmx_code_table and sdmx_code_message both read
// these rows.
constexpr code_sentence sdmx_rows[] = {
    {sdmx_code::message_type, "SDMX: the message type (XMLtype) is not 0, the structure message"},
};
}  // namespace

code_table sdmx_code_table() { return sdmx_rows; }

const char* sdmx_code_message(int code) { return export_code_message(sdmx_rows, code); }

namespace {

using k = key_read;
using s = step_read;

// Argument rows: the shared in and out, XMLtype read as a number from the Query section with "0"
// as its fixed step value, and the language read as text from the Query key Language, its step
// reading a language.
constexpr option_row<sdmx_options> sdmx_args[] = {
    {shared_args::in, &sdmx_options::in},
    {shared_args::out, &sdmx_options::out},
    {{"XMLtype", arg_type::number, {k::number, "Query", "XMLtype", 10}, {s::fixed, {}, {}, "0"}},
     &sdmx_options::xmltype},
    {{"language", arg_type::text, {k::text, "Query", "Language", 10}, {s::language}}, &sdmx_options::language},
};

}  // namespace

// C entry point; its arguments map to sdmx_args in the same order.
extern "C" int sdmxsave(const char* in, const char* out, int XMLtype, const char* language) {
    return c_entry<sdmx_args, sdmx_save>(in, out, XMLtype, language);
}

// zenrun's row for the SDMX function and step, with this export's code table.
const export_registration sdmx_registration = row_registration<sdmx_args, sdmx_save, sdmxsave>({
    .export_name = "sdmxsave",
    .functions = {"SDMX"},
    .steps = {"SDMX"},
    .codes = sdmx_code_table,
});
