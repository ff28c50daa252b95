// What the XML hooks of several families share: the step state of a step
// that reads its input's variables (a selection, an aggregation, a
// calculation), their variable lists and the selection strings they give,
// and the operation element of a calculation or file calculation. The
// hooks themselves stand with their families (batch/families.h).
//
// An element hook is called for every element tag of the step before the
// plain options: it returns 1 when it took the tag, 0 when not, or a
// negative check code that ends the chain. A begin hook runs before the
// options, an end hook after them; each returns 0 or a check code.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/valuesel.h"
#include "batch/xml_query.h"
#include "core/table.h"
#include "platform/stream.h"

class xml_tags;

// The state of a step that reads its input's variables: the input, open
// with its header read, until the step's options are read.
struct variable_step : xml_step_state {
    platform::stream_ptr input;
    zt_table table = new_table();
};

// Makes the step's state and opens its input. 0, or the code of opening it
// or reading its header.
int open_step_input(xml_run& run);
// Lets the input go once the options are read. Returns 0.
int close_step_input(xml_run& run);

// The value of an attribute of a tag (`name="X"`); empty when it has none.
std::string attribute(const std::string& tag, std::string_view name);

// The value numbers from to to, joined with ",".
std::string numbers(int from, int to);

struct listed_values {
    std::string selection;
    int first = 0;  // number of the first listed value
    int last = 0;   // number of the last listed value
};

// Reads the values of one variable, from the tag after the variable
// element up to the tag that closes the value list. special: "elimination"
// and "*" choose none and all; allow_aggregation: a value list may name an
// aggregation file, whose group numbers the values then are. 0 or a check
// code.
int read_listed_values(xml_tags& tags, const zt_variable& v, bool special, bool allow_aggregation,
                       listed_values& out);

// The selection strings that the steps' variable lists give are held as
// options are, for the steps that follow: a selection gives its own, and a
// calculation that lists no variable takes those before it.
value_selections listed_selections(const xml_run& run);
// The selection string of the variable at position (0-based); nullopt: the
// list does not name it.
void set_listed_selection(xml_run& run, std::size_t position, std::optional<std::string> selection);
// The selection strings as the value of a row's argument (its from_step
// hook).
arg_value step_selections(const xml_run& run);

// An operation that an XML step may name instead of giving its code.
struct named_operation {
    std::string_view name;
    int code;
};

// The operation of a calculation or file calculation (by a name of names,
// else its code) and whether the chosen values are kept ("m") or left out
// ("u"): held as the options "operation" and "includeexclude", so a later
// step that gives none calculates as this one. False for another tag.
bool operation_element(xml_run& run, xml_tags& tags, std::span<const named_operation> names);
