// Result codes of the batch program's own checks. A code above 700 ends a
// run with the check line in the status file ("Error from check: " and the
// code) when the query names a status file.
#pragma once

#include "core/codes.h"
#include "exports/gesmes/gesmes.h"

namespace batch_code {

// The query file cannot be opened, or a status file cannot be created.
inline constexpr int file_not_opened = code::file_error;
// Memory ran out while the query was read.
inline constexpr int no_memory = code::no_memory;
// zenrun was started without a query file.
inline constexpr int no_query_file = 701;
// The query names no input file ([Files] Infile).
inline constexpr int no_infile = 702;
// The query names no output file ([Files] Outfile).
inline constexpr int no_outfile = 703;
// The query names no function ([Query] Function), or one that zenrun does
// not offer.
inline constexpr int no_function = 704;
// selvalues or aggvalues without variables ([Data] NoOfVar is 0).
inline constexpr int no_variables = 705;
// calcvalues without an operation ([Query] Operation).
inline constexpr int no_operation = 706;
// calcvalues without [Query] InclExcl.
inline constexpr int no_inclexcl = 707;
// calcvalues that keeps the chosen values (InclExcl "m") without a new
// value ([Query] Newvalue).
inline constexpr int no_newvalue = 708;
// calcvalues subtracting or dividing without an operand order ([Query]
// Order 0 with operation 12 or 14).
inline constexpr int no_order = 711;
// The output, or the notes index file or a companion written beside it, is
// the input, another file the query reads (a match, aggregation or
// value-set file, a file the export reads besides its input, the input of
// an earlier XML step) or another file the run writes.
inline constexpr int same_in_out = 713;
// XML query: a variable element names a variable that the table lacks.
inline constexpr int variable_not_in_table = 714;
// XML query: a listed value that the variable lacks.
inline constexpr int value_not_in_variable = 715;
// XML query: a variable element out of order, not of the form
// `<variable order="i" name=`, or naming a variable that stands at
// another place in the table.
inline constexpr int variable_out_of_order = 716;
// A gesmes query lacks one of its required [Gesmes] keys.
inline constexpr int gesmes_key_missing = gesmes_code::key_missing;
// The query-file path is 1000 characters or longer.
inline constexpr int query_path_too_long = 721;
// A key of the query file holds a value longer than zenrun takes for it,
// or a function would write a name or text longer than a table file holds
// (its reader would cut it); nothing is written.
inline constexpr int value_too_long = 722;
// The title words ([Texts] Text1 .. Text4 with their separators) exceed 99
// characters.
inline constexpr int title_words_too_long = 723;
// A value list ([ValueList], [Remove] or [Use] Value1, Value2, ..) exceeds
// 2599 characters.
inline constexpr int value_list_too_long = 724;
// The variable names of a chgtexts query ([Variables] Var1 .. VarN with
// their separators) exceed 2499 characters.
inline constexpr int variable_names_too_long = 725;
// A GESMES key list (from [Gesmes] ARR1 .. ARR16) exceeds 99 characters.
inline constexpr int gesmes_keys_too_long = gesmes_code::keys_too_long;
// The status file ([Files] Errorfile) names the query file, the input, the
// output or the output's notes index file: writing the status line would
// destroy that file, so nothing is written.
inline constexpr int status_names_a_file = 727;
// The output ([Files] Outfile), or the notes index file or a companion
// written beside it, names the query file: the export would write over
// the query.
inline constexpr int output_names_query = 728;
// The query file cannot be read (it is missing, a folder, or not to be
// opened), or is not text zenrun reads (a UTF-16 or UTF-32 byte order
// mark, a NUL byte).
inline constexpr int query_file_unreadable = 729;
// The time split's variable ([Query] VariableName) is not a variable of
// the input table.
inline constexpr int time_variable_missing = 730;
// The time split's number of periods ([Query] NoOfPeriods) is not the
// number of values of the time variable, or not whole years of them.
inline constexpr int periods_not_whole_years = 731;
// The time split's variable is the table's contents variable
// (CONTVARIABLE): the statements of each contents name values of it, which
// two variables cannot carry.
inline constexpr int time_variable_is_contents = 735;
// A name or text that a query sets holds a double quote, which would end
// its quoted item early in the written table.
inline constexpr int text_holds_quote = 732;
// An XML query file is damaged: a NUL byte, a tag longer than 999
// characters or a value longer than 4999, an element left open at its line
// end, a step without its status file, or a step number larger than a
// number can be; or it holds no step (no line begins with
// `<ztquery step="1`).
inline constexpr int malformed_xml_query = 733;
// vardelete: the value list marks no value, names a number outside the
// variable's values, removes every value, or the table has more
// variables than a selection holds.
inline constexpr int vardelete_list_marks_nothing = 734;
// A value selection names a value that its variable does not have (a
// number below 1 or above the variable's value count, a text that is no
// number), or a variable that the table does not have.
inline constexpr int selection_outside_values = 740;
// The table has more than 16 variables, or the query selects values of a
// variable position above 16: a selection holds 16 variables at most.
inline constexpr int too_many_variables = 741;
// The value selections choose no value of any variable.
inline constexpr int nothing_selected = 742;
// A time option ([Query] TimeOpt) asks for more periods than the time
// variable has, or for fewer than one.
inline constexpr int time_option_outside = 743;
// A time option is set, but [Data] NoOfVar does not reach the time
// variable, which would be summed away.
inline constexpr int time_variable_not_selected = 744;
// The language code ([Query] ztlang) is longer than 3 characters.
inline constexpr int language_too_long = 745;
// aggvalues: an aggregation file names no aggregation ([Aggreg] Name is
// missing or empty), so the aggregated variable would have no name.
inline constexpr int aggregation_without_name = 746;

}  // namespace batch_code

// The check codes of the batch program with their sentences (its file
// and memory codes among them).
code_table batch_code_table();
// The message of a check code of the batch program, or of a shared code;
// null for any other.
const char* batch_code_message(int code);
