#pragma once

// The way back from a database to mkpcfile's input: the definition text and
// a CSV of the live records in index order, in exactly the form mkpcfile
// reads, so that building from them gives a database on which every report
// reads the same (deleted entries are dropped, so "#" positions and the
// structure listing's record count count only the live ones).
//
// The database is read as RONDAX reads it (NAME.HDR through its definition
// reader, the index in entries, each record at its record number). What the
// text form cannot carry is refused, naming the record and field: a control
// character in a value, index keys that are not the first characters of
// their record's values, a record that the data file does not hold whole, a
// definition that mkpcfile would not write the same.

#include <optional>
#include <string>

class CodePage;

namespace mkpcfile {

struct DumpSettings {
  const CodePage* page = nullptr;  // the database's code page: the files are UTF-8
  bool raw = false;                // true: the files keep the code page bytes
  char delimiter = ',';
};

struct DumpText {
  std::string definition;
  std::string csv;
};

// Reads database `name` (NAME.HDR, NAME.INX, NAME.DTA, found as RONDAX finds
// them) into `text`. Returns the message when it cannot be read or carried.
std::optional<std::string> dump_database(const std::string& name, const DumpSettings& settings,
                                         DumpText& text);

}  // namespace mkpcfile
