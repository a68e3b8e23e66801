/*
 * Resolves abbreviated field names and switches off category translation, working only on a field
 * table already in memory.
 */
#include "db/database.h"

#include "platform/dos_text.h"

int find_field_by_abbreviation(const std::vector<FieldDef>& fields, std::string_view name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& field = fields[i].name;
    // Table order settles ties: with PRICE before PRINT, "pr" gives 0 and "prin" gives 1; an empty
    // name matches the first field.
    if (name.size() <= field.size() &&
        equal_folded(std::string_view(field).substr(0, name.size()), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void disable_translation_without_descriptions(Database& db) {
  if (db.widest_description == 0) db.category_field = -1;
}
