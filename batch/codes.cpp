#include "batch/codes.h"

const char* batch_code_message(int c) {
    switch (c) {
        case batch_code::file_not_opened: return "the query file cannot be opened, or a status file cannot be created";
        case batch_code::no_query_file: return "no query file was given";
        case batch_code::no_infile: return "the query names no input file ([Files] Infile)";
        case batch_code::no_outfile: return "the query names no output file ([Files] Outfile)";
        case batch_code::no_function: return "the query names no function ([Query] Function), or one not offered";
        case batch_code::no_variables: return "the selection names no variables ([Data] NoOfVar)";
        case batch_code::no_operation: return "the calculation names no operation ([Query] Operation)";
        case batch_code::no_inclexcl: return "the calculation lacks [Query] InclExcl";
        case batch_code::no_newvalue: return "the calculation keeps the chosen values without a new value ([Query] Newvalue)";
        case batch_code::no_order: return "the calculation subtracts or divides without an operand order ([Query] Order)";
        case batch_code::same_in_out: return "the input and the output are the same file";
        case batch_code::variable_not_in_table: return "a variable element names a variable that the table lacks";
        case batch_code::value_not_in_variable: return "a listed value is not a value of its variable";
        case batch_code::variable_out_of_order: return "a variable element is out of order, malformed, or names a variable at another place";
        case batch_code::gesmes_key_missing: return "a required [Gesmes] key is missing";
        case batch_code::query_path_too_long: return "the query-file path is 1000 characters or longer";
        case batch_code::value_too_long: return "a key of the query file holds a value too long for it";
        case batch_code::title_words_too_long: return "the title words ([Texts] Text1 .. Text4) exceed 99 characters";
        case batch_code::value_list_too_long: return "a value list exceeds 2599 characters";
        case batch_code::variable_names_too_long: return "the variable names ([Variables] Var1 ..) exceed 2499 characters";
        case batch_code::gesmes_keys_too_long: return "a GESMES key list ([Gesmes] ARR1 .. ARR16) exceeds 99 characters";
        case batch_code::status_names_a_file:
            return "the status file names the query file, the input, the output or the output's notes file";
        case batch_code::output_names_query: return "the output names the query file";
        case batch_code::time_variable_missing: return "the time variable ([Query] VariableName) is not a variable of the table";
        case batch_code::periods_not_whole_years:
            return "the number of periods ([Query] NoOfPeriods) does not fit the time variable in whole years";
        case batch_code::text_holds_quote: return "a name or text that the query sets holds a double quote";
        case batch_code::malformed_xml_query: return "the XML query file is damaged";
        case batch_code::vardelete_list_marks_nothing:
            return "the value list of the variable to delete marks no value, or every value is removed";
        case batch_code::selection_outside_values:
            return "a value selection names a value or a variable that the table does not have";
        case batch_code::too_many_variables: return "a value selection reaches more than 16 variables";
        case batch_code::nothing_selected: return "the value selections choose no value of any variable";
        case batch_code::time_option_outside:
            return "the time option ([Query] TimeOpt) asks for more periods than the time variable has, or for none";
        case batch_code::time_variable_not_selected:
            return "a time option is set, but [Data] NoOfVar does not reach the time variable";
        case batch_code::language_too_long: return "the language code ([Query] ztlang) is longer than 3 characters";
        case batch_code::aggregation_without_name:
            return "an aggregation file names no aggregation ([Aggreg] Name is missing or empty)";
        default: return shared_code_message(c);
    }
}
