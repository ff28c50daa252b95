/*
 * Reads the cell-note, CELLNOTEX and data-note statements and the contents keywords of a table
 * file into a zt_table, and keeps its parallel note lists in step. A note statement names one
 * value per variable, or "*", through read_items, then a long text. The text is appended to a
 * table-level list and each variable gets a link at the same index, so the k-th link of every
 * variable belongs to the k-th text. Data notes also derive datanote_cells records and
 * datanote_mark flags; normalize_note_links, drop_cellnote and drop_datanote restore the sizes. A
 * value_lookup, when given, replaces the linear searches by text or code.
 */
#include "core/reader/note_readers.h"

#include "core/reader/keywords.h"
#include "core/reader/read_limits.h"

namespace {

// Reads the value items of a cell-note or data-note statement, one per
// variable of the chain, and the "=" after them. `find` maps an item to a
// value index (no_index for "*") or returns false. Returns 0 with the links
// filled, 1 when the statement ended early with ";", or 100.
template <class Find>
int read_items(platform::stream& in, const zt_table& table, int max_chars, std::vector<int>& links, Find find) {
    // On a return of 0, links holds exactly one entry per variable, in variable order.
    links.clear();
    std::string token;
    std::size_t n = table.variables.size();
    // A table without variables has no chain to read, so the statement is refused.
    if (n == 0) return tok_error;
    for (std::size_t i = 0; i < n; ++i) {
        int r = read_quoted(in, token, max_chars);
        bool last = i + 1 == n;
        if (r == tok_semicolon) return 1;
        // Only the last item may end with ")", which read_quoted stores after the text and
        // pop_back removes; every earlier item needs "," or a line end. With two variables,
        // "a","b") is accepted, while "a") and "a","b"; are not.
        if (r == tok_paren) {
            if (!last) return tok_error;
            token.pop_back();
        } else if (r != tok_comma && r != tok_line_end) {
            return tok_error;
        } else if (last) {
            return tok_error;
        }
        // "*" keeps no_index, which stands for every value of that variable.
        int value = no_index;
        if (token != "*" && !find(table.variables[i], token, value)) return tok_error;
        links.push_back(value);
    }
    // Consumes the character after ")", the "=" of the statement, so read_longtext starts at the
    // text.
    in.get();  // the "="
    return 0;
}

// x selects the CELLNOTEX lists over the CELLNOTE ones. Without a lookup, the first value whose
// text matches is linked. The text is read before anything is appended, so a failure leaves the
// table unchanged.
int read_note(platform::stream& in, zt_table& table, bool x, value_lookup* lookup) {
    std::vector<int> links;
    int r = read_items(in, table, read_limit::value_text, links, [&](const zt_variable& v, const std::string& token, int& value) {
        if (lookup != nullptr) {
            value = lookup->by_text(table, static_cast<int>(&v - table.variables.data()), token);
            return value != no_index;
        }
        for (std::size_t i = 0; i < v.values.size(); ++i) {
            if (v.values[i].text == token) {
                value = static_cast<int>(i);
                return true;
            }
        }
        return false;
    });
    if (r == 1) return 0;  // ended early: nothing is added
    if (r != 0) return r;
    std::string text;
    r = read_longtext(in, text);
    if (r != 0) return r;
    // One link per variable is pushed, keeping every link list as long as the text list.
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        auto& list = x ? table.variables[i].cellnotex_links : table.variables[i].cellnote_links;
        list.push_back(cellnote_link{links[i]});
    }
    (x ? table.cellnotex_texts : table.cellnote_texts).push_back(std::move(text));
    return 0;
}

// Appends the records of data-note statement s, one per variable, from the
// links: the flags of the value named (or of every value), the symbol in
// the last record.
void append_datanote_records(zt_table& table, std::size_t s) {
    std::size_t n = table.variables.size();
    for (std::size_t i = 0; i < n; ++i) {
        zt_variable& v = table.variables[i];
        datanote_cell rec;
        rec.position = static_cast<int>(i);
        rec.value_count = static_cast<int>(v.values.size());
        rec.flags.assign(v.values.size(), 0);
        // A statement beyond a variable's links counts as "*".
        int value = s < v.datanote_links.size() ? v.datanote_links[s].value : no_index;
        if (value == no_index) {
            std::fill(rec.flags.begin(), rec.flags.end(), 1);
            for (auto& val : v.values) val.datanote_mark = 1;
        } else if (static_cast<std::size_t>(value) < v.values.size()) {
            rec.flags[static_cast<std::size_t>(value)] = 1;
            v.values[static_cast<std::size_t>(value)].datanote_mark = 1;
        }
        // Only the last record of the statement carries the symbol, cut to 20 characters. With 3
        // variables, statement s yields three records, and only the third has a symbol.
        if (i + 1 == n && s < table.datanote_symbols.size()) {
            rec.symbol = table.datanote_symbols[s].substr(0, 20);
        }
        table.datanote_cells.push_back(std::move(rec));
    }
}

// The marks are cleared first because append_datanote_records only sets them, so marks of dropped
// statements would otherwise remain.
void rebuild_datanote_records(zt_table& table) {
    table.datanote_cells.clear();
    for (auto& v : table.variables) {
        for (auto& val : v.values) val.datanote_mark = 0;
    }
    for (std::size_t s = 0; s < table.datanote_symbols.size(); ++s) append_datanote_records(table, s);
}

}  // namespace

int read_cellnotex(platform::stream& in, zt_table& table, value_lookup* lookup) {
    return read_note(in, table, true, lookup);
}
int read_cellnote(platform::stream& in, zt_table& table, value_lookup* lookup) {
    return read_note(in, table, false, lookup);
}

// Items may be up to read_limit::code characters long. A value that has a code is matched by its
// code alone, never by its text.
int read_datanotecell(platform::stream& file, zt_table& table, value_lookup* lookup) {
    std::vector<int> links;
    // Values with a code are named by their code, the others by their text.
    int r = read_items(file, table, read_limit::code, links, [&](const zt_variable& v, const std::string& token, int& value) {
        if (lookup != nullptr) {
            value = lookup->by_code_or_text(table, static_cast<int>(&v - table.variables.data()), token);
            return value != no_index;
        }
        for (std::size_t i = 0; i < v.values.size(); ++i) {
            const zt_value& val = v.values[i];
            if (val.code ? *val.code == token : val.text == token) {
                value = static_cast<int>(i);
                return true;
            }
        }
        return false;
    });
    // A statement that ends before its last variable adds nothing: every
    // statement kept names every variable.
    if (r == 1) return 0;
    if (r != 0) return r;
    std::string symbol;
    r = read_longtext(file, symbol);
    if (r != 0) return r;
    for (std::size_t i = 0; i < table.variables.size(); ++i) {
        table.variables[i].datanote_links.push_back(cellnote_link{links[i]});
    }
    table.datanote_symbols.push_back(std::move(symbol));
    // Records are appended per statement, so datanote_cells holds one record per variable for each
    // symbol.
    append_datanote_records(table, table.datanote_symbols.size() - 1);
    return 0;
}

// Pads or cuts each variable's link lists to the number of texts; added links are default
// cellnote_link values. The records are rebuilt when a data-note link list changed size or their
// count is off: 2 symbols and 3 variables need 6 records.
void normalize_note_links(zt_table& table) {
    std::size_t nx = table.cellnotex_texts.size();
    std::size_t nc = table.cellnote_texts.size();
    std::size_t nd = table.datanote_symbols.size();
    bool rebuild = false;
    for (auto& v : table.variables) {
        v.cellnotex_links.resize(nx);
        v.cellnote_links.resize(nc);
        if (v.datanote_links.size() != nd) rebuild = true;
        v.datanote_links.resize(nd);
    }
    if (rebuild || table.datanote_cells.size() != nd * table.variables.size()) rebuild_datanote_records(table);
}

// Erasing index k from the texts and from every variable's links shifts later notes down together;
// a list too short to hold k is left as it is.
void drop_cellnote(zt_table& table, bool x, std::size_t k) {
    auto& texts = x ? table.cellnotex_texts : table.cellnote_texts;
    if (k < texts.size()) texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(k));
    for (auto& v : table.variables) {
        auto& links = x ? v.cellnotex_links : v.cellnote_links;
        if (k < links.size()) links.erase(links.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// The records are rebuilt because their positions follow the statement index.
void drop_datanote(zt_table& table, std::size_t k) {
    auto& symbols = table.datanote_symbols;
    if (k < symbols.size()) symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(k));
    for (auto& v : table.variables) {
        if (k < v.datanote_links.size()) v.datanote_links.erase(v.datanote_links.begin() + static_cast<std::ptrdiff_t>(k));
    }
    rebuild_datanote_records(table);
}

// kind picks the field: 1 base period, 3 contact, 5 reference period (text lists), 4 last updated,
// 9 units, 2 CFPRICES, 7 STOCKFA, 6 SEASADJ, 8 DAYADJ.
int read_contents_keyword(platform::stream& file, zt_table& table, int kind, value_lookup* lookup) {
    // The record is named by a value text of the contents variable.
    std::string value;
    int r = read_quoted(file, value, read_limit::value_text);
    // The value must be closed by ")"; a ";" becomes a syntax error and other codes are passed on.
    if (r != tok_paren) return r == 0 ? tok_error : r;
    value.pop_back();
    int variable = find_variable(table, table.contents_variable);
    // Fails when no contents variable is named or it names no variable of the table.
    if (table.contents_variable.empty() || variable == no_index) return tok_error;
    bool known = false;
    if (lookup != nullptr) {
        known = lookup->by_text(table, variable, value) != no_index;
    } else {
        for (const auto& val : table.variables[static_cast<std::size_t>(variable)].values) {
            known = known || val.text == value;
        }
    }
    if (!known) return tok_error;

    auto& list = table.contents_list;
    // An unnamed first record is claimed by the first value met; later values reuse the record of
    // the same name or append a new one.
    if (list.empty()) list.emplace_back();
    contents_info* record = nullptr;
    if (!list.front().name) {
        list.front().name = value;
        record = &list.front();
    } else {
        for (auto& c : list) {
            if (c.name && *c.name == value) {
                record = &c;
                break;
            }
        }
        if (record == nullptr) {
            contents_info fresh;
            fresh.name = value;
            list.push_back(std::move(fresh));
            record = &list.back();
        }
    }
    file.get();  // the "="

    switch (kind) {
    case 1:
    case 3:
    case 5: {
        text_list& target = kind == 1 ? record->base_period : kind == 3 ? record->contact : record->reference_period;
        if (read_text_list(file, target) != 0) {
            // A list that fails is emptied rather than kept partly read.
            target.clear();
            return tok_error;
        }
        return 0;
    }
    case 4:
    case 9: {
        std::string text;
        r = read_quoted(file, text, read_limit::text);
        if (r != tok_semicolon) return r == 0 ? tok_error : r;
        (kind == 4 ? record->last_updated : record->units) = std::move(text);
        return 0;
    }
    case 2:
    case 7: {
        std::string text;
        // Only the first character that is no blank or quote counts, with ASCII letters
        // uppercased: " fixed" gives 'F'.
        r = read_quoted(file, text, 99);
        if (r != tok_semicolon) return r == 0 ? tok_error : r;
        std::size_t i = text.find_first_not_of(" \t\r\n\"");
        if (i == std::string::npos) return tok_error;
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        bool ok = kind == 2 ? (c == 'C' || c == 'F') : (c == 'S' || c == 'F' || c == 'A');
        if (!ok) return tok_error;
        (kind == 2 ? record->cfprices : record->stockfa) = c;
        return 0;
    }
    case 6:
    case 8: {
        // The Y/N answer is read unquoted after skipping blanks. Y sets the flag, N leaves the
        // field as it was, and any other character is an error.
        int c = file.get();
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = file.get();
        if (c == 'Y' || c == 'y') {
            (kind == 6 ? record->seasadj : record->dayadj) = 1;
            return 0;
        }
        return (c == 'N' || c == 'n') ? 0 : tok_error;
    }
    default:
        return tok_error;
    }
}
