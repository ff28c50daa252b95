// docs/queries.md against the rows that zenrun runs: every function of
// the INI and XML dispatch has its section, the section of an export names
// every INI key and XML option element that the export's row reads, the
// minimal query of every section runs, and what the document says of a
// limit, a file's fields and the options of XML steps is what zenrun does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch/dispatch.h"
#include "batch/operation_registration.h"
#include "batch/xml_query.h"
#include "exports/frame/registration.h"
#include "support/dbf_readers.h"
#include "support/test_support.h"
#include "support/tool_support.h"

namespace {

namespace fs = std::filesystem;

// A function's section: from its heading ("### " and the function's names
// in backticks) to the next heading of that level or above.
struct doc_section {
    std::string heading;
    std::string body;
};

std::vector<doc_section> function_sections(const std::string& text) {
    std::vector<doc_section> sections;
    std::size_t at = 0;
    bool in_section = false;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (line.starts_with("#") && !line.starts_with("####")) {
            in_section = line.starts_with("### ");
            if (in_section) sections.push_back({std::string(line), {}});
        } else if (in_section) {
            sections.back().body.append(line).append("\n");
        }
        at = end + 1;
    }
    return sections;
}

const std::vector<doc_section>& reference() {
    static const std::vector<doc_section> sections =
        function_sections(testing_support::read_bytes(ZEN_SOURCE_DIR "/docs/queries.md"));
    return sections;
}

// The section whose heading names the function; null for none.
const doc_section* section_of(std::string_view function) {
    const std::string named = "`" + std::string(function) + "`";
    for (const doc_section& s : reference()) {
        if (s.heading.find(named) != std::string::npos) return &s;
    }
    return nullptr;
}

// The keys a shared setting reads, as the document names them.
std::vector<std::string> keys_of(const ini_source& from) {
    const std::string section(from.section), key(from.key);
    switch (from.how) {
        case key_read::text:
        case key_read::number:
        case key_read::setting: return {"[" + section + "] " + key};
        case key_read::value_list: return {"[" + section + "] Value1"};
        case key_read::infile: return {"[Files] Infile"};
        case key_read::outfile: return {"[Files] Outfile"};
        case key_read::symbols: return {"[Data] Symbol1", "Symbolnil"};
        case key_read::label_ini: return {"[Files] textfile"};
        case key_read::rounding: return {"[Data] rounding"};
        case key_read::decimal_point: return {"[Data] decimalpoint"};
        case key_read::delimiter: return {"[Data] delim"};
        case key_read::title_words: return {"[Texts] Text1"};
        case key_read::query_path:
        case key_read::zero:
        case key_read::empty_text: break;
        // A row's own reader names the key it reads (the first of a family
        // such as Text1 or ARR1).
        case key_read::custom:
            if (!from.key.empty()) return {"[" + section + "] " + key};
            break;
    }
    return {};
}

// True when the section's text names what: as written, or, for a key
// "[Section] Key", on a row of its key table that begins with the section
// and lists the key among a family ("[Query] Newvalue1, Newvalue2, ..").
bool names(const doc_section& s, const std::string& what) {
    if (s.body.find(what) != std::string::npos) return true;
    if (!what.starts_with("[")) return false;
    const std::size_t close = what.find("] ");
    if (close == std::string::npos) return false;
    const std::string row_start = "| " + what.substr(0, close + 2), key = what.substr(close + 2);
    for (const std::string& line : testing_support::split_on(s.body, '\n')) {
        if (line.starts_with(row_start) && line.find(key) != std::string::npos) return true;
    }
    return false;
}

// The function has its section, and the section names every one of what.
void expect_documented(std::string_view function, const std::vector<std::string>& what) {
    SCOPED_TRACE(std::string(function));
    const doc_section* s = section_of(function);
    ASSERT_NE(s, nullptr) << "docs/queries.md has no section headed with `" << function << "`";
    for (const std::string& name : what) {
        EXPECT_TRUE(names(*s, name)) << s->heading << " does not name " << name;
    }
}

TEST(QueryReference, EveryExportFunctionNamesWhatItsRowReads) {
    for (const export_registration* r : export_registrations()) {
        // The section names the exported function, as zenconv.h does.
        std::vector<std::string> keys{"`" + std::string(r->export_name) + "`"}, elements;
        for (const export_arg& arg : r->args) {
            for (std::string& k : keys_of(arg.ini)) keys.push_back(std::move(k));
            if (arg.step.how == step_read::option) elements.emplace_back(arg.step.element);
        }
        for (std::string_view f : r->functions) expect_documented(f, keys);
        for (std::string_view step : r->steps) expect_documented(step, elements);
    }
}

TEST(QueryReference, EveryBatchFunctionNamesWhatItsRowReads) {
    for (const operation_registration& r : operation_registrations()) {
        std::vector<std::string> keys{"`" + std::string(r.export_name) + "`"}, elements;
        for (const export_arg& arg : r.args) {
            for (std::string& k : keys_of(arg.ini)) keys.push_back(std::move(k));
            if (arg.step.how == step_read::option && !arg.step.element.empty()) {
                elements.emplace_back(arg.step.element);
            }
        }
        for (std::string_view option : r.step_options) elements.emplace_back(option);
        // The keys that a row's own reader reads besides the arguments',
        // and the elements of a step that reads its own settings.
        for (const operation_key& key : r.keys) {
            for (std::string& k : keys_of(key.ini)) keys.push_back(std::move(k));
            if (!key.element.empty()) elements.emplace_back(key.element);
        }
        for (std::string_view f : r.functions) expect_documented(f, keys);
        for (std::string_view step : r.steps) expect_documented(step, elements);
    }
}

// Every function of either dispatch has its section, and every name that
// a section's heading gives is a function of one of them.
TEST(QueryReference, EveryDispatchedFunctionHasItsSection) {
    std::vector<std::string> names;
    for (const dispatch_row& row : dispatch_table()) {
        for (const std::string& f : row.functions) names.push_back(f);
    }
    for (const xml_row& row : xml_dispatch_table()) {
        for (std::string_view f : row.functions) names.emplace_back(f);
    }
    for (const std::string& f : names) expect_documented(f, {});
    ASSERT_FALSE(reference().empty());
    for (const doc_section& s : reference()) {
        // The pieces at odd places between the backticks are the names.
        const std::vector<std::string> pieces = testing_support::split_on(s.heading, '`');
        ASSERT_EQ(pieces.size() % 2, 1u) << s.heading;
        for (std::size_t i = 1; i < pieces.size(); i += 2) {
            EXPECT_TRUE(std::find(names.begin(), names.end(), pieces[i]) != names.end())
                << s.heading << " names " << pieces[i] << ", which no row offers";
        }
    }
}

// Runs the query text (an INI query, or an XML query when name ends in
// .xml) in dir; the exit code's low eight bits.
int run_in(const std::string& dir, const std::string& name, const std::string& text) {
    const char* program = std::getenv("ZEN_ZENRUN");
    EXPECT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    if (program == nullptr) return -1;
    testing_support::write_bytes(dir + "/" + name, text);
    std::string said;
    return testing_support::run_command("cd '" + dir + "' && '" + program + "' '" + name + "' 2>/dev/null", said);
}

std::string examples_copy(const std::string& name) {
    const std::string dir = testing_support::scratch_dir(name);
    for (const fs::directory_entry& e : fs::directory_iterator(ZEN_EXAMPLES)) {
        if (e.is_regular_file()) fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
    }
    return dir;
}

// The text after `from` in the document's text, up to `to` (empty when
// from is not there).
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return {};
    const std::size_t start = at + from.size();
    return text.substr(start, text.find(to, start) - start);
}

// The names in backticks of a text, in order.
std::vector<std::string> backticked(const std::string& text) {
    std::vector<std::string> names;
    const std::vector<std::string> pieces = testing_support::split_on(text, '`');
    for (std::size_t i = 1; i < pieces.size(); i += 2) names.push_back(pieces[i]);
    return names;
}

// The minimal query that ends a section, an indented block from its
// [Files] line on; empty for none.
std::string minimal_query(const doc_section& s) {
    const std::size_t at = s.body.find("\n    [Files]\n");
    if (at == std::string::npos) return {};
    std::string query;
    for (const std::string& line : testing_support::split_on(s.body.substr(at + 1), '\n')) {
        if (!line.starts_with("    ")) break;
        query += line.substr(4) + "\n";
    }
    return query;
}

// The sections whose minimal query runs on the examples: all but the map
// exports', which want a table with a MAP and its coordinates.
std::vector<const doc_section*> example_sections() {
    std::vector<const doc_section*> sections;
    for (const doc_section& s : reference()) {
        if (s.heading.find("`kml`") != std::string::npos || s.heading.find('`') == std::string::npos) continue;
        sections.push_back(&s);
    }
    return sections;
}

// The minimal query with its status file (which tells the outcome as
// well), and with the value of `key` (the whole "Key=" of its line) given
// as value when it is not empty.
std::string query_with(const std::string& query, const std::string& key = {}, const std::string& value = {}) {
    std::string text = "[Files]\nErrorfile=status.txt\n";
    for (const std::string& line : testing_support::split_on(query.substr(query.find('\n') + 1), '\n')) {
        if (line.empty()) continue;
        text += !key.empty() && line.starts_with(key) ? key + value : line;
        text += "\n";
    }
    return text;
}

// Every section's minimal query runs on the examples and ends OK.
TEST(QueryReference, EveryMinimalQueryRunsOnTheExamples) {
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    const std::string dir = examples_copy("minimal_queries");
    int run = 0;
    for (const doc_section* s : example_sections()) {
        SCOPED_TRACE(s->heading);
        const std::string query = minimal_query(*s);
        ASSERT_FALSE(query.empty()) << "no minimal query";
        const std::string path = dir + "/query" + std::to_string(++run) + ".ini";
        testing_support::write_bytes(path, query_with(query));
        fs::remove(dir + "/status.txt");
        std::string said;
        EXPECT_EQ(testing_support::run_command("cd '" + dir + "' && '" + program + "' '" + path + "' 2>&1", said), 0)
            << said;
        EXPECT_TRUE(testing_support::read_bytes(dir + "/status.txt").ends_with(" ended OK "));
    }
    EXPECT_GT(run, 0);
}

// Every section's minimal query with a misspelt input, or an output in a
// folder that does not exist, ends with a line that names that file, as
// given and as taken, and why.
TEST(QueryReference, EveryMinimalQueryNamesTheFileItCannotOpen) {
    const char* program = std::getenv("ZEN_ZENRUN");
    ASSERT_NE(program, nullptr) << "ZEN_ZENRUN names the built program";
    const std::string dir = examples_copy("minimal_queries_files");
    for (const doc_section* s : example_sections()) {
        SCOPED_TRACE(s->heading);
        const std::string query = minimal_query(*s);
        const std::string out = between(query, "Outfile=", "\n");
        struct mistake {
            const char* key;
            std::string value, file;
        };
        const mistake mistakes[] = {
            {"Infile=", "popluation.zt",
             "input 'popluation.zt' (taken as '" + dir + "/popluation.zt'): No such file or directory"},
            {"Outfile=", "none/" + out,
             "output 'none/" + out + "' (taken as '" + dir + "/none/" + out + "'): No such file or directory"},
        };
        for (const mistake& m : mistakes) {
            SCOPED_TRACE(m.key + m.value);
            testing_support::write_bytes(dir + "/q.ini", query_with(query, m.key, m.value));
            std::string said;
            EXPECT_NE(testing_support::run_command("cd '" + dir + "' && '" + program + "' q.ini 2>&1", said), 0);
            EXPECT_TRUE(said.ends_with("; " + m.file + "\n")) << said;
        }
    }
}

// The label file's path holds as many characters as its row says, and one
// more is refused with 722.
TEST(QueryReference, TheLabelFilePathHoldsWhatItsRowSays) {
    const std::string document = testing_support::read_bytes(ZEN_SOURCE_DIR "/docs/queries.md");
    const std::string row = between(document, "| [Files] textfile | 10 |", "\n");
    const std::string most = between(row, "its path at most ", " characters");
    ASSERT_FALSE(most.empty()) << "the row of [Files] textfile says how long its path may be: " << row;
    const std::size_t n = std::stoul(most);
    EXPECT_EQ(n, 10u - 1) << "a key of limit 10 holds 9 characters";
    const std::string dir = examples_copy("doc_textfile");
    for (const std::size_t length : {n, n + 1}) {
        SCOPED_TRACE(length);
        const std::string label = std::string(length - 4, 'l') + ".ini";
        testing_support::write_bytes(dir + "/" + label, "[Notes]\n");
        EXPECT_EQ(run_in(dir, "q.ini", "[Files]\nInfile=population.zt\nOutfile=population.txt\ntextfile=" + label +
                                            "\n[Query]\nFunction=text\n"),
                  length <= n ? 0 : 722 % 256);
    }
}

// The dBase fields of population.zt are named as the dbase section says,
// read back by dbfread.
TEST(QueryReference, TheDbaseFieldsAreNumberedAsTheDocumentSays) {
    const doc_section* s = section_of("dbase2");
    ASSERT_NE(s, nullptr);
    std::string body = s->body;
    for (char& c : body) c = c == '\n' ? ' ' : c;
    const std::string dir = examples_copy("doc_dbase");
    struct fields_case {
        const char* function;
        const char* doublecolumn;
        std::string said;  // where the section names the fields
    };
    const fields_case cases[] = {
        {"dbase2", "0", between(body, "`population.zt`, of two STUB variables and three years, gives the fields", ")")},
        {"dbase4", "1", between(body, "with doublecolumn 1 `population.zt` gives the fields", ")")},
    };
    for (const fields_case& c : cases) {
        SCOPED_TRACE(c.function);
        const std::vector<std::string> said = backticked(c.said);
        ASSERT_FALSE(said.empty()) << "the section names the fields of " << c.function;
        ASSERT_EQ(run_in(dir, "q.ini", std::string("[Files]\nInfile=population.zt\nOutfile=p.dbf\n[Query]\nFunction=") +
                                            c.function + "\n[Data]\ndoublecolumn=" + c.doublecolumn + "\n"),
                  0);
        std::vector<std::string> written;
        for (const dbf_readers::field_info& f : dbf_readers::read_dbf(dir + "/p.dbf").fields) written.push_back(f.name);
        EXPECT_EQ(written, said);
    }
}

// The options the document says hold for their own step do not reach the
// next one, and an operation of a calculation that reaches a file
// calculation answers the 97 it says.
TEST(QueryReference, TheOptionsThatDoNotCarryAreTheOnesTheDocumentNames) {
    const std::string document = testing_support::read_bytes(ZEN_SOURCE_DIR "/docs/queries.md");
    std::string carry = between(document, "**Options carry over**", "\n\n");
    for (char& c : carry) c = c == '\n' ? ' ' : c;
    for (const char* named : {"`<newvalue>` and `<newcode>` of a `calculation` step", "answers 97"}) {
        EXPECT_NE(carry.find(named), std::string::npos) << "the paragraph names " << named << ": " << carry;
    }
    const std::string dir = examples_copy("doc_carry");
    auto step = [](int n, const std::string& function, const std::string& in, const std::string& options) {
        const std::string k = std::to_string(n);
        return "<ztquery step=\"" + k + "\">\n<function>" + function + "</function>\n<infile>" + in +
               "</infile>\n<outfile>s" + k + ".zt</outfile>\n<errorfile>st" + k + ".txt</errorfile>\n" + options +
               "</ztquery>\n";
    };
    const std::string sex = "<variable name=\"sex\">\n<values>\n<value order=\"1\">men</value>\n"
                            "<value order=\"2\">women</value>\n</values>\n</variable>\n";
    const std::string first = step(1, "calculation", "population.zt",
                                   "<operation>sum</operation>\n<includeexclude>incl</includeexclude>\n"
                                   "<newvalue>total</newvalue>\n" + sex);
    auto xml = [](const std::string& steps) { return "<?xml version=\"1.0\"?>\n<ztqueries>\n" + steps + "</ztqueries>\n"; };
    EXPECT_EQ(run_in(dir, "carry.xml", xml(first)), 0);
    EXPECT_EQ(testing_support::read_bytes(dir + "/st1.txt"), "calculation ended OK ");
    // A second calculation without its own new value has none.
    EXPECT_EQ(run_in(dir, "newvalue.xml", xml(first + step(2, "calculation", "population.zt", sex))), 708 % 256);
    // A file calculation after it takes its operation: no file calculation.
    EXPECT_EQ(run_in(dir, "operation.xml", xml(first + step(2, "filecalculation", "population.zt",
                                                             "<constant>2</constant>\n"))),
              97);
    EXPECT_EQ(testing_support::read_bytes(dir + "/st2.txt"), "Error from filecalculation: 97");
    // With its own it runs (and its own mode: the calculation's carries).
    EXPECT_EQ(run_in(dir, "own.xml", xml(first + step(2, "filecalculation", "population.zt",
                                                       "<constant>2</constant>\n<operation>multiply</operation>\n"
                                                       "<includeexclude>excl</includeexclude>\n"))),
              0);
}

}  // namespace
