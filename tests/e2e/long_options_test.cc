// The "--" words of the command line: --help and --version on standard output
// with nothing on the console (and a failed write of them an error), any
// other "--" word an invalid option named right after the banner, and the
// rest of the command line read as if the long options were not there.

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

const std::string k_banner(screens::k_banner);
const std::string k_printer(screens::k_printer_defaults);

// The two usage screens with a line end after every line and no pause.
std::string usage_lines() {
  std::string text;
  for (const auto* screen : {&screens::k_usage_first, &screens::k_usage_second}) {
    for (const std::string& line : *screen) text += line.ends_with('\n') ? line : line + "\n";
  }
  return text;
}

const std::string k_help =
    usage_lines() +
    "\nLong options: --csv --json --sort --sum=F,... --utf8 --codepage=N --help --version;"
    " see rondax(1).\n";
const std::string k_version =
    "RONDAX  version 3.0\n"
    "Copyright (C) 2026 The RONDAX developers.\n"
    "This is free software under the MIT License: you may change and share it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

struct Answered : e2e::NamedCase<Answered> {
  std::vector<std::string> args;
  const std::string* output;
};

class AnswerTest : public testing::TestWithParam<Answered> {};

// Wherever they stand, whatever else the command line holds (a database that
// does not exist, an invalid long option), the first of them answers.
TEST_P(AnswerTest, WritesOnlyItsTextOnStandardOutput) {
  RunOptions o;
  o.args = GetParam().args;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.output(), *GetParam().output) << visible(run.output());
  EXPECT_EQ(run.screen(), "") << visible(run.screen());
  EXPECT_TRUE(run.mode_restored());
}

TEST_P(AnswerTest, FailedWriteIsAnError) {
  RunOptions o;
  o.args = GetParam().args;
  o.output_to = OutputTo::full_device;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), "Error writing report: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(
    Words, AnswerTest,
    testing::Values(Answered{"Help", {"--help"}, &k_help},
                    Answered{"Version", {"--version"}, &k_version},
                    Answered{"HelpAfterWords", {"NOSUCH", "NAME", "--bad", "--help"}, &k_help},
                    Answered{"FirstCounts", {"--version", "--help"}, &k_version},
                    Answered{"FirstCounts2", {"--help", "x", "--version"}, &k_help}), e2e::case_name);

// The console check still comes first: with standard error redirected, the
// reset message is on the terminal, and nothing else.
TEST(LongOptions, HelpAfterTheConsoleCheck) {
  RunOptions o;
  o.args = {"--help"};
  o.errors_to = ErrorsTo::file;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.output(), k_help);
  EXPECT_EQ(run.screen(), screens::k_reset_message);
  EXPECT_EQ(run.errors(), "");
}

// Invalid long options are named right after the banner in their order, even
// before the printer-defaults message; a long option may stand before the
// database word; the other words are read as without them.
TEST(LongOptions, InvalidOnesAreNamedAndIgnored) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  PtyRun run(e2e::in_dir(dir, {"--Help", "SALES", "--", "NAME", "/X", "--sum", "--codepage"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), k_banner +
                              "Invalid option: --Help\n"
                              "Invalid option: --\n"
                              "Invalid option: --sum\n"
                              "Invalid option: --codepage\n" +
                              k_printer + "Invalid option: /X\n" +
                              report::start_screen({"NAME"}).substr(k_banner.size() +
                                                                    k_printer.size()))
      << visible(run.screen());
  EXPECT_EQ(run.output(), report::k_sales_title + "1 record  has  NAME=Adams     \n"
                              "1 record  has  NAME=Baker     \n" +
                              report::grand_total(1, 2))
      << visible(run.output());
}

TEST(LongOptions, DatabaseWordAfterALongOption) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  PtyRun run(e2e::in_dir(dir, {"--utf8", "SALES"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + k_printer);
  EXPECT_EQ(run.output(), e2e::sales_layout() + "\nDatabase is unsorted\n" + e2e::record_count(2))
      << visible(run.output());
}

// With the long options taken out no word is left: the usage screens.
TEST(LongOptions, OnlyLongOptionsShowTheUsage) {
  RunOptions o;
  o.args = {"--x", "--utf8"};
  PtyRun run(o);
  ASSERT_TRUE(run.press(screens::k_usage_pause, "q")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + "Invalid option: --x\n" + screens::usage());
  EXPECT_TRUE(run.mode_restored());
}

}  // namespace
