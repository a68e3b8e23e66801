#pragma once

// The value rules that every field value passes on its way to the report:
// trailing blanks, tilde inversion (last~first printed as first last) and
// the CATEGORY# translation of a code to its description.

#include <string>
#include <string_view>

#include "db/database.h"

class Output;

// The text of a value buffer: up to its first NUL.
inline std::string_view value_text(const std::string& buffer) {
  size_t n = buffer.find('\0');
  return std::string_view(buffer).substr(0, n == std::string::npos ? buffer.size() : n);
}

// Length without trailing blanks (only the blank, code 32, counts).
int trimmed_length(std::string_view text);

// Cuts the trailing blanks of `text`; returns the new length.
int trim_trailing_blanks(std::string& text);

// Writes `value` formatted: trailing blanks cut, tilde inversion when
// `tilde_inversion`, the trailing blanks written again when `trailing_blanks`.
void print_value(Output& out, std::string_view value, bool tilde_inversion,
                 bool trailing_blanks);

// Appends the same text as print_value to `buffer`.
void append_formatted_value(std::string& buffer, std::string_view value,
                            bool tilde_inversion, bool trailing_blanks);

// The description that replaces `value` (a category code), or null when the
// value reads as no code 0-29 with a description.
const std::string* lookup_category(const CategoryTable& table, std::string_view value);

// The category rule for a value of field `field_index` of `db`: the
// description when that field is db's translated CATEGORY# field
// (db.category_field, -1 when translation is off) and the code has one;
// otherwise null, and the value is formatted as usual.
const std::string* translated_value(const Database& db, int field_index,
                                    std::string_view value);

// The value of field `field_index` of `db` as the report shows it: the
// description of its category code (translated_value) followed by blanks up
// to `description_width`, or else the value formatted (print_value).
void print_field_value(Output& out, const Database& db, int field_index, std::string_view value,
                       bool tilde_inversion, bool trailing_blanks, long description_width);

// The same text, appended to `buffer`.
void append_field_value(std::string& buffer, const Database& db, int field_index,
                        std::string_view value, bool tilde_inversion, bool trailing_blanks,
                        long description_width);

// The columns print_field_value takes for the value, the blanks after a
// description not counted.
long field_value_width(const Database& db, int field_index, std::string_view value,
                       bool trailing_blanks);
