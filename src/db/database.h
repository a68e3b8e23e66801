#pragma once

// A database as the run holds it: the field table and category table read
// from NAME.HDR, and the descriptors of the open index and data files. Two
// exist in a run, the primary and the related database. What reading the
// files changes (the entry and record buffers, the map of the data file) is
// kept apart, in FileBuffers (db/database_files.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int k_category_count = 30;        // codes 0 to 29
constexpr size_t k_description_max = 30;    // characters of one description
constexpr size_t k_field_name_max = 12;     // characters of a field name

struct FieldDef {
  std::string name;      // at most 12 characters, case as stored
  int64_t start = 0;     // offset of the first byte in a data record
  int32_t length = 0;    // bytes of the field in a data record
};

// Descriptions by category code; an empty text means the code has none.
struct CategoryTable {
  std::array<std::string, k_category_count> descriptions;
};

struct Database {
  std::string name;                 // as messages and the title show it
  // Base of the three file names NAME.HDR, NAME.INX, NAME.DTA, with its
  // directory part as typed; empty means `name`.
  std::string file_base;
  std::vector<FieldDef> fields;     // in definition-file order
  int64_t record_length = 0;        // sum of the field lengths + 1
  int category_field = -1;          // index of CATEGORY#, -1 when not translated
  int widest_description = 0;       // longest description stored
  CategoryTable categories;

  // Filled by open_database_files.
  int index_fd = -1;
  int data_fd = -1;

  int field_count() const { return static_cast<int>(fields.size()); }
  const std::string& files() const { return file_base.empty() ? name : file_base; }
};

// The CATEGORY# field is translated only when the definition holds a
// description: without any, category_field becomes -1 (values as stored).
void disable_translation_without_descriptions(Database& db);

// Finds the first field whose name begins with `name` (A-Z/a-z folded; a
// given name longer than a field's name never selects it). -1 when none.
int find_field_by_abbreviation(const std::vector<FieldDef>& fields, std::string_view name);
