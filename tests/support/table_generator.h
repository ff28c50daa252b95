// A generator of valid table files for round-trip tests and fuzzing: random
// variables, values and codes, per-contents statements with and without a
// contents variable, notes, keys, markers, quoted and unquoted cells, odd
// separators, in the OEM or the ANSI code page.
//
// Every choice is drawn from `pick(n)`, which returns a number from 0 to
// n - 1 (n at most 256): a seeded engine in the tests, the fuzzer's bytes in
// the fuzz target. The file read by the header reader gives no warning.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace testing_support {

template <class Pick>
class table_generator {
public:
    explicit table_generator(Pick& pick) : pick_(pick) {}

    std::string run() {
        bool ansi = chance(2);
        std::vector<std::string> head, body;
        if (ansi) head.push_back("CHARSET=\"ANSI\";");
        build_variables();
        head.push_back("MATRIX=\"" + text(1, 10) + "\";");
        head.push_back("SUBJECT-AREA=\"" + text(1, 20) + "\";");
        head.push_back("SUBJECT-CODE=\"" + text(1, 10) + "\";");
        head.push_back("TITLE=" + lines() + ";");
        head.push_back("CONTENTS=\"" + text(1, 20) + "\";");
        head.push_back("UNITS=\"" + text(1, 10) + "x\";");
        decimals_ = pick_(5);
        head.push_back("DECIMALS=" + std::to_string(decimals_) + ";");
        if (chance(2)) head.push_back("SHOWDECIMALS=" + std::to_string(pick_(decimals_ + 1)) + ";");
        bool description = chance(3);
        if (description) head.push_back("DESCRIPTION=" + lines() + ";");
        shuffle(head, ansi ? 1 : 0);
        // DESCRIPTIONDEFAULT=YES stands after the DESCRIPTION it names.
        if (description && chance(2)) head.push_back("DESCRIPTIONDEFAULT=YES;");
        if (stubs_ > 0) head.push_back("STUB=" + names(0, stubs_) + ";");
        head.push_back("HEADING=" + names(stubs_, vars_.size()) + ";");
        for (const auto& v : vars_) head.push_back("VALUES(\"" + v.name + "\")=" + quoted_list(v.values) + ";");

        // Statements that may stand in any order after the values.
        std::vector<std::string> pool;
        for (auto& v : vars_) variable_statements(v, pool);
        contents_statements(pool, head);
        note_statements(pool);
        shuffle(pool, 0);
        // Data notes name values by the codes that the CODES statements
        // before them gave.
        for (int i = pick_(3); i > 0; --i) pool.push_back("DATANOTECELL(" + note_items(true) + ")=\"" + text(1, 3) + "\";");
        time_statements(pool);
        for (auto& s : pool) head.push_back(std::move(s));
        keys_statements(head);

        std::string file;
        for (const auto& s : head) file += s + (chance(4) ? " " : "\n");
        file += "DATA=";
        file += keyed_ ? keyed_data() : plain_data();
        file += "\n";
        // The syntax is ASCII: the whole file converts to the OEM page.
        return ansi ? file : platform::to_oem(file);
    }

private:
    struct var {
        std::string name;
        std::vector<std::string> values;
        std::vector<std::string> codes;  // empty text: no code
        int prestext = 1;
        int keys = 0;
    };

    Pick& pick_;
    std::vector<var> vars_;
    std::size_t stubs_ = 0;
    int decimals_ = 0;
    bool keyed_ = false;
    int serial_ = 0;
    const var* contents_ = nullptr;

    bool chance(int n) { return pick_(n) == 0; }

    // Letters of both code pages (those that the OEM page has), blanks and
    // a few signs: none that the statement syntax gives a meaning.
    std::string text(int min, int max) {
        static const char* const letters[] = {"a", "b", "e", "k", "n", "r", "s", "t", "z", "A", "M", "Z", "0",
                                              "1", "7", " ", "-", ".", "/", "\xE4", "\xF6", "\xFC", "\xC4",
                                              "\xD6", "\xE9", "\xE5", "\xF8", "\xE6", "\xDF", "\xC9"};
        int n = min + pick_(max - min + 1);
        std::string s;
        for (int i = 0; i < n; ++i) s += letters[pick_(static_cast<int>(std::size(letters)))];
        return s;
    }
    // A text that no other of the same kind has.
    std::string unique_text(int min, int max) { return text(min, max) + "#" + std::to_string(serial_++); }

    std::string lines() {
        int n = 1 + pick_(3);
        std::string s;
        for (int i = 0; i < n; ++i) s += (i > 0 ? "\n\"" : "\"") + text(1, 30) + "\"";
        return s;
    }

    static std::string quoted_list(const std::vector<std::string>& items) {
        std::string s;
        for (std::size_t i = 0; i < items.size(); ++i) s += (i > 0 ? "," : "") + ("\"" + items[i] + "\"");
        return s;
    }

    template <class T>
    void shuffle(std::vector<T>& items, std::size_t from) {
        for (std::size_t i = items.size(); i > from + 1; --i) {
            std::size_t j = from + static_cast<std::size_t>(pick_(static_cast<int>(i - from)));
            std::swap(items[i - 1], items[j]);
        }
    }

    void build_variables() {
        stubs_ = static_cast<std::size_t>(pick_(3));
        std::size_t heads = 1 + static_cast<std::size_t>(pick_(2));
        for (std::size_t i = 0; i < stubs_ + heads; ++i) {
            var v;
            v.name = chance(12) && i == 0 ? "$$SORT" : unique_text(1, 12);
            int n = 1 + pick_(4);
            for (int k = 0; k < n; ++k) v.values.push_back(unique_text(0, 12));
            vars_.push_back(std::move(v));
        }
    }

    std::string names(std::size_t from, std::size_t to) {
        std::vector<std::string> n;
        for (std::size_t i = from; i < to; ++i) n.push_back(vars_[i].name);
        return quoted_list(n);
    }

    std::string open(const char* keyword, const var& v) { return std::string(keyword) + "(\"" + v.name + "\")="; }
    std::string open(const char* keyword, const var& v, const std::string& value) {
        return std::string(keyword) + "(\"" + v.name + "\",\"" + value + "\")=";
    }
    const std::string& any_value(const var& v) { return v.values[static_cast<std::size_t>(pick_(static_cast<int>(v.values.size())))]; }

    void variable_statements(var& v, std::vector<std::string>& pool) {
        v.codes.assign(v.values.size(), "");
        if (chance(2)) {
            // Codes, some values without one: an empty item.
            std::string s = open("CODES", v);
            std::size_t last = 0;
            for (std::size_t k = 0; k < v.values.size(); ++k) {
                if (k == 0 || !chance(3)) {
                    v.codes[k] = "K" + std::to_string(serial_++);
                    last = k;
                }
            }
            if (chance(3)) v.codes[0].clear();
            for (std::size_t k = 0; k <= last; ++k) {
                if (k > 0) s += ",";
                if (!v.codes[k].empty()) s += "\"" + v.codes[k] + "\"";
            }
            bool any = std::any_of(v.codes.begin(), v.codes.end(), [](const std::string& c) { return !c.empty(); });
            if (any) pool.push_back(s + ";");
            if (!any) v.codes.assign(v.values.size(), "");
        }
        if (chance(4)) {
            v.prestext = pick_(4);
            pool.push_back(open("PRESTEXT", v) + std::to_string(v.prestext) + ";");
        }
        // The reader shows a variable without a first code by its texts.
        if (v.codes[0].empty()) v.prestext = 1;
        if (chance(6)) pool.push_back(open("DOMAIN", v) + "\"" + text(1, 8) + "\";");
        if (chance(6)) pool.push_back(open("MAP", v) + "\"" + text(1, 8) + "\";");
        if (chance(6)) pool.push_back(open("VARIABLE-TYPE", v) + "\"" + text(1, 8) + "\";");
        if (chance(6)) pool.push_back(open("ELIMINATION", v) + "\"" + any_value(v) + "\";");
        if (chance(8)) pool.push_back(open("ELIMINATION", v) + "YES;");
        if (chance(5)) pool.push_back(open("HIERARCHYLEVELSOPEN", v) + std::to_string(1 + pick_(3)) + ";");
        if (chance(5)) pool.push_back(open("HIERARCHYLEVELS", v) + std::to_string(1 + pick_(3)) + ";");
        if (chance(5)) pool.push_back(open("HIERARCHYNAMES", v) + "\"" + text(1, 6) + "\",\"" + text(1, 6) + "\";");
        if (chance(6) && v.values.size() > 1) {
            pool.push_back(open("HIERARCHIES", v) + "\"" + v.values[0] + "\",\"" + v.values[0] + "\":\"" +
                           v.values[1] + "\";");
        }
        if (chance(6)) pool.push_back(open("PARTITIONED", v) + "\"" + text(1, 6) + "\"," + std::to_string(pick_(5)) + ";");
        if (chance(4)) pool.push_back(open("NOTE", v) + lines() + ";");
        if (chance(6)) pool.push_back(open("NOTEX", v) + lines() + ";");
        for (const auto& value : v.values) {
            if (chance(8)) pool.push_back(open("VALUENOTE", v, value) + lines() + ";");
            if (chance(10)) pool.push_back(open("VALUENOTEX", v, value) + lines() + ";");
            if (chance(8)) pool.push_back(open("PRECISION", v, value) + std::to_string(pick_(10)) + ";");
        }
    }

    void contents_statements(std::vector<std::string>& pool, std::vector<std::string>& head) {
        static const char* const plain[] = {"LAST-UPDATED=\"%\";", "CONTACT=@;", "REFPERIOD=@;",
                                            "BASEPERIOD=@;", "STOCKFA=\"S\";", "CFPRICES=\"F\";",
                                            "DAYADJ=YES;", "SEASADJ=YES;", "SEASADJ=NO;"};
        static const char* const bracketed[] = {"LAST-UPDATED", "CONTACT", "REFPERIOD", "BASEPERIOD", "STOCKFA",
                                                "CFPRICES", "DAYADJ", "SEASADJ", "UNITS"};
        auto fill = [&](std::string s) {
            std::size_t at = s.find('%');
            if (at != std::string::npos) s.replace(at, 1, text(1, 10));
            at = s.find('@');
            if (at != std::string::npos) s.replace(at, 1, lines());
            return s;
        };
        // Plain statements, each once: the reader keeps them in the first
        // record, beside a contents variable too.
        for (const char* p : plain) {
            if (chance(5)) pool.push_back(fill(p));
        }
        if (chance(8)) pool.push_back("LINK=\"" + text(1, 10) + "\";");
        if (!chance(2)) return;
        const var& cv = vars_[static_cast<std::size_t>(pick_(static_cast<int>(vars_.size())))];
        if (cv.name == "$$SORT") return;
        contents_ = &cv;
        head.push_back("CONTVARIABLE=\"" + cv.name + "\";");
        int n = pick_(7);
        for (int i = 0; i < n; ++i) {
            int kind = pick_(9);
            std::string s = std::string(bracketed[kind]) + "(\"" + any_value(cv) + "\")=";
            switch (kind) {
            case 0: case 8: s += "\"" + text(1, 10) + "\""; break;
            case 1: case 2: case 3: s += lines(); break;
            case 4: s += "\"A\""; break;
            case 5: s += "\"C\""; break;
            default: s += chance(2) ? "YES" : "NO"; break;
            }
            pool.push_back(s + ";");
        }
    }

    // A value named in a note: "*" or one of the variable's values, by text
    // or, for data notes, by code where the value has one.
    std::string note_items(bool by_code) {
        std::string s;
        for (std::size_t i = 0; i < vars_.size(); ++i) {
            const var& v = vars_[i];
            std::string item = "*";
            if (!chance(3)) {
                std::size_t k = static_cast<std::size_t>(pick_(static_cast<int>(v.values.size())));
                item = by_code && !v.codes[k].empty() ? v.codes[k] : v.values[k];
            }
            s += (i > 0 ? ", \"" : "\"") + item + "\"";
        }
        return s;
    }

    void note_statements(std::vector<std::string>& pool) {
        if (chance(4)) pool.push_back("NOTE=" + lines() + ";");
        if (chance(6)) pool.push_back("NOTEX=" + lines() + ";");
        int n = pick_(4);
        for (int i = 0; i < n; ++i) {
            std::string note = text(1, 70);
            if (chance(3)) note += " " + text(40, 90);
            pool.push_back((chance(2) ? "CELLNOTE(" : "CELLNOTEX(") + note_items(false) + ")=\"" + note + "\";");
        }
        for (int k = 1; k <= 6; ++k) {
            if (chance(10)) pool.push_back("DATASYMBOL" + std::to_string(k) + "=\"" + text(1, 5) + "\";");
        }
        if (chance(10)) pool.push_back("DATASYMBOLNIL=\"" + text(1, 5) + "\";");
    }

    // A time variable: its periods, and now and then a later VALUES that
    // replaces them, which leaves the time list stale.
    void time_statements(std::vector<std::string>& pool) {
        if (!chance(4)) return;
        var& v = vars_.back();
        // Statements that named the old values are dropped with them by the
        // reader; the contents records keep their names, so the contents
        // variable keeps its values.
        if (v.name == "$$SORT" || &v == contents_) return;
        int first = 1990 + pick_(30);
        std::string list = "TLIST(A1)";
        for (std::size_t k = 0; k < v.values.size(); ++k) {
            v.values[k] = std::to_string(first + static_cast<int>(k));
            list += ",\"" + v.values[k] + "\"";
        }
        v.codes.assign(v.values.size(), "");
        v.prestext = 1;
        pool.push_back("VALUES(\"" + v.name + "\")=" + quoted_list(v.values) + ";");
        pool.push_back("TIMEVAL(\"" + v.name + "\")=" + list + ";");
        if (chance(3)) {
            for (auto& value : v.values) value = unique_text(1, 8);
            pool.push_back("VALUES(\"" + v.name + "\")=" + quoted_list(v.values) + ";");
        }
    }

    void keys_statements(std::vector<std::string>& head) {
        if (stubs_ == 0 || !chance(3)) return;
        keyed_ = true;
        for (std::size_t i = 0; i < stubs_; ++i) {
            vars_[i].keys = 1 + pick_(2);
            head.push_back(open("KEYS", vars_[i]) + (vars_[i].keys == 1 ? "VALUES;" : "CODES;"));
        }
    }

    std::string cell() {
        static const char* const symbols[] = {"\".\"", "\"..\"", "\"...\"", "\"....\"", "\".....\"", "\"......\"",
                                              "\".......\"", "\"-\"", "\"\"", "\"x\"", "\"\"..\"\"", "\"\"*x",
                                              "\"\".\"\""};
        switch (pick_(6)) {
        case 0: return symbols[pick_(static_cast<int>(std::size(symbols)))];
        case 1: return std::to_string(pick_(200) - 100) + "." + std::to_string(pick_(100));
        case 2: return "-" + std::to_string(pick_(256)) + (chance(2) ? "e2" : "");
        default: return std::to_string(pick_(256) * pick_(256));
        }
    }
    // A line end alone does not end a cell token: it always follows one
    // that does.
    std::string separator() {
        static const char* const separators[] = {" ", " ", ",", ";", ",\n", "\t", " \n", ", ", ";\n"};
        return separators[pick_(static_cast<int>(std::size(separators)))];
    }

    std::string plain_data() {
        std::size_t cells = 1;
        for (const auto& v : vars_) cells *= v.values.size();
        // Separators right after DATA= are passed over.
        std::string s = chance(3) ? separator() : "\n";
        for (std::size_t i = 0; i < cells; ++i) s += cell() + (i + 1 == cells ? ";" : separator());
        if (chance(6)) s += " 1 2;";  // tokens after the last cell are not read
        return s;
    }

    // Keys as the reader looks them up: VALUES by text; CODES by the code
    // while the texts are shown plain and the value has one.
    std::string key(const var& v, std::size_t k) {
        bool by_code = v.keys == 2 && v.prestext == 1 && !v.codes[k].empty();
        return "\"" + (by_code ? v.codes[k] : v.values[k]) + "\",";
    }

    std::string keyed_data() {
        std::size_t rows = 1, row_length = 1;
        for (std::size_t i = 0; i < vars_.size(); ++i) (i < stubs_ ? rows : row_length) *= vars_[i].values.size();
        std::vector<std::size_t> order;
        for (std::size_t r = 0; r < rows; ++r) {
            if (!chance(5)) order.push_back(r);
        }
        if (order.empty()) order.push_back(0);
        shuffle(order, 0);
        std::string s = " ";
        for (std::size_t n = 0; n < order.size(); ++n) {
            s += "\n";
            std::size_t r = order[n], below = rows;
            for (std::size_t i = 0; i < stubs_; ++i) {
                below /= vars_[i].values.size();
                s += key(vars_[i], r / below % vars_[i].values.size());
            }
            for (std::size_t c = 0; c < row_length; ++c) {
                s += cell() + (c + 1 == row_length ? (n + 1 == order.size() ? ";" : " ") : (chance(3) ? "," : " "));
            }
        }
        return s;
    }
};

template <class Pick>
std::string generate_table(Pick& pick) {
    return table_generator<Pick>(pick).run();
}

}  // namespace testing_support
