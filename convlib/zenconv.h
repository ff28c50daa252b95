/* zenconv: conversions of Zt table files.
 *
 * Every function takes paths as NUL-terminated texts and returns an int
 * result code; none keeps state between calls that a caller must free.
 * Link with -lzenconv (pkg-config --cflags --libs zenconv). */
#ifndef ZENCONV_H
#define ZENCONV_H

#ifdef __cplusplus
extern "C" {
#endif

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

/* Writes the table file in as an XML cube document to out: its header
 * keywords, one dimension per variable, the cell notes and the cells.
 *   ZTMLtype  1: one cell element per cell that is not 0; any other value:
 *             the DATA block as one CDATA section
 * Result: 0 written; 400 the input or the output cannot be opened or
 * created, or the output would overwrite the input; 100 the DATA section
 * holds fewer cells than the header announces; 200 out of memory; 201 or
 * 801 no memory for the cells; 121 a KEYS row names no value; else the
 * table reader's code (a warning as well as an error). Nothing is written
 * unless the result is 0. */
int xmlsave(const char* in, const char* out, int ZTMLtype);

/* Writes the table file in as statistical XML to out.
 *   XMLtype   1 keys document, 2 XDF document, 3 CALS table; any other
 *             value: the CALS root around the XDF data part
 *   language  the xml:lang of the texts, e.g. "en"; the table's LANGUAGE
 *             replaces it
 *   rounding  of the CALS cells: 0 a half goes to the even digit, else
 *             away from zero; the table's ROUNDING overrides it
 *   incDtd    1: the DOCTYPE line is written
 * Result: as xmlsave. */
int xdfsave(const char* in, const char* out, int XMLtype, const char* language, int rounding, int incDtd);

/* Writes an SDMX-ML 2.0 structure message of the table file in to out
 * (no cells).
 *   XMLtype   0: the structure message (the only type written)
 *   language  the xml:lang of the header names and the variables' code
 *             lists
 * Result: 0 written; 400 the input or the output cannot be opened or
 * created, or the output would overwrite the input; 609 XMLtype is not 0;
 * 200 out of memory; else the table reader's code. Nothing is written
 * unless the result is 0. */
int sdmxsave(const char* in, const char* out, int XMLtype, const char* language);

#ifdef __cplusplus
}
#endif

#endif
