/* zenconv: conversions of Zt table files.
 *
 * Every function takes paths as NUL-terminated texts and returns an int
 * result code; none keeps state between calls that a caller must free.
 * Link with -lzenconv (pkg-config --cflags --libs zenconv). */
#ifndef ZENCONV_H
#define ZENCONV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A table read by the caller with its cells loaded, for the exports that
 * take one in place of an input path; it stays the caller's and is not
 * changed. */
struct zt_table;

/* Library set-up and release, kept for hosts that call them: both do
 * nothing and return 1. */
int ZenInit(void);
int ZenGFree(void);

/* Re-saves the table file input_path as output_path: reads its header,
 * writes it again and copies the cells unchanged.
 *   ansi  1: cell-note texts and KEYS row keys are written as read;
 *         0: they are converted to the OEM code page while written.
 * Result: 0 written; 1 no input path, the input or the output cannot be
 * opened, or both name one file; the table reader's code (a warning as
 * well as an error; no output is written then); 5 out of memory; 6 the
 * output could not be written; 7 the DATA section holds fewer cells than
 * the header announces. */
int ZtReSave(const char* input_path, const char* output_path, int ansi);

/* Writes the table file in as text pages to out (every line ends in CR LF,
 * every page in a form feed).
 *   rowlength     line width, the left margin included
 *   pagelength    lines per page
 *   marglength    blanks of the left margin (at most 30 are written);
 *                 equal to rowlength: one listing without page breaks
 *   oem           1: texts in the OEM code page
 *   decimalpoint  the decimal point, e.g. "." or ","
 *   symbols       the eight data symbols joined with ";"
 *   doublecolumn  1: every STUB variable shows its codes beside its
 *                 texts; 2: those with DOUBLECOLUMN=YES; else none
 *   completeinfo  0: no notes; 1: mandatory notes and CELLNOTEX; 2: also
 *                 the other notes and CELLNOTE; 3: also the footnote block
 *   textfile      INI file with the footnote labels, or ""
 *   rounding      0: a half goes to the even digit, else away from zero;
 *                 the table's ROUNDING overrides it
 *   noteplace     data-note marker after (0) or before (1) the number, or
 *                 in its place (other values)
 *   thousand      thousands separator: 0 none, 1 blank, 2 ".", 3 ","
 * Result: 0 written (a table without data gives no output); 2 the input
 * or the output cannot be opened, or the output would overwrite the input;
 * 7 the page head leaves no line for the rows; 200 out of memory; 201 or
 * 801 no memory for the cells; 121 a KEYS row names no value; else the
 * table reader's code. */
int TextConv(const char* in, const char* out, int rowlength, int pagelength, int marglength, int oem,
             const char* decimalpoint, const char* symbols, int doublecolumn, int completeinfo,
             const char* textfile, int rounding, int noteplace, int thousand);

/* The dBase exports write the table as a dBase III file out (the texts in
 * the OEM code page 850, a missing-value cell as the number 0).
 *   in        the table file, or NULL (or "") to take table
 *   out       the dBase file; it takes its name only when the result is 0,
 *             and a file that was there is left as it was otherwise
 *   table     used when in is NULL or ""; left as it is
 *   ignored   any value (the batch program passes 0)
 * dbakonv: a record per data cell: a character field per variable (as
 * wide as its longest value text, 6 when that is empty; named by the
 * variable, the nameless one by unitName, cut to that width and to 11
 * characters), then the number field TABCELL.
 * dbakonv2: a record per stub row: C1 .. Cs, one character field per STUB
 * variable (as wide as the longest STUB value text, at least 15), then one
 * number field per heading cell, named N and its field number; a table
 * without STUB variables gives one record of number fields N1 .. Nh.
 * dbakonv3: as dbakonv2, with a character field for the codes (as they
 * stand) of the last STUB variable that has a MAP just before its texts.
 * dbaseConv: as dbakonv2, with a code field before the texts of each STUB
 * variable whose first value has a code: mode 1 every such variable, mode
 * 2 those with DOUBLECOLUMN=YES, any other mode none. symbols,
 * completeinfo and textfile are not used.
 * The number fields are 10 characters wide with the table's decimals (the
 * larger of DECIMALS and the highest PRECISION); when a cell needs more,
 * every number field takes the width of the widest cell, up to 19.
 * Result: 0 written; 400 the input or the output cannot be opened, created
 * or written, the output would be written over the input, or in is NULL
 * without a table; 401 more than 2046 fields, a record over 65535 bytes,
 * or a number wider than 19 characters; 100 the DATA block ends before its
 * last cell; 200 out of memory; 201 or 801 no memory for the cells of a
 * KEYS input; 121 a KEYS row names no value; else the table reader's code
 * (a warning as well as an error). */
int dbakonv(const char* in, const char* out, const char* unitName, int ignored, struct zt_table* table);
int dbakonv2(const char* in, const char* out, int ignored, struct zt_table* table);
int dbakonv3(const char* in, const char* out, int ignored, struct zt_table* table);
int dbaseConv(const char* in, const char* out, int ignored, struct zt_table* table, const char* symbols, int mode,
              int completeinfo, const char* textfile);

/* dbakonv with a number of the caller's choosing for every missing-value
 * cell: the IEEE double whose high 32 bits are high and low 32 bits low
 * (low = high = 0 gives the file of dbakonv). A NaN or an infinity leaves
 * those fields empty. Results as dbakonv. */
int dbakonv2005(const char* in, const char* out, const char* unitName, int ignored, struct zt_table* table,
                uint32_t low, uint32_t high);

/* Writes the table as a Lotus worksheet out: WK1 when the file name ends
 * in ".wk1" (any case), else WKS. The title lines, the heading rows, a row
 * per stub combination with its labels and cells, then every note and cell
 * note. Numbers are rounded to the decimals they show (an exact half to
 * the even digit, whatever the table's ROUNDING); a missing-value cell is
 * a right-aligned label of its symbol.
 *   in, out, table  as for dbakonv
 *   symbols  the eight data symbols joined with ";"; the table's own
 *            symbols take their place when it declares any (the text
 *            given is not changed)
 * Result: 0 written; 400, 100, 200, 201, 801, 121 and the reader's codes
 * as for dbakonv; 401 a cell or note would stand past column 256 or past
 * row 2048 (WKS) or 8192 (WK1). */
int lotkonv(const char* in, const char* out, struct zt_table* table, const char* symbols);

#ifdef __cplusplus
}
#endif

#endif
