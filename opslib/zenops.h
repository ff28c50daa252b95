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
 * the call changes nothing; only the end phases (getvalue 3, srvalues 8)
 * take any handles. */
typedef void* zenops_window;

/* Capacities of the caller buffers the exports write into (the
 * terminating NUL included); a longer text is cut. */
#define ZENOPS_ELIMOUT_SIZE 8192
#define ZENOPS_ZOOMVAR_SIZE 256

/* Value selection of a table, in phases over one dialogue:
 *   phase 0 or below: load `in`, fill h1..h16 with the values of the
 *     variables in chain order and `elimout` with "1 " (ELIMINATION value),
 *     "2 " (ELIMINATION=YES) or "3 " per variable, then ";name;levels" per
 *     variable with a hierarchy. `valuesetdir` is the value-set folder,
 *     `ini` the host's INI file (title words; its message file is the ini
 *     path with "MSG" for its last three characters), `lang` a language
 *     code of at most 2 characters (empty: unchanged).
 *     Result: 0 or a filtered reader warning, plus 1000 when no value set
 *     fits a variable; 400 the input cannot be opened (a dialogue in
 *     progress stays); another reader code (nothing is kept); 98 the table
 *     has more than 16 variables or `lang` is too long.
 *   phase 3: end without output; the dialogue's status (0).
 *   phase 1, 2 or 4 and above: apply: the values selected in the lists are
 *     kept, every other variable is eliminated, the table is written to
 *     `out` (secrecy passed to the data writer), the dialogue ends.
 *     Result: 0; 1 to 16 the (last) variable with nothing selected that
 *     cannot be eliminated; 1 the selection gave no table; 801 memory ran
 *     out reading KEYS data; 121 a KEYS row names no value; 400 the output
 *     cannot be written. After a failure the dialogue stays as before it.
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
 *     no table, 400 the output cannot be written: each leaves the dialogue
 *     with its aggregations as it was, for a repeat); the result stays
 *     until 8;
 *   8: end.
 * 97: the phase lacks its state (no dialogue, after a 7 that wrote its
 * table except 8, or 2-6
 * and 9 at a level without its variable or grouping); 98: hvars has no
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
 * 0; 400 the input cannot be opened; a reader code that is not a filtered
 * warning; 98 more than 16 variables; 200 memory. */
int getcodes(const char* in,
             zenops_window h1, zenops_window h2, zenops_window h3, zenops_window h4,
             zenops_window h5, zenops_window h6, zenops_window h7, zenops_window h8,
             zenops_window h9, zenops_window h10, zenops_window h11, zenops_window h12,
             zenops_window h13, zenops_window h14, zenops_window h15, zenops_window h16);

/* Operations on a table file, written as a new table file whole or not at
 * all. Results besides 0: 400 a file cannot be opened; the reader's code;
 * 200 no result table; 97 an operation or option outside those offered;
 * 98 an order that does not name each member once, or no such variable.
 *
 * calcvalues: a new value of the variable whose values sel1..sel16 choose
 * (1-based value numbers, ascending, comma-separated, per variable in
 * chain order; NULL chooses nothing). Operation 11-14, 18, 21, 23 or 33;
 * InclExcl "m" keeps the operands, "u" replaces them; Order 1 takes the
 * operands in the order of choice, any other the first chosen last;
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

#ifdef __cplusplus
}
#endif

#endif
