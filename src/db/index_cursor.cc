// The index cursor's reads that cannot be served in place: the end of an
// index block or of the index.

#include "db/index_cursor.h"

#include <cerrno>
#include <cstring>

// Serves the reads that the inline methods in the header cannot take whole from the block, first
// saving the key in use so that a short read overlays it.
IndexCursor::IndexCursor(int fd, int field_count, std::string& entry, size_t block_size)
    : index_(fd, block_size),
      entry_(entry),
      key_size_(2 * static_cast<size_t>(field_count > 0 ? field_count : 0)),
      entry_size_(key_size_ + 2),
      in_block_entries_(key_size_ > 0) {
  entry_.assign(key_size_, '\0');
  // key_ points into the caller's string, so resizing that string while the cursor lives would
  // leave it dangling.
  key_ = entry_.data();
}

void IndexCursor::keep_key_in_buffer() {
  if (key_ != entry_.data()) {
    memcpy(entry_.data(), key_, key_size_);
    key_ = entry_.data();
  }
}

bool IndexCursor::rewind() {
  keep_key_in_buffer();
  number_in_place_ = false;
  return index_.rewind();
}

long IndexCursor::read_key_from_file() {
  number_in_place_ = false;
  // Must come before the read: after "AB12", a file ending in "CD" then leaves "CD12".
  keep_key_in_buffer();
  errno = 0;
  const long got = index_.read(entry_.data(), key_size_);
  if (got > 0) ++position_;
  return got;
}

long IndexCursor::read_number_from_file() {
  unsigned char bytes[2];
  errno = 0;
  const long got = index_.read(reinterpret_cast<char*>(bytes), 2);
  if (got == 2) {
    number_ = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  } else if (got == 1) {
    // The high byte stays: 0x0134 followed by the single byte 0x56 gives 0x0156.
    number_ = static_cast<uint16_t>((number_ & 0xFF00) | bytes[0]);
  }
  return got;
}
