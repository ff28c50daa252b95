// The in-memory form of a Zt table: the table record, its chain of
// variables, their values and the small lists hanging from them.
//
// Lists are vectors in file order. A reference that a record does not own
// (the ELIMINATION value, the value a cell-note or data-note link names, the
// first HEADING variable) is an index into the owning vector; -1 means none,
// and for a note link it means "every value" ("*"). Texts are ANSI strings;
// an empty text means the field is absent, except where a field is
// std::optional because absent and empty differ there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/globalmem.h"

// One line of a multi-line keyword value per element.
using text_list = std::vector<std::string>;

inline constexpr int no_index = -1;

// The largest SHOWDECIMALS a table file holds: the reader takes no larger
// one, and a table that shows more decimals shows its DECIMALS.
inline constexpr int max_written_showdecimals = 6;

struct zt_value {
    std::string text;                 // at most 255 characters
    std::optional<std::string> code;  // CODES/TEXTS; absent when none
    int precision = 0;                // PRECISION, 0 to 9
    int index = 0;                    // 0-based position, set by number_values
    int datanote_mark = 0;            // 1 when a DATANOTECELL statement names it
    text_list valuenotex;
    text_list valuenote;
};

struct time_value {
    std::string scale;   // "A1", "H1", "Q1", "M1" or "W1"
    std::string period;  // as written in TIMEVAL
};

struct partition_item {
    std::string label;  // at most 69 characters
    int start = 0;
    int length = 0;  // 0 when not given
};

struct hierarchy_link {
    std::string parent;  // "START" for the first node unless named
    std::string child;
};

// The value a cell-note or data-note statement names for one variable.
struct cellnote_link {
    int value = no_index;  // index into the variable's values; no_index: every value
};

struct datanote_cell {
    int position = 0;          // 0-based place of the variable in the statement
    int value_count = 0;
    std::vector<int> flags;    // one per value, 1 for the values named
    std::string symbol;        // filled in the statement's last record (at most 20)
};

struct contents_info {
    std::optional<std::string> name;  // the contents value; absent for a table-wide record
    text_list base_period;
    char cfprices = ' ';
    text_list contact;
    std::string last_updated;
    text_list reference_period;
    int seasadj = -1;
    int dayadj = -1;
    char stockfa = ' ';
    std::string units;
};

struct zt_variable {
    std::optional<std::string> name;              // absent: the nameless variable ("$$SORT")
    std::optional<std::string> aggregation_name;  // set by the value-set aggregation
    int value_count = 0;
    int time_flag = 0;
    int stride = 0;
    int longest_value = 0;
    int elimination = 0;  // ELIMINATION=YES
    std::string domain;
    std::string map;
    int prestext = 0;
    std::vector<partition_item> partitions;
    int elimination_value = no_index;  // index into values
    std::vector<zt_value> values;
    text_list notex;
    text_list note;
    std::vector<cellnote_link> cellnotex_links;
    std::vector<cellnote_link> cellnote_links;
    int keys_mode = 0;  // 0 none, 1 VALUES, 2 CODES
    // The KEYS mode of the file the table was read from. The header writer
    // sets keys_mode for the output; the cells of a keyed input are still
    // read by this mode.
    int input_keys_mode = 0;
    int double_column = 0;
    std::vector<cellnote_link> datanote_links;
    std::string variable_type;
    int has_hierarchies = 0;
    int levels_open = 0;
    int levels = 0;
    text_list level_names;
    std::vector<hierarchy_link> hierarchy;
};

struct zt_table {
    std::string subject_area;  // at most 256
    std::string subject_code;  // at most 20
    std::string matrix;        // at most 20
    text_list title;
    std::string contents;  // at most 256
    std::string units;     // at most 256; "?" when the file gives none
    int decimals = 0;
    int show_decimals = 0;  // as written at most max_written_showdecimals
    // The chain: the STUB variables, then the HEADING variables.
    std::vector<zt_variable> variables;
    int first_heading = no_index;  // index of the first HEADING variable
    text_list auxiliary;
    platform::global_handle data_handle;  // the movable block of the cells
    double* data = nullptr;               // its locked address; null while not loaded
    text_list notex;
    text_list note;
    text_list description;
    int compressed = 0;
    int copyright = 0;  // 1 YES, 0 NO, -1 not given
    text_list source;
    text_list database;
    std::string version;        // ZENTAB-VERSION
    std::string language;       // at most 2
    std::string creation_date;  // at most 256
    std::vector<time_value> time_list;
    text_list infofile;
    text_list cellnotex_texts;  // one text per CELLNOTEX statement
    text_list cellnote_texts;   // one text per CELLNOTE statement
    std::string contents_variable;  // CONTVARIABLE, at most 80
    std::vector<contents_info> contents_list;
    int aggregation_allowed = 0;
    int autopen = 0;
    int description_default = 0;
    std::string confidential;  // at most 20
    std::string codepage;      // at most 20
    // 1 when the file declared CHARSET "ANSI": its texts were taken as
    // read; 0: they were converted from the OEM code page.
    int ansi = 0;
    std::string languages;     // the language code active when LANGUAGES was read
    std::array<std::string, 6> data_symbols;  // DATASYMBOL1..6, at most 20 each
    std::string sum_symbol;
    std::string nil_symbol;
    std::string datanote_sum;
    text_list datanote_symbols;  // one symbol per DATANOTECELL statement
    std::vector<datanote_cell> datanote_cells;
    std::string table_id;
    std::string next_update;
    std::string server;
    std::string directory_path;
    std::string update_frequency;
    text_list info;
    std::string link;
    std::string survey;
    int default_graph = 0;
    std::string synonyms;
    int rounding = 0;  // -1 when the file has none

    zt_table() = default;
    zt_table(zt_table&&) = default;
    zt_table& operator=(zt_table&&) = default;
    zt_table(const zt_table&) = delete;  // copies go through the clone functions
    zt_table& operator=(const zt_table&) = delete;
};

// A new table as every reader starts it: one contents record attached.
zt_table new_table();

// --- The chain -----------------------------------------------------------

// Number of STUB variables (the chain up to the first HEADING variable).
int stub_count(const zt_table& table);
bool is_heading(const zt_table& table, int variable);
// Index of the first variable whose name matches (both absent match), or
// no_index.
int find_variable(const zt_table& table, const std::optional<std::string>& name);
// The label of a variable in files: its name or "$$SORT".
std::string_view variable_label(const zt_variable& variable);
// The variable a query means by name, which for the nameless variable is
// the query's unit text, its label "$$SORT" or an empty name: the nameless
// variable for those when the table has one, else the first variable of
// that name; no_index when there is none.
int find_meant_variable(const zt_table& table, std::string_view name, std::string_view unit_text);
// A value's code, or an empty text for a value without one.
const std::string& code_of(const zt_value& value);
// Whether the table has UNITS: "?" is the reader's mark of none.
bool has_units(const zt_table& table);

// --- Model queries -------------------------------------------------------

std::int64_t heading_cells(const zt_table& table);
std::int64_t stub_cells(const zt_table& table);
// Product of the value counts from this variable to the end of the chain.
std::int64_t cells_below(const zt_table& table, int variable);
int max_precision(const zt_table& table);
int max_showdecimals(const zt_table& table);
int has_codes(const zt_variable& variable);

void count_values(zt_table& table);

// The value texts as a page shows them: a variable with PRESTEXT 2 shows
// "code text", one with PRESTEXT 3 "text code" (each cut at 255
// characters); a value without code keeps its text.
void apply_prestext(zt_table& table);

// --- Library entry points -------------------------------------------------

extern "C" int ZenInit();
extern "C" int ZenGFree();
