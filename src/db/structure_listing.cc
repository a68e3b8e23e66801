// The structure listing: what the run prints instead of a report when no
// field is named. The field table and record length come from the definition
// file; the sort state from the trailer, the last entry of NAME.INX (byte 0
// '\\', byte 2 the 0-based sort field or 0xFF); the record count from the
// index file's length.

#include "db/structure_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "db/database_files.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/file_lookup.h"
#include "platform/output.h"

namespace {

constexpr unsigned char k_unsorted = 0xFF;

// Examines the trailer and writes what it says: the sort field on `out`, a
// damaged or unreadable index on the console.
void describe_trailer(const Database& db, int fd, int64_t file_length, std::string& keys,
                      Output& out) {
  const int64_t key_size = 2 * static_cast<int64_t>(db.field_count());
  const int64_t entry_size = key_size + 2;
  if (file_length < 2 * entry_size) {
    console().write("\nIndex file is empty or improper format\n\n");
    return;
  }
  if (lseek(fd, -static_cast<off_t>(entry_size), SEEK_END) < 0) {
    console().write("nError on seek in index file\n\n");
    return;
  }
  IndexReader reader(fd, static_cast<size_t>(entry_size));
  char number[2] = {0, 0};
  if (reader.read(keys.data(), static_cast<size_t>(key_size)) <= 0 ||
      reader.read(number, 2) <= 0) {
    console().write("\nError on read of index file\n\n");
    return;
  }
  // Byte 2 of the entry; with a single field that is the first byte of the
  // record number's place.
  std::string entry = keys + std::string(number, 2);
  const unsigned char sort_field = static_cast<unsigned char>(entry[2]);
  if (entry[0] != '\\') {
    console().write("\nIndex file is improper format\n\n");
  } else if (sort_field == k_unsorted) {
    out.write("\nDatabase is unsorted\n");
  } else if (sort_field >= db.field_count()) {
    // The DOS program named whatever lay past its field table.
    console().write("\nIndex file is improper format\n\n");
  } else {
    out.printf("\nDatabase is sorted by %s\n", db.fields[sort_field].name.c_str());
  }
}

}  // namespace

void list_structure(const Database& db, bool show_categories, int byte_base, Output& out) {
  int fd = open_dos_file(db.files() + ".INX");
  if (fd < 0) {
    report_system_error("Error on open of database index file: ");
    return;
  }
  std::string keys;
  if (!within_memory([&] { keys.assign(2 * static_cast<size_t>(db.field_count()), '\0'); })) {
    console().write("Out of memory while allocating index record--aborting\n");
    close(fd);
    return;
  }

  out.printf("\nFollowing is the database record structure for %s\n\n", db.name.c_str());
  for (int k = 0; k < db.field_count(); ++k) {
    const FieldDef& f = db.fields[static_cast<size_t>(k)];
    out.printf("Field # %d = %12s is %3d bytes long, starting at byte # %lld\n", k + 1,
               f.name.c_str(), f.length, static_cast<long long>(f.start + byte_base));
  }
  out.printf("Total record length = %lld\n", static_cast<long long>(db.record_length));

  // A length that cannot be had is taken as -1, as the DOS library gave it.
  struct stat st;
  const int64_t file_length = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  describe_trailer(db, fd, file_length, keys, out);
  out.printf("Database has %lld records (some may be deleted)\n",
             static_cast<long long>(index_entry_count(file_length, db.field_count())));
  close(fd);

  if (show_categories) {
    prompt_and_wait("Press any key for CATEGORY# translations");
    for (int code = 0; code < k_category_count; ++code) {
      const std::string& d = db.categories.descriptions[static_cast<size_t>(code)];
      if (!d.empty()) out.printf("Category #%2d = %s\n", code, d.c_str());
    }
  }
}
