#pragma once

// IndexCursor: the one walk over an index file (layout in database_files.h),
// entry by entry, in stored order. The index is read in large blocks; an
// entry that lies whole in the block is used where it is, without a copy.
// The rest (an entry across the end of a block or cut short by the end of
// the file) is read into the caller's entry buffer as plain reads of the key
// part and then of the record number would read it. Before such a read the
// buffer is first given the entry used in place before it, so that a read
// cut short leaves the rest of the buffer holding the entry before, as
// after plain reads.
//
// What an entry means (the trailer, a deleted entry, when the walk ends) is
// the walker's: the cursor only reads.

#include <cstddef>
#include <cstdint>
#include <string>

#include "db/database_files.h"

class IndexCursor {
 public:
  // Reads the index on `fd` from its present offset. `entry` is the buffer
  // of the key parts that are not used in place; it is set to 2 x
  // `field_count` NULs and must outlive the cursor. `block_size`: the bytes
  // of one read of the file.
  IndexCursor(int fd, int field_count, std::string& entry, size_t block_size = 1 << 16);

  // Back to the start of the file. False with errno set on failure.
  bool rewind();

  // Reads the key part of the next entry (2 x field count bytes), then at
  // key(). Returns the bytes read: all of them; fewer when the file ends
  // within them (the rest keeps the entry before); 0 at the end of the file
  // or without fields; -1 with errno on a failure.
  long read_key() {
    if (in_block_entries_) {
      if (const char* in_block = index_.take(entry_size_)) {
        key_ = in_block;
        number_in_place_ = true;
        ++position_;
        return static_cast<long>(key_size_);
      }
    }
    return read_key_from_file();
  }

  // The next entry, key part and record number, when it lies whole in the
  // block: both are taken, as read_key and then read_record_number take
  // them, and the entry is returned. Null, with nothing taken, otherwise
  // (then read_key reads it).
  const char* take_whole_entry() {
    if (!in_block_entries_) return nullptr;
    const char* in_block = index_.take(entry_size_);
    if (in_block == nullptr) return nullptr;
    key_ = in_block;
    number_in_place_ = false;
    ++position_;
    const auto* bytes = reinterpret_cast<const unsigned char*>(in_block + key_size_);
    number_ = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return in_block;
  }

  // The entries from the next one on that lie whole in the block, `count`
  // of them, entry_size() bytes each from the pointer returned; nothing is
  // taken. Null when there are none.
  const char* whole_entries(size_t& count) const {
    size_t bytes = 0;
    const char* first = in_block_entries_ ? index_.rest(bytes) : nullptr;
    count = in_block_entries_ ? bytes / entry_size_ : 0;
    return count > 0 ? first : nullptr;
  }
  // Takes the next `count` (at least one) of those entries, as `count`
  // calls of take_whole_entry would.
  void take_whole_entries(size_t count) {
    const char* first = index_.take(count * entry_size_);
    key_ = first + (count - 1) * entry_size_;
    number_in_place_ = false;
    position_ += static_cast<int64_t>(count);
    number_ = number_of(key_, key_size_);
  }
  size_t entry_size() const { return entry_size_; }
  // The record number of an entry in place whose key part has `key_size` bytes.
  static uint16_t number_of(const char* entry, size_t key_size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry + key_size);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  }

  // The record number of the entry `ahead` entries after the next one, when
  // the block holds it (nothing is taken); for asking the memory for its
  // record early. False otherwise.
  bool peek_record_number(size_t ahead, uint16_t& number) const {
    if (!in_block_entries_) return false;
    const char* entry = index_.peek(ahead * entry_size_, entry_size_);
    if (entry == nullptr) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry + key_size_);
    number = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
  }

  // The key part read last.
  const char* key() const { return key_; }
  size_t key_size() const { return key_size_; }

  // Reads the record number after the key part as a read into one 16-bit
  // variable does: two bytes replace it, one byte only its low byte, none
  // leave it. Returns the bytes read, or -1 with errno on a failure.
  long read_record_number() {
    if (number_in_place_) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(key_ + key_size_);
      number_ = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
      number_in_place_ = false;
      return 2;
    }
    return read_number_from_file();
  }

  // The record number as the reads have left it.
  uint16_t record_number() const { return number_; }

  // The entries whose key part was read (at least one byte of it), counted
  // from 1 for the first one.
  int64_t position() const { return position_; }

  static bool is_trailer(const char* key) { return key[0] == '\\'; }
  static bool is_deleted(const char* key) { return key[0] == '/'; }

 private:
  long read_key_from_file();
  long read_number_from_file();
  // Copies a key part used in place into the entry buffer, before the block
  // it lies in is read over.
  void keep_key_in_buffer();

  IndexReader index_;
  std::string& entry_;
  size_t key_size_;
  size_t entry_size_;
  // Without fields a key read asks for nothing and so ends the index.
  bool in_block_entries_;
  const char* key_;               // in the block (used in place) or entry_
  bool number_in_place_ = false;  // the current entry's number is in the block
  uint16_t number_ = 0;
  int64_t position_ = 0;
};
