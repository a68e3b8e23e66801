// The index cursor against plain reads: for every block size and every
// length the index may be cut to, the cursor gives what a read of the key
// part and a read of the record number into one 16-bit variable give, the
// entry buffer included after a short read.

#include "db/index_cursor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fixture.h"

namespace {

// Three entries of two fields (key part of 4 bytes): live, deleted, live,
// then the trailer and an entry after it.
std::string index_bytes() {
  std::string bytes;
  for (const char* entry : {"AB12", "/x34", "CD56", "\\\xFF\0\0", "EF78"}) {
    bytes.append(entry, 4);
    bytes += static_cast<char>(bytes.size() * 7 + 1);  // record number, low byte
    bytes += static_cast<char>(bytes.size() % 5);      // high byte
  }
  return bytes;
}

struct Step {
  long key_got;
  std::string entry;  // the whole entry buffer after the key read
  long number_got;
  uint16_t number;
};

// The plain reads: a persistent 4-byte key buffer, a 16-bit number of
// which one byte read replaces the low byte.
std::vector<Step> plain_walk(int fd) {
  std::vector<Step> steps;
  std::string entry(4, '\0');
  uint16_t number = 0;
  for (;;) {
    Step step;
    step.key_got = static_cast<long>(read(fd, entry.data(), 4));
    step.entry = entry;
    unsigned char bytes[2];
    step.number_got = step.key_got > 0 ? static_cast<long>(read(fd, bytes, 2)) : 0;
    if (step.number_got == 2) number = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    if (step.number_got == 1) number = static_cast<uint16_t>((number & 0xFF00) | bytes[0]);
    step.number = number;
    steps.push_back(step);
    if (step.key_got <= 0) return steps;
  }
}

TEST(IndexCursorTest, SameAsPlainReadsAtEveryCutAndBlockSize) {
  TempDir dir;
  const std::string whole = index_bytes();
  const std::string path = dir.file("X.INX");
  for (size_t length = 0; length <= whole.size(); ++length) {
    write_file(path, whole.substr(0, length));
    const int plain_fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(plain_fd, 0);
    const std::vector<Step> expected = plain_walk(plain_fd);
    close(plain_fd);
    for (size_t block : {size_t{1}, size_t{5}, size_t{6}, size_t{7}, size_t{1} << 16}) {
      SCOPED_TRACE("cut to " + std::to_string(length) + ", block " + std::to_string(block));
      const int fd = open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      std::string entry = "left over";
      IndexCursor cursor(fd, 2, entry, block);
      EXPECT_EQ(entry, std::string(4, '\0'));
      for (size_t i = 0; i < expected.size(); ++i) {
        const Step& want = expected[i];
        ASSERT_EQ(cursor.read_key(), want.key_got) << "entry " << i;
        if (want.key_got <= 0) break;
        EXPECT_EQ(std::string(cursor.key(), 4), want.entry) << "entry " << i;
        EXPECT_EQ(cursor.position(), static_cast<int64_t>(i) + 1);
        ASSERT_EQ(cursor.read_record_number(), want.number_got) << "entry " << i;
        EXPECT_EQ(cursor.record_number(), want.number) << "entry " << i;
      }
      close(fd);
    }
  }
}

TEST(IndexCursorTest, KindsOfEntryAndRewind) {
  TempDir dir;
  write_file(dir.file("X.INX"), index_bytes());
  const int fd = open(dir.file("X.INX").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string entry;
  IndexCursor cursor(fd, 2, entry);
  std::string kinds;
  for (int i = 0; i < 5 && cursor.read_key() == 4; ++i) {
    kinds += IndexCursor::is_trailer(cursor.key())   ? 'T'
             : IndexCursor::is_deleted(cursor.key()) ? 'D'
                                                     : 'L';
    cursor.read_record_number();
  }
  EXPECT_EQ(kinds, "LDLTL");
  ASSERT_TRUE(cursor.rewind());
  ASSERT_EQ(cursor.read_key(), 4);
  EXPECT_EQ(std::string(cursor.key(), 4), "AB12");
  close(fd);
}

TEST(IndexCursorTest, NoFieldsReadNothingAndErrorsGiveMinusOne) {
  TempDir dir;
  write_file(dir.file("X.INX"), index_bytes());
  const int fd = open(dir.file("X.INX").c_str(), O_RDONLY);
  std::string entry;
  IndexCursor none(fd, 0, entry);
  EXPECT_EQ(none.read_key(), 0);
  close(fd);

  const int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  IndexCursor failing(directory, 2, entry);
  EXPECT_EQ(failing.read_key(), -1);
  EXPECT_EQ(errno, EISDIR);
  close(directory);
}

}  // namespace
