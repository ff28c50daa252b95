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

#ifdef __cplusplus
}
#endif

#endif
