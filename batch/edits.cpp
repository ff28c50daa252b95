/*
 * Implements the C exports declared in batch/edits.h. Each runs inside guarded and converts its C
 * texts with c_text. Most edits refuse texts that hold a quote, open the input with open_edit
 * (which refuses an output that would write over the input) and read its header into a zt_table.
 * They then change header fields, and finish_edit loads the cells, adds the title when asked and
 * writes through write_edited. saveztweb instead writes while the input is still open, taking the
 * cells from its stream, and maps results to its own codes. vardeleteweb loads the cells itself
 * and writes the table that delete_variable returns.
 */
#include "batch/edits.h"
#include "core/codes.h"

#include <string>
#include <string_view>
#include <vector>

#include "batch/ini_query.h"
#include "batch/selvalues.h"
#include "core/contents.h"
#include "core/reader/datablock.h"
#include "core/reader/reader.h"
#include "core/state.h"
#include "core/format/titles.h"
#include "core/table.h"
#include "core/writer/table_file.h"
#include "core/tablecopy.h"
#include "exports/frame/frame.h"
#include "operations/edits.h"
#include "operations/engine.h"
#include "operations/oprecord.h"
#include "platform/paths.h"
#include "platform/c_text.h"

namespace {

// The width passed to make_title by every edit that makes a title.
constexpr int title_width = 72;

// The writers' switches of an edit: texts in ANSI, KEYS as asked, keyed
// rows of the input read and written again.
write_options edit_write_options(const zt_table& table, int keys_option) {
    // The plain options of the table, with only the KEYS form replaced.
    write_options o = plain_write_options(table);
    o.keys_option = keys_option;
    return o;
}

// The input stream stays open between the header read and the data block read; the table starts as
// new_table().
struct edit_input {
    platform::stream_ptr file;
    zt_table table = new_table();
};

// Opens the input and reads its header: 0, 400 (also for an output that
// names the input: writing it would destroy the input) or the reader's
// code.
int open_edit(const std::string& in, const std::string& out, edit_input& input) {
    // Checked before the input is opened, so a refused output leaves both files untouched.
    if (platform::writes_over(platform::write_target_of(out), in)) return edit_code::file_error;
    // Returns 0 when the header was read, or the reader's code.
    return open_and_read_header(in, input.file, input.table);
}

// Writes the table (cells in memory) as out.
int write_edited(zt_table& table, const std::string& out) {
    table_file_layout layout;
    // Rows are written with as many cells as heading_cells gives for the table's headings.
    layout.row_length = heading_cells(table);
    // KEYS form 0 here, so every edit except saveztweb writes without it.
    layout.options = edit_write_options(table, 0);
    // Maps the writer's named results to edit codes and passes any other writer code through
    // unchanged.
    switch (const int code = write_table_file(table, out, layout)) {
        case table_file_written: return edit_code::ok;
        case table_file_quote_in_text: return edit_code::quote_in_text;
        case table_file_text_too_long: return edit_code::text_too_long;
        case table_file_not_created:
        case table_file_not_written: return edit_code::file_error;
        default: return code;
    }
}

// The value positions (0-based) a selection string marks, by the marking
// rule of the value selection; empty when it marks nothing or names a
// number outside the values.
std::vector<int> listed_positions(std::string_view list, int value_count) {
    // One mark per value, all clear; mark_selection sets the marks and returns nonzero for a list
    // it cannot apply, which gives an empty result.
    std::vector<int> marks(static_cast<std::size_t>(value_count), 0);
    if (mark_selection(list, marks) != 0) return {};
    std::vector<int> out;
    // Collects the marked indices in ascending order; for example, marks set at indices 1 and 3 of
    // four values give {1, 3}.
    for (int p = 0; p < value_count; ++p)
        if (marks[static_cast<std::size_t>(p)] != 0) out.push_back(p);
    return out;
}

// Loads the cells, gives the table its automatic title when asked and
// writes it as out.
int finish_edit(edit_input& input, const std::string& out, bool title, const std::string& title_words) {
    // The header was read by open_edit; this reads the cells from the same stream, which must
    // still be open.
    if (int code = read_data_block(input.table, *input.file); code != 0) return code;
    // Closes the input before the output is written.
    input.file.reset();
    if (title) make_title(input.table, title_width, title_words);
    return write_edited(input.table, out);
}

// The export edge: no exception leaves an edit; a failure to get memory
// answers 200, anything else as a file that cannot be read or written.
template <class F>
int guarded(F f) {
    // Catches what c_guarded catches around f: running out of memory answers code::no_memory (200)
    // and any other failure edit_code::file_error.
    return c_guarded(code::no_memory, edit_code::file_error, f);
}

}  // namespace

extern "C" int saveztweb(const char* in_c, const char* out_c, const char* title_words_c, const char* descript_c,
                         const char* subject_c, const char* keys_c, const char* contents_c,
                         const char* descdefault_c) {
    return guarded([&]() -> int {
        const std::string in = c_text(in_c), out = c_text(out_c), title_words = c_text(title_words_c),
                          descript = c_text(descript_c), subject = c_text(subject_c),
                          contents = c_text(contents_c);
        // The keys text becomes a number through c_number; it is used as the writer's KEYS option
        // and as its suppress setting.
        const int keys = c_number(c_text(keys_c));
        const bool new_title = !contents.empty();
        // title_words is checked only when a new title will be made, since it is otherwise never
        // written.
        if (holds_quote(descript) || holds_quote(subject) || (new_title && holds_quote(title_words)))
            return edit_code::quote_in_text;
        // Nothing is opened for writing over the input.
        if (in.empty() || out.empty() || platform::writes_over(platform::write_target_of(out), in))
            return edit_code::resave_file_error;
        edit_input input;
        int code = open_and_read_header(in, input.file, input.table);
        // The reader's file error is renamed to 1; every other non-zero reader code is returned
        // unchanged.
        if (code == edit_code::file_error) return edit_code::resave_file_error;
        if (code != 0) return code;
        zt_table& table = input.table;
        // A description of two characters or fewer is ignored, so "ab" leaves DESCRIPTION as it
        // was; descdefault is read only when the description is replaced.
        if (descript.size() > 2) {
            table.description = {descript};
            if (c_number(c_text(descdefault_c)) == 1) table.description_default = 1;
        }
        if (!subject.empty()) table.subject_area = subject;
        if (new_title) make_title(table, title_width, title_words);
        table_file_layout layout;
        // The cells are not loaded: the writer reads them from the open input stream while it
        // writes, which is why input.file stays alive up to the write.
        layout.cells_from = input.file.get();
        layout.row_length = heading_cells(table);
        layout.options = edit_write_options(table, keys);
        // suppress takes the same value as the KEYS option.
        layout.suppress = layout.options.keys_option;
        // A short DATA section or a bad row leaves no output.
        switch (code = write_table_file(table, out, layout)) {
            case table_file_written: return edit_code::ok;
            case table_file_quote_in_text: return edit_code::quote_in_text;
            case table_file_text_too_long: return edit_code::text_too_long;
            // A data block that ends early gives saveztweb's own code 7; the other data failures
            // keep their own codes, except memory, which becomes 200.
            case data_short_input: return edit_code::resave_short_input;
            case data_bad_keys:
            case data_nul_byte:
            case data_non_finite: return code;
            case data_no_memory: return code::no_memory;
            // Any other writer or data code is reported as saveztweb's file code 1.
            default: return edit_code::resave_file_error;
        }
    });
}

extern "C" int chgtxtcontdescr(const char* in_c, const char* out_c, const char* text_c, const char* title_words_c,
                               int mode) {
    return guarded([&]() -> int {
        const std::string text = c_text(text_c), title_words = c_text(title_words_c);
        // Empty text is refused before any file is opened.
        if (text.empty()) return edit_code::empty_text;
        if (holds_quote(text) || holds_quote(title_words)) return edit_code::quote_in_text;
        edit_input input;
        if (int code = open_edit(c_text(in_c), c_text(out_c), input); code != 0) return code;
        // Mode 0 sets CONTENTS; every other mode sets DESCRIPTION, and only mode 2 also sets the
        // default flag.
        if (mode == 0) {
            input.table.contents = text;
        } else {
            input.table.description = {text};
            if (mode == 2) input.table.description_default = 1;
        }
        // A new title is always made, from the updated texts and title_words.
        return finish_edit(input, c_text(out_c), true, title_words);
    });
}

extern "C" int chgtxtweb(const char* in_c, const char* out_c, const char* names_c, const char* contents_c,
                         const char* units_c, const char* title_words_c) {
    return guarded([&]() -> int {
        const std::string names = c_text(names_c), contents = c_text(contents_c), units = c_text(units_c),
                          title_words = c_text(title_words_c);
        if (holds_quote(contents) || holds_quote(units) || holds_quote(title_words)) return edit_code::quote_in_text;
        edit_input input;
        if (int code = open_edit(c_text(in_c), c_text(out_c), input); code != 0) return code;
        zt_table& table = input.table;
        table.contents = contents;
        // UNITS is replaced only when the table's units are not "?"; units that already match are
        // left alone.
        if (table.units != "?" && table.units != units) table.units = units;
        std::size_t at = 0;
        // Entries are taken from names in order, one per named variable, splitting at ";".
        for (std::size_t v = 0; v < table.variables.size(); ++v) {
            zt_variable& variable = table.variables[v];
            if (!variable.name) continue;  // the nameless variable takes no entry
            std::string entry;
            // Once the text runs out, the remaining named variables get an empty entry. For
            // example, "A;B" over three named variables gives "A", "B" and then "": after "B", at
            // is 4, past the size of 3.
            if (at <= names.size()) {
                std::size_t end = names.find(';', at);
                if (end == std::string::npos) end = names.size();
                entry = names.substr(at, end - at);
                at = end + 1;
            }
            // The first rename that fails ends the edit with its code, before any data is read.
            if (int code = rename_variable(table, v, entry); code != 0) return code;
        }
        return finish_edit(input, c_text(out_c), true, title_words);
    });
}

extern "C" int chgdecweb(const char* in_c, const char* out_c, const char* decimals_c) {
    return guarded([&]() -> int {
        // A negative value from show_decimals_value means the text gives no usable decimals.
        const int decimals = show_decimals_value(c_text(decimals_c));
        if (decimals < 0) return edit_code::empty_text;
        edit_input input;
        if (int code = open_edit(c_text(in_c), c_text(out_c), input); code != 0) return code;
        // set_show_decimals can still refuse a value that the header's DECIMALS does not allow;
        // that is also answered with 93.
        if (!set_show_decimals(input.table, decimals)) return edit_code::empty_text;
        // This is the only edit that writes without a new title.
        return finish_edit(input, c_text(out_c), false, {});
    });
}

extern "C" int vardeleteweb(const char* in_c, const char* out_c, const char* list_c, const char* variable_c,
                            const char* unitvar_c, const char* title_words_c, int mode, const char* titleadd_c) {
    return guarded([&]() -> int {
        const std::string variable = c_text(variable_c), unitvar = c_text(unitvar_c),
                          title_words = c_text(title_words_c), titleadd = c_text(titleadd_c);
        if (holds_quote(titleadd) || holds_quote(title_words)) return edit_code::quote_in_text;
        edit_input input;
        if (int code = open_edit(c_text(in_c), c_text(out_c), input); code != 0) return code;
        zt_table& table = input.table;
        // The addition goes at the end of CONTENTS, followed by a space; for example, "Sales" with
        // titleadd "net" becomes "Sales, net ".
        if (!titleadd.empty()) table.contents += ", " + titleadd + " ";
        // The variable is looked up by name and unit variable; no_index means neither matched.
        const int var = find_meant_variable(table, variable, unitvar);
        if (var == no_index) return edit_code::no_such_variable;
        // The check compares the table's variable count with selection_capacity.
        if (table.variables.size() > static_cast<std::size_t>(selection_capacity)) return edit_code::bad_value_list;
        const int count = table.variables[static_cast<std::size_t>(var)].value_count;
        // The list is marked against the values of the chosen variable only.
        const std::vector<int> listed = listed_positions(c_text(list_c), count);
        if (listed.empty()) return edit_code::bad_value_list;
        // mode 1 asks kept_values to drop the listed values, any other mode to sum them; a choice
        // that keeps nothing is refused with the same code as an empty list.
        const std::vector<int> kept = kept_values(count, listed, mode == 1);
        if (kept.empty()) return edit_code::bad_value_list;
        // Cells are read only after every check on the list has passed, so a bad list never reads
        // the data block.
        if (int code = read_data_block(table, *input.file); code != 0) return code;
        input.file.reset();

        // delete_variable takes the table by unique_ptr, so the header and cells are moved out of
        // input.
        auto current = std::make_unique<zt_table>(std::move(table));
        int code = 0;
        std::unique_ptr<zt_table> result = delete_variable(current, var, kept, code);
        // A null result is answered with 200; the code filled in by delete_variable is not
        // returned.
        if (!result) return code::no_memory;
        make_title(*result, title_width, title_words);
        // The new table gets a fresh title and is written with KEYS form 0.
        return write_edited(*result, c_text(out_c));
    });
}
