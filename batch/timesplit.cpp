#include "batch/timesplit.h"
#include "core/codes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "batch/codes.h"
#include "batch/ini_query.h"
#include "batch/xml_tags.h"
#include "core/contents.h"
#include "core/reader/datablock.h"
#include "core/tablecopy.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "core/table.h"
#include "platform/atomic_output.h"
#include "platform/file_failure.h"
#include "platform/c_text.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/stream.h"

namespace {

constexpr int file_error = code::file_error;

struct statement {
    std::string text;      // up to and including the ';' that ends it
    std::string line_end;  // the line end that follows it, when one does
    bool data = false;     // the DATA block begins here ("DATA=" read)
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    return s.substr(i);
}

// Reads the next statement. A ';' inside double quotes belongs to the text
// it stands in, so a note holding one is copied whole and never mistaken
// for two statements. A statement owns only the line end right after it.
// Returns false at the end of the input with nothing read.
bool next_statement(platform::stream& in, statement& st) {
    st.text.clear();
    st.line_end.clear();
    st.data = false;
    bool quoted = false;
    int c;
    while ((c = in.get()) != platform::end_of_file) {
        st.text.push_back(static_cast<char>(c));
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            break;
        } else if (c == '=' && !quoted && trimmed(st.text) == "DATA=") {
            st.data = true;
            return true;
        }
    }
    if (st.text.empty()) return false;
    c = in.get();
    if (c == '\r') {
        st.line_end.push_back('\r');
        c = in.get();
    }
    if (c == '\n') {
        st.line_end.push_back('\n');
    } else if (c != platform::end_of_file) {
        in.unget(c);
    }
    return true;
}

// The keyword of a statement: its text up to "(", "[" or "=".
std::string_view keyword_of(std::string_view text) {
    text = trimmed(text);
    std::size_t end = text.find_first_of("([=");
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// The first quoted argument of a statement such as KEYWORD("name",...) or
// KEYWORD[xx]("name"); empty when the statement has no argument list.
bool first_argument(std::string_view text, std::string& name) {
    text = trimmed(text);
    std::size_t at = text.find_first_of("([=");
    if (at == std::string_view::npos || text[at] == '=') return false;
    if (text[at] == '[') {
        at = text.find(']', at);
        if (at == std::string_view::npos || at + 1 >= text.size() || text[at + 1] != '(') return false;
        ++at;
    }
    if (at + 1 >= text.size() || text[at + 1] != '"') return false;
    std::size_t close = text.find('"', at + 2);
    if (close == std::string_view::npos) return false;
    name.assign(text.substr(at + 2, close - at - 2));
    return true;
}

// Replaces the quoted name in a STUB or HEADING statement by the two new
// names; false when the statement does not name it.
bool rename_in_list(std::string& text, const std::string& name, const std::string& replacement) {
    std::size_t pos = text.find('=');
    while (pos != std::string::npos) {
        std::size_t open = text.find('"', pos + 1);
        if (open == std::string::npos) return false;
        std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos) return false;
        if (std::string_view(text).substr(open + 1, close - open - 1) == name) {
            text.replace(open, close - open + 1, replacement);
            return true;
        }
        pos = close;
    }
    return false;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool holds_quote(std::string_view s) { return s.find('"') != std::string_view::npos; }

}  // namespace

namespace {

// A quote in a name or text would end the quoted item early and the header
// would read back differently or not at all; the split table is written
// here, statement by statement, so a name or text longer than the reader
// keeps of it would come back cut. 0 or the check code.
int check_texts(const time_split_settings& s) {
    bool quote = holds_quote(s.variable) || holds_quote(s.first_year) || holds_quote(s.year_name) ||
                 holds_quote(s.period_name);
    for (const std::string& t : s.period_texts) quote = quote || holds_quote(t);
    if (quote) return batch_code::text_holds_quote;
    auto longer = [](const std::string& text, int limit) { return text.size() > static_cast<std::size_t>(limit); };
    bool too_long = longer(s.year_name, read_limit::text) || longer(s.period_name, read_limit::text) ||
                    longer(s.first_year, read_limit::value_text);
    for (const std::string& t : s.period_texts) too_long = too_long || longer(t, read_limit::value_text);
    if (too_long) return batch_code::value_too_long;
    return 0;
}

// What the input's header tells the split.
struct input_facts {
    int ansi = 0;  // 0: the input is written in the OEM code page
    bool keyed = false;
    std::int64_t cells = 0;
};

// Reads the input's header: its time variable must have whole years of the
// settings' periods. 0, the reader's code or the check code.
int read_input_facts(const std::string& in, const time_split_settings& s, input_facts& facts) {
    platform::stream_ptr file;
    zt_table table = new_table();
    if (int code = open_and_read_header(in, file, table); code != 0) return code;
    facts.ansi = table.ansi;
    facts.keyed = !table.variables.empty() && table.variables.front().input_keys_mode > 0;
    facts.cells = count_cells(table);
    int v = find_variable(table, s.variable);
    if (v == no_index) return batch_code::time_variable_missing;
    // The per-contents statements name values of the contents variable:
    // split in two, it would leave them naming none.
    if (is_contents_variable(table, s.variable)) return batch_code::time_variable_is_contents;
    const int per_year = s.quarters ? 4 : 12;
    // The new variables must describe exactly the cells of the DATA block:
    // whole years of the time variable's periods.
    if (s.periods != table.variables[static_cast<std::size_t>(v)].value_count || s.periods < per_year ||
        s.periods % per_year != 0)
        return batch_code::periods_not_whole_years;
    return 0;
}

// The settings in the code page of an input that is not in ANSI.
void to_oem(time_split_settings& s) {
    s.variable = platform::to_oem(s.variable);
    s.first_year = platform::to_oem(s.first_year);
    s.year_name = platform::to_oem(s.year_name);
    s.period_name = platform::to_oem(s.period_name);
    for (std::string& t : s.period_texts) t = platform::to_oem(t);
}

// What the split writes in place of the time variable: the two names, and
// the value lists of the years and of the periods.
struct split_lists {
    std::string names;
    std::string years;
    std::string periods;
};

split_lists lists_of(const time_split_settings& s) {
    split_lists l;
    const int years = s.periods / (s.quarters ? 4 : 12);
    l.years = quoted(s.first_year);
    const int first = c_number(s.first_year);
    for (int k = 1; k < years; ++k) l.years += "," + quoted(std::to_string(first + k));
    for (const std::string& t : s.period_texts) {
        if (!l.periods.empty()) l.periods += ",";
        l.periods += quoted(t);
    }
    l.names = quoted(s.year_name) + "," + quoted(s.period_name);
    return l;
}

// Copies the DATA block after its "DATA=" as it stands: the split table
// would carry a cell that the loader refuses into its own DATA block. 0, or
// the loader's code for a NUL byte, a short block or a cell that is no
// finite number.
int copy_data_block(platform::stream& input, platform::stream& output, const input_facts& facts) {
    copied_cells_check check(facts.keyed, facts.cells);
    char buffer[1 << 16];
    std::size_t n = 0;
    int c;
    while ((c = input.get()) != platform::end_of_file) {
        // A table file holds no NUL byte.
        if (c == 0) return load_code::nul_byte;
        buffer[n++] = static_cast<char>(c);
        if (n == sizeof buffer) {
            check.see(std::string_view(buffer, n));
            output.write(std::string_view(buffer, n));
            n = 0;
        }
    }
    check.see(std::string_view(buffer, n));
    output.write(std::string_view(buffer, n));
    return check.code();
}

// Writes the statements of the input with the time variable split, then
// its DATA block. 0 or the code of the DATA block.
int write_split(platform::stream& input, platform::stream& output, const time_split_settings& s,
                const input_facts& facts) {
    const split_lists lists = lists_of(s);
    bool renamed = false;
    statement st;
    std::string argument;
    while (next_statement(input, st)) {
        if (st.data) {
            output.write(st.text);
            return copy_data_block(input, output, facts);
        }
        const std::string_view key = keyword_of(st.text);
        const std::string line_end = st.line_end.empty() ? std::string("\r\n") : st.line_end;
        if ((key == "STUB" || key == "HEADING") && !renamed) {
            renamed = rename_in_list(st.text, s.variable, lists.names);
        } else if ((key == "VALUES" || key == "CODES") && first_argument(st.text, argument) &&
                   argument == s.variable) {
            const std::string k(key);
            output.write(k + "(" + quoted(s.year_name) + ")=" + lists.years + ";" + line_end);
            output.write(k + "(" + quoted(s.period_name) + ")=" + lists.periods + ";" + line_end);
            continue;
        } else if (key == "CELLNOTE" || key == "CELLNOTEX" || key == "DATANOTECELL") {
            // These name one value of every variable, the time variable's
            // among them, and would name values that no longer exist.
            continue;
        } else if (first_argument(st.text, argument) && argument == s.variable) {
            // Whatever else describes the time variable (TIMEVAL, PRECISION,
            // ELIMINATION, DOMAIN, MAP, value notes ...) would describe a
            // variable the split table does not have.
            continue;
        }
        output.write(st.text);
        output.write(st.line_end);
    }
    return 0;
}

// The split table must read: its header is read back, and its DATA block
// read through (one short of its last cell would read as zeros). 0 or the
// reader's code.
int read_back(const std::string& path) {
    platform::stream_ptr written;
    zt_table table = new_table();
    int code = open_and_read_header(path, written, table, platform::file_role::output);
    if (code == 0) code = read_block_through(table, *written);
    return code;
}

}  // namespace

int split_time_file(const std::string& in, const std::string& out, const time_split_settings& given) {
    if (int code = check_texts(given); code != 0) return code;
    input_facts facts;
    if (int code = read_input_facts(in, given, facts); code != 0) return code;
    time_split_settings s = given;
    if (facts.ansi == 0) to_oem(s);

    platform::stream_ptr input = platform::stream::open(in, "rb");
    if (!input) {
        platform::note_file_failure(platform::file_role::input, in, errno);
        return file_error;
    }
    // No half-written table is ever found under the output's name.
    platform::atomic_output_ptr file = platform::atomic_output::create(out, "wb");
    if (!file) {
        platform::note_file_failure(platform::file_role::output, out, errno);
        return file_error;
    }
    if (int code = write_split(*input, file->out(), s, facts); code != 0) return code;
    input.reset();
    if (!file->seal()) return file_error;
    if (int code = read_back(file->written_path()); code != 0) return code;
    return file->commit() ? 0 : file_error;
}

int splittimesXml(xml_tags& tags, const std::string& function, const std::string& in, const std::string& out) {
    const time_split_settings s = read_time_split_step(tags, function);
    if (tags.malformed()) return batch_code::malformed_xml_query;
    return split_time_file(in, out, s);
}

extern "C" int splittimes(const char* query_path) {
    return c_guarded(code::no_memory, file_error, [&]() -> int {
        ini_query q;
        q.path = c_text(query_path);
        const std::string function = read_text(q, "Query", "Function", 100);
        const std::string in = read_text(q, "Files", "Infile", 1000);
        const std::string out = read_text(q, "Files", "Outfile", 1000);
        time_split_settings s = read_time_split_settings(q, function);
        if (q.failure != 0) return q.failure;
        return split_time_file(in, out, s);
    });
}
