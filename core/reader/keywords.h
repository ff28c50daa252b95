// The lexical level of a Zt table file: keyword recognition (plain and
// language forms) and the token readers of quoted texts.
//
// A table file is read one character at a time from a text-mode stream, so
// a line end arrives as one LF.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/stream.h"

// Codes of the keywords (two rows share code kw_texts; kw_data is DATA=).
enum keyword_code : int {
    kw_none = 0,
    kw_matrix = 1,
    kw_subject_area = 2,
    kw_units = 3,
    kw_title = 4,
    kw_description = 5,
    kw_stub = 6,
    kw_heading = 7,
    kw_values = 8,
    kw_texts = 9,  // TEXTS( and CODES(
    kw_note = 10,
    kw_note_var = 11,
    kw_valuenote = 12,
    kw_cellnote = 13,
    kw_compressed = 14,
    kw_elimination = 15,
    kw_decimals = 16,
    kw_partitioned = 17,
    kw_notex = 18,
    kw_notex_var = 19,
    kw_contents = 20,
    kw_keys_table = 21,
    kw_notep = 22,
    kw_precision = 23,
    kw_domain = 24,
    kw_subject_code = 25,
    kw_valuenotex = 26,
    kw_copyright = 27,
    kw_dayadj = 28,
    kw_seasadj = 29,
    kw_source = 30,
    kw_contact = 31,
    kw_refperiod = 32,
    kw_version = 33,
    kw_last_updated = 34,
    kw_creation_date = 35,
    kw_stockfa = 36,
    kw_cfprices = 37,
    kw_timeval = 38,
    kw_baseperiod = 39,
    kw_database = 40,
    kw_infofile = 41,
    kw_contvariable = 42,
    kw_baseperiod_c = 43,
    kw_cfprices_c = 44,
    kw_contact_c = 45,
    kw_last_updated_c = 46,
    kw_refperiod_c = 47,
    kw_seasadj_c = 48,
    kw_stockfa_c = 49,
    kw_data = 50,
    kw_dayadj_c = 51,
    kw_showdecimals = 52,
    kw_units_c = 53,
    kw_cellnotex = 54,
    kw_prestext = 55,
    kw_keys = 56,
    kw_charset = 57,
    kw_map = 58,
    kw_language = 59,
    kw_aggregallowed = 60,
    kw_autopen = 61,
    kw_doublecolumn = 62,
    kw_descriptiondefault = 63,
    kw_confidential = 64,
    kw_codepage = 65,
    kw_languages = 66,
    kw_datasymbol1 = 67,  // ..72 for DATASYMBOL6
    kw_datasymbolsum = 73,
    kw_datasymbolnil = 74,
    kw_datanotecell = 75,
    kw_datanotesum = 76,
    kw_next_update = 77,
    kw_server = 78,
    kw_directory_path = 79,
    kw_update_frequency = 80,
    kw_info = 81,
    kw_link = 82,
    kw_survey = 83,
    kw_variable_type = 84,
    kw_default_graph = 85,
    kw_tableid = 86,
    kw_levels_open = 87,
    kw_levels = 88,
    kw_level_names = 89,
    kw_hierarchies = 90,
    kw_synonyms = 91,
    kw_rounding = 92,
    kw_end_of_file = 100,
};

// Reads until a keyword completes and returns its code; 0 at a TAB, a
// double quote or ";" met first; 100 at end of file. On a keyword the
// stream stands right after its "=" or "(".
int scan_keyword(platform::stream& file);
// The same with the language forms KEYWORD[xx] of the 2-letter code.
int scan_keyword_lang(platform::stream& file, std::string_view lang);

// Token codes of the quoted-text readers.
enum token_code : int {
    tok_semicolon = 0,
    tok_comma = 1,
    tok_line_end = 2,
    tok_paren = 3,
    tok_empty = 4,
    tok_colon = 5,
    tok_range_end = 5,   // TLIST: the end of a range was read, no item
    tok_range_done = 6,  // TLIST: a range of one period ended the list, no item
    tok_error = 100,
};

// Reads one quoted token into `text` (replacing it). A text of at most
// `max_chars` characters is kept whole; a longer one is refused (100, text
// empty) and passed over to its closing quote: the reader never holds a
// text cut to fit, which would be another text. TAB is stored as a blank,
// CR and LF inside the quotes are dropped, and every stored character is
// converted from OEM to ANSI unless the file declared CHARSET="ANSI".
// Codes: 0 followed by ";", 1 by ",", 2 by a line end, 3 by ")" (stored
// after the text), 4 an empty item ("," or ";" where the opening quote was
// expected, stored in text), 100 a syntax error (the character met in place
// of the opening quote, if any, is stored in text) or a text longer than
// max_chars.
int read_quoted(platform::stream& file, std::string& text, int max_chars);
// The text of a quoted token after its opening quote, into `text` (empty
// on entry) by the rule of read_quoted: 0 once the closing quote is read, 100 at the
// end of the file or for a text of more than max_chars characters (then
// text is empty and the stream stands after the closing quote).
int quoted_text(platform::stream& file, std::string& text, int max_chars);
// As read_quoted, plus 5 when the token is followed by ":".
int read_quoted_pair(platform::stream& file, std::string& text, int max_chars);

// A list of quoted texts separated by "," or line ends and ended by ";".
// Calls add(text) per text; 0, or 100 for no item, a syntax error or an
// empty first item.
template <class Add>
int read_quoted_list(platform::stream& f, int max_chars, Add add) {
    std::string token;
    bool any = false;
    for (;;) {
        int code = read_quoted(f, token, max_chars);
        switch (code) {
        case tok_semicolon:
            add(std::move(token));
            return 0;
        case tok_comma:
        case tok_line_end:
            add(std::move(token));
            any = true;
            break;
        case tok_empty:
            return any ? 0 : tok_error;
        default:
            return tok_error;
        }
    }
}

// A list of texts (TITLE, a note, CONTACT, ...), each of at most
// read_limit::text characters, into target (a text_list): the codes of
// read_quoted_list.
int read_text_list(platform::stream& file, std::vector<std::string>& target);

// State of one TLIST list while its items are read.
struct tlist_state {
    int state = 0;          // 0, 1 after a range start, 2 while a range is generated
    std::string scale;      // the scale code of the current TLIST(..)
    std::string previous;   // the item returned last
    std::string range_end;  // the end of the range being generated
};
// One item of a TLIST list; codes 0, 1, 2, 3 as read_quoted, 4 a list
// without items or a ";" where the scale was expected, 5 the end of a range
// was read (no item), 6 a range of one period ended the list (no item), 100
// a syntax error or a range that does not run forward to its end.
int read_arg_token(platform::stream& file, std::string& item, int max_chars, tlist_state& st);
// The period after `previous` in the scale ("A1", "H1", "Q1", "M1", "W1");
// empty when the period is no number of its scale.
std::string next_period(std::string_view scale, std::string_view previous);

// A text of one or more quoted pieces continued over lines, ended by ";".
// On failure the text is "Error in text" and the code is returned.
int read_longtext(platform::stream& file, std::string& text);

// Stores characters read from a table file: OEM to ANSI unless the file
// declared CHARSET="ANSI".
char stored_char(int c);

// The code page the texts of the file being read are stored from, for the
// time of one read: OEM from the start of a header, ANSI once its CHARSET
// says so; the keys of its KEYS rows in the page its header declared. The
// reader and the keyed loader hold one while they read; it restores what
// was there.
class reading_code_page {
public:
    explicit reading_code_page(int ansi = 0);
    ~reading_code_page();
    reading_code_page(const reading_code_page&) = delete;
    reading_code_page& operator=(const reading_code_page&) = delete;
    static void set_ansi(int ansi);

private:
    int saved_;
};
