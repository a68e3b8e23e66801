// rondax ?: the credit lines on standard output, the help menu and its
// screens on the terminal, the keys that show a screen (either case), the keys
// that end the menu (status 0) and Control-C (status 1).

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "named_case.h"

namespace {

using screens::erased;
using screens::joined;

// A std::string, so that the expected screens can be joined with + and the same text can be passed
// to press() and erased().
const std::string k_prompt(screens::k_menu_prompt);

// The terminal up to the menu's first wait for a key. The credits are not in it, because with the
// options of help_run() they arrive in output(); the test that sends them to the terminal spells
// out its own start.
std::string menu_start() {
  return std::string(screens::k_banner) + std::string(screens::k_menu_heading) + k_prompt;
}

// No directory and no database are set up, unlike the runs made with e2e::in_dir(): the menu has
// to work without either.
RunOptions help_run() {
  RunOptions o;
  o.args = {"?"};
  return o;
}

// One run takes all eight keys, and the expected text grows with it. The single comparison at the
// end covers the whole session, so a stray or missing character after any key fails it.
TEST(HelpMenu, EveryScreenInBothCasesAnyNumberOfTimes) {
  PtyRun run(help_run());
  std::string expected = menu_start();
  struct Step {
    const char* key;
    std::string shown;
    bool pauses;  // the usage screens wait for a key between them
  };
  const Step steps[] = {
      {"p", joined(screens::k_program_help), false},  {"P", joined(screens::k_program_help), false},
      {"c", joined(screens::k_category_help), false}, {"C", joined(screens::k_category_help), false},
      {"s", joined(screens::k_selection_help), false}, {"S", joined(screens::k_selection_help), false},
      {"u", screens::usage(), true},                   {"U", screens::usage(), true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_TRUE(run.press(k_prompt, step.key)) << visible(run.screen());
    // The pause's own text is not added to the expected screen here, so the text in step.shown has
    // to account for it.
    if (step.pauses) {
      ASSERT_TRUE(run.press(screens::k_usage_pause, " ")) << visible(run.screen());
    }
    // Each key wipes the prompt, shows its screen and brings the prompt back, which is what the
    // next press() waits for.
    expected += erased(k_prompt) + step.shown + k_prompt;
  }
  // Enter shows no screen: the prompt is wiped and none follows it.
  ASSERT_TRUE(run.press(k_prompt, "\r"));
  expected += erased(k_prompt);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), expected);
  EXPECT_EQ(run.output(), screens::k_credits);
  EXPECT_TRUE(run.mode_restored());
}

// The bytes are a std::string because a key may send several of them, or a single NUL.
struct EndKey : e2e::NamedCase<EndKey> {
  std::string bytes;
};

class HelpMenuEnd : public testing::TestWithParam<EndKey> {};

TEST_P(HelpMenuEnd, AnyOtherKeyEndsWithStatus0) {
  PtyRun run(help_run());
  ASSERT_TRUE(run.press(k_prompt, GetParam().bytes)) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), menu_start() + erased(k_prompt));
  EXPECT_EQ(run.output(), screens::k_credits);
  EXPECT_TRUE(run.mode_restored());
  // A key's whole sequence must be consumed. F12 sends five bytes; a program that stopped at the
  // escape would leave "[24~" behind in the terminal's input.
  EXPECT_EQ(visible(run.unread_input()), "");
}

// The NUL is built with a count, since a std::string made from the literal "\0" would be empty and
// no key would be sent.
INSTANTIATE_TEST_SUITE_P(Keys, HelpMenuEnd,
                         testing::Values(EndKey{"Escape", "\x1b"}, EndKey{"Enter", "\r"},
                                         EndKey{"F1", "\x1bOP"}, EndKey{"F1Linux", "\x1b[[A"},
                                         EndKey{"F1Vt220", "\x1b[11~"}, EndKey{"F12", "\x1b[24~"},
                                         EndKey{"Up", "\x1b[A"}, EndKey{"Left", "\x1bOD"},
                                         EndKey{"ShiftRight", "\x1b[1;2C"},
                                         EndKey{"Letter", "x"}, EndKey{"Digit", "1"},
                                         EndKey{"Nul", std::string(1, '\0')}),
                         e2e::case_name);

// The first key shows that the break also works once a screen has been displayed. The last prompt
// stays on the screen, with the break text right after it, where an ordinary end key would have
// erased it.
TEST(HelpMenu, ControlCEndsWithStatus1AndTheModeBack) {
  PtyRun run(help_run());
  ASSERT_TRUE(run.press(k_prompt, "s"));
  ASSERT_TRUE(run.press(k_prompt, "\x03"));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), menu_start() + erased(k_prompt) + joined(screens::k_selection_help) +
                              k_prompt + std::string(screens::k_control_c));
  EXPECT_TRUE(run.mode_restored());
  EXPECT_EQ(run.unread_input(), "");
}

// Each further word would be a possible source of a message, yet the expected screen holds nothing
// beyond the menu.
TEST(HelpMenu, FurtherArgumentsAreNotLookedAt) {
  RunOptions o = help_run();
  o.args = {"?", "NOSUCH", "/Q", "!nofile"};
  PtyRun run(o);
  ASSERT_TRUE(run.press(k_prompt, "q"));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), menu_start() + erased(k_prompt));
  EXPECT_EQ(run.output(), screens::k_credits);
}

// With both streams on one terminal their order becomes visible, so this fails if the credits are
// still held in a buffer when the menu heading is written.
TEST(HelpMenu, CreditsOnTheTerminalComeBetweenBannerAndMenu) {
  RunOptions o = help_run();
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.press(k_prompt, "\r"));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) + std::string(screens::k_credits) +
                              std::string(screens::k_menu_heading) + k_prompt + erased(k_prompt));
}

// The vertical line of the CATEGORY# screen is the code page 437 byte 179:
// raw in the C locale, its glyph on a UTF-8 terminal.
void expect_category_line(const char* locale, const std::string& line) {
  RunOptions o = help_run();
  o.locale = locale;
  PtyRun run(o);
  ASSERT_TRUE(run.press(k_prompt, "c"));
  ASSERT_TRUE(run.press(k_prompt, "\r"));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  // The parentheses are part of the search, so nothing but the given bytes may stand between them.
  EXPECT_NE(run.screen().find("  line (" + line + "), produced"), std::string::npos)
      << visible(run.screen());
  EXPECT_EQ(run.output(), screens::k_credits);
}

TEST(HelpMenu, VerticalLineIsTheRawByteInTheCLocale) { expect_category_line("C", "\xB3"); }

// The three bytes are the UTF-8 form of U+2502, and the test is skipped where the locale is not
// installed.
TEST(HelpMenu, VerticalLineIsItsGlyphOnAUtf8Terminal) {
  if (!locale_available("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  expect_category_line("C.UTF-8", "\xE2\x94\x82");
}

}  // namespace
