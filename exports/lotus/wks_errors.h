// The numbered errors of the worksheet library: their numbers, the text of
// each and the error line sent to the message sink. The worksheet files
// (wks.h) and the names in worksheets (wks_names.h) both report them.
#pragma once

#include "exports/binary/file_library.h"

// The error numbers; wkser gives the text of each.
inline constexpr int wks_err_duplicate_name = 1;
inline constexpr int wks_err_symbol_alloc = 2;
inline constexpr int wks_err_name_alloc = 3;
inline constexpr int wks_err_bad_char = 4;
inline constexpr int wks_err_formula_col = 5;
inline constexpr int wks_err_formula_row = 6;
inline constexpr int wks_err_bad_name = 7;
inline constexpr int wks_err_internal1 = 8;
inline constexpr int wks_err_internal2 = 9;
inline constexpr int wks_err_string_alloc = 10;
inline constexpr int wks_err_string_long = 11;
inline constexpr int wks_err_real_long = 12;
inline constexpr int wks_err_output_full = 13;
inline constexpr int wks_err_syntax = 14;
inline constexpr int wks_err_bad_function = 15;
inline constexpr int wks_err_code_space = 16;
inline constexpr int wks_err_arg_count = 17;
inline constexpr int wks_err_decode_space = 18;
inline constexpr int wks_err_reconstruct_space = 19;
inline constexpr int wks_err_eval_overflow = 20;
inline constexpr int wks_err_eval_entry = 21;
inline constexpr int wks_err_unimplemented = 22;
inline constexpr int wks_err_acol = 23;
inline constexpr int wks_err_arow = 24;
inline constexpr int wks_err_close = 25;
inline constexpr int wks_err_form_long = 26;
inline constexpr int wks_err_next_read = 27;
inline constexpr int wks_err_rang_seek = 28;
inline constexpr int wks_err_sumt_size = 29;
inline constexpr int wks_err_sumt_col = 30;
inline constexpr int wks_err_sumt_row = 31;
inline constexpr int wks_err_write = 32;
inline constexpr int wks_err_parm_col = 33;
inline constexpr int wks_err_parm_width = 34;
inline constexpr int wks_err_scanf_seek = 35;
inline constexpr int wks_err_unsorted = 36;
inline constexpr int wks_err_open_names = 37;
inline constexpr int wks_err_open = 38;
inline constexpr int wks_err_not_wks = 39;
inline constexpr int wks_err_open_close = 40;
inline constexpr int wks_err_open_seek = 41;
inline constexpr int wks_err_cell_col = 42;
inline constexpr int wks_err_cell_row = 43;
inline constexpr int wks_err_printf_arg = 44;
inline constexpr int wks_err_window = 45;
inline constexpr int wks_err_last = 45;

// The name of the library's error lines and the text of every number.
extern const library_errors wks_errors;

// Sends the error line to the message sink; returns n.
int wks_error(int n);
// The text of error n (entry 0 for an unknown number).
const char* wkser(int n);
