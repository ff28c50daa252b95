// Every quoted text of a table file is held whole or refused: a text at its
// statement's limit reads whole and is written whole, one character more
// gives the statement's code (its error, or its warning, on which every
// function that reads a table stops) and nothing is written, through zenrun
// and through a library call alike. A text cut to fit would be another
// text: where a statement names a variable or a value, the cases name one
// whose name agrees with the longer text in its first characters, which
// the cut text would name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/zenrun.h"
#include "convlib/zenconv.h"
#include "core/codes.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "opslib/zenops.h"
#include "support/failure_support.h"
#include "support/test_support.h"

namespace {

using testing_support::read_bytes;
using testing_support::write_bytes;

// A table of region (North, South) by sex (men, women); a case sets the
// parts it is about.
struct table_text {
    std::string matrix = "M", subject_area = "A", subject_code = "C", contents = "c", units = "u";
    std::string title = "\"t\"";  // the quoted lines
    std::string stub = "region", heading = "sex";
    // The names the VALUES statements give (empty: the variable's own).
    std::string stub_ref, heading_ref;
    std::string region_values = "\"North\",\"South\"", sex_values = "\"men\",\"women\"";
    std::string extra;  // statements after the VALUES
    std::string data = "1 2 \n3 4;";

    std::string text() const {
        return "MATRIX=\"" + matrix + "\";\nSUBJECT-AREA=\"" + subject_area + "\";\nSUBJECT-CODE=\"" + subject_code +
               "\";\nTITLE=" + title + ";\nCONTENTS=\"" + contents + "\";\nUNITS=\"" + units +
               "\";\nDECIMALS=0;\nSTUB=\"" + stub + "\";\nHEADING=\"" + heading + "\";\nVALUES(\"" +
               (stub_ref.empty() ? stub : stub_ref) + "\")=" + region_values + ";\nVALUES(\"" +
               (heading_ref.empty() ? heading : heading_ref) + "\")=" + sex_values + ";\n" + extra + "DATA=\n" +
               data + "\n";
    }
};

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }
std::string cut(const std::string& s, int n) { return s.substr(0, static_cast<std::size_t>(n)); }

struct limit_case {
    const char* keyword;
    int limit;  // the characters the statement's text may hold
    int code;   // the reading's code for one character more
    // Puts the text x in the table: x has limit characters, or one more.
    std::function<void(table_text&, const std::string& x)> set;
    // What the table read holds of the text, to compare with it; null where
    // the text is not kept (a quoted value of a yes-or-no statement, which
    // is passed over) or not written as read (ZENTAB-VERSION, CHARSET).
    std::function<std::string(const zt_table&)> held = nullptr;
    int library_code = 0;  // ZtReSave's code where it has one of its own
};

using T = table_text;
using S = const std::string&;

const zt_variable& region(const zt_table& t) { return t.variables.at(0); }
const zt_variable& sex(const zt_table& t) { return t.variables.at(1); }
std::string first(const text_list& l) { return l.empty() ? std::string() : l.front(); }
std::string name_of(const zt_variable& v) { return v.name ? *v.name : std::string(); }
const contents_info* record(const zt_table& t, const std::string& name) {
    for (const auto& c : t.contents_list) {
        if (c.name && *c.name == name) return &c;
    }
    return nullptr;
}

// A statement of its own after the VALUES, its text x quoted.
limit_case plain(const char* keyword, int limit, int code, std::function<std::string(const zt_table&)> held) {
    const std::string k = keyword;
    return {keyword, limit, code, [k](T& t, S x) { t.extra = k + "=" + in_quotes(x) + ";\n"; }, std::move(held)};
}

std::vector<limit_case> cases() {
    using R = const zt_table&;
    std::vector<limit_case> c = {
        {"MATRIX", read_limit::short_text, reader_codes::bad_matrix, [](T& t, S x) { t.matrix = x; },
         [](R t) { return t.matrix; }},
        {"SUBJECT-AREA", read_limit::text, reader_codes::bad_subject_area, [](T& t, S x) { t.subject_area = x; },
         [](R t) { return t.subject_area; }},
        {"SUBJECT-CODE", read_limit::short_text, reader_codes::bad_subject_code, [](T& t, S x) { t.subject_code = x; },
         [](R t) { return t.subject_code; }},
        {"CONTENTS", read_limit::text, reader_codes::bad_contents, [](T& t, S x) { t.contents = x; },
         [](R t) { return t.contents; }},
        {"UNITS", read_limit::text, reader_codes::bad_units, [](T& t, S x) { t.units = x; },
         [](R t) { return t.units; }},
        {"TITLE", read_limit::text, reader_codes::bad_title, [](T& t, S x) { t.title = "\"t\",\n" + in_quotes(x); },
         [](R t) { return t.title.size() == 2 ? t.title[1] : std::string(); }},
        {"STUB", read_limit::text, reader_codes::bad_stub, [](T& t, S x) { t.stub = x; },
         [](R t) { return name_of(region(t)); }},
        {"HEADING", read_limit::text, reader_codes::bad_heading, [](T& t, S x) { t.heading = x; },
         [](R t) { return name_of(sex(t)); }},
        {"VALUES( value", read_limit::value_text, reader_codes::bad_values,
         [](T& t, S x) { t.region_values = in_quotes(x) + ",\"South\""; }, [](R t) { return region(t).values.at(0).text; }},
        {"VALUES( variable", read_limit::text, reader_codes::bad_values,
         [](T& t, S x) {
             t.stub = cut(x, read_limit::text);
             t.stub_ref = x;
         },
         [](R t) { return name_of(region(t)); }},
        {"CODES( first code", read_limit::first_code, reader_codes::bad_codes,
         [](T& t, S x) { t.extra = "CODES(\"region\")=" + in_quotes(x) + ",\"S\";\n"; },
         [](R t) { return region(t).values.at(0).code.value_or(""); }},
        {"CODES( code", read_limit::code, reader_codes::bad_codes,
         [](T& t, S x) { t.extra = "CODES(\"region\")=\"N\"," + in_quotes(x) + ";\n"; },
         [](R t) { return region(t).values.at(1).code.value_or(""); }},
        {"NOTE(", read_limit::text, reader_codes::bad_variable_note,
         [](T& t, S x) { t.extra = "NOTE(\"region\")=\"n\",\n" + in_quotes(x) + ";\n"; },
         [](R t) { return region(t).note.size() == 2 ? region(t).note[1] : std::string(); }},
        {"NOTE( variable", read_limit::text, reader_codes::bad_variable_note,
         [](T& t, S x) {
             t.stub = cut(x, read_limit::text);
             t.extra = "NOTE(" + in_quotes(x) + ")=\"n\";\n";
         },
         [](R t) { return region(t).note == text_list{"n"} ? name_of(region(t)) : std::string(); }},
        {"NOTEX(", read_limit::text, reader_codes::bad_variable_note,
         [](T& t, S x) { t.extra = "NOTEX(\"region\")=" + in_quotes(x) + ";\n"; },
         [](R t) { return first(region(t).notex); }},
        {"ELIMINATION(", read_limit::value_text, reader_codes::bad_elimination,
         [](T& t, S x) {
             t.region_values = in_quotes(cut(x, read_limit::value_text)) + ",\"South\"";
             t.extra = "ELIMINATION(\"region\")=" + in_quotes(x) + ";\n";
         },
         [](R t) { return region(t).elimination_value == 0 ? region(t).values[0].text : ""; }},
        {"PARTITIONED(", read_limit::partition_label, reader_codes::bad_partitioned,
         [](T& t, S x) { t.extra = "PARTITIONED(\"region\")=" + in_quotes(x) + ",1,1;\n"; },
         [](R t) { return region(t).partitions.empty() ? "" : region(t).partitions[0].label; }},
        {"PRECISION(", read_limit::value_text, reader_codes::bad_precision,
         [](T& t, S x) {
             t.region_values = in_quotes(cut(x, read_limit::value_text)) + ",\"South\"";
             t.extra = "PRECISION(\"region\"," + in_quotes(x) + ")=2;\n";
         },
         [](R t) { return region(t).values.at(0).precision == 2 ? region(t).values[0].text : ""; }},
        {"DOMAIN(", read_limit::text, reader_codes::bad_domain,
         [](T& t, S x) { t.extra = "DOMAIN(\"region\")=" + in_quotes(x) + ";\n"; }, [](R t) { return region(t).domain; }},
        {"MAP(", read_limit::text, reader_codes::bad_map,
         [](T& t, S x) { t.extra = "MAP(\"region\")=" + in_quotes(x) + ";\n"; }, [](R t) { return region(t).map; }},
        {"VARIABLE-TYPE(", read_limit::variable_type, reader_codes::bad_variable_type,
         [](T& t, S x) { t.extra = "VARIABLE-TYPE(\"region\")=" + in_quotes(x) + ";\n"; },
         [](R t) { return region(t).variable_type; }},
        {"PRESTEXT( variable", read_limit::text, reader_codes::bad_prestext,
         [](T& t, S x) {
             t.stub = cut(x, read_limit::text);
             // Without codes a variable shows its texts whatever it says.
             t.extra = "CODES(" + in_quotes(t.stub) + ")=\"N\",\"S\";\nPRESTEXT(" + in_quotes(x) + ")=2;\n";
         },
         [](R t) { return region(t).prestext == 2 ? name_of(region(t)) : ""; }},
        {"KEYS( variable", read_limit::text, reader_codes::bad_keys,
         [](T& t, S x) {
             t.stub = cut(x, read_limit::text);
             t.extra = "KEYS(" + in_quotes(x) + ")=VALUES;\n";
             t.data = "\"North\",1 2\n\"South\",3 4;";
         },
         [](R t) { return name_of(region(t)); }},
        // The key of a DATA row names a value by its text.
        {"KEYS row key", read_limit::key, load_code::bad_key_row,
         [](T& t, S x) {
             t.region_values = in_quotes(cut(x, read_limit::key)) + ",\"South\"";
             t.extra = "KEYS(\"region\")=VALUES;\n";
             t.data = in_quotes(x) + ",1 2\n\"South\",3 4;";
         },
         [](R t) { return region(t).values.at(0).text; },
         // The re-save's code for a DATA section it cannot write.
         6},
        {"HIERARCHYLEVELSOPEN( variable", read_limit::text, reader_codes::bad_levels_open,
         [](T& t, S x) {
             t.stub = cut(x, read_limit::text);
             t.extra = "HIERARCHYLEVELSOPEN(" + in_quotes(x) + ")=2;\n";
         },
         [](R t) { return region(t).levels_open == 2 ? name_of(region(t)) : ""; }},
        {"HIERARCHYLEVELS( variable", read_limit::text, reader_codes::bad_hierarchy_levels,
         [](T& t, S x) {
             t.stub = cut(x, read_limit::text);
             t.extra = "HIERARCHYLEVELS(" + in_quotes(x) + ")=2;\n";
         },
         [](R t) { return region(t).levels == 2 ? name_of(region(t)) : ""; }},
        {"HIERARCHYNAMES(", read_limit::text, reader_codes::bad_level_names,
         [](T& t, S x) { t.extra = "HIERARCHYNAMES(\"region\")=" + in_quotes(x) + ",\"low\";\n"; },
         [](R t) { return first(region(t).level_names); }},
        {"HIERARCHIES(", read_limit::text, reader_codes::bad_hierarchies,
         [](T& t, S x) { t.extra = "HIERARCHIES(\"region\")=" + in_quotes(x) + "," + in_quotes(x) + ":\"S\";\n"; },
         [](R t) { return region(t).hierarchy.size() == 2 ? region(t).hierarchy[1].parent : ""; }},
        {"DOUBLECOLUMN(", 10, reader_codes::bad_doublecolumn,
         [](T& t, S x) { t.extra = "DOUBLECOLUMN(\"region\")=" + in_quotes(x) + ";\n"; }},
        // The contents variable names a variable, and a per-contents
        // statement a value of it.
        {"CONTVARIABLE", read_limit::contents_variable, reader_codes::bad_contvariable,
         [](T& t, S x) {
             t.heading = cut(x, read_limit::contents_variable);
             t.extra = "CONTVARIABLE=" + in_quotes(x) + ";\n";
         },
         [](R t) { return t.contents_variable; }},
        {"UNITS( value", read_limit::value_text, reader_codes::bad_units,
         [](T& t, S x) {
             t.sex_values = in_quotes(cut(x, read_limit::value_text)) + ",\"women\"";
             t.extra = "CONTVARIABLE=\"sex\";\nUNITS(" + in_quotes(x) + ")=\"kg\";\n";
         },
         [](R t) {
             const contents_info* r = record(t, sex(t).values.at(0).text);
             return r != nullptr && r->units == "kg" ? *r->name : "";
         }},
    };
    // The value notes, and the cell notes, which name a value by its text.
    for (const bool x : {false, true}) {
        const std::string k = x ? "VALUENOTEX(" : "VALUENOTE(";
        const auto note = x ? &zt_value::valuenotex : &zt_value::valuenote;
        c.push_back({x ? "VALUENOTEX( line" : "VALUENOTE( line", read_limit::text, reader_codes::bad_valuenote,
                     [k](T& t, S s) { t.extra = k + "\"sex\",\"men\")=" + in_quotes(s) + ";\n"; },
                     [note](R t) { return first(sex(t).values.at(0).*note); }});
        c.push_back({x ? "VALUENOTEX( value" : "VALUENOTE( value", read_limit::value_text, reader_codes::bad_valuenote,
                     [k](T& t, S s) {
                         t.region_values = in_quotes(cut(s, read_limit::value_text)) + ",\"South\"";
                         t.extra = k + "\"region\"," + in_quotes(s) + ")=\"n\";\n";
                     },
                     [note](R t) {
                         return region(t).values.at(0).*note == text_list{"n"} ? region(t).values[0].text : "";
                     }});
        const std::string cell = x ? "CELLNOTEX(" : "CELLNOTE(";
        const auto texts = x ? &zt_table::cellnotex_texts : &zt_table::cellnote_texts;
        const auto links = x ? &zt_variable::cellnotex_links : &zt_variable::cellnote_links;
        c.push_back({x ? "CELLNOTEX(" : "CELLNOTE(", read_limit::value_text, reader_codes::bad_cellnote,
                     [cell](T& t, S s) {
                         t.region_values = in_quotes(cut(s, read_limit::value_text)) + ",\"South\"";
                         t.extra = cell + in_quotes(s) + ",\"men\")=\"n\";\n";
                     },
                     [texts, links](R t) {
                         return t.*texts == text_list{"n"} && (region(t).*links).at(0).value == 0
                                    ? region(t).values[0].text
                                    : "";
                     }});
    }
    // A per-contents text of the value "men".
    struct per_contents {
        const char* keyword;
        int limit, code;
        std::function<std::string(const contents_info&)> held;
    };
    const per_contents texts[] = {
        {"UNITS(", read_limit::text, reader_codes::bad_units, [](const contents_info& r) { return r.units; }},
        {"LAST-UPDATED(", read_limit::text, reader_codes::bad_last_updated,
         [](const contents_info& r) { return r.last_updated; }},
        {"CONTACT(", read_limit::text, reader_codes::bad_contact, [](const contents_info& r) { return first(r.contact); }},
        {"REFPERIOD(", read_limit::text, reader_codes::bad_refperiod,
         [](const contents_info& r) { return first(r.reference_period); }},
        {"BASEPERIOD(", read_limit::text, reader_codes::bad_baseperiod,
         [](const contents_info& r) { return first(r.base_period); }},
        // The letter of these is the first of their text.
        {"CFPRICES(", 99, reader_codes::bad_cfprices, nullptr},
        {"STOCKFA(", 99, reader_codes::bad_stockfa, nullptr},
    };
    for (const per_contents& p : texts) {
        const std::string k = std::string(p.keyword) + "\"men\")=";
        const bool letter = p.held == nullptr;
        auto held = p.held;
        c.push_back({p.keyword, p.limit, p.code,
                     [k, letter](T& t, S x) {
                         // A letter (F, which CFPRICES and STOCKFA both
                         // take) is the first of its text.
                         t.extra = "CONTVARIABLE=\"sex\";\n" + k + in_quotes(letter ? "F" + x.substr(1) : x) + ";\n";
                     },
                     letter ? std::function<std::string(const zt_table&)>()
                            : [held](R t) {
                                  const contents_info* r = record(t, "men");
                                  return r == nullptr ? std::string() : held(*r);
                              }});
    }
    // The texts of their own statements, and the lines of the lists.
    auto text_field = [](std::string zt_table::*f) { return [f](R t) { return t.*f; }; };
    auto list_field = [](text_list zt_table::*f) { return [f](R t) { return first(t.*f); }; };
    auto contents_field = [](std::string contents_info::*f) {
        return [f](R t) { return t.contents_list.empty() ? std::string() : t.contents_list.front().*f; };
    };
    auto contents_list_field = [](text_list contents_info::*f) {
        return [f](R t) { return t.contents_list.empty() ? std::string() : first(t.contents_list.front().*f); };
    };
    const std::vector<limit_case> own = {
        plain("DESCRIPTION", read_limit::text, reader_codes::bad_description, list_field(&zt_table::description)),
        plain("NOTE", read_limit::text, reader_codes::bad_note, list_field(&zt_table::note)),
        plain("NOTEX", read_limit::text, reader_codes::bad_note, list_field(&zt_table::notex)),
        plain("SOURCE", read_limit::text, reader_codes::bad_source, list_field(&zt_table::source)),
        plain("CONTACT", read_limit::text, reader_codes::bad_contact, contents_list_field(&contents_info::contact)),
        plain("REFPERIOD", read_limit::text, reader_codes::bad_refperiod,
              contents_list_field(&contents_info::reference_period)),
        plain("BASEPERIOD", read_limit::text, reader_codes::bad_baseperiod,
              contents_list_field(&contents_info::base_period)),
        plain("ZENTAB-VERSION", read_limit::text, reader_codes::bad_version, nullptr),
        plain("LAST-UPDATED", read_limit::text, reader_codes::bad_last_updated,
              contents_field(&contents_info::last_updated)),
        plain("CREATION-DATE", read_limit::text, reader_codes::bad_creation_date,
              text_field(&zt_table::creation_date)),
        plain("DATABASE", read_limit::text, reader_codes::bad_database, list_field(&zt_table::database)),
        plain("INFOFILE", read_limit::text, reader_codes::bad_infofile, list_field(&zt_table::infofile)),
        plain("CHARSET", read_limit::short_text, reader_codes::bad_charset, nullptr),
        plain("LANGUAGE", read_limit::language, reader_codes::bad_language, text_field(&zt_table::language)),
        plain("AGGREGALLOWED", 10, reader_codes::bad_aggregallowed, nullptr),
        plain("AUTOPEN", 10, reader_codes::bad_autopen, nullptr),
        plain("CONFIDENTIAL", read_limit::short_text, reader_codes::bad_confidential,
              text_field(&zt_table::confidential)),
        plain("CODEPAGE", read_limit::short_text, reader_codes::bad_codepage, text_field(&zt_table::codepage)),
        plain("DATASYMBOLSUM", read_limit::short_text, reader_codes::bad_datasymbolsum,
              text_field(&zt_table::sum_symbol)),
        plain("DATASYMBOLNIL", read_limit::short_text, reader_codes::bad_datasymbolnil,
              text_field(&zt_table::nil_symbol)),
        plain("DATANOTESUM", read_limit::short_text, reader_codes::bad_datanotesum,
              text_field(&zt_table::datanote_sum)),
        plain("NEXT-UPDATE", read_limit::text, reader_codes::bad_next_update, text_field(&zt_table::next_update)),
        plain("ZT-SERVER", read_limit::text, reader_codes::bad_server, text_field(&zt_table::server)),
        plain("DIRECTORY-PATH", read_limit::text, reader_codes::bad_directory_path,
              text_field(&zt_table::directory_path)),
        plain("UPDATE-FREQUENCY", read_limit::text, reader_codes::bad_update_frequency,
              text_field(&zt_table::update_frequency)),
        plain("INFO", read_limit::text, reader_codes::bad_info, list_field(&zt_table::info)),
        plain("LINK", read_limit::text, reader_codes::bad_link, text_field(&zt_table::link)),
        plain("SURVEY", read_limit::text, reader_codes::bad_survey, text_field(&zt_table::survey)),
        plain("TABLEID", read_limit::text, reader_codes::bad_tableid, text_field(&zt_table::table_id)),
        plain("SYNONYMS", read_limit::text, reader_codes::bad_synonyms, text_field(&zt_table::synonyms)),
    };
    c.insert(c.end(), own.begin(), own.end());
    for (int k = 1; k <= 6; ++k) {
        static const char* const names[] = {"DATASYMBOL1", "DATASYMBOL2", "DATASYMBOL3",
                                            "DATASYMBOL4", "DATASYMBOL5", "DATASYMBOL6"};
        c.push_back(plain(names[k - 1], read_limit::short_text, reader_codes::bad_datasymbol,
                          [k](R t) { return t.data_symbols[static_cast<std::size_t>(k - 1)]; }));
    }
    // A data note names a value of a variable with codes by its code.
    c.push_back({"DATANOTECELL(", read_limit::code, reader_codes::bad_datanotecell,
                 [](T& t, S x) {
                     t.extra = "CODES(\"region\")=\"N\"," + in_quotes(cut(x, read_limit::code)) + ";\nDATANOTECELL(" +
                               in_quotes(x) + ",\"*\")=\"s\";\n";
                 },
                 [](R t) {
                     return t.datanote_symbols.size() == 1 && region(t).datanote_links.at(0).value == 1
                                ? region(t).values[1].code.value_or("")
                                : "";
                 }});
    // Not here: DESCRIPTIONDEFAULT, which refuses every quoted value, and
    // the periods of TIMEVAL, whose list is dropped without a code when it
    // does not read, as when its periods do not run on.
    return c;
}

// A text of n characters, its last one apart from the others: a text cut
// by one character is told from the whole.
std::string text_of(int n) {
    std::string s(static_cast<std::size_t>(n), 'a');
    if (n > 1) s.back() = 'z';
    return s;
}

// The header and the DATA block of a file, by the rule every function
// follows: the first code that is not 0.
int read_whole(const std::string& path, zt_table& t) {
    t = new_table();
    platform::stream_ptr in;
    if (int r = open_and_read_header(path, in, t); r != 0) return r;
    return read_data_block(t, *in);
}

const std::string old_output = "the old output\r\n";

TEST(TextLimits, EveryStatementHoldsItsTextWholeOrGivesItsCode) {
    const std::string dir = testing_support::scratch_dir("text_limits");
    const std::string in = dir + "/in.zt", status = dir + "/status.txt", query = dir + "/query.ini";
    const std::string by_zenrun = dir + "/zenrun.zt", by_library = dir + "/library.zt";
    write_bytes(query, "[Files]\nInfile=" + in + "\nOutfile=" + by_zenrun + "\nErrorfile=" + status +
                           "\n[Query]\nFunction=decimals\n[Data]\ndecimals=0\n");
    for (const limit_case& c : cases()) {
        for (const int length : {c.limit, c.limit + 1}) {
            SCOPED_TRACE(std::string(c.keyword) + " of " + std::to_string(length));
            const bool over = length > c.limit;
            const std::string x = text_of(length);
            table_text t;
            c.set(t, x);
            write_bytes(in, t.text());
            zt_table read;
            const int code = read_whole(in, read);
            EXPECT_EQ(code, over ? c.code : 0);
            if (!over && c.held) {
                EXPECT_EQ(c.held(read), x) << "read whole";
            }

            // zenrun and the library write the table again, or refuse it
            // and leave the old output as it was.
            write_bytes(by_zenrun, old_output);
            write_bytes(by_library, old_output);
            int zenrun = -1;
            testing_support::silenced([&] { zenrun = run_query(query); });
            const int library = ZtReSave(in.c_str(), by_library.c_str(), 1);
            if (over) {
                EXPECT_EQ(zenrun, c.code);
                EXPECT_EQ(read_bytes(status), "Error from decimals: " + std::to_string(c.code));
                EXPECT_EQ(library, c.library_code != 0 ? c.library_code : c.code);
                EXPECT_EQ(read_bytes(by_zenrun), old_output) << "zenrun wrote";
                EXPECT_EQ(read_bytes(by_library), old_output) << "the library wrote";
                continue;
            }
            ASSERT_EQ(zenrun, 0);
            ASSERT_EQ(library, 0);
            for (const std::string* out : {&by_zenrun, &by_library}) {
                zt_table back;
                ASSERT_EQ(read_whole(*out, back), 0) << *out;
                if (c.held) {
                    EXPECT_EQ(c.held(back), x) << "written whole: " << *out;
                }
            }
        }
    }
}

// Two values that agree in their first 255 characters were one value to a
// reader that cut them: a selection of the second wrote the first one's
// cells, the keyed rows named one key twice and a re-save lost a row. The
// table is refused by each, and the old output stays.
TEST(TextLimits, TwoValuesAgreeingInTheirFirstCharactersAreRefused) {
    const std::string dir = testing_support::scratch_dir("text_limits_two_values");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt", status = dir + "/status.txt";
    const std::string common(static_cast<std::size_t>(read_limit::value_text), 'v');
    table_text t;
    t.region_values = in_quotes(common + "North") + "," + in_quotes(common + "South");
    write_bytes(in, t.text());
    struct query_case {
        const char* function;
        std::string keys;
    };
    const query_case queries[] = {
        {"selvalues", "[Data]\nNoOfVar=2\n[Var1]\nValue1=2\n[Var2]\nValue1=1\n"},
        {"ztfile", "[Data]\nkeys=1\n"},
    };
    for (const query_case& q : queries) {
        SCOPED_TRACE(q.function);
        write_bytes(out, old_output);
        const std::string query = dir + "/query.ini";
        write_bytes(query, "[Files]\nInfile=" + in + "\nOutfile=" + out + "\nErrorfile=" + status +
                               "\n[Query]\nFunction=" + q.function + "\n" + q.keys);
        int code = -1;
        testing_support::silenced([&] { code = run_query(query); });
        EXPECT_EQ(code, reader_codes::bad_values);
        EXPECT_EQ(read_bytes(status), "Error from " + std::string(q.function) + ": 108");
        EXPECT_EQ(read_bytes(out), old_output);
    }
    write_bytes(out, old_output);
    EXPECT_EQ(ZtReSave(in.c_str(), out.c_str(), 1), reader_codes::bad_values);
    EXPECT_EQ(read_bytes(out), old_output);
}

// The library calls that read a table refuse one that holds a text of 257
// characters where 256 are the limit, each with the reader's code, and
// leave the old output as it was.
TEST(TextLimits, LibraryCallsRefuseATextLongerThanTheReaderKeeps) {
    const std::string dir = testing_support::scratch_dir("text_limits_libraries");
    const std::string in = dir + "/in.zt", out = dir + "/out.zt", ini = dir + "/host.ini";
    write_bytes(ini, "[Global]\nby=by\nand=and\n");
    const std::string x = text_of(read_limit::text + 1);
    struct text_case {
        const char* text;
        int code;
        std::function<void(table_text&)> set;
    };
    const text_case texts[] = {
        {"a variable name", reader_codes::bad_stub, [&](table_text& t) { t.stub = x; }},
        {"CONTENTS", reader_codes::bad_contents, [&](table_text& t) { t.contents = x; }},
        {"UNITS", reader_codes::bad_units, [&](table_text& t) { t.units = x; }},
        {"a TITLE line", reader_codes::bad_title, [&](table_text& t) { t.title = in_quotes(x); }},
        {"SUBJECT-AREA", reader_codes::bad_subject_area, [&](table_text& t) { t.subject_area = x; }},
        {"a CODES item", reader_codes::bad_codes,
         [&](table_text& t) { t.extra = "CODES(\"region\")=\"N\"," + in_quotes(x) + ";\n"; }},
        {"a note line", reader_codes::bad_note, [&](table_text& t) { t.extra = "NOTE=" + in_quotes(x) + ";\n"; }},
    };
    const char* const i = in.c_str();
    const char* const o = out.c_str();
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"ZtReSave", [&] { return ZtReSave(i, o, 1); }},
        {"savezt", [&] { return savezt(i, o, nullptr, nullptr, "abc", nullptr, 0, 1, 0, 0); }},
        {"calcvalues",
         [&] {
             return calcvalues(i, o, "", 11, "m", "1,2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, "both", "",
                               "");
         }},
        {"pivot", [&] { return pivot(i, o, 1, "unit", ini.c_str()); }},
        {"variableorder", [&] { return variableorder(i, o, "2", "1", "unit", ""); }},
    };
    for (const text_case& c : texts) {
        table_text t;
        c.set(t);
        write_bytes(in, t.text());
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(std::string(name) + ", " + c.text);
            write_bytes(out, old_output);
            EXPECT_EQ(call(), c.code);
            EXPECT_EQ(read_bytes(out), old_output);
        }
    }
}

}  // namespace
