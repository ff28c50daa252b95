// What the steps of particular functions read from an XML query beyond
// their plain option elements: the variable lists of a selection, an
// aggregation or a calculation, the operations, the value lists, the
// variable names of chgtexts. The batch functions' rows
// (batch/operation_registration.h) name these hooks.
//
// An element hook is called for every element tag of the step before the
// plain options: it returns 1 when it took the tag, 0 when not, or a
// negative check code that ends the chain. A begin hook runs before the
// options, an end hook after them; each returns 0 or a check code.
#pragma once

struct xml_run;
class xml_tags;

// The step's input, opened with its header read into run.table, for a
// step that reads the table's variables; close_step_input lets it go.
int open_step_input(xml_run& run);
int close_step_input(xml_run& run);

int selection_begin(xml_run& run);
int select_element(xml_run& run, xml_tags& tags);
int aggregate_element(xml_run& run, xml_tags& tags);

int calculation_begin(xml_run& run);
int calculation_element(xml_run& run, xml_tags& tags);
int calculation_end(xml_run& run);

int filecalc_begin(xml_run& run);
int filecalc_element(xml_run& run, xml_tags& tags);
int filecalc_end(xml_run& run);

int valueorder_begin(xml_run& run);
int valueorder_element(xml_run& run, xml_tags& tags);

int chgtexts_begin(xml_run& run);
int chgtexts_element(xml_run& run, xml_tags& tags);

int textcode_element(xml_run& run, xml_tags& tags);
int vardelete_element(xml_run& run, xml_tags& tags);

// The time split's step: its settings from the step's own elements, then
// the split.
int split_step(xml_run& run, xml_tags& tags);
