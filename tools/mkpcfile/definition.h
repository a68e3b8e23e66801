#pragma once

// The readable definition of a database, as mkpcfile reads it: one directive
// per line, a keyword and its arguments separated by blanks or tabs; blank
// lines and lines whose first non-blank character is '#' are comments.
//
//   FIELD name length       a field, in record order; name of 1 to 12
//                           printable characters without blanks, not
//                           beginning with '|'; length 1 or more
//   SCREEN |text            a line of the data-entry screen, written to
//                           NAME.HDR as it stands (it must begin with '|')
//   CATEGORY code text      the description (1 to 30 characters, no ';',
//                           '|' or byte 179) of a CATEGORY# code 0 to 29
//   SORTED name             the records are in the order of this field: the
//                           index keeps the CSV's order and names the field
//                           as the sort field (what --dump writes for a
//                           sorted database; --sort replaces it)
//
// Keywords are taken without regard to case. Trailing blanks are dropped.
// The record (all fields plus the closing carriage return) may be at most
// 65535 bytes long, and CATEGORY lines need a field named CATEGORY#.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input.h"

namespace mkpcfile {

struct PcField {
  std::string name;
  int length = 0;
};

struct PcCategory {
  int code = 0;
  std::string description;
};

struct PcDefinition {
  std::vector<PcField> fields;
  std::vector<std::string> screen;       // each begins with '|'
  std::vector<PcCategory> categories;    // ascending by code
  int sorted_field = -1;                 // SORTED: the index of its field, or -1

  int record_length() const;             // the fields plus 1
};

inline constexpr int k_max_name_length = 12;
inline constexpr int k_max_description_length = 30;
inline constexpr int k_category_codes = 30;
inline constexpr int k_max_record_length = 65535;

// Reads a definition; `file` names it in error messages.
std::optional<InputError> parse_definition(std::string_view text, const std::string& file,
                                           PcDefinition& definition);

// Index of the field whose name equals `name`, letters a-z folded; -1 if none.
int find_field(const PcDefinition& definition, std::string_view name);

// The definition as parse_definition reads it back: `comment` lines (each
// written after "# "), then FIELD, SORTED, SCREEN and CATEGORY lines, with LF
// line ends. The text is in the definition's bytes (code page text).
std::string definition_text(const PcDefinition& definition,
                            const std::vector<std::string>& comment = {});

}  // namespace mkpcfile
