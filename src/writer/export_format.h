#pragma once

// The two forms of an export row: CSV and JSON Lines. Both take texts that
// are already UTF-8 and only add the quoting or escaping of their format.
//
// CSV: fields joined by ",", each row ended by "\n". A field that holds ",",
// '"', CR or LF is written between '"' with every '"' doubled; a row whose
// only field is empty is written as "" so that the line is not empty;
// nothing else is quoted.
//
// JSON Lines: one object per row, {"HEADER":"value",...} in column order,
// then "\n". In strings '"' and '\' get a '\' before them, bytes below 32
// are written as \b \f \n \r \t or \u00xx (lower-case hex); nothing else is
// escaped, so UTF-8 passes as it is.

#include <cstddef>
#include <string>
#include <string_view>

// Appends `field` to `out` in its CSV form (quoted only when it must be).
void append_csv_field(std::string& out, std::string_view field);

// Ends a CSV row: `row` holds its `columns` fields, joined by ",". A row
// whose only field is empty gets "" so that its line is not empty.
void end_csv_row(std::string& row, size_t columns);

// Appends `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);
