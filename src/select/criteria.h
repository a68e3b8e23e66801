#pragma once

// Record selection criteria: one Alternative per valid input line, a chain of
// Criterion that must all hold; a record is selected when some alternative
// holds, every record when the list is empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

class TextReader;

// Outcome bits of a comparison, combined in a criterion's mask.
constexpr int k_less = 1;
constexpr int k_equal = 2;
constexpr int k_greater = 4;

struct Criterion {
  int field = -1;       // index in the primary field table; -1 for "#" (position)
  int mask = 0;         // outcomes that satisfy the criterion
  std::string value;    // field criterion: the value, at most the field's length
  int32_t number = 0;   // position criterion: the number
};

struct Alternative {
  std::vector<Criterion> criteria;
};

struct SelectionList {
  std::vector<Alternative> alternatives;
};

// The mask of an operator of one or two characters (1 to 6), -1 when invalid.
int operator_mask(std::string_view op);

// Parses one input line. Valid: fills `out` and returns true. Invalid: returns
// false; a field name that fits no field has already been reported with
// "%s does not match a field's name in the database\n" (the caller writes
// "Invalid criterion: %s\n").
bool parse_criteria_line(std::string_view line, const std::vector<FieldDef>& fields,
                         Alternative& out);

// Writes the prompt line, reads criteria lines from `in` until the end of the
// input, an empty line or "END", and fills `list`. A read error ends the run
// with "Error reading selection criteria", exhausted memory with "Out of
// memory while allocating selection--aborting".
void read_selection_criteria(TextReader& in, const std::vector<FieldDef>& fields,
                            SelectionList& list);
