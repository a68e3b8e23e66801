// Opening NAME.INX and NAME.DTA, the block reader of the index and the record
// reader of the data file (byte layouts in database_files.h).

#include "db/database_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/exit.h"
#include "platform/file_lookup.h"
#include "platform/signals.h"

namespace {

// No database the DOS product made comes near this; a definition that asks
// for more is treated as memory exhausted rather than left to take the
// machine's memory.
constexpr int64_t k_max_buffer_bytes = int64_t{1} << 30;

bool allocate(std::string& buffer, int64_t size) {
  if (size < 0 || size > k_max_buffer_bytes) return false;
  try {
    buffer.assign(static_cast<size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace

void open_database_files(Database& db) {
  if (!allocate(db.index_entry, 2 * static_cast<int64_t>(db.field_count())))
    fatal("Out of memory while allocating index record--aborting");
  if (!allocate(db.data_record, db.record_length))
    fatal("Out of memory while allocating data record--aborting");
  int fd = open_dos_file(db.files() + ".INX");
  if (fd < 0) fatal_system_error("Error on open of database index file: ");
  db.index_fd = fd;
  fd = open_dos_file(db.files() + ".DTA");
  if (fd < 0) fatal_system_error("Error on open of database data file: ");
  db.data_fd = fd;
}

IndexReader::IndexReader(int fd, size_t block_size)
    : fd_(fd), block_(std::max<size_t>(block_size, 1)) {}

long IndexReader::read(char* dst, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (pos_ == filled_) {
      // An error met while a read was being filled is reported by the next
      // read, as a plain read would have delivered the bytes before it first.
      if (failed_) break;
      ssize_t n = ::read(fd_, block_.data(), block_.size());
      if (n < 0) {
        if (errno == EINTR) {
          check_signals();
          continue;
        }
        failed_ = true;
        error_ = errno;
        break;
      }
      if (n == 0) break;
      pos_ = 0;
      filled_ = static_cast<size_t>(n);
    }
    size_t take = std::min(size - done, filled_ - pos_);
    memcpy(dst + done, block_.data() + pos_, take);
    pos_ += take;
    done += take;
  }
  if (done == 0 && failed_ && size > 0) {
    failed_ = false;
    errno = error_;
    return -1;
  }
  return static_cast<long>(done);
}

bool IndexReader::rewind() {
  pos_ = filled_ = 0;
  failed_ = false;
  return lseek(fd_, 0, SEEK_SET) == 0;
}

long read_data_record(Database& db, uint16_t record_number) {
  const int64_t slot = static_cast<uint16_t>(record_number - 1);
  if (db.record_length > 0 && slot + 1 > std::numeric_limits<int64_t>::max() / db.record_length) {
    errno = EOVERFLOW;
    return -1;
  }
  const int64_t offset = slot * db.record_length;
  // Never more than the buffer holds, whatever the record length says.
  const size_t size = std::min(db.data_record.size(),
                               static_cast<size_t>(std::max<int64_t>(db.record_length, 0)));
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(db.data_fd, db.data_record.data() + done, size - done,
                      static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) {
        check_signals();
        continue;
      }
      if (done > 0) break;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

int32_t index_entry_count(int64_t file_length, int field_count) {
  const int64_t entry_size = 2 * static_cast<int64_t>(std::max(field_count, 0)) + 2;
  const int64_t count = file_length / entry_size - 1;
  return static_cast<int32_t>(std::clamp<int64_t>(count, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
