// The console: standard error redirected away from the terminal is put back
// on it with the reset message; with no terminal at all the run goes on and
// every key read gives Enter; the ending signals restore the terminal mode;
// a report that cannot be written is an error.

#include <signal.h>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "named_case.h"

namespace {

using screens::erased;

const std::string k_banner(screens::k_banner);
const std::string k_reset(screens::k_reset_message);

struct Redirect : e2e::NamedCase<Redirect> {
  ErrorsTo to;
};

class StandardErrorRedirected : public testing::TestWithParam<Redirect> {};

TEST_P(StandardErrorRedirected, EverythingGoesToTheTerminalAfterTheResetMessage) {
  RunOptions o;
  o.errors_to = GetParam().to;
  PtyRun run(o);
  ASSERT_TRUE(run.press(screens::k_usage_pause, "\r")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_reset + k_banner + screens::usage());
  if (GetParam().to != ErrorsTo::null_device) {
    EXPECT_EQ(run.errors(), "");
  }
  EXPECT_TRUE(run.mode_restored());
}

INSTANTIATE_TEST_SUITE_P(To, StandardErrorRedirected,
                         testing::Values(Redirect{"File", ErrorsTo::file},
                                         Redirect{"DevNull", ErrorsTo::null_device},
                                         Redirect{"Pipe", ErrorsTo::pipe}),
                         e2e::case_name);

TEST(StandardErrorRedirected, MenuKeysStillComeFromTheTerminal) {
  RunOptions o;
  o.args = {"?"};
  o.errors_to = ErrorsTo::file;
  PtyRun run(o);
  ASSERT_TRUE(run.press(screens::k_menu_prompt, "s"));
  ASSERT_TRUE(run.press(screens::k_menu_prompt, "\x1bOP"));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), k_reset + k_banner + std::string(screens::k_menu_heading) +
                              std::string(screens::k_menu_prompt) + erased(screens::k_menu_prompt) +
                              screens::joined(screens::k_selection_help) +
                              std::string(screens::k_menu_prompt) + erased(screens::k_menu_prompt));
  EXPECT_EQ(run.errors(), "");
  EXPECT_EQ(run.output(), screens::k_credits);
  EXPECT_EQ(run.unread_input(), "");
}

// No controlling terminal (cron, CI): standard error stays where it is, no
// reset message, every prompt is answered as if Enter were pressed.
struct Detached : e2e::NamedCase<Detached> {
  std::vector<std::string> args;
  ExitStatus status;
  std::string errors;
  std::string output;
};

class NoTerminal : public testing::TestWithParam<Detached> {};

TEST_P(NoTerminal, RunGoesOnAndEnds) {
  const Detached& c = GetParam();
  TempDir dir;
  write_database(dir.path(), e2e::category_database());
  for (ErrorsTo to : {ErrorsTo::file, ErrorsTo::pipe}) {
    SCOPED_TRACE(to == ErrorsTo::file ? "standard error on a file" : "standard error on a pipe");
    RunOptions o = e2e::in_dir(dir, c.args);
    o.controlling_terminal = false;
    o.errors_to = to;
    PtyRun run(o);
    EXPECT_EQ(run.wait_exit(), c.status);
    EXPECT_EQ(run.errors(), c.errors);
    EXPECT_EQ(run.output(), c.output);
  }
}

std::string prompt_answered(std::string_view prompt) { return std::string(prompt) + erased(prompt); }

INSTANTIATE_TEST_SUITE_P(
    Paths, NoTerminal,
    testing::Values(
        Detached{"Usage", {}, ExitStatus::code(1), k_banner + screens::usage(), ""},
        Detached{"HelpMenu", {"?"}, ExitStatus::code(0),
                 k_banner + std::string(screens::k_menu_heading) +
                     prompt_answered(screens::k_menu_prompt),
                 std::string(screens::k_credits)},
        Detached{"Listing", {"ITEMS"}, ExitStatus::code(1),
                 k_banner + std::string(screens::k_printer_defaults) +
                     prompt_answered(screens::k_category_prompt),
                 e2e::category_layout() + e2e::k_category_lines},
        Detached{"InvalidDatabase", {"NOSUCH"}, ExitStatus::code(1),
                 k_banner + "Error on open of database definition file: : No such file or directory\n"
                            "Invalid database: NOSUCH, aborting\n\n" +
                     prompt_answered(screens::k_invalid_prompt) + screens::usage(),
                 ""}),
    e2e::case_name);

// An ending signal at a prompt, sent once the key read has begun (the
// terminal in raw mode) or the moment the prompt shows (the read may not have
// begun yet): the mode saved at start-up comes back and the run ends with
// status 1 at once; only the break says so.
struct Ending : e2e::NamedCase<Ending> {
  int signal;
  std::string message;
  bool in_the_read;
};

class EndingSignal : public testing::TestWithParam<Ending> {};

TEST_P(EndingSignal, RestoresTheTerminalModeAndEndsWithStatus1) {
  PtyRun run(RunOptions{});
  ASSERT_TRUE(run.wait_for(screens::k_usage_pause));
  if (GetParam().in_the_read) {
    ASSERT_TRUE(run.wait_for_raw_mode());
  }
  run.send_signal(GetParam().signal);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + screens::joined(screens::k_usage_first) +
                              std::string(screens::k_usage_pause) + GetParam().message);
  EXPECT_TRUE(run.mode_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingSignal,
    testing::Values(Ending{"Break", SIGINT, std::string(screens::k_break), true},
                    Ending{"Term", SIGTERM, "", true}, Ending{"Hangup", SIGHUP, "", true},
                    Ending{"BreakAsThePromptShows", SIGINT, std::string(screens::k_break), false},
                    Ending{"TermAsThePromptShows", SIGTERM, "", false}),
    e2e::case_name);

// Control-C typed while the program reads criteria from the terminal in line
// mode is the break: its message, status 1, the mode as it was. (The "^C"
// before the message is the terminal's own echo.)
TEST(Break, ControlCWhileCriteriaAreTypedEndsTheRunAtOnce) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, {"SALES", "NAME"});
  o.input_from = InputFrom::terminal;
  PtyRun run(o);
  ASSERT_TRUE(
      run.wait_for("Reading in record selection criteria, a blank line ends console input:\n"))
      << visible(run.screen());
  run.type("NAME=\"Ad");
  run.type("\x03");
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1)) << visible(run.screen());
  // The terminal's own echo of Control-C may stand before or after the message.
  std::string screen = run.screen();
  if (screen.ends_with("^C")) screen.resize(screen.size() - 2);
  EXPECT_TRUE(screen.ends_with(screens::k_break)) << visible(run.screen());
  EXPECT_EQ(run.output(), "");
  EXPECT_TRUE(run.mode_restored());
}

// Standard output on /dev/full: the report cannot be written, which is an
// error and never status 0.
TEST(ReportWrite, CreditsThatCannotBeWrittenEndWithStatus1) {
  RunOptions o;
  o.args = {"?"};
  o.output_to = OutputTo::full_device;
  PtyRun run(o);
  const std::string error = "Error writing report: No space left on device\n";
  ASSERT_TRUE(run.wait_until([&](const std::string& screen) {
    return screen.find(error) != std::string::npos ||
           screen.find(screens::k_menu_prompt) != std::string::npos;
  })) << visible(run.screen());
  if (run.screen().find(error) == std::string::npos) {
    ASSERT_TRUE(run.wait_for_raw_mode());
    run.type("\r");
  }
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_NE(run.screen().find(error), std::string::npos) << visible(run.screen());
  EXPECT_TRUE(run.mode_restored());
}

TEST(ReportWrite, ListingThatCannotBeWrittenSaysSo) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, {"SALES"});
  o.output_to = OutputTo::full_device;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + std::string(screens::k_printer_defaults) + "Error writing report: No space left on device\n");
}

}  // namespace
