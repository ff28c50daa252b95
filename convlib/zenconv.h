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
 * does not exist, or MAP names no file of coordDir (empty, or holding "/",
 * "\", ":" or ".."); 200 out of memory; 201 or 801 no memory for the cells;
 * 121 a KEYS row names no value; else the table reader's code. Nothing is
 * written but on 0. */
int kmlsave(const char* in, const char* out, const char* coordDir);
int kmlsave2(const char* in, const char* out, const char* coordDir, const char* symbols);
int kmlsave3(const char* in, const char* out, const char* coordDir, const char* symbols);

/* Writes the table file in, whose one HEADING variable is its time
 * variable, as a GESMES/TS message (UN/EDIFACT, UNOC) to out: one ARR
 * segment a stub combination with its observations over every period.
 * The caller's texts are written as they stand; every text of the table
 * (title, reference period, notes, keys, periods) is released and held to
 * ISO 8859-1 (a character it lacks becomes its nearest Latin-1 one, else
 * a released "?").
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
 *                   the attributes (title, reference period, notes); 'T'
 *                   UNZ counts 2
 *   CodeListOrg     NAD+Z02
 *   Test            1 adds the test indicator to UNB
 *   CodeFile        INI file of value keys (section the variable's name,
 *                   key the value's code or text), or NULL / "": none
 *   ARRvar          number of key parts in ARRlist1
 *   ARRlist1        key parts before the table's keys ("a:b"), or NULL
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

#ifdef __cplusplus
}
#endif

#endif
