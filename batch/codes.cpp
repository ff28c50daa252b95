/*
 * Pairs each batch check code with the sentence reported for it and answers lookups.
 * batch_code_table hands out the rows, and batch_code_message searches them before falling back to
 * the shared messages. Some rows use codes defined elsewhere, such as file_not_opened
 * (code::file_error) and gesmes_key_missing (a gesmes code).
 */
#include "batch/codes.h"

namespace {

// Because batch_code_message searches these rows first, a code that is also a shared code, such as
// file_not_opened, gets the sentence here. no_memory has no row, so its message comes from
// shared_code_message.
constexpr code_sentence batch_rows[] = {
    {batch_code::file_not_opened, "the query file cannot be opened, or a status file cannot be created"},
    {batch_code::no_query_file, "no query file was given"},
    {batch_code::no_infile, "the query names no input file ([Files] Infile)"},
    {batch_code::no_outfile, "the query names no output file ([Files] Outfile)"},
    {batch_code::no_function, "the query names no function ([Query] Function), or one not offered"},
    {batch_code::no_variables, "the selection names no variables ([Data] NoOfVar)"},
    {batch_code::no_operation, "the calculation names no operation ([Query] Operation)"},
    {batch_code::no_inclexcl, "the calculation lacks [Query] InclExcl"},
    {batch_code::no_newvalue, "the calculation keeps the chosen values without a new value ([Query] Newvalue)"},
    {batch_code::no_order, "the calculation subtracts or divides without an operand order ([Query] Order)"},
    {batch_code::same_in_out, "the output, or the notes file beside it, is the input or another file the query reads (a match, aggregation or value-set file, the input of an earlier step) or writes"},
    {batch_code::variable_not_in_table, "a variable element names a variable that the table lacks"},
    {batch_code::value_not_in_variable, "a listed value is not a value of its variable"},
    {batch_code::variable_out_of_order, "a variable element is out of order, malformed, or names a variable at another place"},
    {batch_code::gesmes_key_missing, "a required [Gesmes] key is missing"},
    {batch_code::query_path_too_long, "the query-file path is 1000 characters or longer"},
    {batch_code::value_too_long, "a key of the query file holds a value too long for it, or the table file written "
                                 "would hold a name or text longer than a table file holds (256 characters, 255 "
                                 "for a value text)"},
    {batch_code::title_words_too_long, "the title words ([Texts] Text1 .. Text4) exceed 99 characters"},
    {batch_code::value_list_too_long, "a value list exceeds 2599 characters"},
    {batch_code::variable_names_too_long, "the variable names ([Variables] Var1 ..) exceed 2499 characters"},
    {batch_code::gesmes_keys_too_long, "a GESMES key list ([Gesmes] ARR1 .. ARR16) exceeds 99 characters"},
    {batch_code::status_names_a_file, "the status file names the query file, a file the query reads, the output or the output's notes file"},
    {batch_code::output_names_query, "the output, or the notes file beside it, names the query file"},
    {batch_code::query_file_unreadable,
     "the query file cannot be read, or is not text zenrun reads (a UTF-16 mark, a NUL byte)"},
    {batch_code::time_variable_missing, "the time variable ([Query] VariableName) is not a variable of the table"},
    {batch_code::periods_not_whole_years, "the number of periods ([Query] NoOfPeriods) does not fit the time variable in whole years"},
    {batch_code::time_variable_is_contents,
     "the time variable is the contents variable (CONTVARIABLE): its contents cannot follow it into two variables"},
    {batch_code::text_holds_quote, "a name or text that the query sets holds a double quote"},
    {batch_code::malformed_xml_query, "the XML query file is damaged, or holds no step that can be read"},
    {batch_code::vardelete_list_marks_nothing, "the value list of the variable to delete marks no value, or every value is removed"},
    {batch_code::selection_outside_values, "a value selection names a value or a variable that the table does not have"},
    {batch_code::too_many_variables, "a value selection reaches more than 16 variables"},
    {batch_code::nothing_selected, "the value selections choose no value of any variable"},
    {batch_code::time_option_outside, "the time option ([Query] TimeOpt) asks for more periods than the time variable has, or for none"},
    {batch_code::time_variable_not_selected, "a time option is set, but [Data] NoOfVar does not reach the time variable"},
    {batch_code::language_too_long, "the language code ([Query] ztlang) is longer than 3 characters"},
    {batch_code::aggregation_without_name,
     "an aggregation file names no aggregation ([Aggreg] Name is missing or empty)"},
};

}  // namespace

// Hands out the same rows that batch_code_message searches first.
code_table batch_code_table() { return batch_rows; }

const char* batch_code_message(int c) {
    // sentence_of gives null when the code has no row. Only then is shared_code_message asked, and
    // its result, null included, is returned as it is.
    if (const char* m = sentence_of(batch_rows, c)) return m;
    return shared_code_message(c);
}
