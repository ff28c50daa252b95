// The records that describe one table operation: the operation record with
// its variable specifications, the value-set aggregations they may carry, and
// the name lists of a reordering. The core's derivations, contents and note
// carries read them, so they live here; the operations build them
// (operations/oprecord.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/table.h"

// Operation codes.
enum op_codes : int {
    op_whole_table = 0,   // every variable whole; copies a table through aggregate_table
    op_select = 5,        // selection, elimination, aggregation by value-set groups
    op_add = 11,
    op_subtract = 12,
    op_multiply = 13,
    op_divide = 14,
    op_sum = 18,
    op_percent = 21,      // factor 100
    op_per_mille = 23,    // factor 1000
    op_var_order = 31,
    op_value_order = 32,
    op_remove = 33,
    op_table_add = 41,    // 41-44: between two tables or a table and a constant
    op_table_subtract = 42,
    op_table_multiply = 43,
    op_table_divide = 44,
    op_text_code = 51,    // texts and codes change places, texts from value sets
    op_link = 61,         // append the values of the one variable two tables differ in
    op_overlay = 71,      // two tables of equal structure on a new variable
};

// The calculations between the values of one variable (11-14): their
// operands are ordered, and a lone operand is combined with a constant.
constexpr bool is_arithmetic(int code) { return code >= op_add && code <= op_divide; }
// Of those, the ones whose result depends on the order of the operands.
constexpr bool order_matters(int code) { return code == op_subtract || code == op_divide; }

// One group of a value-set aggregation: it becomes one value of the
// aggregated variable.
struct aggreg_group {
    std::string text;     // the new value's text
    std::string code;     // the new value's code
    text_list members;    // member value texts
};

// The aggregation of one variable, read from an aggregation file.
struct aggreg_def {
    std::string valueset;       // key Valueset of section Aggreg
    std::string name;           // key Name: the aggregated variable's name in the result
    std::string previous_name;  // the variable's name before the aggregation; empty when none
    std::string map;            // key Map
    char type = ' ';            // ' ' plain, 'V' batch, 'N'/'H' members also match by prefix
    std::vector<aggreg_group> groups;  // in file order
};

// One variable of an operation.
struct var_spec {
    std::optional<std::string> name;    // absent: the nameless variable
    std::optional<aggreg_def> aggreg;   // absent: no aggregation
    text_list values;                   // chosen value texts, in order; empty: the whole variable
};

// One table operation. A record exists from the first spec added to it until
// it is freed; "no record is started" is an empty optional where one is held.
struct op_record {
    int code = 0;
    char mode = '\0';  // 'm' the operands stay beside the new value, 'u' it replaces them
    float constant = 0.0F;
    int constant_decimals = 0;  // digits after the '.' of the constant's text
    // The base value of percent and per mille (no name, one value name). It is
    // owned by the record; a base that equals one of the specs is a copy of it.
    std::optional<var_spec> base;
    std::vector<var_spec> specs;  // in the order of the table's variable chain
    std::string new_text;         // the new value's text; empty when none
};

// The names of a reordering: the STUB names and the HEADING names, in order.
struct order_lists {
    text_list stub_names;
    text_list head_names;
};
