#include "core/writer/header_writer.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/reader/reader.h"
#include "core/writer/note_writers.h"
#include "core/state.h"
#include "platform/codepage.h"

namespace {

// A VALUES, CODES or TIMEVAL statement goes on in a new line after the item
// that takes the count of its line above this.
constexpr std::size_t line_count_limit = 80;

// Where the statements go: the stream, or a check that every quoted text
// reads back whole. raw() takes the syntax, text() every text from the
// table with the number of characters the reader keeps of it.
struct stream_sink {
    platform::stream& out;
    const write_options& options;
    std::string converted;
    void raw(std::string_view s) { out.write(s); }
    void text(std::string_view s, int) {
        if (!writes_oem(options)) return out.write(s);
        converted = platform::to_oem(s);
        out.write(converted);
    }
    void number(long long n) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, n);
        out.write(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    void cellnotes(const zt_table& t) {
        write_cellnotex(out, t, options);
        write_cellnote(out, t, options);
    }
    void datanotes(const zt_table& t) { write_datanotecell(out, t, options); }
};

// A text that the output's code page turns into a double quote (the curly
// quotes of the ANSI page have none in the OEM page) is found as well. The
// conversion keeps the length: one character for one.
struct text_check {
    const write_options& options;
    bool quote = false;
    bool too_long = false;
    void raw(std::string_view) {}
    void text(std::string_view s, int limit) {
        quote = quote || s.find('"') != std::string_view::npos ||
                (writes_oem(options) && platform::to_oem(s).find('"') != std::string::npos);
        too_long = too_long || s.size() > static_cast<std::size_t>(limit);
    }
    void number(long long) {}
    // The note writers check their own texts (note_texts_writable).
    void cellnotes(const zt_table&) {}
    void datanotes(const zt_table&) {}
};

bool is_set(char letter) { return letter != ' ' && letter != '\0'; }

template <class Sink>
class header_emitter {
public:
    header_emitter(Sink& s, const zt_table& t, const write_options& o)
        : s_(s), t_(t), o_(o), contvar_(!t.contents_variable.empty()) {}

    void run() {
        // A file without CHARSET is read in the OEM code page.
        if (!writes_oem(o_)) text_stmt("CHARSET=", "ANSI");
        // The file follows the layout of this version, whatever the input's.
        text_stmt("ZENTAB-VERSION=", "2006");
        text_if_set("CODEPAGE=", t_.codepage, read_limit::short_text);
        text_if_set("LANGUAGE=", t_.language, read_limit::language);
        text_if_set("CREATION-DATE=", t_.creation_date);
        text_if_set("NEXT-UPDATE=", t_.next_update);
        text_if_set("ZT-SERVER=", t_.server);
        text_if_set("DIRECTORY-PATH=", t_.directory_path);
        text_if_set("UPDATE-FREQUENCY=", t_.update_frequency);
        text_if_set("TABLEID=", t_.table_id);
        text_if_set("SYNONYMS=", t_.synonyms);
        if (t_.default_graph != 0) number_stmt("DEFAULT-GRAPH=", t_.default_graph);
        number_stmt("DECIMALS=", t_.decimals);
        // The reader takes SHOWDECIMALS only up to 6 and otherwise shows the
        // DECIMALS: a table showing more (its DECIMALS of 7 or more, without
        // a SHOWDECIMALS of its own) writes none, so that it reads back the
        // same and without a warning.
        if (t_.show_decimals <= max_written_showdecimals) number_stmt("SHOWDECIMALS=", t_.show_decimals);
        if (t_.rounding != -1) number_stmt("ROUNDING=", t_.rounding);
        text_stmt("MATRIX=", t_.matrix, read_limit::short_text);
        if (t_.aggregation_allowed == 0) s_.raw("AGGREGALLOWED=NO;\n");
        if (t_.autopen == 1) s_.raw("AUTOPEN=YES;\n");
        text_stmt("SUBJECT-AREA=", t_.subject_area);
        text_stmt("SUBJECT-CODE=", t_.subject_code, read_limit::short_text);
        text_if_set("CONFIDENTIAL=", t_.confidential, read_limit::short_text);
        if (t_.copyright == 1) s_.raw("COPYRIGHT=YES;\n");
        if (t_.copyright == 0) s_.raw("COPYRIGHT=NO;\n");
        list_stmt("DESCRIPTION=", t_.description);
        title();
        // CONTENTS is mandatory for the reader: an empty one is written too.
        text_stmt("CONTENTS=", t_.contents);
        if (t_.description_default == 1 && !t_.description.empty()) s_.raw("DESCRIPTIONDEFAULT=YES;\n");
        units();
        names();
        text_if_set("CONTVARIABLE=", t_.contents_variable, read_limit::contents_variable);
        for (const auto& v : t_.variables) values(v);
        timeval();
        for (std::size_t i = 0; i < t_.variables.size(); ++i) codes(t_.variables[i]);
        variable_statements();
        contents_statements();
        list_stmt("DATABASE=", t_.database);
        list_stmt("SOURCE=", t_.source);
        text_if_set("SURVEY=", t_.survey);
        list_stmt("INFOFILE=", t_.infofile);
        list_stmt("INFO=", t_.info);
        list_stmt("NOTEX=", t_.notex);
        list_stmt("NOTE=", t_.note);
        note_statements();
        if (t_.compressed == 1) s_.raw("COMPRESSED=YES;\n");
        s_.cellnotes(t_);
        static constexpr std::string_view symbol_keywords[] = {"DATASYMBOL1=", "DATASYMBOL2=", "DATASYMBOL3=",
                                                               "DATASYMBOL4=", "DATASYMBOL5=", "DATASYMBOL6="};
        for (std::size_t i = 0; i < t_.data_symbols.size(); ++i) {
            text_if_set(symbol_keywords[i], t_.data_symbols[i], read_limit::short_text);
        }
        text_if_set("DATASYMBOLSUM=", t_.sum_symbol, read_limit::short_text);
        text_if_set("DATASYMBOLNIL=", t_.nil_symbol, read_limit::short_text);
        s_.datanotes(t_);
        text_if_set("DATANOTESUM=", t_.datanote_sum, read_limit::short_text);
        keys();
    }

private:
    Sink& s_;
    const zt_table& t_;
    const write_options& o_;
    const bool contvar_;

    // --- forms --------------------------------------------------------------

    void end() { s_.raw(";\n"); }
    // A text between double quotes, of which the reader keeps `limit`
    // characters.
    void quoted(std::string_view text, int limit = read_limit::text) {
        s_.raw("\"");
        s_.text(text, limit);
        s_.raw("\"");
    }
    void text_stmt(std::string_view keyword, std::string_view text, int limit = read_limit::text) {
        s_.raw(keyword);
        quoted(text, limit);
        end();
    }
    void text_if_set(std::string_view keyword, std::string_view text, int limit = read_limit::text) {
        if (!text.empty()) text_stmt(keyword, text, limit);
    }
    void number_stmt(std::string_view keyword, long long n) {
        s_.raw(keyword);
        s_.number(n);
        end();
    }
    // The lines as quoted texts, one per line: the reader keeps each line
    // to its own limit.
    void lines(const text_list& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0) s_.raw("\n");
            quoted(list[i]);
        }
    }
    void list_stmt(std::string_view keyword, const text_list& list) {
        if (list.empty()) return;
        s_.raw(keyword);
        lines(list);
        end();
    }
    // KEYWORD("{var}")=
    void var_open(std::string_view keyword, const zt_variable& v) {
        s_.raw(keyword);
        s_.raw("(\"");
        s_.text(variable_label(v), read_limit::text);
        s_.raw("\")=");
    }
    // KEYWORD("{var}","{value}")=
    void value_open(std::string_view keyword, const zt_variable& v, const zt_value& value) {
        s_.raw(keyword);
        s_.raw("(\"");
        s_.text(variable_label(v), read_limit::text);
        s_.raw("\",\"");
        s_.text(value.text, read_limit::value_text);
        s_.raw("\")=");
    }
    // Items joined by ","; after the comma behind an item that takes the
    // running count above the limit the statement goes on in a new line. An
    // absent item writes nothing between its commas.
    struct list_item {
        std::string_view text;
        int limit;  // what the reader keeps of it
    };
    template <class Item>
    void item_list(std::size_t count, std::size_t n, Item item) {
        for (std::size_t i = 0; i < n; ++i) {
            std::optional<list_item> text = item(i);
            if (text) {
                quoted(text->text, text->limit);
                count += text->text.size();
            }
            if (i + 1 == n) break;
            s_.raw(",");
            if (count > line_count_limit) {
                s_.raw("\n");
                count = 0;
            }
        }
        end();
    }

    // --- statements ---------------------------------------------------------

    void title() {
        s_.raw("TITLE=");
        // "TITLE=;" does not read back: a table without lines gets one
        // empty line.
        if (t_.title.empty()) {
            quoted("");
        } else {
            lines(t_.title);
        }
        end();
    }

    void units() {
        std::string_view units = t_.units;
        if (!contvar_ && !t_.contents_list.empty() && !t_.contents_list.front().units.empty()) {
            units = t_.contents_list.front().units;
        }
        text_stmt("UNITS=", units);
    }

    void names() {
        const std::size_t stubs = static_cast<std::size_t>(stub_count(t_));
        auto list = [&](std::string_view keyword, std::size_t from, std::size_t to) {
            if (from >= to) return;
            s_.raw(keyword);
            for (std::size_t i = from; i < to; ++i) {
                if (i > from) s_.raw(",");
                quoted(variable_label(t_.variables[i]));
            }
            end();
        };
        list("STUB=", 0, stubs);
        list("HEADING=", stubs, t_.variables.size());
    }

    void values(const zt_variable& v) {
        // A list without items does not read back.
        if (v.values.empty()) return;
        var_open("VALUES", v);
        item_list(variable_label(v).size(), v.values.size(), [&](std::size_t i) -> std::optional<list_item> {
            return list_item{v.values[i].text, read_limit::value_text};
        });
    }

    void timeval() {
        if (t_.time_list.empty()) return;
        const zt_variable* time_var = nullptr;
        for (const auto& v : t_.variables) {
            if (v.time_flag) {
                time_var = &v;
                break;
            }
        }
        // Without a time variable the statement would name nothing.
        if (time_var == nullptr) return;
        var_open("TIMEVAL", *time_var);
        const auto& list = t_.time_list;
        std::size_t count = variable_label(*time_var).size();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i == 0 || list[i].scale != list[i - 1].scale) {
                s_.raw("TLIST(");
                s_.text(list[i].scale, read_limit::time_scale);
                s_.raw("),");
            }
            quoted(list[i].period);
            count += list[i].period.size();
            if (i + 1 == list.size()) break;
            s_.raw(",");
            if (count > line_count_limit) {
                s_.raw("\n");
                count = 0;
            }
        }
        end();
    }

    void codes(const zt_variable& v) {
        if (!has_codes(v)) return;
        // A value without a code is an empty item; the statement ends after
        // the last value that has one.
        std::size_t n = v.values.size();
        while (n > 0 && !v.values[n - 1].code) --n;
        var_open("CODES", v);
        item_list(variable_label(v).size(), n, [&](std::size_t i) -> std::optional<list_item> {
            const zt_value& value = v.values[i];
            if (!value.code) return std::nullopt;
            const int limit = i == 0 ? read_limit::first_code : read_limit::code;
            return list_item{*value.code, keyed_by_codes(v) ? std::min(limit, read_limit::key) : limit};
        });
    }

    void variable_statements() {
        for (const auto& v : t_.variables) {
            if (v.double_column == 1) {
                var_open("DOUBLECOLUMN", v);
                s_.raw("YES");
                end();
            }
        }
        for (const auto& v : t_.variables) {
            if (v.prestext != 1) {
                var_open("PRESTEXT", v);
                s_.number(v.prestext);
                end();
            }
        }
        for (const auto& v : t_.variables) {
            // A variable rebuilt by the value-set aggregation no longer has
            // the values of its domain.
            if (!v.domain.empty() && !v.aggregation_name) {
                var_open("DOMAIN", v);
                quoted(v.domain);
                end();
            }
        }
        for (const auto& v : t_.variables) {
            if (!v.variable_type.empty()) {
                var_open("VARIABLE-TYPE", v);
                quoted(v.variable_type, read_limit::variable_type);
                end();
            }
        }
        // The level statements stand also without HIERARCHIES: the reader
        // keeps them either way.
        for (const auto& v : t_.variables) {
            if (v.has_hierarchies || v.levels_open != 0) {
                var_open("HIERARCHYLEVELSOPEN", v);
                s_.number(v.levels_open);
                end();
            }
        }
        for (const auto& v : t_.variables) {
            if (v.levels > 0) {
                var_open("HIERARCHYLEVELS", v);
                s_.number(v.levels);
                end();
            }
        }
        for (const auto& v : t_.variables) {
            if (!v.level_names.empty()) {
                var_open("HIERARCHYNAMES", v);
                for (std::size_t i = 0; i < v.level_names.size(); ++i) {
                    if (i > 0) s_.raw(",");
                    quoted(v.level_names[i]);
                }
                end();
            }
        }
        for (const auto& v : t_.variables) {
            if (v.has_hierarchies && !v.hierarchy.empty()) hierarchies(v);
        }
        for (const auto& v : t_.variables) {
            if (!v.map.empty()) {
                var_open("MAP", v);
                quoted(v.map);
                end();
            }
        }
        for (const auto& v : t_.variables) {
            for (const auto& item : v.partitions) {
                var_open("PARTITIONED", v);
                quoted(item.label, read_limit::partition_label);
                s_.raw(",");
                s_.number(item.start);
                if (item.length != 0) {
                    s_.raw(",");
                    s_.number(item.length);
                }
                end();
            }
        }
        for (const auto& v : t_.variables) {
            if (v.elimination_value >= 0 && static_cast<std::size_t>(v.elimination_value) < v.values.size()) {
                var_open("ELIMINATION", v);
                quoted(v.values[static_cast<std::size_t>(v.elimination_value)].text, read_limit::value_text);
                end();
            }
            if (v.elimination == 1) {
                var_open("ELIMINATION", v);
                s_.raw("YES");
                end();
            }
        }
        // Every precision is written, also one the table's SHOWDECIMALS
        // covers: the rows of a text page and the precision of calculated
        // values still read it.
        for (const auto& v : t_.variables) {
            for (const auto& value : v.values) {
                if (value.precision > 0) {
                    value_open("PRECISION", v, value);
                    s_.number(value.precision);
                    end();
                }
            }
        }
    }

    void hierarchies(const zt_variable& v) {
        var_open("HIERARCHIES", v);
        for (std::size_t i = 0; i < v.hierarchy.size(); ++i) {
            const hierarchy_link& link = v.hierarchy[i];
            if (i > 0) s_.raw(",");
            // The reader gives the first link the parent "START" unless the
            // statement names another, which is then written.
            if (i > 0 || link.parent != "START") {
                quoted(link.parent);
                s_.raw(":");
            }
            quoted(link.child);
        }
        end();
    }

    // --- per-contents statements ---------------------------------------------

    // The statements of one contents record: KEYWORD("{cv}")= with the
    // record's name, or KEYWORD= for the table-wide record (name null).
    // Returns how many were written.
    int record_statements(const contents_info& c, const std::string* name, bool day_any, bool seas_any) {
        int written = 0;
        auto open = [&](std::string_view keyword) {
            s_.raw(keyword);
            if (name != nullptr) {
                s_.raw("(\"");
                s_.text(*name, read_limit::value_text);
                s_.raw("\")");
            }
            s_.raw("=");
            ++written;
        };
        auto letter = [&](std::string_view keyword, char field) {
            if (!is_set(field)) return;
            open(keyword);
            quoted(std::string_view(&field, 1), 1);
            end();
        };
        // Bracketed: every record gets YES or NO once one record has YES.
        // Plain: YES or NO as given, nothing when not given.
        auto yes_no = [&](std::string_view keyword, int field, bool any) {
            if (name != nullptr ? !any : (field != 1 && field != 0)) return;
            open(keyword);
            s_.raw(field == 1 ? "YES" : "NO");
            end();
        };
        auto list = [&](std::string_view keyword, const text_list& field) {
            if (field.empty()) return;
            open(keyword);
            lines(field);
            end();
        };
        if (!c.last_updated.empty()) {
            open("LAST-UPDATED");
            quoted(c.last_updated);
            end();
        }
        letter("STOCKFA", c.stockfa);
        letter("CFPRICES", c.cfprices);
        yes_no("DAYADJ", c.dayadj, day_any);
        yes_no("SEASADJ", c.seasadj, seas_any);
        if (name != nullptr && !c.units.empty()) {
            open("UNITS");
            quoted(c.units);
            end();
        }
        // The table-wide LINK stands between the units and the texts.
        if (name == nullptr) text_if_set("LINK=", t_.link);
        list("CONTACT", c.contact);
        list("REFPERIOD", c.reference_period);
        list("BASEPERIOD", c.base_period);
        return written;
    }

    // Which records still name a value of the contents variable: a later
    // VALUES statement of that variable can leave a record naming a value
    // the table no longer has, and its statements would not read back.
    std::vector<bool> records_naming_values() const {
        std::unordered_set<std::string_view> texts;
        for (const auto& v : t_.variables) {
            // A nameless variable is named "$$SORT" in the file.
            if (variable_label(v) != t_.contents_variable) continue;
            for (const auto& value : v.values) texts.insert(value.text);
        }
        std::vector<bool> live;
        live.reserve(t_.contents_list.size());
        for (const auto& c : t_.contents_list) live.push_back(c.name && texts.contains(*c.name));
        return live;
    }

    // With CONTVARIABLE the records are written one after the other, each
    // with all its statements: the reader appends a record where its value
    // is first named, so the records read back in the same order and a
    // second write gives the same bytes. A record with nothing set is named
    // by a SEASADJ NO, which sets nothing. A record without a name has no
    // value to name; only while no record has one is it written in the
    // plain form, which the reader keeps in the first record.
    void contents_statements() {
        const auto& list = t_.contents_list;
        bool named = false, day_any = false, seas_any = false;
        const std::vector<bool> live = records_naming_values();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const contents_info& c = list[i];
            if (!c.name) continue;
            named = true;
            if (!live[i]) continue;
            day_any = day_any || c.dayadj == 1;
            seas_any = seas_any || c.seasadj == 1;
        }
        if (!contvar_ || !named) {
            if (!list.empty()) {
                record_statements(list.front(), nullptr, false, false);
            } else {
                text_if_set("LINK=", t_.link);
            }
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const contents_info& c = list[i];
            if (!live[i]) continue;
            if (record_statements(c, &*c.name, day_any, seas_any) == 0) {
                s_.raw("SEASADJ(\"");
                s_.text(*c.name, read_limit::value_text);
                s_.raw("\")=NO");
                end();
            }
        }
        text_if_set("LINK=", t_.link);
    }

    // --- notes and keys -------------------------------------------------------

    void note_statements() {
        for (const auto& v : t_.variables) {
            if (!v.notex.empty()) {
                var_open("NOTEX", v);
                lines(v.notex);
                end();
            }
        }
        for (const auto& v : t_.variables) {
            if (!v.note.empty()) {
                var_open("NOTE", v);
                lines(v.note);
                end();
            }
        }
        for (const auto& v : t_.variables) {
            for (const auto& value : v.values) {
                if (!value.valuenotex.empty()) {
                    value_open("VALUENOTEX", v, value);
                    lines(value.valuenotex);
                    end();
                }
            }
        }
        for (const auto& v : t_.variables) {
            for (const auto& value : v.values) {
                if (!value.valuenote.empty()) {
                    value_open("VALUENOTE", v, value);
                    lines(value.valuenote);
                    end();
                }
            }
        }
    }

    // True when the DATA rows name the values of v by their codes (the
    // data writer's rule), so that a code is also read back as a key.
    // The modes are those set_keys_modes gives the table once it is checked.
    bool keyed_by_codes(const zt_variable& v) const {
        const std::size_t index = static_cast<std::size_t>(&v - t_.variables.data());
        if (o_.keys_option == 0 || index >= static_cast<std::size_t>(stub_count(t_))) return false;
        const auto written = [&](const zt_variable& w) { return w.keys_mode == 0 ? o_.keys_option : w.keys_mode; };
        if (written(t_.variables.front()) <= 0) return false;
        const int mode = written(v);
        return mode != 1 && (mode != 2 || v.prestext == 1);
    }

    void keys() {
        const std::size_t stubs = static_cast<std::size_t>(stub_count(t_));
        if (stubs == 0 || t_.variables.front().keys_mode <= 0) return;
        for (std::size_t i = 0; i < stubs; ++i) {
            const zt_variable& v = t_.variables[i];
            var_open("KEYS", v);
            s_.raw(v.keys_mode == 1 ? "VALUES" : "CODES");
            end();
        }
    }
};

// The KEYS modes that the output is written with.
void set_keys_modes(zt_table& table, int option) {
    if (option == 0) {
        for (auto& v : table.variables) v.keys_mode = 0;
        return;
    }
    const int stubs = stub_count(table);
    for (int i = 0; i < stubs; ++i) {
        zt_variable& v = table.variables[static_cast<std::size_t>(i)];
        if (v.keys_mode == 0) v.keys_mode = option;
    }
}

}  // namespace

write_options plain_write_options(const zt_table& table) {
    write_options o;
    o.input_ansi = table.ansi;
    return o;
}

int write_header(zt_table& table, platform::stream& out, const write_options& options) {
    text_check check{options};
    header_emitter<text_check>(check, table, options).run();
    if (check.quote || !note_texts_writable(table, options)) return header_quote_in_text;
    if (check.too_long) return header_text_too_long;
    set_keys_modes(table, options.keys_option);
    stream_sink sink{out, options, {}};
    header_emitter<stream_sink>(sink, table, options).run();
    return header_written;
}
