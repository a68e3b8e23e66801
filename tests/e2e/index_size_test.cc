// An index file far longer than 2^31 entries (a sparse file: a live entry,
// the trailer, a hole and the trailer again). Its entry count, taken from the file's length,
// is counted whole: the structure listing shows it, and every record count
// of a report is right-aligned in its width.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

// 10,000,000,001 entries and the trailer, of 4 bytes each: 11 digits, more
// than any 32-bit count has.
constexpr long long k_entries = 10000000001LL;

void write_sparse_database(const TempDir& dir) {
  FixtureDatabase db;
  db.name = "BIG";
  db.fields = {{"NAME", 10}};
  db.records = {{"Adams"}};
  write_database(dir.path(), db);
  // The index file ends with the trailer too, as the structure listing
  // reads it there.
  const std::string index = dir.file("BIG.INX");
  const std::string trailer = index_bytes(db).substr(4);
  ASSERT_EQ(truncate(index.c_str(), k_entries * 4), 0);
  const int fd = open(index.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pwrite(fd, trailer.data(), trailer.size(), k_entries * 4), 4);
  close(fd);
}

TEST(SparseIndex, TheStructureListingCountsEveryEntry) {
  TempDir dir;
  write_sparse_database(dir);
  PtyRun run(e2e::in_dir(dir, {"BIG"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_TRUE(run.output().ends_with("Database has 10000000001 records (some may be deleted)\n"))
      << visible(run.output());
}

TEST(SparseIndex, RecordCountsTakeTheWidthOfTheEntryCount) {
  TempDir dir;
  write_sparse_database(dir);
  PtyRun run(e2e::in_dir(dir, {"BIG", "NAME"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  // "Report for database BIG" is 23 characters: (79 - 23) / 2 = 28 blanks.
  // The rule is 54 characters and one per digit of the count.
  EXPECT_EQ(visible(run.output()),
            visible(std::string(28, ' ') + "Report for database BIG\n\n" + std::string(10, ' ') +
                    "1 record  has  NAME=Adams     \n" + std::string(65, '=') + "\n\n" +
                    "There are a total of 1 matching records in the database\n\f"));
}

}  // namespace
