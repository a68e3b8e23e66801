// Tests of the index and data file readers: opening with its fatal messages,
// the block reader of the index against plain reads, the record reader on
// whole and truncated data files, and the entry count.

#include "db/database_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "db/definition_file.h"
#include "fake_console.h"
#include "fixture.h"
#include "platform/exit.h"

namespace {

FixtureDatabase sample() {
  FixtureDatabase db;
  db.name = "PEOPLE";
  db.fields = {{"NAME", 6}, {"CITY", 4}};
  db.records = {{"Adams", "Rome"}, {"Baker", "Oslo"}, {"Clark", "Lima"}};
  return db;
}

// Reads the sample's definition and opens its files.
Database open_sample(const TempDir& dir, const FixtureDatabase& fixture, FileBuffers& buffers) {
  Database db;
  db.name = fixture.name;
  db.file_base = dir.file(fixture.name);
  EXPECT_GT(read_definition_file(db.file_base, db), 0);
  open_database_files(db, buffers);
  return db;
}

void close_files(Database& db) {
  if (db.index_fd >= 0) close(db.index_fd);
  if (db.data_fd >= 0) close(db.data_fd);
  db.index_fd = db.data_fd = -1;
}

TEST(DatabaseFilesTest, OpenSizesTheBuffers) {
  TempDir dir;
  write_database(dir.path(), sample());
  FileBuffers buffers;
  Database db = open_sample(dir, sample(), buffers);
  EXPECT_GE(db.index_fd, 0);
  EXPECT_GE(db.data_fd, 0);
  EXPECT_EQ(buffers.index_entry.size(), 4u);
  EXPECT_EQ(buffers.data_record.size(), 11u);
  EXPECT_EQ(buffers.data_record.c_str()[11], '\0');
  close_files(db);
}

TEST(DatabaseFilesTest, OpenFailuresAreFatal) {
  struct Case {
    const char* label;
    const char* missing;       // file removed after writing the database
    int64_t record_length;     // 0: as read
    std::string message;
  } cases[] = {
      {"no index file", ".INX", 0,
       "Error on open of database index file: : No such file or directory\n"},
      {"no data file", ".DTA", 0,
       "Error on open of database data file: : No such file or directory\n"},
      {"absurd record length", nullptr, int64_t{1} << 40,
       "Out of memory while allocating data record--aborting\n"},
      {"record length past any buffer", nullptr, INT64_MAX,
       "Out of memory while allocating data record--aborting\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_database(dir.path(), sample());
    if (c.missing) unlink((dir.file("PEOPLE") + c.missing).c_str());
    Database db;
    db.name = "PEOPLE";
    db.file_base = dir.file("PEOPLE");
    ASSERT_GT(read_definition_file(db.file_base, db), 0);
    if (c.record_length) db.record_length = c.record_length;
    FakeConsole console;
    int status = -1;
    FileBuffers buffers;
    try {
      open_database_files(db, buffers);
    } catch (const ExitRequest& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1) << c.label;
    EXPECT_EQ(console.text(), c.message) << c.label;
    close_files(db);
  }
}

TEST(DatabaseFilesTest, FilesFoundWithoutRegardToCase) {
  TempDir dir;
  FixtureDatabase fixture = sample();
  write_database(dir.path(), fixture);
  ASSERT_EQ(rename(dir.file("PEOPLE.INX").c_str(), dir.file("people.inx").c_str()), 0);
  ASSERT_EQ(rename(dir.file("PEOPLE.DTA").c_str(), dir.file("People.Dta").c_str()), 0);
  FileBuffers buffers;
  Database db = open_sample(dir, fixture, buffers);
  EXPECT_GE(db.index_fd, 0);
  EXPECT_GE(db.data_fd, 0);
  close_files(db);
}

// The block reader must give what plain reads give, whatever the block size,
// across block boundaries and at the end of the file.
TEST(IndexReaderTest, SameResultsAsPlainReads) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  const std::string path = dir.file("X.INX");
  write_file(path, bytes);
  const std::vector<std::vector<size_t>> patterns = {
      {4, 2, 4, 2, 4, 2},
      {1, 1, 3, 999, 5, 5},
      {10, 0, 300, 300, 300, 300, 300},
      {1000, 1},
      {2000},
  };
  for (size_t block : {size_t{1}, size_t{3}, size_t{64}, size_t{1000}, size_t{1} << 16}) {
    for (const auto& pattern : patterns) {
      int plain_fd = open(path.c_str(), O_RDONLY);
      int block_fd = open(path.c_str(), O_RDONLY);
      ASSERT_GE(plain_fd, 0);
      IndexReader reader(block_fd, block);
      for (size_t i = 0; i < pattern.size(); ++i) {
        std::string want(pattern[i], 'w');
        std::string got(pattern[i], 'g');
        long plain = static_cast<long>(read(plain_fd, want.data(), want.size()));
        long result = reader.read(got.data(), got.size());
        ASSERT_EQ(result, plain) << "block " << block << " read " << i;
        const size_t n = static_cast<size_t>(result);
        EXPECT_EQ(got.substr(0, n), want.substr(0, n)) << "block " << block << " read " << i;
        // What a short read did not reach is left as it was.
        EXPECT_EQ(got.substr(n), std::string(got.size() - n, 'g'));
      }
      close(plain_fd);
      close(block_fd);
    }
  }
}

// Entries taken in place give the bytes that reads would, and a take that
// the block cannot serve takes nothing.
TEST(IndexReaderTest, TakeInPlaceBetweenReads) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>('A' + i % 26);
  write_file(dir.file("X.INX"), bytes);
  int fd = open(dir.file("X.INX").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  IndexReader reader(fd, 16);
  char buf[16];
  EXPECT_EQ(reader.take(4), nullptr);  // nothing read yet
  ASSERT_EQ(reader.read(buf, 6), 6);   // fills the block with bytes 0-15
  const char* in_place = reader.take(8);
  ASSERT_NE(in_place, nullptr);
  EXPECT_EQ(std::string(in_place, 8), bytes.substr(6, 8));
  EXPECT_EQ(reader.take(3), nullptr);  // only 2 bytes left in the block
  ASSERT_EQ(reader.read(buf, 5), 5);   // the 2, then the next block
  EXPECT_EQ(std::string(buf, 5), bytes.substr(14, 5));
  close(fd);
}

TEST(IndexReaderTest, RewindStartsAgain) {
  TempDir dir;
  write_file(dir.file("X.INX"), "abcdefgh");
  int fd = open(dir.file("X.INX").c_str(), O_RDONLY);
  IndexReader reader(fd, 3);
  char buf[8];
  ASSERT_EQ(reader.read(buf, 5), 5);
  ASSERT_TRUE(reader.rewind());
  ASSERT_EQ(reader.read(buf, 8), 8);
  EXPECT_EQ(std::string(buf, 8), "abcdefgh");
  EXPECT_EQ(reader.read(buf, 8), 0);
  close(fd);
}

TEST(IndexReaderTest, ReadErrorsGiveMinusOneWithErrno) {
  TempDir dir;
  int fd = open(dir.path().c_str(), O_RDONLY);  // a directory: reads fail
  ASSERT_GE(fd, 0);
  IndexReader reader(fd);
  char buf[4];
  errno = 0;
  EXPECT_EQ(reader.read(buf, 4), -1);
  EXPECT_EQ(errno, EISDIR);
  close(fd);

  IndexReader closed(-1);
  errno = 0;
  EXPECT_EQ(closed.read(buf, 4), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(DataRecordTest, RecordsByNumber) {
  TempDir dir;
  FixtureDatabase fixture = sample();
  write_database(dir.path(), fixture);
  FileBuffers buffers;
  Database db = open_sample(dir, fixture, buffers);
  struct Case {
    uint16_t number;
    long result;
    std::string record;  // the buffer afterwards
  } cases[] = {
      {2, 11, "Baker Oslo\r"},
      {1, 11, "Adams Rome\r"},
      {3, 11, "Clark Lima\r"},
      {4, 0, "Clark Lima\r"},  // past the end: nothing read, buffer kept
      {0, 0, "Clark Lima\r"},  // record 0 is read at 65535 x R
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(read_data_record(db, buffers, c.number), c.result) << "record " << c.number;
    EXPECT_EQ(buffers.data_record, c.record) << "record " << c.number;
    EXPECT_EQ(errno, 0) << "record " << c.number;
  }
  close_files(db);
}

TEST(DataRecordTest, TruncatedDataFileAtEveryLength) {
  TempDir dir;
  FixtureDatabase fixture = sample();
  write_database(dir.path(), fixture);
  const std::string whole = data_bytes(fixture);
  FileBuffers buffers;
  Database db = open_sample(dir, fixture, buffers);
  int writer = open(dir.file("PEOPLE.DTA").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  for (size_t length = 0; length <= whole.size(); ++length) {
    ASSERT_EQ(ftruncate(writer, 0), 0);
    ASSERT_EQ(pwrite(writer, whole.data(), length, 0), static_cast<ssize_t>(length));
    for (uint16_t n = 1; n <= 3; ++n) {
      const std::string before = buffers.data_record;
      const size_t offset = (n - 1) * 11u;
      const size_t available = length > offset ? std::min<size_t>(length - offset, 11) : 0;
      ASSERT_EQ(read_data_record(db, buffers, n), static_cast<long>(available)) << length << " " << n;
      std::string expected = whole.substr(offset < whole.size() ? offset : 0, available) +
                             before.substr(available);
      EXPECT_EQ(buffers.data_record, expected) << length << " " << n;
      EXPECT_EQ(buffers.data_record.c_str()[11], '\0');
    }
  }
  close(writer);
  close_files(db);
}

// The same cuts with the data file mapped as it is when the first record is
// read: whole records come from the map, a record cut short or past the end
// is read as before (the front of the buffer filled, the rest kept).
TEST(DataRecordTest, TruncatedDataFileReadThroughItsMap) {
  FixtureDatabase fixture = sample();
  const std::string whole = data_bytes(fixture);
  for (size_t length = 0; length <= whole.size(); ++length) {
    TempDir dir;
    write_database(dir.path(), fixture);
    write_file(dir.file("PEOPLE.DTA"), whole.substr(0, length));
    FileBuffers buffers;
  Database db = open_sample(dir, fixture, buffers);
    EXPECT_EQ(mapped_data_file(db, buffers), whole.substr(0, length)) << length;
    for (uint16_t n : {uint16_t{3}, uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}}) {
      const std::string before = buffers.data_record;
      const size_t offset = (n - 1) * 11u;
      const size_t available = length > offset ? std::min<size_t>(length - offset, 11) : 0;
      errno = 0;
      ASSERT_EQ(read_data_record(db, buffers, n), static_cast<long>(available)) << length << " " << n;
      EXPECT_EQ(errno, 0) << length << " " << n;
      std::string expected = whole.substr(offset < whole.size() ? offset : 0, available) +
                             before.substr(available);
      EXPECT_EQ(buffers.data_record, expected) << length << " " << n;
    }
    close_files(db);
  }
}

// A data file large enough for large pages: the request leaves the map's
// bytes and errno as they were, and a file cut short afterwards (inside a
// large page) is read as it now is, through the map's guard.
TEST(DataRecordTest, LargePagesRequestedThenFileCutShort) {
  TempDir dir;
  FixtureDatabase fixture;
  fixture.name = "BIG";
  fixture.fields = {{"KEY", 39}, {"TEXT", 40}};  // records of 80 bytes
  write_database(dir.path(), fixture);
  constexpr size_t k_record = 80;
  constexpr uint16_t k_records = 65535;  // 5 MiB: whole large pages
  std::string whole(k_record * k_records, ' ');
  for (size_t n = 0; n < k_records; ++n) {
    const std::string number = std::to_string(n + 1);
    whole.replace(n * k_record, number.size(), number);
    whole[n * k_record + k_record - 1] = '\r';
  }
  write_file(dir.file("BIG.DTA"), whole);
  FileBuffers buffers;
  Database db = open_sample(dir, fixture, buffers);
  // Whether the system serves it in small pages is its own affair; the
  // probe only reads, and keeps errno.
  errno = EINTR;
  (void)data_file_in_small_pages(db, buffers);
  ask_for_large_pages(db, buffers);
  EXPECT_EQ(errno, EINTR);
  ASSERT_EQ(mapped_data_file(db, buffers).size(), whole.size());
  EXPECT_TRUE(mapped_data_file(db, buffers) == whole);

  // Cut inside record 40,000, some 3 MiB in.
  const size_t cut = 39999 * k_record + 30;
  ASSERT_EQ(truncate(dir.file("BIG.DTA").c_str(), static_cast<off_t>(cut)), 0);
  EXPECT_EQ(read_data_record(db, buffers, 39999), 80);
  EXPECT_EQ(buffers.data_record, whole.substr(39998 * k_record, k_record));
  EXPECT_EQ(read_data_record(db, buffers, 40000), 30);
  EXPECT_EQ(buffers.data_record.substr(0, 30), whole.substr(39999 * k_record, 30));
  EXPECT_EQ(read_data_record(db, buffers, 50000), 0);
  EXPECT_EQ(read_data_record(db, buffers, 2), 80);
  EXPECT_EQ(buffers.data_record, whole.substr(k_record, k_record));
  close_files(db);
}

// No large page fits a file under 2 MiB, nor what has no map.
TEST(DataRecordTest, NoLargePagesForSmallFilesOrWithoutAMap) {
  TempDir dir;
  FixtureDatabase fixture = sample();
  write_database(dir.path(), fixture);
  write_file(dir.file("PEOPLE.DTA"), std::string((2 << 20) - 1, 'x'));
  FileBuffers buffers;
  Database db = open_sample(dir, fixture, buffers);
  EXPECT_FALSE(data_file_in_small_pages(db, buffers));
  close_files(db);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FileBuffers pipe_buffers;
  Database piped;
  piped.record_length = 4;
  piped.data_fd = fds[0];
  EXPECT_FALSE(data_file_in_small_pages(piped, pipe_buffers));
  ask_for_large_pages(piped, pipe_buffers);  // nothing to ask for
  close(fds[0]);
  close(fds[1]);
}

// What cannot be mapped is read with pread.
TEST(DataRecordTest, NoMapForWhatIsNoRegularFile) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Database db;
  FileBuffers buffers;
  db.record_length = 4;
  buffers.data_record.assign(4, 'x');
  db.data_fd = fds[0];
  errno = 0;
  EXPECT_EQ(mapped_data_file(db, buffers), "");
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(read_data_record(db, buffers, 1), -1);  // a pipe cannot be read at an offset
  EXPECT_EQ(errno, ESPIPE);
  close(fds[0]);
  close(fds[1]);
}

TEST(DataRecordTest, ErrorsGiveMinusOneWithErrno) {
  Database db;
  FileBuffers buffers;
  db.record_length = 5;
  buffers.data_record.assign(5, 'x');
  db.data_fd = -1;
  errno = 0;
  EXPECT_EQ(read_data_record(db, buffers, 1), -1);
  EXPECT_EQ(errno, EBADF);

  // A record length that the offset cannot be formed for.
  TempDir dir;
  write_file(dir.file("D"), "abc");
  db.data_fd = open(dir.file("D").c_str(), O_RDONLY);
  db.record_length = INT64_MAX / 2;
  errno = 0;
  EXPECT_EQ(read_data_record(db, buffers, 3), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_EQ(buffers.data_record, "xxxxx");
  close(db.data_fd);
}

TEST(IndexEntryCountTest, Table) {
  struct Case {
    int64_t length;
    int fields;
    int64_t count;
  } cases[] = {
      {0, 3, -1},       // empty
      {7, 3, -1},       // shorter than one entry
      {8, 3, 0},        // the trailer only
      {16, 3, 1},
      {19, 3, 1},       // not a multiple of the entry size
      {24, 3, 2},
      {-1, 3, -1},      // no length could be had
      {int64_t{1} << 40, 0, (int64_t{1} << 39) - 1},  // more than 32 bits hold
  };
  for (const Case& c : cases)
    EXPECT_EQ(index_entry_count(c.length, c.fields), c.count) << c.length << " " << c.fields;
}

}  // namespace
