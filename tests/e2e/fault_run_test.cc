// How a run ends when its surroundings fail: the report cannot be written (a
// full disk, a closed pipe), an ending signal arrives at a raw-mode prompt or
// in the middle of the scan; and that no run ever writes the database files,
// which are opened read-only.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "fault_support.h"
#include "named_case.h"

namespace {

using fault::group;
using fault::k_sales_title;

using fault::long_database;

TEST(ReportWrite, ReportOnAFullDiskEndsWithTheErrorAndStatus1) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, {"SALES", "NAME"});
  o.output_to = OutputTo::full_device;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), fault::report_start({"NAME"}) +
                              "Error writing report: No space left on device\n");
}

// The reader of the report goes away after the first part of it. What it got
// is the start of the report, byte for byte; the run does not end as if the
// report had been written.
class ClosedPipe : public testing::Test {
 protected:
  void SetUp() override {
    write_database(dir_.path(), long_database());
    PtyRun whole(e2e::in_dir(dir_, {"LONG", "NAME"}));
    ASSERT_EQ(whole.wait_exit(), ExitStatus::code(0));
    full_ = whole.output();
    ASSERT_GT(full_.size(), 500000u);
  }

  RunOptions piped(bool ignore_sigpipe) {
    RunOptions o = e2e::in_dir(dir_, {"LONG", "NAME"});
    o.output_to = OutputTo::pipe;
    o.drain_output = false;
    o.ignore_sigpipe = ignore_sigpipe;
    return o;
  }

  void expect_prefix(const std::string& part) {
    EXPECT_FALSE(part.empty());
    EXPECT_LT(part.size(), full_.size());
    EXPECT_TRUE(full_.starts_with(part)) << "the first " << part.size() << " bytes differ";
  }

  TempDir dir_;
  std::string full_;
};

TEST_F(ClosedPipe, WithSigpipeIgnoredTheWriteErrorEndsTheRun) {
  PtyRun run(piped(true));
  const std::string part = run.close_output_pipe();
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  expect_prefix(part);
  EXPECT_EQ(run.screen(), fault::report_start({"NAME"}) + "Error writing report: Broken pipe\n");
}

TEST_F(ClosedPipe, WithSigpipeAtItsDefaultTheSignalEndsTheRun) {
  PtyRun run(piped(false));
  const std::string part = run.close_output_pipe();
  EXPECT_EQ(run.wait_exit(), ExitStatus::killed_by(SIGPIPE));
  expect_prefix(part);
  EXPECT_EQ(run.screen(), fault::report_start({"NAME"}));
}

// The page-end pause with the report on the terminal: two primary keys, so
// the first page is filled to its 24 lines and the program waits for a key
// with the terminal in raw mode. An ending signal there puts the mode back
// and ends the run with status 1; only the break says so.
struct Ending : e2e::NamedCase<Ending> {
  int signal;
  std::string message;
};

// The same three signals at the page end and in the scan.
const Ending k_endings[] = {{"Break", SIGINT, std::string(screens::k_break)},
                            {"Term", SIGTERM, ""},
                            {"Hangup", SIGHUP, ""}};

class SignalAtThePageEnd : public testing::TestWithParam<Ending> {};

TEST_P(SignalAtThePageEnd, RestoresTheTerminalAndEndsWithStatus1) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, {"SALES", "/1", "NAME"});
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for("Press any key to continue")) << visible(run.screen());
  ASSERT_TRUE(run.wait_for_raw_mode());
  run.send_signal(GetParam().signal);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_TRUE(run.mode_restored());
  // "Report for database SALES, NAME = Adams" is 39 characters: 20 blanks;
  // the key's subtotal has its rule and no blank line (the only field); the
  // page is filled from line 4 to 24.
  EXPECT_EQ(visible(run.screen()),
            visible(std::string(screens::k_banner) +
                    "Number of key fields = 1\nkey #1 is NAME\n"
                    "Reading in record selection criteria, a blank line ends console input:\n" +
                    std::string(20, ' ') + "Report for database SALES, NAME = Adams\n\n" + "--" +
                    std::string(28, '-') + "\n" + group(1, "NAME", "Adams     ") +
                    std::string(20, '\n') + "Press any key to continue" + GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtThePageEnd,
                         testing::ValuesIn(k_endings), e2e::case_name);

// The scan held in the middle of the report: the index is a FIFO that holds
// two entries and stays open, so the program waits for the third. The title
// and the first group's subtotal are in its output buffer by then; after the
// signal they are in the output file.
std::string proc_text(pid_t pid, const char* what) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
  std::string text;
  std::getline(in, text, '\0');
  return text;
}

// True when the process sleeps in a pipe read (or, where the kernel does not
// say where it sleeps, sleeps at all).
bool sleeps_in_a_pipe_read(pid_t pid) {
  const std::string stat = proc_text(pid, "stat");
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S')
    return false;
  const std::string wchan = proc_text(pid, "wchan");
  return wchan.empty() || wchan == "0" || wchan.find("pipe") != std::string::npos;
}

class SignalInTheScan : public testing::TestWithParam<Ending> {};

TEST_P(SignalInTheScan, ReportTextWrittenBeforeIsInTheOutputFile) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  const std::string index = dir.file("SALES.INX");
  const std::string entries = index_bytes(e2e::sales_database()).substr(0, 16);
  unlink(index.c_str());
  ASSERT_EQ(mkfifo(index.c_str(), 0600), 0);
  PtyRun run(e2e::in_dir(dir, {"SALES", "NAME"}));

  // Opening for writing succeeds once the program has the FIFO open.
  int writer = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((writer = open(index.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
         errno == ENXIO && std::chrono::steady_clock::now() < deadline) {
    run.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(writer, 0) << visible(run.screen());
  ASSERT_EQ(write(writer, entries.data(), entries.size()), 16);
  int queued = 1;
  while (std::chrono::steady_clock::now() < deadline &&
         (ioctl(writer, FIONREAD, &queued) != 0 || queued > 0 ||
          !sleeps_in_a_pipe_read(run.pid()))) {
    run.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(queued, 0);
  ASSERT_TRUE(sleeps_in_a_pipe_read(run.pid()));

  run.send_signal(GetParam().signal);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  close(writer);
  // A FIFO has no length: the entry count is -1, two characters wide, and
  // the count of the subtotal line is right-aligned in them.
  EXPECT_EQ(run.output(), k_sales_title + " " + group(1, "NAME", "Adams     "));
  EXPECT_EQ(run.screen(), fault::report_start({"NAME"}) + GetParam().message);
  EXPECT_TRUE(run.mode_restored());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalInTheScan,
                         testing::ValuesIn(k_endings), e2e::case_name);

// The primary database SALES and the related database REL, whose NAME field
// matches the primary key.
void write_both(const TempDir& dir) {
  write_database(dir.path(), e2e::sales_database());
  FixtureDatabase rel;
  rel.name = "REL";
  rel.fields = {{"NAME", 10}, {"STATE", 2}};
  rel.records = {{"Adams", "MA"}, {"Baker", "IL"}};
  write_database(dir.path(), rel);
}

const char* const k_database_files[] = {"SALES.HDR", "SALES.INX", "SALES.DTA",
                                        "REL.HDR",   "REL.INX",   "REL.DTA"};

struct FileState {
  std::string bytes;
  timespec modified;
  bool operator==(const FileState& o) const {
    return bytes == o.bytes && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::map<std::string, FileState> file_states(const TempDir& dir) {
  std::map<std::string, FileState> states;
  for (const char* name : k_database_files) {
    struct stat st {};
    stat(dir.file(name).c_str(), &st);
    states[name] = {read_file(dir.file(name)), st.st_mtim};
  }
  return states;
}

struct KindOfRun : e2e::NamedCase<KindOfRun> {
  std::vector<std::string> args;
  std::string criteria;
  OutputTo output_to;
  ExitStatus status;
};

class NeverWrites : public testing::TestWithParam<KindOfRun> {};

// Read-only files with modification times in the past; no terminal, so every
// prompt is answered at once. After the run every byte and every time is as
// it was.
TEST_P(NeverWrites, DatabaseFilesAreUnchanged) {
  const KindOfRun& c = GetParam();
  TempDir dir;
  write_both(dir);
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* name : k_database_files) {
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file(name).c_str(), past, 0), 0);
    ASSERT_EQ(chmod(dir.file(name).c_str(), 0444), 0);
  }
  const auto before = file_states(dir);
  RunOptions o = e2e::in_dir(dir, c.args);
  o.controlling_terminal = false;
  o.errors_to = ErrorsTo::file;
  o.output_to = c.output_to;
  o.input_from = InputFrom::text;
  o.input = c.criteria;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), c.status) << run.errors();
  EXPECT_TRUE(file_states(dir) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NeverWrites,
    testing::Values(
        KindOfRun{"Report", {"SALES", "/1", "NAME", "@REL", "@STATE"}, "", OutputTo::file,
                  ExitStatus::code(0)},
        KindOfRun{"DetailReport", {"SALES", "/D", "/H", "/A3", "CODE"}, "NAME>\"A\"\n",
                  OutputTo::file, ExitStatus::code(0)},
        KindOfRun{"Listing", {"SALES"}, "", OutputTo::file, ExitStatus::code(1)},
        KindOfRun{"ListingOfTheRelated", {"REL", "/-"}, "", OutputTo::file, ExitStatus::code(1)},
        KindOfRun{"Help", {"?"}, "", OutputTo::file, ExitStatus::code(0)},
        KindOfRun{"InvalidCriteria", {"SALES", "NAME"}, "NAME<>\"x\"\nend\n", OutputTo::file,
                  ExitStatus::code(0)},
        KindOfRun{"PageTooNarrow", {"SALES", "/D", "/A9", "NAME"}, "", OutputTo::file,
                  ExitStatus::code(1)},
        KindOfRun{"RelatedKeyMissing", {"SALES", "/1", "CITY", "@REL", "@STATE"}, "",
                  OutputTo::file, ExitStatus::code(1)},
        KindOfRun{"FullDisk", {"SALES", "NAME"}, "", OutputTo::full_device, ExitStatus::code(1)}),
    e2e::case_name);

// While the program waits at a page-end pause in the middle of a report with
// a related database, the descriptors of all four files it reads are open
// for reading only, and no definition file is still open.
TEST(NeverWrites, DatabaseFilesAreOpenReadOnly) {
  TempDir dir;
  write_both(dir);
  RunOptions o = e2e::in_dir(dir, {"SALES", "/1", "NAME", "@REL", "@STATE"});
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for("Press any key to continue")) << visible(run.screen());
  ASSERT_TRUE(run.wait_for_raw_mode());

  const std::string proc = "/proc/" + std::to_string(run.pid());
  std::map<std::string, int> access;  // file name -> O_ACCMODE bits
  DIR* fds = opendir((proc + "/fd").c_str());
  ASSERT_NE(fds, nullptr);
  while (dirent* e = readdir(fds)) {
    if (e->d_name[0] == '.') continue;
    char target[4096];
    ssize_t n = readlink((proc + "/fd/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string path(target, static_cast<size_t>(n));
    if (!path.starts_with(dir.path() + "/")) continue;
    std::ifstream info(proc + "/fdinfo/" + e->d_name);
    std::string key;
    std::string flags;
    while (info >> key && key != "flags:") {}
    info >> flags;
    const std::string name = path.substr(dir.path().size() + 1);
    access[name] = flags.empty() ? -1 : static_cast<int>(std::stol(flags, nullptr, 8)) & O_ACCMODE;
  }
  closedir(fds);
  const std::map<std::string, int> expected = {{"SALES.INX", O_RDONLY}, {"SALES.DTA", O_RDONLY},
                                               {"REL.INX", O_RDONLY},   {"REL.DTA", O_RDONLY}};
  EXPECT_EQ(access, expected);

  // On to the end: the pause before the grand total comes next.
  run.type("\r");
  ASSERT_TRUE(run.press("Press any key to continue", "\r")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_TRUE(run.mode_restored());
}

}  // namespace
