/* zenconv: conversions of Zt table files.
 *
 * Every function takes paths as NUL-terminated texts and returns an int
 * result code; none keeps state between calls that a caller must free.
 * A symbols string holds the texts of the eight missing-value symbols
 * joined with ";" (".", "..", ... ".......", then "-"); a symbol that the
 * string lacks (NULL, empty or short) is written as its own default text
 * above, never as a number.
 * Link with -lzenconv (pkg-config --cflags --libs zenconv). */
#ifndef ZENCONV_H
#define ZENCONV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A table a caller has read, its cells loaded, for the exports that take
 * one in place of an input file; it stays the caller's and is not
 * changed. zenconv makes none: a C caller passes NULL and a path. */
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

/* Writes the table file in as a graph file or a TAB matrix, chosen by the
 * last three characters of out (letter case counts): "gra" a graph file
 * (the corner cell, then the labels "a, x" of the data columns; one line
 * per stub row with its texts joined by "#" and its cells; every symbol
 * written as 0, no data-note marker); "txt" or "mtx" a matrix (a line per
 * HEADING variable, each value text after the byte 0xA0 between two
 * textdelim texts; one line per stub row with a column per STUB variable,
 * and one more for the code of a variable with DOUBLECOLUMN; the cells
 * with their data-note markers). Every line ends in CR LF.
 *   in            the table file; a path starting with '*' is no input
 *   out           the file to write
 *   decimalpoint  the decimal point, e.g. "." or ","
 *   textdelim     written around the matrix's heading texts
 *   iteration     non-zero: every row label in full; 0: the text of an
 *                 outer STUB level only on its group's first row
 *   symbols       the eight data symbols joined with ";" (the table's
 *                 DATASYMBOLs take their place)
 *   rounding      0: a half goes to the even digit, else away from zero;
 *                 the table's ROUNDING overrides it
 *   noteplace     data-note marker after (0) or before (1) the number, or
 *                 in its place (other values)
 * Result: 0 written, also for an input starting with '*' (nothing is
 * written then); 400 the input cannot be opened, the output cannot be
 * created or written, or out ends in neither "gra", "txt" nor "mtx";
 * 100 the DATA section holds fewer cells than the header announces; 200
 * out of memory; 201 or 801 no memory for the cells; 121 a KEYS row names
 * no value; else the table reader's code (a warning as well as an error).
 * Only a result of 0 leaves a file; a file that was there stays as it was
 * otherwise. */
int utgraph(const char* in, const char* out, const char* decimalpoint, const char* textdelim, int iteration,
            const char* symbols, int rounding, int noteplace);

/* Writes the table file in as a relational table: a header line of the
 * STUB variables' names ("Code name" beside the name of a variable with
 * DOUBLECOLUMN, where its rows write the code) and the first HEADING
 * variable's value texts (or CONTENTS), each followed by a TAB; then one
 * line per stub row with every label in full and its cells with their
 * data-note markers. Every line ends in CR LF. The arguments are those of
 * utgraph; textdelim and iteration are not read. Result: as utgraph's,
 * without the check of the output's name. */
int RelTable(const char* in, const char* out, const char* decimalpoint, const char* textdelim, int iteration,
             const char* symbols, int rounding, int noteplace);

/* Writes a table as an Excel worksheet in the BIFF2 format: the title (or
 * the DESCRIPTION that stands as default title) from row 0, the heading
 * rows two rows below, the stub columns with one row per stub
 * combination, the numbers as NUMBER cells and the missing-value symbols
 * as text cells.
 *   in            the table file; NULL: the table argument
 *   out           the worksheet
 *   table         the caller's table with its cells, used when in is NULL
 *                 (read, never changed)
 *   symbols       the eight data symbols joined with ";" (the table's own
 *                 DATASYMBOLs take their place); read, never written
 *   doublecolumn  1: a code column for every STUB variable with PRESTEXT
 *                 1 or more whose first value has a code; 2: for those of
 *                 them with DOUBLECOLUMN; else none
 *   completeinfo  0: no notes; 1: the mandatory notes, the table's NOTE
 *                 and the CELLNOTEX texts; 2: every note; 3 or more: also
 *                 the metadata labels
 *   labelIni      INI file of the labels (sections Notes, Labels, Global);
 *                 a file that does not exist gives the built-in labels
 *   datanote      1: a data-note column beside every cell when the table
 *                 has DATANOTECELL entries (and "*" in the heading)
 *   rounding      0: a half goes to the even digit, else away from zero;
 *                 the table's ROUNDING overrides it
 *   decimals      0: every number rounded to the decimals it shows; else
 *                 written as read
 * Result: 0 written; 400 the input cannot be opened (or in is NULL without
 * a table), the output cannot be created or written; 401 a cell would
 * stand beyond row 16383 or column 255 of the sheet; 100 the DATA section
 * holds fewer cells than the header announces; 200 out of memory; 201 or
 * 801 no memory for the cells; 121 a KEYS row names no value; else the
 * table reader's code (a warning as well as an error). Only a result of 0
 * leaves a file; a file that was there stays as it was otherwise. Texts
 * longer than 255 bytes are cut to 255. */
int ExcelConv2005(const char* in, const char* out, struct zt_table* table, const char* symbols, int doublecolumn,
                  int completeinfo, const char* labelIni, int datanote, int rounding, int decimals);

/* Writes the table file in as an HTML 4.01 page to out: a title row, a row
 * of column labels per HEADING variable, the data rows, a row with every
 * note. htmkonv writes every stub level on a row of its own in one label
 * column; htmkonv2 (with a border) a column per stub level, an outer label
 * spanning the rows of its inner values. Texts are escaped except the note
 * markup (<P>, <BR>, <B>, <I>, their end tags, links to http, https or a
 * relative address).
 *   symbols    the eight data symbols joined with ";" (the table's own
 *              DATASYMBOLs take their places)
 *   rounding   0: a half goes to the even digit, else away from zero; the
 *              table's ROUNDING overrides it
 *   noteplace  data-note marker after (0) or before (1) the number, or in
 *              its place (other values)
 * Result: 0 written; 400 no input path, the input or the output cannot be
 * opened, created or written, or the output would overwrite the input;
 * 100 the DATA block ends before its last cell; 801 no memory for the
 * cells of a KEYS table; 121 a KEYS row names no value; 200 out of memory;
 * else the table reader's code (a warning too). Only 0 leaves a
 * file; any other result leaves an existing out as it was. */
int htmkonv(const char* in, const char* out, const char* symbols, int rounding, int noteplace);
int htmkonv2(const char* in, const char* out, const char* symbols, int rounding, int noteplace);

/* Writes the table file in as an HTML table fragment with CSS classes to
 * out, for a page of a web application.
 *   stubtype      1: one stub column, each outer value on a row of its
 *                 own; else a column per STUB variable, outer labels
 *                 spanning their rows
 *   symbols       the eight data symbols joined with ";"
 *   decimalpoint  "," gives a decimal comma
 *   thousand      thousands separator: 0 none, 1 blank, 2 ".", 3 ","
 *   doublecolumn  not used
 *   completeinfo  0: no notes; 1: the mandatory notes and CELLNOTEX in a
 *                 footnote row; 2: also the others and CELLNOTE; 3: also
 *                 the metadata; 9: a block of ASP markup after the table
 *   nozero        0: every row; 1: rows without a symbol, "-" or a number
 *                 other than 0 are left out; 2: also rows of "-"; 3: rows
 *                 of dot symbols only; 4 and more: rows without a number
 *                 other than 0 (such rows take one stub column)
 *   ztlang        language code of the keywords read (at most 3 characters)
 *   guilang       the ASP language index: its leading sign and digits
 *   Uppercase     starting with '1': labels start with a capital
 *   rounding      as for htmkonv
 *   noteplace     as for htmkonv
 * Result: as for htmkonv, and 745 ztlang longer than 3 characters. */
int AspConv(const char* in, const char* out, int stubtype, const char* symbols, const char* decimalpoint,
            int thousand, int doublecolumn, int completeinfo, int nozero, const char* ztlang,
            const char* guilang, const char* Uppercase, int rounding, int noteplace);

/* Writes a table as delimited text to out, every line ending in CR LF:
 * asmkonv the data matrix (per stub row its quoted stub texts and its
 * cells), astkonv the printable table (quoted title lines, heading lines,
 * the stub labels on lines of their own, the cells, the notes), cellkonv
 * the bare cells. A double quote inside a quoted text is doubled.
 *   in         the table file; null or "": table is used
 *   delimiter  written between two fields; any length
 *   oem        1: stub, heading, title and note texts in the OEM code page
 *   table      a table the caller read with its cells, used without in
 *   symbols    the eight data symbols joined with ";" (asmkonv, astkonv:
 *              the table's own DATASYMBOLs replace the whole list)
 *   rounding   as for htmkonv
 *   noteplace  as for htmkonv (cellkonv writes no markers)
 * Result: as for htmkonv; 400 also for neither an input nor a table. */
int asmkonv(const char* in, const char* out, const char* delimiter, int oem, struct zt_table* table,
            const char* symbols, int rounding, int noteplace);
int astkonv(const char* in, const char* out, const char* delimiter, int oem, struct zt_table* table,
            const char* symbols, int rounding, int noteplace);
int cellkonv(const char* in, const char* out, const char* delimiter, struct zt_table* table, const char* symbols,
             int rounding);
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

/* The dBase exports write the table as a dBase III file out (the texts in
 * the OEM code page 850, named in the header's language driver byte 29 as
 * 0x02; a missing-value cell as the number 0).
 *   in        the table file, or NULL (or "") to take table
 *   out       the dBase file; it takes its name only when the result is 0,
 *             and a file that was there is left as it was otherwise
 *   table     used when in is NULL or ""; left as it is
 *   ignored   any value (the batch program passes 0)
 * dbakonv: a record per data cell: a character field per variable (as
 * wide as its longest value text, 6 when that is empty; named by the
 * variable, the nameless one by unitName, cut to that width and to 10
 * characters), then the number field TABCELL. A name holds letters,
 * digits and '_' (any other character, a letter beyond ASCII too, becomes
 * '_') and begins with a letter (else a 'V' goes before it); the nameless
 * variable with a NULL or empty unitName is "UNIT". The names are unique
 * in any case: one that an earlier field (or TABCELL) has ends in the
 * lowest number from 1 on that makes it unique, keeping its first letter
 * ("population" and "Populatio1").
 * dbakonv2: a record per stub row: C1 .. Cs, one character field per STUB
 * variable (as wide as the longest STUB value text, at least 15), then one
 * number field per heading cell, named N and its field number; a table
 * without STUB variables gives one record of number fields N1 .. Nh.
 * dbakonv3: as dbakonv2, with a character field for the codes (as they
 * stand) of the last STUB variable that has a MAP just before its texts;
 * when a code holds a letter beyond ASCII, the file is in the ANSI code
 * page 1252, its texts too, and its header says 0x03.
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

/* Writes the table as a Lotus worksheet out: WK1 when the text of the
 * file name from its first '.' on is ".wk1" in any case ("t.wk1",
 * "T.WK1"), else WKS ("t.wks", "t.wk1.old", "a.v2.wk1"). The title lines,
 * the heading rows, a row per stub combination with its labels and cells,
 * then every note and cell note; the labels are in the OEM code page 850
 * that worksheet readers show them in. Numbers are rounded to the decimals they show (an exact half
 * to the even digit, whatever the table's ROUNDING); a missing-value cell
 * is a right-aligned label of its symbol.
 *   in, out, table  as for dbakonv
 *   symbols  the eight data symbols joined with ";"; the table's own
 *            symbols take their place when it declares any (the text
 *            given is not changed)
 * Result: 0 written; 400, 100, 200, 201, 801, 121 and the reader's codes
 * as for dbakonv; 401 a cell or note would stand past column 256 or past
 * row 2048 (WKS) or 8192 (WK1). */
int lotkonv(const char* in, const char* out, struct zt_table* table, const char* symbols);

/* The map exports. The regions are the values of the table's first
 * variable, whose MAP names the coordinates file coordDir/MAP.txt (an INI
 * file: a section per region code with its corners Lon1, Lat1, Lon2, Lat2
 * or its point, the styles Style1, Style2 .., the view LookAt, the page
 * parts maps, center and Icon); its values are written as they stand.
 * Every text of the table and every cell is written as UTF-8, escaped for
 * markup. The files are text files (line ends CR CR LF).
 *   in        the table file
 *   out       the document or page
 *   coordDir  the folder of the coordinates files
 *   symbols   (kmlsave2, kmlsave3) the eight data symbols joined with ";",
 *             for the missing-value cells; the table's own symbols, when it
 *             declares any, take their place (the caller's text stays)
 * kmlsave writes a KML 2.1 document with one extruded rectangle a region,
 * its height growing with the region's value, and one more beside it for
 * each further value of the one variable after the first that has more
 * than one value; kmlsave2 a KML 2.1 document with one point a region and
 * its values as extended data; kmlsave3 an HTML page whose map script puts
 * a marker on each region.
 * Result: 0 written; 400 the input or the output cannot be opened or
 * created, or the output would overwrite the input; 100 the DATA section
 * holds fewer cells than the header announces; 602 (kmlsave) the table has
 * no variables; 701 the first variable has no MAP; 702 (kmlsave) more than
 * one further variable has more than one value; 700 the coordinates file
 * does not exist, MAP names no file of coordDir (empty, or holding "/",
 * "\", ":" or ".."), or a coordinate it gives (a corner, a point, a marker,
 * the view or the centre) is not a finite number from -90 to 90 (latitude)
 * or -180 to 180 (longitude), or (kmlsave3) the centre's zoom is not a
 * whole number or the map's width or height is not a length (a number,
 * with "px" or "%" after it or not); 200 out of memory; 201 or 801 no memory for the cells;
 * 121 a KEYS row names no value; else the table reader's code. Nothing is
 * written but on 0. */
int kmlsave(const char* in, const char* out, const char* coordDir);
int kmlsave2(const char* in, const char* out, const char* coordDir, const char* symbols);
int kmlsave3(const char* in, const char* out, const char* coordDir, const char* symbols);

/* Writes the table file in, whose one HEADING variable is its time
 * variable, as a GESMES/TS message (UN/EDIFACT, UNOC) to out: one ARR
 * segment a stub combination with its observations over every period.
 * Every text, the caller's (but the key lists) and the table's (title,
 * reference period, notes, keys, periods) alike, is released and held to
 * ISO 8859-1 (a character it lacks becomes its nearest Latin-1 one, else
 * a released "?"). The interchange holds the one message: UNZ counts 1.
 *   UnitVar         not used
 *   Sender          UNB sender, NAD+MS
 *   Receiver        UNB recipient, NAD+MR
 *   InterchangeMsg  UNB interchange reference, UNZ
 *   MessageRef      UNH and UNT message reference
 *   DSN             IDE+10 and DSI data set
 *   Datastruct      IDE+5
 *   Conf            the confidentiality of every observation
 *   ObsStatus       the status of every number observation
 *   Include         first character: 'M' BGM+73 (else BGM+74); 'A' adds
 *                   the attributes (title, reference period, notes)
 *   CodeListOrg     NAD+Z02
 *   Test            1 adds the test indicator to UNB
 *   CodeFile        INI file of value keys (section the variable's name),
 *                   or NULL / "": none. A series takes the entry for the
 *                   value's code (its text when it has none), a value note
 *                   the entry for the value's text; a value without an
 *                   entry keeps that code or text. Cell notes are keyed by
 *                   the value's code (its text) without it.
 *   ARRvar          number of key parts in ARRlist1
 *   ARRlist1        key parts before the table's keys, joined by ':' and
 *                   each released by the caller ("a:b", a key "c:1" as
 *                   "c?:1"), or NULL
 *   ARRlist2        key parts after them, before the periods ("c:d:"),
 *                   or NULL
 *   ContactName     CTA
 *   ContactEmail    COM
 * Result: 0 written; 400 no input, the input or the output cannot be
 * opened, or the output would overwrite the input; 605 the table has no
 * TIMEVAL; 607 no HEADING variable; 606 more than one; 608 the HEADING
 * variable is not the time variable; 100 the DATA section holds fewer
 * cells than the header announces; 200 out of memory; 201 or 801 no
 * memory for the cells; 121 a KEYS row names no value; else the table
 * reader's code. Nothing is written but on 0. */
int gesmes2003(const char* in, const char* out, const char* UnitVar, const char* Sender, const char* Receiver,
               const char* InterchangeMsg, const char* MessageRef, const char* DSN, const char* Datastruct,
               const char* Conf, const char* ObsStatus, const char* Include, const char* CodeListOrg, int Test,
               const char* CodeFile, int ARRvar, const char* ARRlist1, const char* ARRlist2,
               const char* ContactName, const char* ContactEmail);

/* Writes the table file in, whose one HEADING variable is its time
 * variable, as a TSD time-series file to out: one series a stub
 * combination (two when the TIMEVAL list holds two time scales), two
 * header lines and its observations five to a line.
 *   oem             1: names, texts, MATRIX, CONTENTS and series names in
 *                   the OEM code page
 *   seriesini       file name of the series INI in the input's folder
 *                   (sections series1, series2 .. with ztfile,
 *                   TSDSelection, SeriesName); used when longer than one
 *                   character
 *   writeUnmatched  with a series INI and STUB variables: non-zero writes
 *                   a series no section names under its default name, 0
 *                   leaves it out
 * Result: 0 written; 400 the input or the output cannot be opened, or the
 * output would overwrite the input; 600 the table has no TIMEVAL list;
 * 601 more than one HEADING variable; 602 no HEADING variable, or it is
 * not the time variable; 603 a quarterly period text is shorter than 5
 * characters; 604 the TIMEVAL list holds a third time scale; 100 the DATA
 * section holds fewer cells than the series need; 200 out of memory; 201
 * or 801 no memory for the cells; 121 a KEYS row names no value; else the
 * table reader's code. Nothing is written but on 0. */
int arekonv(const char* in, const char* out, int oem, const char* seriesini, int writeUnmatched);

/* Writes a table whose one STUB variable has whole numbers as value texts
 * (the keys) as three text files, every line ending in CR LF: the data
 * file out (one line a key: the key as a number, e.g. "0042" as 42, then
 * every heading cell after a blank, a missing-value cell as 999999999 and
 * "-" as 0), its .VAR file (the key variable and its values, then per
 * heading cell its codes, texts, the lower and upper bound of the numbers
 * written and DECIMALS) and its .DOK file (per heading cell its texts, the
 * title, the notes and the units). The .VAR and .DOK files are out with
 * what follows the last '.' of its file name replaced; the current folder
 * is not changed.
 *   in      the table file; NULL (or "") takes table
 *   out     the data file; its file name must hold a '.'
 *   noname  the name written for a nameless variable
 *   table   used when in is NULL; left as it is
 * Result: 0 the three files written; 191 the caller's table, 192 the
 * input table does not have exactly one STUB variable; 193 (the caller's
 * table), 194 (the input table) a value text of the STUB variable is
 * empty, longer than 18 characters or holds a character other than 0 to
 * 9; 300 the output's folder has not enough free space (by its count of
 * free bytes, or a write that found the disk full, the quota or the
 * file-size limit reached); 400 a file cannot be opened, created or
 * written, one of the three files would be written over the
 * input or over another of them, or out's file name has no '.'; 100 the
 * DATA section holds fewer cells than the header announces; 200 out of
 * memory; 201 or 801 no memory for the cells; 121 a KEYS row names no
 * value; else the table reader's code (a warning as well as an error).
 * The three files take their names together and only on 0; files that
 * were there stay as they were otherwise. */
int nsdkonv(const char* in, const char* out, const char* noname, struct zt_table* table);

/* Re-saves the table file in as out with a new DESCRIPTION: the old one
 * is removed, description (when longer than 2 characters) becomes the
 * new one; the cells are copied from the input.
 *   ignored      not read
 *   name         not read
 *   subject      with setsubject 1 (and subject not NULL) the new
 *                SUBJECT-AREA, also when empty; else it stays
 *   ansi         1: every text in the ANSI code page under
 *                CHARSET="ANSI"; 0: the whole table in the OEM code page
 *                without CHARSET
 *   keys         the KEYS form written: 0 none, 1 VALUES, 2 CODES
 *   verbatim     1: a keyed DATA section copied unchanged where it can be
 *                (a first variable keyed by VALUES stays so); its rows are
 *                read through before they are copied, so from an input
 *                that cannot be read twice (a pipe or FIFO) they are
 *                read and written again instead, the cells the same
 * Result: 0 written; 1 in is NULL or empty, the input or the output cannot
 * be opened, or both name one file; 6 the header would not read back (a
 * double quote in a new text, or a new text longer than a table file
 * holds: SUBJECT-AREA or DESCRIPTION over 256 characters) or the output
 * could not be written; 7 the
 * DATA section holds fewer cells than the header announces; 121 a KEYS
 * row names no value (a section copied unchanged too: it is read through
 * before it is copied); 180 a NUL byte in the DATA section; 200 out of
 * memory; else the table reader's code (a warning as well as an error).
 * Only 0 leaves a file; a file that was there stays as it was otherwise. */
int savezt(const char* in, const char* out, const char* ignored, const char* name, const char* description,
           const char* subject, int setsubject, int ansi, int keys, int verbatim);

/* The space of the current folder's file system: the high 32 bits hold
 * its total bytes, the low 32 bits its total bytes (which 1) or its free
 * bytes (any other which), each modulo 2^32; 0 when it cannot be asked. */
uint64_t SpaceSpec(int which);

/* The messages the library has for a person: the numbered error lines
 * of its dBase and worksheet libraries ("\n*** DBF error 13 - ...\n",
 * "\n*** WKS error 38 - ...\n"). The library prints none of them; without a handler it only keeps them.
 * A handler is called with each one as it is kept, with the context given
 * here, on the thread of the export that sends it. */
#ifndef ZEN_MESSAGE_HANDLER_DEFINED
#define ZEN_MESSAGE_HANDLER_DEFINED
typedef void (*zen_message_handler)(void* context, const char* text);
#endif

/* The handler of zenconv's messages, one for the process, in place of the
 * one before; NULL stops it. It takes this library's messages only: zenops
 * sends its own to the handler set with zenops_set_message_handler
 * (zenops_host.h).
 *
 * The call returns once no call of the handler it replaced runs, and none
 * begins after it: the old handler's context may be freed then. The one
 * exception is a set made from inside a handler, any handler of zenconv or
 * of zenops (zenops_host.h): that set returns without waiting for the
 * calls of the old handler that are themselves waiting in a set, its own
 * call among them, which run on with the old context after it returns;
 * it waits for every other call. So handlers may set each other's on
 * several threads at once (zenconv's message handler setting zenops's box
 * handler while that one sets zenconv's), and every set returns. A set
 * made outside every handler waits for all calls of the old handler. */
void zenconv_set_message_handler(zen_message_handler handler, void* context);

/* For zenops, not for a host: counts the calls of zenconv's handlers that
 * the calling thread runs as waiting in a set of zenops's handlers
 * (waiting 1), or no longer (waiting 0), and returns how many it runs.
 * zenops's setters call it, found in the loaded library, so that a set
 * made from inside a handler of either library returns. */
int zenconv_calls_waiting_in_set(int waiting);

#ifdef __cplusplus
}
#endif

#endif
