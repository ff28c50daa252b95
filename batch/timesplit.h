// The time split: one time variable of a table file, whose values are
// consecutive quarters or months, becomes a year variable and a quarter or
// month variable.
//
// The split works on the text of the file statement by statement: the STUB
// or HEADING statement names the two new variables in the place of the
// time variable, its VALUES and CODES statements are replaced by two
// statements each, and the statements that describe the time variable or
// name its values one by one are dropped. Every other statement and the
// DATA block are copied byte for byte, so the cells keep their order.
#pragma once

#include <string>
#include <vector>

struct ini_query;
class xml_tags;

struct time_split_settings {
    bool quarters = true;               // else months
    std::string variable = "Time";      // the time variable, exact case
    int periods = 1;                    // number of quarters or months
    std::string first_year = "2000";    // written as it stands
    std::string year_name = "Year";
    std::string period_name = "Quarter";
    std::vector<std::string> period_texts;  // 4 quarter or 12 month texts
};

// The settings of a splitquarters or splitmonths query (function decides
// the kind), read by the keys of the time split's row
// (batch/timesplit_family.cpp). A value that is too long is recorded in
// q.failure.
time_split_settings read_time_split_settings(ini_query& q, const std::string& function);
// The same from a step's elements up to the tag that begins with
// "</ztquery>", by the elements of the same keys; an element the step does
// not give takes its key's default.
time_split_settings read_time_split_step(xml_tags& tags, const std::string& function);

// Splits in into out. Returns 0 when the written output's header reads
// without a code; the reader's code on the input or the written output;
// 400 when a file cannot be opened or written; 180 for a NUL byte in the
// DATA block, 190 for a cell that is no finite number; the time split's own
// checks
// (batch_code::time_variable_missing, periods_not_whole_years,
// text_holds_quote). Nothing is left under out's name unless the result is
// 0; an existing file there stays as it was.
int split_time_file(const std::string& in, const std::string& out, const time_split_settings& s);

// The XML form: the settings from the step's elements
// (read_time_split_step).
int splittimesXml(xml_tags& tags, const std::string& function, const std::string& in, const std::string& out);

// The INI form: the settings and the files from the query file.
extern "C" int splittimes(const char* query_path);
