#pragma once

// The primary data file as the record scan reads it. A record that lies
// whole in the map of the data file is used where it is, without a copy;
// the rest (the end of the file, a file that cannot be mapped) is read into
// the record buffer as a plain read would. Before such a read the buffer is
// first given the record used in place before it, so that a read cut short
// leaves the rest of the buffer holding what it held after plain reads.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "db/database.h"
#include "db/database_files.h"

class RecordInput {
 public:
  // `records_in_place`: the caller reads nothing of a record outside its
  // record_length bytes, so a record may be used in the map.
  RecordInput(const Database& db, FileBuffers& buffers, bool records_in_place);

  // Record `number`: its size() bytes in the map or in the record buffer.
  // The seek and read failures end the run ("Error on seek of database data
  // file: ", "Error reading database data file").
  const char* record(uint16_t number) {
    // A record used in place changes no buffer: whether the file still
    // held it is asked once the scan is done with it (record_held).
    const uint64_t at = static_cast<uint64_t>(static_cast<uint16_t>(number - 1)) * stride_;
    if (const char* in_map = at < map_limit_     ? map_.data() + at
                             : records_in_place_ ? record_in_map(map_, db_, size_, number)
                                                 : nullptr) {
      before_in_place_ = record_in_place_;
      record_in_place_ = in_map;
      current_in_place_ = true;
      return in_map;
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
    if (!current_in_place_ || map_still_holds(db_, buffers_, record_in_place_, size_)) {
      return true;
    }
    record_in_place_ = before_in_place_;
    give_up_map();
    return false;
  }

  // The steps below on a copy of what they use, for a loop that keeps it in
  // registers: valid while the loop takes no record() (the map stays as it
  // is) and calls take_in_place() only after it.
  class InPlace {
   public:
    explicit InPlace(const RecordInput& input)
        : map_(input.map_.data()),
          map_size_(input.map_.size()),
          stride_(input.stride_),
          limit_(input.map_limit_),
          size_(input.size_) {}
    [[gnu::always_inline]] void prefetch(uint16_t number) const {
      const uint64_t at = static_cast<uint64_t>(static_cast<uint16_t>(number - 1)) * size_;
      if (at < map_size_) {
        __builtin_prefetch(map_ + at);
        // The check that the file still holds the record reads its last
        // byte, which most records have in another line than their first.
        if (size_ <= map_size_ - at) __builtin_prefetch(map_ + at + size_ - 1);
      }
    }
    const char* find_in_place(uint16_t number) const {
      const uint64_t at = static_cast<uint64_t>(static_cast<uint16_t>(number - 1)) * stride_;
      return at < limit_ ? map_ + at : nullptr;
    }
    bool surely_held(const char* record) const { return map_surely_holds(record, size_); }

   private:
    const char* map_;
    uint64_t map_size_;
    uint64_t stride_;
    uint64_t limit_;
    size_t size_;
  };

  // Asks the memory for the start and the last byte of record `number`
  // where it lies in the map (only a hint; nothing is read). Its place is
  // formed without the checks of a read: a record number has 16 bits and a
  // record buffer at most 2^30 bytes. Inline by force: GCC takes a function
  // that only prefetches for one without effect and drops the calls to it.
  [[gnu::always_inline]] void prefetch(uint16_t number) const { InPlace(*this).prefetch(number); }

  // For a loop over many records that takes record() and record_held() only
  // where these cannot answer: record `number` where it lies whole in the
  // map, found as record() finds most records, or null (then record() must
  // read it); nothing is noted.
  const char* find_in_place(uint16_t number) const { return InPlace(*this).find_in_place(number); }
  // Whether the file surely still held `record` (from find_in_place) once
  // its bytes were used: record_held's common case; false when only
  // record_held can tell.
  bool surely_held(const char* record) const { return map_surely_holds(record, size_); }

  // `record`, from find_in_place and surely held, becomes the current
  // record, as though record() had given it and record_held() said true.
  void take_in_place(const char* record) {
    before_in_place_ = record_in_place_;
    record_in_place_ = record;
    current_in_place_ = true;
  }

  // The bytes of a record as the scan sees them: the record buffer's size.
  size_t size() const { return buffers_.data_record.size(); }

 private:
  const char* read_record(uint16_t number);
  void give_up_map() {
    map_ = {};
    map_limit_ = 0;
    records_in_place_ = false;
    current_in_place_ = false;
  }

  const Database& db_;
  FileBuffers& buffers_;
  size_t size_;  // the bytes a record read asks for
  std::string_view map_;
  bool records_in_place_;
  // The common case of record(), found without record_in_map's checks: a
  // record whose offset (its slot times stride_) is below map_limit_ lies
  // whole in the map. map_limit_ is 0 when it does not apply (no records in
  // place, a record length whose offsets could overflow).
  uint64_t stride_ = 0;
  uint64_t map_limit_ = 0;
  const char* record_in_place_ = nullptr;  // not yet in the record buffer
  const char* before_in_place_ = nullptr;  // record_in_place_ before the current record
  bool current_in_place_ = false;          // the current record is record_in_place_
};
