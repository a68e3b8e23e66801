#pragma once

// The primary index and data file as the record scan reads them. An entry
// that lies whole in the index reader's block and a record that lies whole
// in the map of the data file are used where they are, without a copy; the
// rest (the end of a block, the end of either file, a file that cannot be
// mapped) is read into db.index_entry and db.data_record as plain reads
// would. Before such a read the buffer is first given the entry or record
// used in place before it, so that a read cut short leaves the rest of the
// buffer holding what it held after the plain reads.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "db/database.h"
#include "db/database_files.h"

class ScanInput {
 public:
  // `records_in_place`: the caller reads nothing of a record outside its
  // record_length bytes, so a record may be used in the map.
  ScanInput(Database& db, bool records_in_place);

  // The key part of the next entry (2 x field count bytes), or null at the
  // end of the index: the trailer, or a key read that yields nothing. A
  // failed read ends the run with "Error reading index file".
  const char* next_entry() {
    if (const char* entry = in_block_entries_ ? index_.take(entry_size_) : nullptr) {
      entry_in_place_ = entry;
      number_in_place_ = true;
      return entry[0] == '\\' ? nullptr : entry;
    }
    return read_entry();
  }

  // Reads the current entry's record number into `number` as a read into
  // one 16-bit variable does (one byte replaces only the low byte). Returns
  // the bytes read.
  long read_record_number(uint16_t& number) {
    if (number_in_place_) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(entry_in_place_ + key_size_);
      number = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
      number_in_place_ = false;
      return 2;
    }
    return read_number(number);
  }

  // Record `number`: its data_record.size() bytes in the map or in
  // db.data_record. The seek and read failures end the run ("Error on seek
  // of database data file: ", "Error reading database data file").
  const char* record(uint16_t number) {
    if (const char* in_map = records_in_place_ ? record_in_map(map_, db_, number) : nullptr) {
      if (map_still_holds(db_, in_map)) {
        before_in_place_ = record_in_place_;
        record_in_place_ = in_map;
        current_in_place_ = true;
        return in_map;
      }
      give_up_map();
    }
    current_in_place_ = false;
    return read_record(number);
  }

  // Asked when the scan is done with the bytes of the record that record()
  // gave: false when it came from the map and the data file shrank under it
  // while it was used, so that some of its bytes were not the file's. The
  // record must then be taken again with record(), which reads it from the
  // file as it now is.
  bool record_held() {
    if (!current_in_place_ || map_still_holds(db_, record_in_place_)) return true;
    record_in_place_ = before_in_place_;
    give_up_map();
    return false;
  }

 private:
  const char* read_entry();
  long read_number(uint16_t& number);
  const char* read_record(uint16_t number);
  void give_up_map() {
    map_ = {};
    records_in_place_ = false;
    current_in_place_ = false;
  }

  Database& db_;
  IndexReader index_;
  size_t key_size_;
  size_t entry_size_;
  bool in_block_entries_;
  std::string_view map_;
  bool records_in_place_;
  const char* entry_in_place_ = nullptr;   // not yet in db.index_entry
  bool number_in_place_ = false;           // the current entry's number is there
  const char* record_in_place_ = nullptr;  // not yet in db.data_record
  const char* before_in_place_ = nullptr;  // record_in_place_ before the current record
  bool current_in_place_ = false;          // the current record is record_in_place_
};
