/* zenops: phased operations on Zt tables for a host program.
 * Link with -lzenops (pkg-config --cflags --libs zenops). */
#ifndef ZENOPS_H
#define ZENOPS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Library set-up and release, kept for hosts that call them: both do
 * nothing and return 1. */
int ZenInit(void);
int ZenGFree(void);

/* The host's list boxes, passed as its window handles: list boxes of the
 * library (zenops_host.h). A list argument that is not one answers 98 and
 * the call changes nothing; only the phases that use no list (the ends and
 * cancels, tabsel 4, chgdec 5) take any handles. */
typedef void* zenops_window;

/* No call writes over a file it reads or lists, in any phase: the files
 * its arguments name and, for a phase of a dialogue, every file the
 * dialogue has read or listed since its load. These are the input, the
 * host's INI and its message file (the INI's path with "MSG" for its last
 * three characters), the value-set files with their line files and the
 * aggregation files of the value-set folder, the match table and every
 * table file ("*.zt") of tabsel's folder, whatever it holds and however
 * far the scan of titles got. An output that is one of them (however its
 * path is spelled: symbolic and hard links, "./", ".." and relative paths
 * meet at the file) is refused with 400 (the grid files: 2), nothing is
 * written and a dialogue stays as it was, for an output elsewhere.
 *
 * A reader code that getvalue, getcodes and utbild live with is a warning
 * of a selection's kind, or the error of a MAP( or DEFAULT-GRAPH statement:
 * that statement is passed over and the rest of the table read. */

/* Capacities of the caller buffers the exports write into (the
 * terminating NUL included); a longer text is cut. */
#define ZENOPS_ELIMOUT_SIZE 8192
#define ZENOPS_ZOOMVAR_SIZE 256
#define ZENOPS_INFO_SIZE 256      /* utbild, utbild2: info */
#define ZENOPS_INFOFILE_SIZE 260  /* utbild: infofile */
#define ZENOPS_DECBUF_SIZE 12     /* chgdec: decbuf (read: at most 11 characters) */
#define ZENOPS_CONTENTS_SIZE 257  /* chgtxt: contentsbuf and unitsbuf */
#define ZENOPS_DOMAIN_SIZE 257    /* ctvalues2003: domain */

/* Value selection of a table, in phases over one dialogue:
 *   phase 0 or below: load `in`, fill h1..h16 with the values of the
 *     variables in chain order and `elimout` with "1 " (ELIMINATION value),
 *     "2 " (ELIMINATION=YES) or "3 " per variable, then ";name;levels" per
 *     variable with a hierarchy. `valuesetdir` is the value-set folder,
 *     `ini` the host's INI file (title words; its message file is the ini
 *     path with "MSG" for its last three characters), `lang` a language
 *     code of at most 2 characters (empty: unchanged).
 *     Result: 0 or a reader code the load lives with (above), plus 1000
 *     when no value set fits a variable; 400 the input cannot be opened (a
 *     dialogue in progress stays); another reader code (nothing is kept);
 *     98 the table has more than 16 variables or `lang` is too long.
 *   phase 3: end without output; the dialogue's status (0). With no
 *     dialogue of its own there is nothing to end: 0, and another export's
 *     dialogue stays.
 *   phase 1, 2 or 4 and above: apply: the values selected in the lists are
 *     kept, every other variable is eliminated, the table is written to
 *     `out` (secrecy passed to the data writer), the dialogue ends.
 *     Result: 0; 1 to 16 the (last) variable with nothing selected that
 *     cannot be eliminated; 1 the selection gave no table; 100 the DATA
 *     block ends before its last cell (the block is read through, chosen
 *     cells or not); 801 memory ran
 *     out reading KEYS data; 121 a KEYS row names no value; 400 the output
 *     cannot be written or is a file the dialogue read. After a failure the
 *     dialogue stays as before it.
 * 97: the phase lacks its dialogue (also an apply while srvalues holds an
 * aggregated variable: only srvalues 7 applies it). 200: lack of memory. */
int getvalue(const char* in, const char* out, const char* valuesetdir, const char* ini, int phase,
             zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4,
             zenops_window h5, zenops_window h6, zenops_window h7, zenops_window h8,
             zenops_window h9, zenops_window h10, zenops_window h11, zenops_window h12,
             zenops_window h13, zenops_window h14, zenops_window h15, zenops_window h16,
             char* elimout, int secrecy, const char* lang);

/* Aggregation by value sets on the table getvalue loaded. Phases:
 *   1 (level 0), 10 (then one level up), any other value not named: list
 *     the variables a value set can aggregate into `hvars`; 12 one level
 *     down;
 *   2: hvars' current item is the variable to aggregate (90: it shows
 *     codes; switch it with 5);
 *   3, 11: list the groupings of its domain into `hvars`;
 *   4: hvars' current item is the grouping: the aggregated variable takes
 *     the source's place and its groups fill h1 (91: its name is already
 *     a variable);
 *   5: texts and codes of the source variable change places, h1 shows them;
 *   6: the aggregated variable is named `newname` (93 empty, 94 a double
 *     quote, 96 the name is taken);
 *   9: undo the level's aggregation;
 *   7: apply: select, aggregate, write `out` (1 to 16 as in getvalue, 92
 *     no table, 98 a name (newname) or group text longer than a table file
 *     holds, 100 the DATA block ends before its last cell, 400 the output
 *     cannot be written or is a file the dialogue
 *     read, an aggregation file among them: each leaves the dialogue
 *     with its aggregations as it was, for a repeat); the result stays
 *     until 8;
 *   8: end: 0 (with no dialogue of its own nothing is ended, and another
 *     export's dialogue stays).
 * 97: the phase lacks its state (no dialogue, after a 7 that wrote its
 * table except 8, or 2-6 and 9 at a level without its variable or
 * grouping); 98: hvars has no
 * current item or it names nothing. Both change nothing. 200: memory. */
int srvalues(const char* out, int phase, zenops_window hvars,
             zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4,
             zenops_window h5, zenops_window h6, zenops_window h7, zenops_window h8,
             zenops_window h9, zenops_window h10, zenops_window h11, zenops_window h12,
             zenops_window h13, zenops_window h14, zenops_window h15, zenops_window h16,
             const char* newname, int secrecy);

/* Copies into `out` (ZENOPS_ZOOMVAR_SIZE bytes) the ELIMINATION value text
 * of the dialogue's variable `varname`; `out` stays as it was when there
 * is none. 0; 97 no table loaded; 98 a null argument. */
int zoomvar(const char* varname, char* out);

/* Reads `in` on its own (a dialogue in progress stays as it is) and fills
 * list k with the codes of the k-th variable when its values have codes.
 * 0; 400 the input cannot be opened; a reader code it does not live with
 * (above); 98 more than 16 variables; 200 memory. */
int getcodes(const char* in,
             zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4,
             zenops_window h5, zenops_window h6, zenops_window h7, zenops_window h8,
             zenops_window h9, zenops_window h10, zenops_window h11, zenops_window h12,
             zenops_window h13, zenops_window h14, zenops_window h15, zenops_window h16);

/* Operations on a table file, written as a new table file whole or not at
 * all. Results besides 0: 400 a file cannot be opened; the reader's code;
 * 100 the DATA block ends before its last cell; 200 no result table; 97
 * an operation or option outside those offered; 98 an order that does not
 * name each member once, or no such variable, or a text of the result
 * longer than a table file holds (the new value's text over 255 characters
 * or its code over 256, a value-set text over 255); nothing is written.
 *
 * calcvalues: a new value of the variable whose values sel1..sel16 choose
 * (1-based value numbers, ascending, comma-separated, per variable in
 * chain order; NULL chooses nothing). Operation 11-14, 18, 21, 23 or 33;
 * InclExcl "m" keeps the operands, "u" replaces them; every chosen value
 * is an operand, and 11-14 combine them in turn (x1 - x2 - x3 ..): Order 1
 * in the order of choice, any other with the first chosen last;
 * Newvalue is the text, optionally "#" and its code; Betavalue the base
 * value of percent and per mille (empty: none); Constant the operand of a
 * lone chosen value. Also 93-95 (new value empty, with a quote, or in
 * use), 93 a missing constant, 740 a number that is no value, 741 more
 * than 16 variables, 742 nothing chosen. */
int calcvalues(const char* in, const char* out, const char* tw, int Operation, const char* InclExcl,
               const char* sel1, const char* sel2, const char* sel3, const char* sel4, const char* sel5,
               const char* sel6, const char* sel7, const char* sel8, const char* sel9, const char* sel10,
               const char* sel11, const char* sel12, const char* sel13, const char* sel14, const char* sel15,
               const char* sel16, int Order, const char* Newvalue, const char* Betavalue, const char* Constant);

/* pivot: PivotAlt 1 or 2 turns the variables between STUB and HEADING;
 * UnitVar names the nameless variable; the title words come from the
 * Global section of the INI file `ini`. */
int pivot(const char* in, const char* out, int PivotAlt, const char* UnitVar, const char* ini);

/* valueorder: the values of `variable` (UnitVar for the nameless one) in
 * the order of `positions`, 1-based value numbers naming each value once. */
int valueorder(const char* in, const char* out, const char* positions, const char* variable,
               const char* UnitVar, const char* tw);

/* variableorder: StubOrder and HeadOrder, 1-based chain positions that
 * together name each variable once, make the new STUB and HEADING. */
int variableorder(const char* in, const char* out, const char* StubOrder, const char* HeadOrder,
                  const char* UnitVar, const char* tw);

/* utgraph: the table file `in` as a graph file (`out` ending in "gra")
 * or a TAB matrix ("txt" or "mtx"; letter case counts), as zenconv's
 * utgraph writes it: decimalpoint the decimal point; textdelim around the
 * matrix's heading texts; iteration non-zero writes every row label in
 * full, 0 an outer STUB text only on its group's first row; symbols the
 * eight data symbols joined with ";"; rounding 0 a half to the even digit,
 * else away from zero (the table's ROUNDING overrides it); noteplace the
 * data-note marker after (0) or before (1) the number, or in its place.
 * Result: 0 (also for an `in` starting with '*': nothing written); 400 a
 * file cannot be opened or written, or `out` names neither kind; 100 the
 * DATA section is short of its last cell; 201, 801, 121 the cells cannot
 * be loaded; 200 memory; else the reader's code. Only 0 leaves a file. */
int utgraph(const char* in, const char* out, const char* decimalpoint, const char* textdelim, int iteration,
            const char* symbols, int rounding, int noteplace);

/* The interactive calculation, in phases over one dialogue:
 *   phase 4: cancel (0, also without a dialogue: nothing changes);
 *   phase 2 with the dialogue open: apply: the values marked in the lists
 *     (each list k the values of the k-th variable) are the operands of
 *     operation `opcode` (11 add, 12 subtract, 13 multiply, 14 divide, 18
 *     sum, 21 percent, 23 per mille, 33 remove) in mode `inclexcl` ("m"
 *     the operands stay beside the new value, "u" it replaces them);
 *     every marked value is an operand, and 11-14 combine them in turn
 *     (x1 - x2 - x3 ..): `numbering` 1 in the order of the lists, any
 *     other with the first marked value last; `newvalue` is the
 *     new value's text, optionally "#" and its code (the "#" becomes a NUL
 *     in the buffer); `basevalue` the base value of percent and per mille
 *     (a value text of the nameless variable; empty none); `constant` the
 *     operand of a lone marked value of 11-14. The result is written to
 *     `out` and the dialogue ends. 93, 94, 95: the new value is empty,
 *     holds a double quote or is already a value: the dialogue keeps the
 *     operands, and the next phase 2 only checks its new value (the lists
 *     are not read again). 93 also a constant that is needed and is no
 *     number; 98 nothing marked, or the new value's text (over 255
 *     characters) or code (over 256) longer than a table file holds (the
 *     table is as loaded, as after 200); 97 an operation or mode outside those
 *     offered; 200 no result table (also a DATA block that ends early);
 *     400 the output cannot be written or is a file the call reads: after
 *     200 or 400 the table is as loaded and the next phase 2 reads the
 *     lists again.
 *   any other phase, or 2 without the dialogue: load `in` (the title
 *     words of the result come from the Global section of `ini`) and fill
 *     h1..h16 with the values of the variables in chain order. 0, 400, a
 *     reader code (warnings too), 98 more than 16 variables. */
int bvalue(const char* in, const char* out, const char* ini, int phase, int opcode, const char* inclexcl,
           zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4,
           zenops_window h5, zenops_window h6, zenops_window h7, zenops_window h8,
           zenops_window h9, zenops_window h10, zenops_window h11, zenops_window h12,
           zenops_window h13, zenops_window h14, zenops_window h15, zenops_window h16,
           int numbering, char* newvalue, const char* basevalue, const char* constant);

/* The file calculation: the dialogue's table combined with a table of
 * the folder `dbdir` (the match table) or with a constant. `option`: 41
 * add, 42 subtract, 43 multiply, 44 divide, 61 link (append the values of
 * the one variable the tables differ in), 71 overlay (both tables on a
 * new variable). `inclexcl`'s first character is the mode ("m" or "u").
 * Phases:
 *   any but 1 to 4: load `in` with its cells and add to `hlist` an item
 *     "file name TAB title" for each table of dbdir with a TITLE or
 *     DESCRIPTION that fits the option (any option but 61 and 71 as 41-44
 *     do; a file that cannot be opened is told in a message box "Cannot
 *     open zt-file"). 0; 400; the reader's or loader's code (100 a DATA
 *     block that ends early; nothing is held); 91 the table has no UNITS,
 *     or no table of the folder fits.
 *   2: hlist's current item is the match table, read with its cells. For
 *     41-44: 81 (mode "m": ask for a new variable `newvar` and its three
 *     values value1 to value3: the table's, the match table's and the
 *     result's), 82 (mode "u", the table has UNITS: ask for the new UNITS
 *     as `newvar`), 84 (mode "u" without UNITS: ask for a new variable and
 *     its value value1); another mode shows the box "Error muvde" and
 *     answers 200. 61 writes the link to `out` at once. 71: 92 the overlay
 *     needs the new variable's names (both tables with the same UNITS, or
 *     both with a nameless variable; nothing written); any other pair is
 *     written to `out` at once, the two tables on a new nameless variable
 *     whose values are their UNITS (the result's UNITS empty).
 *   1: after a phase 2 that answered 81, 82, 84 or 92 since the load or
 *     the last write: the names of its answer are applied and the result
 *     written to `out`.
 *   4: load `in` and calculate (41-44) with `constant`: mode "m" a new
 *     variable `newvar` with the values value1 (the table's) and value2
 *     (the result's), any other mode `newvar` as the new UNITS.
 *   3: end the dialogue (0, also without one).
 * Each value text may carry "#" and its code (the "#" becomes a NUL in the
 * buffer). Results of 1, 2 and 4 besides: 0 written (the result is the
 * dialogue's table for the next calculation); 93 an empty or blank name
 * or text, or a constant that is no number; 94 a double quote in one; 95
 * two equal value texts; 96 the new variable's name is a variable; 97 the
 * phase lacks its state (no dialogue, phase 1 without its phase 2, phase 4
 * with 61 or 71, an option outside those offered); 98 hlist has no current
 * item, or a name or value text longer than a table file holds (names 256
 * characters, value texts 255; nothing written); 200 no result table
 * (nothing written); 100 the match table's DATA block ends before its last
 * cell (the loader's codes of the match table: nothing written); 400 the
 * match table cannot be opened, or the output cannot be written or is a
 * file the call reads or lists: the input, `ini` or its message file, or
 * any table file of the folder (the table stays as it was).
 * The current folder, dbdir and out are left as they are. */
int tabsel(const char* dbdir, const char* in, const char* out, int phase, zenops_window hlist, int option,
           const char* ini, const char* newvar, char* value1, char* value2, char* value3, const char* constant,
           const char* inclexcl);

/* The interactive edits. Each loads `in` in its load phase (any phase
 * value not named below), keeps it in a dialogue and writes the result to
 * `out` whole or not at all in its apply phase, which ends the dialogue.
 * A `var` (or list item) equal to `nameless` names the nameless variable;
 * the list fills show the nameless variable as `nameless`. The title
 * words of a new automatic title come from the Global section of `ini`.
 * Results besides those named: 400 the input cannot be opened (a dialogue
 * in progress stays), or the output cannot be written or is the input,
 * `ini` or its message file (the dialogue keeps its table); a reader code
 * (warnings too; nothing is kept); 97 the phase lacks its dialogue (a cancel or end
 * without one answers 0 and changes nothing); 98 `var` names no variable, an item is missing or
 * longer than 259 characters, or a text is longer than a table file
 * holds (CONTENTS, UNITS and names 256, value texts 255 characters); 200
 * no result table or the cells cannot be read (a DATA block that ends
 * early): nothing written, the dialogue as it was. */

/* CONTENTS becomes the old CONTENTS, ", ", text and ","; the table gets a
 * new title and is written at once (a dialogue in progress stays). 0; 94
 * text holds a double quote; 98 the new CONTENTS is longer than a table file
 * holds (256 characters). */
int chgtxtcontents(const char* in, const char* out, const char* text, const char* ini);

/* A variable taken out of the table. Load: the variable names to hlist;
 * 98 more than 16 variables. 2: the value texts of var to hlist; 1 when
 * the table has DESCRIPTIONDEFAULT=YES, else 0. 4: apply: doit 1 removes
 * the values marked in hlist and keeps the first value left (98 when none
 * is left); any other doit sums the marked values (every value when none
 * is marked); the variable leaves the table. 3: cancel. */
int vardelete(const char* in, const char* out, zenops_window hlist, const char* var, int phase,
              const char* nameless, const char* ini, int doit);

/* Shown decimals and value precisions. Load: the names to hnames, decbuf
 * (ZENOPS_DECBUF_SIZE bytes) := SHOWDECIMALS. 2: the value texts of var
 * to hnames and their PRECISION to hdecs. 3: each value of var takes the
 * PRECISION of its item of hdecs (0 to 9, else 98 and nothing changes).
 * 5: apply: SHOWDECIMALS := decbuf, an integer (a sign and leading
 * zeros allowed, blanks around it; any other text 98) from 0 to 15
 * (DECIMALS rises to it; from 7 on it must reach DECIMALS, as a table file
 * cannot hold fewer shown decimals above 6; else 98), written without a
 * new title. 4: cancel. */
int chgdec(const char* in, const char* out, char* decbuf, zenops_window hnames, zenops_window hdecs,
           const char* var, int phase, const char* nameless);

/* Texts and names. Load: the names to hlist, contentsbuf := CONTENTS and,
 * when the table has UNITS, unitsbuf := UNITS (ZENOPS_CONTENTS_SIZE bytes
 * each). 2: the value texts of var to hlist. 3: the values of var take the
 * texts of their items (93 empty, 94 a double quote, 95 another value's
 * text; the values before it keep their new texts). 5: apply: CONTENTS :=
 * contentsbuf (93 empty, 94), UNITS := unitsbuf when the table has UNITS
 * (94), each named variable the name of its item of hlist by chain
 * position, the nameless variable's item passed over (93, 94, 96 a name
 * another variable has); the changes before a refusal stay in the dialogue,
 * nothing is written. 4: cancel. */
int chgtxt(const char* in, const char* out, char* contentsbuf, char* unitsbuf, zenops_window hlist,
           const char* var, int phase, const char* nameless, const char* ini);

/* The text/code switch of ctvaluesweb: one digit per variable ('1' texts,
 * '2' codes, '3' both, other no change); '1' on a variable shown as texts
 * whose first value has no code gives it the texts of its value set. Any
 * step but 4 to 6 starts (vsfile is cleared; valuesetdir the folder of
 * the value sets); 99: the domain copied into `domain`
 * (ZENOPS_DOMAIN_SIZE bytes) has several value sets: call again with step
 * 5 and the chosen one in vsfile, or 6 to end, 4 to cancel. Otherwise the
 * table is written without a new title and the dialogue ends. 0, 99, 94
 * (a value-set text holds a double quote), 400 (also an output that is the
 * input, a file of the value-set folder or the chosen value set), 200.
 * After a 99 a step 5 that fails leaves the dialogue as the 99 left it,
 * for another step 5 or an end. */
int ctvalues2003(const char* in, const char* valuesetdir, const char* out, int step, char* vsfile,
                 const char* digits, char* domain);

/* The order of the variables. Load: the STUB names to hstub, the HEADING
 * names to hhead. 2: apply: the items of hstub become the STUB, those of
 * hhead the HEADING (98 unless together they name each variable once). 3:
 * cancel. */
int varorder(const char* in, const char* out, zenops_window hstub, zenops_window hhead, int phase,
             const char* nameless, const char* ini);

/* The order of the values of var. Load: the names to hlist. 2: the value
 * texts of var to hlist and the codes of those with a code to hcodes. 4:
 * apply: the values in the order of the items of hnew, then of hlist (98
 * unless they name each value once). 3: cancel. */
int valorder(const char* in, const char* out, zenops_window hlist, zenops_window hnew, const char* var, int phase,
             const char* nameless, const char* ini, zenops_window hcodes);

/* Grid files of a table for the host's grid control.
 *
 * utbild reads the table file `in` (one starting with '*' is no input:
 * 0, nothing written) and writes:
 *   `grid`: TAB-separated, CR LF line ends: the automatic title (title
 *     words from the Global section of `ini`), one line per heading label
 *     line after an empty stub cell, then per stub row its labels (a level's
 *     label where its value starts; long labels word-split over further
 *     lines, indented two blanks per level and per hierarchy level) and its
 *     cells formatted with `decsep` as decimal point, the thousands
 *     separator option `thousands` (0 none, 1 blank, 2 ".", 3 ","),
 *     `rounding` (0 a half to the even digit, else away from zero; the
 *     table's ROUNDING overrides it) and data-note markers after (noteplace
 *     0) or before (1) the number or in its place; missing values as the
 *     table's DATASYMBOLs, else the Datasymbol1..6, Datasymbolsum,
 *     Datasymbolnil keys of the Global section of `ini` ("." to "......",
 *     "......" and "-" by default). `maxcols` and `maxlines` (0 none) limit
 *     the columns and the lines (title and heading included); `suppress` 1
 *     to 4 leaves out the rows whose cells are all 0 (1), 0 or "-" (2),
 *     missing (3) or any of these (4), an upper label shown at its group's
 *     first written row (a group with every row left out shows none).
 *   the notes index of the data notes as notes.txt (and notes.txttext.txt)
 *     in the grid's folder, with the grid;
 *   `footfile`: the notes, the cell-note listings and the footnote block
 *     (labels from the Notes and labels sections of `ini`);
 *   `notesfile`: the mandatory notes (after a result 0, 8 or 9);
 *   `graph` (none when it holds '*') as a graph file (a name ending in
 *     "gra") or a TAB matrix ("txt", "mtx") as utgraph writes them, with
 *     `textdelim` and `iteration`; and with `doublecol` 1 `graph2` as well,
 *     with the codes of the DOUBLECOLUMN variables in columns of their own.
 *   `info` (ZENOPS_INFO_SIZE bytes): nine numbers joined by TAB: the
 *     columns, the lines written, the stub columns (one more for each
 *     DOUBLECOLUMN variable with doublecol 1), the title lines, the heading
 *     lines, the HEADING variables, the stub rows, the heading cells and the
 *     1-based position of the last TIMEVAL variable (0 none);
 *   `infofile` (ZENOPS_INFOFILE_SIZE bytes): the first line of INFOFILE,
 *     or "*".
 * Each file appears whole or not at all. Result: 0 (also for a table
 * without cells: nothing written), or the reader's code that the load
 * lives with (the grid written, as after 0); 400 the input cannot be
 * opened; another reader code; 100 the DATA block ends before its last
 * cell (121, 180, 201, 801 the loader's: the cells cannot be read); 2 the
 * grid cannot be created or written, or a file of the call would replace
 * the input, `ini`, its message file or another of its files (nothing is
 * written); 310 the labels cannot be held; 900 more than 100,000,000 stub
 * rows or more cells than a table can hold (2,147,483,647), 901 more than
 * 100,000,000 columns
 * (nothing written); 200 memory. The grid's own 8 (more columns than
 * maxcols: the first written) and 9 (maxlines was reached before the last
 * row to be shown, the table has more stub rows than maxlines, or the
 * lines counted pass maxlines, where a row left out counts as the row
 * before it did; suppress 1 takes the last back for a table of fewer stub
 * rows than maxlines) are not returned: utbild2 does.
 *
 * utbild2: the same without notesfile and infofile; a NULL `in` is no
 * input; every reader code is refused; the first graph file is written
 * only for a table of fewer than 20,000 stub rows, whatever `graph`
 * holds. Result: 400, the reader's or loader's code, or the grid's: 0, 2,
 * 8, 9, 310, 900, 901. */
int utbild(const char* in, const char* grid, const char* footfile, char* info, const char* ini,
           const char* notesfile, const char* decsep, char* infofile, const char* graph, const char* textdelim,
           int iteration, int suppress, int maxcols, int maxlines, int doublecol, const char* graph2,
           int thousands, int rounding, int noteplace);
int utbild2(const char* in, const char* grid, const char* footfile, char* info, const char* ini,
            const char* decsep, const char* graph, const char* textdelim, int iteration, int suppress,
            int maxcols, int maxlines, int doublecol, const char* graph2, int thousands, int rounding,
            int noteplace);

#ifdef __cplusplus
}
#endif

#endif
