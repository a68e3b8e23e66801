#pragma once

// The index and data files. NAME.INX is a sequence of entries of 2F + 2 bytes
// (F = field count), little endian:
//
//   offset  size  content
//   0       2F    two key characters per field, field k at bytes 2k, 2k+1
//   2F      2     record number in NAME.DTA, counted from 1 (unsigned 16 bits)
//
// An entry whose first byte is '\\' is the trailer that ends the index (its
// byte 2 is the 0-based sort field, or 0xFF when unsorted); one whose first
// byte is '/' is deleted. NAME.DTA holds records of record_length bytes,
// record n at (n - 1) x record_length; the last byte belongs to no field.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "platform/map_guard.h"

// The data file mapped read-only: records are copied from it instead of one
// pread each. `bytes` is null when the file could not be mapped (not a
// regular file, empty, or mmap failed); the records are then read with pread.
// The map is guarded (platform/map_guard.h): when the file shrinks under it,
// it is given up (`given_up`) and every later record is read from the file.
// Made by mapped_data_file.
struct DataFileMap {
  int fd = -1;  // the descriptor this map was made for
  const char* bytes = nullptr;
  size_t size = 0;
  int guard = -1;
  bool given_up = false;

  DataFileMap() = default;
  DataFileMap(const DataFileMap&) = delete;
  DataFileMap& operator=(const DataFileMap&) = delete;
  ~DataFileMap();
};

// What reading one database's files changes: the buffer the index cursor
// reads key parts into, the buffer records are read into, and the map of the
// data file. Each buffer persists from one read to the next, so that a read
// cut short leaves the rest as the read before left it.
struct FileBuffers {
  std::string index_entry;  // 2 x field count key bytes (+ NUL from c_str)
  // The record's bytes up to what the data file can give (+ NUL from c_str):
  // record_length bytes, or fewer when the file is shorter than a record.
  // Every byte of the record past them reads as `tail`, which no read can
  // change: NUL, or what the related lookup filled the record with.
  std::string data_record;
  char tail = '\0';
  // Made by the first record read (mapped_data_file); shared by copies.
  std::shared_ptr<DataFileMap> data_map;
};

// Allocates the index entry and data record buffers into `buffers` and opens
// NAME.INX and NAME.DTA read-only into `db`. Failures are fatal: "Out of
// memory while allocating index record--aborting", "Out of memory while
// allocating data record--aborting", "Error on open of database index file: ",
// "Error on open of database data file: ".
void open_database_files(Database& db, FileBuffers& buffers);

// Whether a buffer of `size` bytes for a record or a value may be allocated.
// Larger ones count as memory exhausted: no database the DOS product made
// comes near the limit, and a damaged definition must not take the machine's
// memory before its own record buffer is refused.
bool buffer_size_allowed(int64_t size);

// Sequential reads of an index file in large blocks, with the results a
// plain read() would give: a short count at the end of the file, -1 with
// errno on a failure.
class IndexReader {
 public:
  explicit IndexReader(int fd, size_t block_size = 1 << 16);
  // Reads up to `size` bytes into `dst`; returns the number read, 0 at the end,
  // -1 on an error (errno set).
  long read(char* dst, size_t size) {
    // Inline for the common case, an entry whole in the block.
    if (size <= filled_ - pos_) {
      memcpy(dst, block_.get() + pos_, size);
      pos_ += size;
      return static_cast<long>(size);
    }
    return read_from_file(dst, size);
  }
  // The next `size` bytes in place, when the block already holds them all;
  // null otherwise, and nothing is taken (read() then reads them).
  const char* take(size_t size) {
    if (size > filled_ - pos_) return nullptr;
    const char* bytes = block_.get() + pos_;
    pos_ += size;
    return bytes;
  }
  // The `size` bytes that lie `offset` bytes ahead in the block, without
  // taking anything; null when the block does not hold them all.
  const char* peek(size_t offset, size_t size) const {
    if (offset > filled_ - pos_ || size > filled_ - pos_ - offset) return nullptr;
    return block_.get() + pos_ + offset;
  }
  // The bytes of the block not yet taken, from where they start.
  const char* rest(size_t& size) const {
    size = filled_ - pos_;
    return block_.get() + pos_;
  }
  // Back to the start of the file. Returns false with errno set on failure.
  bool rewind();

 private:
  long read_from_file(char* dst, size_t size);

  int fd_;
  // Taken uncleared: only the bytes a read filled are ever looked at.
  std::unique_ptr<char[]> block_;
  size_t block_size_;
  size_t pos_ = 0;
  size_t filled_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// Reads record `record_number` of `db` into buffers.data_record, from byte
// ((record_number - 1) & 0xFFFF) x record_length: record 0 is read at
// 65535 x record_length. Returns the bytes read (a short read fills the front of the
// buffer, the rest keeps the record read before), 0 at the end of the file,
// -1 with errno on an error (EOVERFLOW when the offset cannot be formed).
// A record that lies whole in the map of the data file is copied from it;
// pread reads what the map cannot give.
long read_data_record(const Database& db, FileBuffers& buffers, uint16_t record_number);

// The data file mapped read-only, made by the first call for db.data_fd and
// kept in buffers.data_map; empty when it cannot be mapped (not a regular
// file, an empty file, mmap failed) and once the file has shrunk under it
// (see map_still_holds). Inline for the map already made, as every lookup of
// a related record asks for it.
std::string_view make_data_file_map(const Database& db, FileBuffers& buffers);
inline std::string_view mapped_data_file(const Database& db, FileBuffers& buffers) {
  const DataFileMap* map = buffers.data_map.get();
  if (map == nullptr || map->fd != db.data_fd) return make_data_file_map(db, buffers);
  return map->bytes != nullptr && !map->given_up ? std::string_view(map->bytes, map->size)
                                                 : std::string_view();
}
// The same once the map is made; empty while it is not (nothing is made).
inline std::string_view made_data_file_map(const Database& db, const FileBuffers& buffers) {
  const DataFileMap* map = buffers.data_map.get();
  return map != nullptr && map->fd == db.data_fd && map->bytes != nullptr && !map->given_up
             ? std::string_view(map->bytes, map->size)
             : std::string_view();
}

// Large pages for a data file whose records are read at random: each
// record read then misses the address cache far less often.
//
// Whether the map of the data file (made first, when it is not) is served
// in small pages where it could be in large ones: of each 2 MiB of it that
// a large page could serve and that the system holds in memory, two bytes
// 64 KiB apart are read, and more page faults than one for each says so.
// False without a map, for a file too small, or without small pages of
// 4 KiB.
bool data_file_in_small_pages(const Database& db, FileBuffers& buffers);
// Asks the system to serve the map in large pages wherever it covers whole
// aligned ones, when it holds the whole file in memory (else the request
// would read the rest from the disk). Only a request: the file's bytes
// stay as they are, what the system cannot do is left, and errno is kept.
// The file's pages are copied into large ones, which costs about as much
// as reading them once; the large pages then serve every later map of the
// file too (and a request for a map served so already still costs a call
// that waits on every processor: data_file_in_small_pages tells first).
void ask_for_large_pages(const Database& db, FileBuffers& buffers);

// Whether `record`, a record of `size` bytes that record_in_map gave from
// the map in `buffers`, is still held by the data file: false when the file
// has shrunk below the record's end (its bytes past the new end read as
// zeros, or its page was lost). Asked before a record in the map is used and
// again after, since the file may shrink at any moment. Once it says false,
// the map is given up: mapped_data_file is empty and every record is read
// from the file as it now is. Inline for the common case: no map has lost a
// page and the record's last byte is not zero (a file's bytes past its end
// read as zeros).
bool map_still_holds_slowly(const Database& db, FileBuffers& buffers, const char* record,
                            size_t size);
// The common case alone: true when the record is sure to be held; false
// when map_still_holds_slowly must tell.
inline bool map_surely_holds(const char* record, size_t size) {
  std::atomic_signal_fence(std::memory_order_seq_cst);  // after the reads of the record
  return !any_map_faulted() && static_cast<const volatile char*>(record)[size - 1] != '\0';
}
inline bool map_still_holds(const Database& db, FileBuffers& buffers, const char* record,
                            size_t size) {
  return map_surely_holds(record, size) || map_still_holds_slowly(db, buffers, record, size);
}

// The bytes that a record read asks for: record_length, never more than
// `record` (the buffer it is read into) holds.
inline size_t data_record_size(const Database& db, const std::string& record) {
  return std::min(record.size(), static_cast<size_t>(std::max<int64_t>(db.record_length, 0)));
}

// The offset of record `record_number`, ((record_number - 1) & 0xFFFF) x
// record_length; false when it cannot be formed in 64 bits.
inline bool data_record_offset(const Database& db, uint16_t record_number, int64_t& offset) {
  const int64_t slot = static_cast<uint16_t>(record_number - 1);
  // Only a record length of 2^47 or more can overflow (the slot is below
  // 2^16), so the division is left to those.
  constexpr int64_t k_max = std::numeric_limits<int64_t>::max();
  if (db.record_length > k_max / 65536 && slot + 1 > k_max / db.record_length) return false;
  offset = slot * db.record_length;
  return true;
}

// Where record `record_number` of `size` bytes (data_record_size) lies whole
// in `map` (mapped_data_file), or null: no map, a record cut short by the end
// of the file or past it, an offset that cannot be formed. Inline, as the
// scan asks it for every record.
inline const char* record_in_map(std::string_view map, const Database& db, size_t size,
                                 uint16_t record_number) {
  int64_t offset = 0;
  if (size == 0 || !data_record_offset(db, record_number, offset)) return nullptr;
  const auto at = static_cast<uint64_t>(offset);
  if (at > map.size() || size > map.size() - at) return nullptr;
  return map.data() + at;
}

// Number of entries of an index file of `file_length` bytes less its trailer,
// as the original computes it (cut toward zero), in 64 bits: an index of more
// than 2^31 entries is counted whole.
int64_t index_entry_count(int64_t file_length, int field_count);
