// The scan's reads that cannot be served in place: the end of an index
// block or of the index, and records outside the map of the data file.

#include "run/scan_input.h"

#include <cerrno>
#include <cstring>

#include "platform/exit.h"

ScanInput::ScanInput(Database& db, bool records_in_place)
    : db_(db),
      index_(db.index_fd),
      key_size_(2 * static_cast<size_t>(db.field_count())),
      entry_size_(key_size_ + 2),
      // Without fields a key read asks for nothing and so ends the index.
      in_block_entries_(key_size_ > 0 && db.index_entry.size() >= key_size_),
      map_(mapped_data_file(db)),
      records_in_place_(records_in_place && data_record_size(db) == db.data_record.size()) {}

const char* ScanInput::read_entry() {
  number_in_place_ = false;
  if (entry_in_place_ != nullptr) {
    memcpy(db_.index_entry.data(), entry_in_place_, key_size_);
    entry_in_place_ = nullptr;
  }
  errno = 0;
  const long got = index_.read(db_.index_entry.data(), key_size_);
  if (got < 0) fatal_system_error("Error reading index file");
  if (got == 0 || db_.index_entry[0] == '\\') return nullptr;
  return db_.index_entry.data();
}

long ScanInput::read_number(uint16_t& number) {
  unsigned char bytes[2];
  errno = 0;
  const long got = index_.read(reinterpret_cast<char*>(bytes), 2);
  if (got == 2) {
    number = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  } else if (got == 1) {
    number = static_cast<uint16_t>((number & 0xFF00) | bytes[0]);
  }
  return got;
}

const char* ScanInput::read_record(uint16_t number) {
  if (record_in_place_ != nullptr) {
    memcpy(db_.data_record.data(), record_in_place_, data_record_size(db_));
    record_in_place_ = nullptr;
  }
  errno = 0;
  const long got = read_data_record(db_, number);
  if (got < 0 && (errno == EOVERFLOW || errno == EINVAL || errno == ESPIPE)) {
    fatal_system_error("Error on seek of database data file: ");
  }
  if (got <= 0) fatal_system_error("Error reading database data file");
  return db_.data_record.data();
}
