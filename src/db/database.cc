#include "db/database.h"

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper_ascii(c);
  return result;
}

int find_field_by_abbreviation(const std::vector<FieldDef>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& field = fields[i].name;
    if (name.size() > field.size()) continue;
    bool same = true;
    for (size_t j = 0; j < name.size() && same; ++j)
      same = upper_ascii(field[j]) == upper_ascii(name[j]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}
