// The related database far outside its format: an index that never ends or
// holds more entries than any index can, an index that is a FIFO, and a
// group of keys whose walk would be quadratic. Each ends, or writes its
// report, in bounded time and memory.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"

namespace {

// The most entries an index holds before its trailer.
constexpr long k_max_entries = 1L << 20;

// The primary database SALES with the related REL (NAME 10, STATE 2) that
// holds Adams's record.
void write_both(const TempDir& dir) {
  write_database(dir.path(), e2e::sales_database());
  FixtureDatabase rel;
  rel.name = "REL";
  rel.fields = {{"NAME", 10}, {"STATE", 2}};
  rel.records = {{"Adams", "MA"}};
  write_database(dir.path(), rel);
}

RunOptions related_report(const TempDir& dir) {
  RunOptions o = e2e::in_dir(dir, {"SALES", "/1", "NAME", "@REL", "@STATE"});
  o.timeout = std::chrono::milliseconds(20000);
  return o;
}

const char k_too_large[] = "REL:Error reading relational database index file: File too large\n";

// REL.INX with `entries` entries before the trailer: deleted ones, then the
// live entry of Adams's record last.
void write_long_index(const TempDir& dir, long entries) {
  const std::string deleted = std::string("/   \x01\x00", 6);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(entries + 1) * 6);
  for (long i = 1; i < entries; ++i) bytes += deleted;
  bytes += std::string("AdMA\x01\x00", 6);
  bytes += std::string("\\\xff  \x00\x00", 6);
  write_file(dir.file("REL.INX"), bytes);
}

struct Length {
  const char* label;
  long entries;
  bool found;
  friend void PrintTo(const Length& c, std::ostream* os) { *os << c.label; }
};

class RelatedIndexLength : public testing::TestWithParam<Length> {};

// The most entries an index can hold are read; one more is an index too
// large, reported by the first lookup that finds nothing before it.
TEST_P(RelatedIndexLength, IsReadUpToTheMostAnIndexHolds) {
  TempDir dir;
  write_both(dir);
  write_long_index(dir, GetParam().entries);
  PtyRun run(related_report(dir));
  const ExitStatus status = run.wait_exit();
  if (GetParam().found) {
    EXPECT_EQ(status, ExitStatus::code(0)) << visible(run.screen());
    EXPECT_NE(run.output().find("\nMA\n"), std::string::npos) << visible(run.output());
  } else {
    EXPECT_EQ(status, ExitStatus::code(1));
    EXPECT_TRUE(run.screen().ends_with(k_too_large)) << visible(run.screen());
    EXPECT_EQ(run.output().find("MA"), std::string::npos) << visible(run.output());
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, RelatedIndexLength,
                         testing::Values(Length{"TheMost", k_max_entries, true},
                                         Length{"OneMore", k_max_entries + 1, false}),
                         [](const auto& p) { return std::string(p.param.label); });

// An index that never ends (a device of zeros): the lookup stops at the
// bound, with little memory taken, instead of reading until memory runs out.
TEST(RelatedIndexWithoutEnd, EndsAtTheBoundInLittleMemory) {
  TempDir dir;
  write_both(dir);
  unlink(dir.file("REL.INX").c_str());
  ASSERT_EQ(symlink("/dev/zero", dir.file("REL.INX").c_str()), 0);
  PtyRun run(related_report(dir));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_TRUE(run.screen().ends_with(k_too_large)) << visible(run.screen());
  // The entries of an index at the bound take a few MiB; the sanitizers'
  // own memory comes on top.
  EXPECT_LT(run.peak_memory_kib(), 96 * 1024);
}

// A related index that is a FIFO, held open by a writer that has written a
// page of entries: it cannot be read from its start, which is the seek error
// of the first lookup, at once.
TEST(RelatedIndexWithoutEnd, AFifoEndsWithTheSeekError) {
  TempDir dir;
  write_both(dir);
  const std::string index = dir.file("REL.INX");
  unlink(index.c_str());
  ASSERT_EQ(mkfifo(index.c_str(), 0600), 0);
  PtyRun run(related_report(dir));
  int writer = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((writer = open(index.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
         std::chrono::steady_clock::now() < deadline) {
    run.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(writer, 0);
  const std::string entries(4096, '\0');
  ssize_t ignored = write(writer, entries.data(), entries.size());
  (void)ignored;
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  close(writer);
  EXPECT_TRUE(run.screen().ends_with(
      "REL:Error on seek of relational database index file, aborting: : Illegal seek\n"))
      << visible(run.screen());
}

// One group of 65,535 keys (all begin with the same two characters) whose
// first record in index order is the last record of the data file, cut short
// by its end byte. Every heading's lookup takes a few reads: the report
// comes in the time of the whole file's, and it is the report of the file
// uncut, since the end byte belongs to no field.
TEST(RelatedGroupWithAShortRecord, TakesTheTimeOfTheWholeFile) {
  constexpr int k_count = 65535;
  FixtureDatabase primary;
  primary.name = "ORDERS";
  primary.fields = {{"CUSTNO", 7}};
  FixtureDatabase related;
  related.name = "CUST";
  related.fields = {{"CUSTNO", 7}, {"CITY", 9}};
  char key[16];
  char city[16];
  for (int n = 1; n <= k_count; ++n) {
    snprintf(key, sizeof key, "KK%05d", n);
    snprintf(city, sizeof city, "City%05d", n);
    primary.records.push_back({key});
    related.records.push_back({key, city});
    related.entries.push_back({k_count + 1 - n, false, {}});
  }
  // The related records in the opposite order: record 65536 - n holds key
  // n, and the index, in key order, opens with the last record.
  std::reverse(related.records.begin(), related.records.end());
  const std::vector<std::string> args = {"ORDERS", "/1", "/L0", "CUSTNO", "@CUST", "@CITY"};

  TempDir whole;
  write_database(whole.path(), primary);
  write_database(whole.path(), related);
  RunOptions o = e2e::in_dir(whole, args);
  o.timeout = std::chrono::milliseconds(60000);
  PtyRun reference(o);
  const auto reference_start = std::chrono::steady_clock::now();
  ASSERT_EQ(reference.wait_exit(), ExitStatus::code(0));
  const auto reference_took = std::chrono::steady_clock::now() - reference_start;
  const std::string report = reference.output();

  TempDir cut;
  write_database(cut.path(), primary);
  write_database(cut.path(), related);
  const std::string data = cut.file("CUST.DTA");
  struct stat st {};
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  ASSERT_EQ(truncate(data.c_str(), st.st_size - 1), 0);
  o = e2e::in_dir(cut, args);
  // A walk of the group at every heading takes minutes.
  o.timeout = std::chrono::milliseconds(60000);
  const auto start = std::chrono::steady_clock::now();
  PtyRun run(o);
  ASSERT_EQ(run.wait_exit(), ExitStatus::code(0));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(run.output() == report);
  EXPECT_NE(report.find("City00001"), std::string::npos);
  EXPECT_NE(report.find("City65535"), std::string::npos);
  // Within a few times the reference run's own time (measured the same way).
  EXPECT_LT(took, std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(5),
                                                                20 * reference_took));
}

}  // namespace
