// Signals that meet a run where it waits on its surroundings: a reader of the
// report that stopped reading, a terminal whose output is stopped, a key
// prompt with the terminal in raw mode, a stop and continue of the job; and a
// standard output that a parent left non-blocking.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "fault_support.h"

namespace {

using fault::long_database;

struct Ending {
  const char* label;
  int signal;
  std::string message;
  friend void PrintTo(const Ending& c, std::ostream* os) { *os << c.label; }
};

const auto k_endings = testing::Values(Ending{"Break", SIGINT, std::string(screens::k_break)},
                                       Ending{"Term", SIGTERM, ""}, Ending{"Hangup", SIGHUP, ""});

class NoWriteWaitsAfter : public testing::TestWithParam<Ending> {
 protected:
  void SetUp() override {
    write_database(dir_.path(), long_database());
    PtyRun whole(e2e::in_dir(dir_, {"LONG", "NAME"}));
    ASSERT_EQ(whole.wait_exit(), ExitStatus::code(0));
    full_ = whole.output();
  }

  TempDir dir_;
  std::string full_;
};

// The report's reader holds the pipe and reads nothing: the program waits in
// a write when the signal comes, and then ends at once. What the pipe holds
// is the start of the report.
TEST_P(NoWriteWaitsAfter, SignalWhileTheReportPipeIsFull) {
  RunOptions o = e2e::in_dir(dir_, {"LONG", "NAME"});
  o.output_to = OutputTo::pipe;
  o.drain_output = false;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_output_pipe_full()) << visible(run.screen());
  run.send_signal(GetParam().signal);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  const std::string part = run.output();
  EXPECT_FALSE(part.empty());
  EXPECT_LT(part.size(), full_.size());
  EXPECT_TRUE(full_.starts_with(part)) << "the first " << part.size() << " bytes differ";
  EXPECT_EQ(run.screen(), fault::report_start({"NAME"}) + GetParam().message);
}

// The report goes to the terminal, whose output is stopped (Control-S): the
// program waits in a write to it; after the signal it writes nothing that
// would wait, messages included, and ends.
TEST_P(NoWriteWaitsAfter, SignalWhileTheTerminalIsStopped) {
  RunOptions o = e2e::in_dir(dir_, {"LONG", "/L0", "NAME"});
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  run.stop_terminal_output();
  ASSERT_TRUE(run.wait_for_state('S'));
  // Still waiting a little later: the write, not a passing read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(run.process_state(), 'S');
  run.send_signal(GetParam().signal);
  const ExitStatus status = run.wait_exit();
  run.restart_terminal_output();
  EXPECT_EQ(status, ExitStatus::code(1));
  EXPECT_TRUE(run.mode_restored());
}

INSTANTIATE_TEST_SUITE_P(Signals, NoWriteWaitsAfter, k_endings,
                         [](const auto& p) { return std::string(p.param.label); });

// A standard output left non-blocking by the parent: when the pipe is full
// the program waits for its reader instead of failing, and the report is
// whole.
TEST(NonBlockingOutput, AFullPipeIsWaitedOn) {
  TempDir dir;
  write_database(dir.path(), long_database());
  PtyRun whole(e2e::in_dir(dir, {"LONG", "NAME"}));
  ASSERT_EQ(whole.wait_exit(), ExitStatus::code(0));

  RunOptions o = e2e::in_dir(dir, {"LONG", "NAME"});
  o.output_to = OutputTo::pipe;
  o.drain_output = false;
  o.nonblocking_output = true;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_output_pipe_full()) << visible(run.screen());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(run.running()) << run.wait_exit() << visible(run.screen());
  run.drain_output_now();
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_TRUE(run.output() == whole.output());
  EXPECT_EQ(run.screen(), fault::report_start({"NAME"}));
}

// The page-end pause of `SALES /1 NAME` on the terminal: the program waits
// for one key with the terminal in raw mode.
RunOptions at_the_page_end(const TempDir& dir) {
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, {"SALES", "/1", "NAME"});
  o.output_to = OutputTo::terminal;
  return o;
}

struct Deadly {
  const char* label;
  int signal;
  friend void PrintTo(const Deadly& c, std::ostream* os) { *os << c.label; }
};

class DeadlySignalAtAPrompt : public testing::TestWithParam<Deadly> {};

// Signals whose default action ends the process (some of them with a core
// file) put the terminal's mode back first, and the process still ends by
// the signal itself.
TEST_P(DeadlySignalAtAPrompt, RestoresTheTerminalAndEndsByTheSignal) {
  TempDir dir;
  PtyRun run(at_the_page_end(dir));
  ASSERT_TRUE(run.press("Press any key to continue", "")) << visible(run.screen());
  run.send_signal(GetParam().signal);
  EXPECT_EQ(run.wait_exit(), ExitStatus::killed_by(GetParam().signal));
  EXPECT_TRUE(run.mode_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, DeadlySignalAtAPrompt,
    testing::Values(Deadly{"Quit", SIGQUIT}, Deadly{"User1", SIGUSR1}, Deadly{"User2", SIGUSR2},
                    Deadly{"Alarm", SIGALRM}, Deadly{"Pipe", SIGPIPE},
                    Deadly{"VirtualAlarm", SIGVTALRM}, Deadly{"Profiling", SIGPROF},
                    Deadly{"CpuLimit", SIGXCPU}, Deadly{"FileSizeLimit", SIGXFSZ},
                    Deadly{"BusErrorSent", SIGBUS}, Deadly{"Abort", SIGABRT},
                    Deadly{"RealTime", SIGRTMIN + 2}),
    [](const auto& p) { return std::string(p.param.label); });

// A stop at the prompt (Control-Z at another terminal, or kill -TSTP) gives
// the terminal back in its own mode while the job is stopped; when the job
// goes on, the prompt is in raw mode again and takes one key without Enter.
TEST(StopAtAPrompt, TerminalIsRestoredWhileStoppedAndRawAgainAfter) {
  TempDir dir;
  RunOptions o = at_the_page_end(dir);
  o.job_control = true;
  PtyRun run(o);
  ASSERT_TRUE(run.press("Press any key to continue", "")) << visible(run.screen());
  run.send_signal(SIGTSTP);
  ASSERT_TRUE(run.wait_for_state('T'));
  EXPECT_TRUE(run.same_as_before(run.mode_now()));
  run.send_signal(SIGCONT);
  ASSERT_TRUE(run.wait_for_raw_mode());
  run.type("p");
  ASSERT_TRUE(run.press("Press any key to continue", "p")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_TRUE(run.mode_restored());
  EXPECT_EQ(run.unread_input(), "");
}

// A Control-Z typed into the criteria (quoted with Control-V, so that the
// terminal passes it on) ends them; the text before it on its line is still
// a criterion, and nothing more is waited for.
TEST(ControlZInTheCriteria, TypedAtTheTerminalEndsThem) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, {"SALES", "NAME"});
  o.input_from = InputFrom::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for("a blank line ends console input:\n")) << visible(run.screen());
  run.type("NAME=\"Baker\"\x16\x1a\r");
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.output(),
            fault::k_sales_title + fault::group(1, "NAME", "Baker     ") + fault::grand_total(1));
}

}  // namespace
