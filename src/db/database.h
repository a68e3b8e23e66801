#pragma once

// A PC-FILE+ database as the run holds it: the field table and category table
// read from NAME.HDR, and the open index and data files with their buffers.
// Two exist in a run, the primary and the related database.

#include <array>
#include <cstdint>
#include <memory>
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

// The data file mapped into memory (db/database_files.cc).
struct DataFileMap;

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
  std::string index_entry;          // 2 x field count key bytes (+ NUL from c_str)
  std::string data_record;          // record_length bytes (+ NUL from c_str)
  // Made by the first record read (db/database_files.h); shared by copies.
  std::shared_ptr<DataFileMap> data_map;

  int field_count() const { return static_cast<int>(fields.size()); }
  const std::string& files() const { return file_base.empty() ? name : file_base; }
};

// Finds the first field whose name begins with `name` (A-Z/a-z folded; a
// given name longer than a field's name never selects it). -1 when none.
int find_field_by_abbreviation(const std::vector<FieldDef>& fields, std::string_view name);

// A decimal number read as the DOS program's atoi into a 16-bit int did:
// leading white space, one sign, digits; none give 0; the low 16 bits, signed.
// Used for the numbers after option letters and for category codes.
int16_t decimal_low16(std::string_view text);

// Upper-cases the letters a to z, nothing else.
std::string upper_ascii(std::string_view text);
char upper_ascii(char c);
