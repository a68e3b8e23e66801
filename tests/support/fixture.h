#pragma once

// Writes PC-FILE+ databases the way the DOS product wrote them, for tests:
// NAME.HDR with CR LF line ends, two lines per field (name, length), then the
// data-entry screen; NAME.INX with two key characters per field and a 16-bit
// little-endian record number per entry, deleted entries and the trailer;
// NAME.DTA with fixed-length records whose last byte is a carriage return.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FixtureField {
  std::string name;
  int length = 0;
};

// One index entry. By default the entries are one per record, in record order.
struct FixtureEntry {
  int record_number = 1;            // as stored (0 and numbers past the end allowed)
  bool deleted = false;             // first key byte '/'
  std::optional<std::string> keys;  // the 2F key bytes; default: from the record
};

// An entry of record `record_number`, its keys taken from the record.
inline FixtureEntry entry_of_record(int record_number, bool deleted = false) {
  FixtureEntry e;
  e.record_number = record_number;
  e.deleted = deleted;
  return e;
}

struct FixtureDatabase {
  std::string name;                    // base name, e.g. "SALES"
  std::vector<FixtureField> fields;
  // One value per field per record; values are padded with blanks (or cut) to
  // the field length.
  std::vector<std::vector<std::string>> records;
  // Lines of the data-entry screen written after the field list; the first
  // should begin with "|". Written with CR LF.
  std::vector<std::string> screen;
  int sort_field = -1;                 // -1: unsorted (0xFF in the trailer)
  // Index entries; empty means one per record in record order.
  std::vector<FixtureEntry> entries;
};

// A typical data-entry screen holding CATEGORY# descriptions: a frame line,
// the marker line "| * * * ...", and lines of two categories split by the
// character 179, e.g. {{3, "Blue"}, {4, "Green"}, {12, "Out of state"}}.
std::vector<std::string> category_screen(const std::vector<std::pair<int, std::string>>& categories);

// Writes NAME.HDR, NAME.INX and NAME.DTA into `dir`.
void write_database(const std::string& dir, const FixtureDatabase& db);

// The bytes of each file, for tests that damage them.
std::string definition_bytes(const FixtureDatabase& db);
std::string index_bytes(const FixtureDatabase& db);
std::string data_bytes(const FixtureDatabase& db);

// Small file helpers.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// A fresh directory under the system's temporary directory, removed with its
// contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
