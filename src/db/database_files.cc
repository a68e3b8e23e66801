// Opening NAME.INX and NAME.DTA, the block reader of the index and the record
// reader of the data file, which copies records from a map of the file and
// falls back to pread (byte layouts in database_files.h).

#include "db/database_files.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/exit.h"
#include "platform/file_lookup.h"
#include "platform/map_guard.h"
#include "platform/signals.h"

namespace {

// No database the DOS product made comes near this; a definition that asks
// for more is treated as memory exhausted rather than left to take the
// machine's memory.
constexpr int64_t k_max_buffer_bytes = int64_t{1} << 30;

}  // namespace

bool buffer_size_allowed(int64_t size) { return size >= 0 && size <= k_max_buffer_bytes; }

namespace {

bool allocate(std::string& buffer, int64_t size) {
  return buffer_size_allowed(size) &&
         within_memory([&] { buffer.assign(static_cast<size_t>(size), '\0'); });
}

}  // namespace

DataFileMap::~DataFileMap() {
  if (bytes == nullptr) return;
  unguard_map(guard);
  munmap(const_cast<char*>(bytes), size);
}

namespace {

// Maps db's data file once per descriptor. A failure only means that the
// records are read with pread, so errno is left as it was.
DataFileMap& data_file_map(const Database& db, FileBuffers& buffers) {
  if (buffers.data_map && buffers.data_map->fd == db.data_fd) return *buffers.data_map;
  const int saved_errno = errno;
  auto map = std::make_shared<DataFileMap>();
  map->fd = db.data_fd;
  struct stat st;
  if (db.data_fd >= 0 && fstat(db.data_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= std::numeric_limits<size_t>::max()) {
    const size_t size = static_cast<size_t>(st.st_size);
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, db.data_fd, 0);
    if (bytes != MAP_FAILED) {
      map->guard = guard_map(bytes, size);
      // A map that no guard watches is not read: a file cut short under it
      // would end the process.
      if (map->guard >= 0) {
        map->bytes = static_cast<const char*>(bytes);
        map->size = size;
      } else {
        munmap(bytes, size);
      }
    }
  }
  errno = saved_errno;
  buffers.data_map = std::move(map);
  return *buffers.data_map;
}

}  // namespace

namespace {

// The sizes the large-page steps reckon with: a large page of 2 MiB over
// small ones of 4 KiB, and a fault that maps 64 KiB of small pages. Where
// the system's small page has another size, nothing is probed or asked.
constexpr uintptr_t k_large_page = uintptr_t{2} << 20;
constexpr size_t k_small_page = 4096;
constexpr size_t k_fault_span = 64 << 10;

bool small_pages_of_4k() { return sysconf(_SC_PAGESIZE) == static_cast<long>(k_small_page); }

// Whether the system holds the `size` bytes of the map from `at` (page
// aligned) in memory, so that reading them reads nothing from the disk.
bool held_in_memory(const char* at, size_t size) {
  std::vector<unsigned char> held((size + k_small_page - 1) / k_small_page);
  if (mincore(const_cast<char*>(at), size, held.data()) != 0) return false;
  return std::all_of(held.begin(), held.end(), [](unsigned char page) { return (page & 1) != 0; });
}

}  // namespace

bool data_file_in_small_pages(const Database& db, FileBuffers& buffers) {
  const std::string_view map = mapped_data_file(db, buffers);
  const auto begin = reinterpret_cast<uintptr_t>(map.data());
  const uintptr_t first = (begin + k_large_page - 1) & ~(k_large_page - 1);
  if (map.empty() || first < begin || first - begin > map.size() || !small_pages_of_4k()) {
    return false;
  }
  const size_t larges = (map.size() - (first - begin)) / k_large_page;
  const int saved_errno = errno;
  // The first two spans of each large page that the system holds (no read
  // from the disk for this): a large page is mapped whole by the fault of
  // its first, small ones need a fault for each.
  size_t probed = 0;
  long faults = 0;
  for (size_t n = 0; n < larges; ++n) {
    const char* page = reinterpret_cast<const char*>(first) + n * k_large_page;
    if (!held_in_memory(page, 2 * k_fault_span)) continue;
    struct rusage before, after;
    if (getrusage(RUSAGE_SELF, &before) != 0) break;
    // A file that shrinks meanwhile reads as zeros here (the map's guard),
    // as for any read of the map; the readers then find it out.
    const volatile char* bytes = page;
    (void)bytes[0];
    (void)bytes[k_fault_span];
    if (getrusage(RUSAGE_SELF, &after) != 0) break;
    faults += (after.ru_minflt - before.ru_minflt) + (after.ru_majflt - before.ru_majflt);
    ++probed;
  }
  errno = saved_errno;
  return faults > static_cast<long>(probed);
}

void ask_for_large_pages(const Database& db, FileBuffers& buffers) {
  // The request by its number where the C library does not name it yet; a
  // kernel that does not know it refuses it, which changes nothing.
#ifdef MADV_COLLAPSE
  constexpr int k_collapse = MADV_COLLAPSE;
#else
  constexpr int k_collapse = 25;
#endif
  const std::string_view map = mapped_data_file(db, buffers);
  if (map.empty() || !small_pages_of_4k()) return;
  const int saved_errno = errno;
  // Only a file that the system holds whole: the request would read the
  // rest from the disk. Only the whole large pages that the map covers are
  // made.
  if (held_in_memory(map.data(), map.size())) {
    madvise(const_cast<char*>(map.data()), map.size(), k_collapse);
  }
  errno = saved_errno;
}

void open_database_files(Database& db, FileBuffers& buffers) {
  static const char k_no_record_room[] = "Out of memory while allocating data record--aborting";
  if (!allocate(buffers.index_entry, 2 * static_cast<int64_t>(db.field_count())))
    fatal("Out of memory while allocating index record--aborting");
  if (!buffer_size_allowed(db.record_length)) fatal(k_no_record_room);
  int fd = open_dos_file(db.files() + ".INX");
  if (fd < 0) fatal_system_error("Error on open of database index file: ");
  db.index_fd = fd;
  fd = open_dos_file(db.files() + ".DTA");
  if (fd < 0) fatal_system_error("Error on open of database data file: ");
  db.data_fd = fd;
  // No read of a regular file gives more bytes than the file holds, and the
  // bytes of the buffer that no read reaches stay NUL: the buffer holds the
  // record's bytes up to the file's length, whatever the definition declares.
  int64_t size = db.record_length;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) size = std::min<int64_t>(size, st.st_size);
  if (!allocate(buffers.data_record, size)) fatal(k_no_record_room);
}

IndexReader::IndexReader(int fd, size_t block_size)
    : fd_(fd),
      block_(std::make_unique_for_overwrite<char[]>(std::max<size_t>(block_size, 1))),
      block_size_(std::max<size_t>(block_size, 1)) {}

long IndexReader::read_from_file(char* dst, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (pos_ == filled_) {
      // An error met while a read was being filled is reported by the next
      // read, as a plain read would have delivered the bytes before it first.
      if (failed_) break;
      ssize_t n = ::read(fd_, block_.get(), block_size_);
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
    memcpy(dst + done, block_.get() + pos_, take);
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

std::string_view make_data_file_map(const Database& db, FileBuffers& buffers) {
  const DataFileMap& map = data_file_map(db, buffers);
  return map.bytes != nullptr && !map.given_up ? std::string_view(map.bytes, map.size)
                                                : std::string_view();
}

bool map_still_holds_slowly(const Database& db, FileBuffers& buffers, const char* record,
                            size_t size) {
  DataFileMap& map = data_file_map(db, buffers);
  if (map.bytes == nullptr || record < map.bytes || record >= map.bytes + map.size) return true;
  if (!map_faulted(map.guard)) {
    if (static_cast<const volatile char*>(record)[size - 1] != '\0') return true;
    // Bytes past the end of a file that shrank read as zeros in its last
    // page: a record whose last byte is zero may be one the file no longer
    // holds whole.
    const int saved_errno = errno;
    struct stat st;
    const auto end = static_cast<int64_t>(record - map.bytes) + static_cast<int64_t>(size);
    const bool held = fstat(db.data_fd, &st) == 0 && st.st_size >= end;
    errno = saved_errno;
    if (held) return true;
  }
  map.given_up = true;
  return false;
}

long read_data_record(const Database& db, FileBuffers& buffers, uint16_t record_number) {
  int64_t offset = 0;
  if (!data_record_offset(db, record_number, offset)) {
    errno = EOVERFLOW;
    return -1;
  }
  std::string& record = buffers.data_record;
  const size_t size = data_record_size(db, record);
  // Anything the map cannot give (a record cut short by the end of the
  // file, one past it, a file that grew) takes the pread below, which gives
  // the short reads and errors.
  // A file that shrank since it was mapped is seen before the copy, so that
  // the buffer keeps the record before for a short read; one that shrinks
  // during the copy is seen after it.
  const char* in_map = record_in_map(mapped_data_file(db, buffers), db, size, record_number);
  if (in_map != nullptr && map_still_holds(db, buffers, in_map, size)) {
    memcpy(record.data(), in_map, size);
    if (map_still_holds(db, buffers, in_map, size)) return static_cast<long>(size);
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(db.data_fd, record.data() + done, size - done,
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

int64_t index_entry_count(int64_t file_length, int field_count) {
  const int64_t entry_size = 2 * static_cast<int64_t>(std::max(field_count, 0)) + 2;
  return file_length / entry_size - 1;
}
