// rondax with no argument: the banner, the first usage screen, the pause, the
// second screen, status 1 -- byte for byte on the terminal, whatever key
// answers the pause, with no byte of the key left behind.

#include <gtest/gtest.h>

#include <thread>

#include "e2e_support.h"
#include "expected_screens.h"
#include "named_case.h"

namespace {

struct PauseKey : e2e::NamedCase<PauseKey> {
  // What the terminal sends for one key press: a single byte for a letter, six for ControlUp (ESC
  // [ 1 ; 5 A).
  std::string bytes;
};

class UsagePause : public testing::TestWithParam<PauseKey> {};

TEST_P(UsagePause, AnyKeyShowsTheSecondScreen) {
  PtyRun run(RunOptions{});
  ASSERT_TRUE(run.press(screens::k_usage_pause, GetParam().bytes)) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) + screens::usage());
  EXPECT_EQ(run.output(), "");
  EXPECT_TRUE(run.mode_restored());
  // A pause that took just the first byte of Up would leave "[A" here, and one of Utf8Letter would
  // leave 0xA9.
  EXPECT_EQ(visible(run.unread_input()), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, UsagePause,
                         testing::Values(PauseKey{"letter", "p"}, PauseKey{"Enter", "\r"},
                                         PauseKey{"Escape", "\x1b"}, PauseKey{"F1", "\x1bOP"},
                                         PauseKey{"F5", "\x1b[15~"}, PauseKey{"Up", "\x1b[A"},
                                         PauseKey{"ControlUp", "\x1b[1;5A"},
                                         PauseKey{"HighByte", "\xe9"},
                                         PauseKey{"Utf8Letter", "\xc3\xa9"}),
                         e2e::case_name);

// Status 1 is also what an answered pause gives, so the screen has to tell the two endings apart:
// here it stops at the pause text and k_control_c.
TEST(Usage, ControlCAtThePauseEndsWithoutTheSecondScreen) {
  PtyRun run(RunOptions{});
  ASSERT_TRUE(run.press(screens::k_usage_pause, "\x03")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) + screens::joined(screens::k_usage_first) +
                              std::string(screens::k_usage_pause) +
                              std::string(screens::k_control_c));
  EXPECT_TRUE(run.mode_restored());
  EXPECT_EQ(run.unread_input(), "");
}

TEST(Usage, KeysComeFromTheTerminalNotFromStandardInput) {
  RunOptions o;
  // Standard input holds bytes that would answer the pause at once if it read them from there.
  o.input_from = InputFrom::text;
  o.input = "x\r\n";
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for(screens::k_usage_pause));
  ASSERT_TRUE(run.wait_for_raw_mode());
  // That nothing happens cannot be waited for, so a wrong read gets 50 ms to show itself as text
  // after the matched pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(run.screen_since_last_match(), "") << "the pause took its key from standard input";
  // The first key typed at the terminal; the second screen may appear only from here on.
  run.type("q");
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) + screens::usage());
}

}  // namespace
