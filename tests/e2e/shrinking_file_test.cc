// A data file cut short by another program while a report runs. The scan is
// held in the middle of the report: the primary index is a FIFO that the test
// feeds, so the program has read and mapped the data file and waits for more
// entries when the file is cut. What the run writes from then on must be
// what a run on the file of that size from the start writes, byte for byte:
// the records it still holds whole as they are, the one it holds in part as
// a short read (the rest of the record buffer from the record before), and
// the first one it no longer holds ends the run with the read error. Never a
// signal.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

constexpr int k_record_length = 100;

long page_size() { return sysconf(_SC_PAGESIZE); }

// Records of 100 bytes (NAME 10, PAD 80, TAIL 9 and the end byte; a
// shorter NAME gives its bytes to PAD), enough for five pages of the data
// file, each value its own.
FixtureDatabase wide_database(const std::string& name, const std::string& key_prefix,
                              int name_length = 10) {
  FixtureDatabase db;
  db.name = name;
  db.fields = {{"NAME", name_length}, {"PAD", 90 - name_length}, {"TAIL", 9}};
  const long count = 5 * page_size() / k_record_length + 1;
  char key[32];
  char tail[32];
  for (long i = 1; i <= count; ++i) {
    snprintf(key, sizeof key, "%s%05ld", key_prefix.c_str(), i);
    snprintf(tail, sizeof tail, "T%08ld", i * 7);
    db.records.push_back({key, std::string(80, static_cast<char>('a' + i % 26)), tail});
  }
  return db;
}

std::string proc_text(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

bool sleeping(pid_t pid) {
  const std::string stat = proc_text(pid, "stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S';
}

// The primary index as a FIFO. feed() writes entries and, when asked, waits
// until the program has taken them all and sleeps waiting for more.
class FifoIndex {
 public:
  FifoIndex(const std::string& path, std::string bytes) : path_(path), bytes_(std::move(bytes)) {
    unlink(path.c_str());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  }
  ~FifoIndex() {
    if (writer_ >= 0) close(writer_);
  }

  // Opens the FIFO once the program has it open for reading.
  bool open_for(PtyRun& run) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           errno == ENXIO && std::chrono::steady_clock::now() < deadline) {
      run.screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (writer_ >= 0) fcntl(writer_, F_SETFL, 0);
    return writer_ >= 0;
  }

  // Writes the next `size` bytes of the index (all that is left when
  // `size` is npos) and waits until the program has read them.
  bool feed(PtyRun& run, size_t size = std::string::npos) {
    const std::string part = bytes_.substr(fed_, size);
    fed_ += part.size();
    if (write(writer_, part.data(), part.size()) != static_cast<ssize_t>(part.size())) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int queued = 1;
    while (std::chrono::steady_clock::now() < deadline) {
      run.screen();
      if (ioctl(writer_, FIONREAD, &queued) == 0 && queued == 0 && sleeping(run.pid())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  void finish() {
    if (writer_ < 0) return;
    const std::string rest = bytes_.substr(fed_);
    fed_ = bytes_.size();
    ssize_t ignored = write(writer_, rest.data(), rest.size());
    (void)ignored;
    close(writer_);
    writer_ = -1;
  }

 private:
  std::string path_;
  std::string bytes_;
  size_t fed_ = 0;
  int writer_ = -1;
};

struct Cut {
  const char* label;
  // The data file's new length: `pages` pages and `bytes` more, or with
  // `from_end` its length less `bytes`.
  long pages;
  long bytes;
  bool from_end;
  int status;  // of the run
  friend void PrintTo(const Cut& c, std::ostream* os) { *os << c.label; }
};

struct Outcome {
  ExitStatus status;
  std::string output;
  std::string screen;
};

// Runs `args` over the databases in `dir` with the primary index `primary`
// fed through a FIFO: the first `held` entries, then, once the program has
// read them, `cut` runs, then the rest of the index.
Outcome run_held(const TempDir& dir, const FixtureDatabase& primary,
                 const std::vector<std::string>& args, size_t held,
                 const std::function<void()>& cut) {
  const size_t entry_size = 2 * primary.fields.size() + 2;
  FifoIndex index(dir.file(primary.name + ".INX"), index_bytes(primary));
  PtyRun run(e2e::in_dir(dir, args));
  Outcome outcome;
  if (!index.open_for(run) || !index.feed(run, held * entry_size)) {
    ADD_FAILURE() << "the program did not take the first entries: " << visible(run.screen());
    return outcome;
  }
  cut();
  index.finish();
  outcome.status = run.wait_exit();
  outcome.output = run.output();
  outcome.screen = run.screen();
  return outcome;
}

void truncate_to(const std::string& path, long length) {
  ASSERT_EQ(truncate(path.c_str(), length), 0) << path;
}

class ShrinkingDataFile : public testing::TestWithParam<Cut> {
 protected:
  long cut_length(const FixtureDatabase& db) const {
    const Cut& c = GetParam();
    if (c.from_end) return static_cast<long>(db.records.size()) * k_record_length - c.bytes;
    return c.pages * page_size() + c.bytes;
  }
  // The message that ends the run, if any.
  void expect_end(const Outcome& outcome, const std::string& error) {
    EXPECT_EQ(outcome.status, ExitStatus::code(GetParam().status));
    if (GetParam().status != 0) {
      EXPECT_TRUE(outcome.screen.ends_with(error)) << visible(outcome.screen);
    }
  }
};

TEST_P(ShrinkingDataFile, PrimaryReadsAsTheFileNowIs) {
  const FixtureDatabase db = wide_database("WIDE", "N");
  const std::vector<std::string> args = {"WIDE", "NAME", "TAIL"};
  const long length = cut_length(db);

  TempDir cut_later;
  write_database(cut_later.path(), db);
  const Outcome later = run_held(cut_later, db, args, 10, [&] {
    truncate_to(cut_later.file("WIDE.DTA"), length);
  });

  TempDir cut_before;
  write_database(cut_before.path(), db);
  truncate_to(cut_before.file("WIDE.DTA"), length);
  const Outcome before = run_held(cut_before, db, args, 10, [] {});

  expect_end(later, "Error reading database data file: Unknown error\n");
  EXPECT_EQ(before.status, later.status);
  EXPECT_EQ(visible(later.output), visible(before.output));
  EXPECT_EQ(later.screen, before.screen);
  // The groups of the records that are left are in the report (the last
  // one's is closed by the record after it).
  const long whole = length / k_record_length;
  char last_whole[32];
  snprintf(last_whole, sizeof last_whole, "NAME=N%05ld", whole - 1);
  EXPECT_NE(later.output.find(last_whole), std::string::npos) << visible(later.output);
}

// The same cuts in a run of records that print nothing: every record holds
// the same NAME, so the summary only counts them while the file shrinks
// under the run. The NAME is NULs, as the bytes past the new end read in
// the map: only the check that the file still holds a record tells those
// records from the ones before.
TEST_P(ShrinkingDataFile, RunOfUnchangedRecordsReadsAsTheFileNowIs) {
  FixtureDatabase db = wide_database("SAME", "N");
  for (auto& record : db.records) record[0] = std::string(10, '\0');
  const std::vector<std::string> args = {"SAME", "NAME"};
  const long length = cut_length(db);

  TempDir cut_later;
  write_database(cut_later.path(), db);
  const Outcome later = run_held(cut_later, db, args, 10, [&] {
    truncate_to(cut_later.file("SAME.DTA"), length);
  });

  TempDir cut_before;
  write_database(cut_before.path(), db);
  truncate_to(cut_before.file("SAME.DTA"), length);
  const Outcome before = run_held(cut_before, db, args, 10, [] {});

  expect_end(later, "Error reading database data file: Unknown error\n");
  EXPECT_EQ(before.status, later.status);
  EXPECT_EQ(visible(later.output), visible(before.output));
  EXPECT_EQ(later.screen, before.screen);
}

// The related database cut short: a page heading for every primary record,
// each looking up its related record. Keys of ten bytes are compared as
// texts, keys of six as numbers: the lookups take other paths.
TEST_P(ShrinkingDataFile, RelatedReadsAsTheFileNowIs) {
  for (const int key_length : {10, 6}) {
    SCOPED_TRACE(key_length);
    FixtureDatabase primary;
    primary.name = "ORDERS";
    primary.fields = {{"NAME", key_length}};
    const FixtureDatabase related = wide_database("REL", "N", key_length);
    for (const auto& record : related.records) primary.records.push_back({record[0]});
    const std::vector<std::string> args = {"ORDERS", "/1", "NAME", "@REL", "@PAD", "@TAIL"};
    const long length = cut_length(related);

    TempDir cut_later;
    write_database(cut_later.path(), primary);
    write_database(cut_later.path(), related);
    const Outcome later = run_held(cut_later, primary, args, 10, [&] {
      truncate_to(cut_later.file("REL.DTA"), length);
    });

    TempDir cut_before;
    write_database(cut_before.path(), primary);
    write_database(cut_before.path(), related);
    truncate_to(cut_before.file("REL.DTA"), length);
    const Outcome before = run_held(cut_before, primary, args, 10, [] {});

    expect_end(later, "REL:Error reading relational database data file: Unknown error\n");
    EXPECT_EQ(before.status, later.status);
    EXPECT_EQ(visible(later.output), visible(before.output));
    EXPECT_EQ(later.screen, before.screen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ShrinkingDataFile,
    testing::Values(
        // Nothing left after the records read before: the next one lies at
        // the new end.
        Cut{"AfterTheRecordsRead", 0, 10 * k_record_length, false, 1},
        // Whole pages gone: the first record past the end lies in a page the
        // map no longer has, the record before it is cut short.
        Cut{"AtAPageEnd", 2, 0, false, 1},
        // Within a page: the bytes past the new end are still in the map's
        // last page, as zeros.
        Cut{"InsideAPage", 2, 1050, false, 1},
        // The end of the last record's TAIL gone: a short read, whose rest
        // comes from the record before, and the report goes on to its end.
        Cut{"LastRecordCutShort", 0, 5, true, 0}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
