// Fuzz target: the bytes are a definition file NAME.HDR, read with
// read_definition_file. The field table that comes out must describe a record
// that the reader's own sums agree with.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "db/database.h"
#include "db/definition_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  install_silent_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = work_dir() + "/DB";
  write_file(base + ".HDR", as_text(data, size));

  Database db;
  const int count = read_definition_file(base, db);
  if (count != db.field_count()) abort();
  if (count == 0) return 0;

  int64_t offset = 0;
  for (const FieldDef& field : db.fields) {
    if (field.name.size() > k_field_name_max || field.length < 0 || field.start != offset) abort();
    offset += field.length;
  }
  if (db.record_length != offset + 1) abort();
  if (db.category_field >= count) abort();
  for (const std::string& description : db.categories.descriptions) {
    if (description.size() > k_description_max ||
        static_cast<int>(description.size()) > db.widest_description)
      abort();
  }
  return 0;
}
