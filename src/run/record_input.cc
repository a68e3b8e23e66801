// The record scan's reads that cannot be served in place: records outside
// the map of the data file.

#include "run/record_input.h"

#include <cerrno>
#include <cstring>

#include "platform/exit.h"

RecordInput::RecordInput(const Database& db, FileBuffers& buffers, bool records_in_place)
    : db_(db),
      buffers_(buffers),
      size_(data_record_size(db, buffers.data_record)),
      map_(mapped_data_file(db, buffers)),
      records_in_place_(records_in_place && size_ == buffers.data_record.size()) {
  // Below 2^47 bytes a record's offset (its slot has 16 bits) fits 63 bits.
  if (records_in_place_ && size_ > 0 && size_ <= map_.size() &&
      db.record_length < (int64_t{1} << 47)) {
    stride_ = static_cast<uint64_t>(db.record_length);
    map_limit_ = map_.size() - size_ + 1;
  }
}

const char* RecordInput::read_record(uint16_t number) {
  if (record_in_place_ != nullptr) {
    memcpy(buffers_.data_record.data(), record_in_place_, size_);
    record_in_place_ = nullptr;
  }
  errno = 0;
  const long got = read_data_record(db_, buffers_, number);
  if (got < 0 && (errno == EOVERFLOW || errno == EINVAL || errno == ESPIPE)) {
    fatal_system_error("Error on seek of database data file: ");
  }
  if (got <= 0) fatal_system_error("Error reading database data file");
  return buffers_.data_record.data();
}
