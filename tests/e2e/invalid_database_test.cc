// A database that cannot be used: the definition file's error (when there is
// one), "Invalid database: NAME, aborting", the prompt, the usage screens,
// status 1; Control-C at the prompt skips the usage screens.

#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "named_case.h"

namespace {

using screens::erased;

const std::string k_banner(screens::k_banner);
const std::string k_prompt(screens::k_invalid_prompt);
// The two colons in a row belong to the expected text.
const std::string k_no_such =
    "Error on open of database definition file: : No such file or directory\n";

// One unusable database: make prepares the directory before the program starts, typed is the only
// argument, and errors must include the blank line that precedes the prompt.
struct InvalidCase : e2e::NamedCase<InvalidCase> {
  const char* typed;
  std::function<void(const TempDir&)> make;
  std::string errors;  // what comes between the banner and the prompt
};

class InvalidDatabase : public testing::TestWithParam<InvalidCase> {};

// Two keys are needed: the first leaves the prompt for the usage screens, the second answers the
// pause between them. The run then ends without waiting for another key.
TEST_P(InvalidDatabase, ReportsThenShowsUsage) {
  const InvalidCase& c = GetParam();
  TempDir dir;
  c.make(dir);
  PtyRun run(e2e::in_dir(dir, {c.typed}));
  ASSERT_TRUE(run.press(k_prompt, "k")) << visible(run.screen());
  ASSERT_TRUE(run.press(screens::k_usage_pause, "k")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + c.errors + k_prompt + erased(k_prompt) + screens::usage());
  EXPECT_EQ(run.output(), "");
  EXPECT_TRUE(run.mode_restored());
}

// Leaves the directory empty, so that opening the definition file fails.
void nothing(const TempDir&) {}

// The returned function is called later, in the test body, so it keeps its own copy of bytes. Only
// the pointer is kept for name, which must therefore outlive it, as a string literal does.
std::function<void(const TempDir&)> definition(const char* name, std::string bytes) {
  return [name, bytes](const TempDir& dir) { write_file(dir.file(name), bytes); };
}

// The open error is expected only where the definition cannot be opened as a file; one that opens
// but holds no usable definition gives the "Invalid database" line alone. Names are reported in
// upper case: "?x" comes back as "?X", and is a database name because only a lone "?" asks for
// help.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidDatabase,
    testing::Values(
        InvalidCase{"Missing", "NOSUCH", nothing,
                    k_no_such + "Invalid database: NOSUCH, aborting\n\n"},
        InvalidCase{"MissingTypedInLowerCase", "nosuch", nothing,
                    k_no_such + "Invalid database: NOSUCH, aborting\n\n"},
        InvalidCase{"QuestionMarkAndMoreIsAName", "?x", nothing,
                    k_no_such + "Invalid database: ?X, aborting\n\n"},
        InvalidCase{"EmptyDefinition", "EMPTY", definition("EMPTY.HDR", ""),
                    "Invalid database: EMPTY, aborting\n\n"},
        InvalidCase{"DefinitionStartsWithTheScreen", "BAR",
                    definition("BAR.HDR", "|  NAME  |\r\nNAME\r\n10\r\n"),
                    "Invalid database: BAR, aborting\n\n"},
        InvalidCase{"OnlyANameLine", "HALF", definition("HALF.HDR", "NAME\r\n"),
                    "Invalid database: HALF, aborting\n\n"},
        InvalidCase{"DefinitionIsADirectory", "DIR",
                    [](const TempDir& dir) { mkdir(dir.file("DIR.HDR").c_str(), 0700); },
                    "Error on open of database definition file: : Is a directory\n"
                    "Invalid database: DIR, aborting\n\n"}),
    e2e::case_name);

// The status is 1 with or without the usage screens, so it is the screen that tells the two
// endings apart: here the prompt is not erased and the break text ends the output.
TEST(InvalidDatabase, ControlCAtThePromptSkipsTheUsage) {
  TempDir dir;
  PtyRun run(e2e::in_dir(dir, {"NOSUCH"}));
  ASSERT_TRUE(run.press(k_prompt, "\x03")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + k_no_such + "Invalid database: NOSUCH, aborting\n\n" + k_prompt +
                              std::string(screens::k_control_c));
  EXPECT_TRUE(run.mode_restored());
  EXPECT_EQ(run.unread_input(), "");
}

}  // namespace
