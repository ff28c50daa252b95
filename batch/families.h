// The families of batch functions. Each stands in one unit beside its
// functions: its registration rows (batch/operation_registration.h), the
// INI readers of the values the dispatch does not read by a row alone, its
// XML hooks and the state its steps hold. operation_registrations() names
// the families in one list.
//
// What a new batch function touches:
// - its function, in batch/ or operations/ as its kind wants;
// - its family's unit: one row (Function values, XML steps, arguments with
//   their INI key and XML element, call, code tables); a key read
//   otherwise than the dispatch reads one gets a reader that reads it by
//   the name of its row (row_keys), a key that feeds no argument a row of
//   the row's keys (with its XML element where the function reads its own
//   step, as the time split does), a step that holds more than its options
//   a state of its own (xml_step_state) made by its begin hook; its call
//   takes the values by name (operation_values), in both forms of query;
// - docs/queries.md: its section, which the reference test holds to the
//   row's arguments and keys.
// The dispatches, the messages and the tests over every row take the row
// up by themselves. A new family adds its unit, one declaration here and
// one line to the list in batch/operation_registration.cpp.
#pragma once

#include <span>

struct operation_registration;
struct operation_values;
struct selvalues_args;
struct aggvalues_args;

// splitquarters, splitmonths (batch/timesplit_family.cpp)
std::span<const operation_registration> time_split_family();
// decimals, ztfile, vardelete, chgtextcontents, chgtexts (batch/edit_family.cpp)
std::span<const operation_registration> edit_family();
// calcvalues and the operation exports: pivotauto, pivotmanual, valueorder,
// textcode (batch/calculation_family.cpp)
std::span<const operation_registration> calculation_family();
// filecalc (batch/filecalc_family.cpp)
std::span<const operation_registration> filecalc_family();
// selvalues, aggvalues (batch/selection_family.cpp)
std::span<const operation_registration> selection_family();
// The options structs their calls take, filled from their rows' values.
selvalues_args selvalues_options(const operation_values& values);
aggvalues_args aggvalues_options(const operation_values& values);
