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

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

// Allocates the index entry and data record buffers and opens NAME.INX and
// NAME.DTA read-only. Failures are fatal: "Out of memory while allocating
// index record--aborting", "Out of memory while allocating data record--aborting",
// "Error on open of database index file: ", "Error on open of database data file: ".
void open_database_files(Database& db);

// Sequential reads of an index file in large blocks, with the results a
// plain read() would give: a short count at the end of the file, -1 with
// errno on a failure.
class IndexReader {
 public:
  explicit IndexReader(int fd, size_t block_size = 1 << 16);
  // Reads up to `size` bytes into `dst`; returns the number read, 0 at the end,
  // -1 on an error (errno set).
  long read(char* dst, size_t size);
  // Back to the start of the file. Returns false with errno set on failure.
  bool rewind();

 private:
  int fd_;
  std::vector<char> block_;
  size_t pos_ = 0;
  size_t filled_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// Reads record `record_number` of `db` into db.data_record, from byte
// ((record_number - 1) & 0xFFFF) x record_length: record 0 is read at
// 65535 x record_length. Returns the bytes read (a short read fills the front of the
// buffer, the rest keeps the record read before), 0 at the end of the file,
// -1 with errno on an error (EOVERFLOW when the offset cannot be formed).
long read_data_record(Database& db, uint16_t record_number);

// Number of entries of an index file of `file_length` bytes less its trailer,
// as the original computes it (32-bit signed, cut toward zero).
int32_t index_entry_count(int64_t file_length, int field_count);
