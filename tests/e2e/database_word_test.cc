// The database word as file-name completion gives it: "SALES.HDR",
// "sales.inx" and "SALES." name SALES, in the messages and the title too; a
// database really named X.HDR is X.HDR.

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

struct Typed : e2e::NamedCase<Typed> {
  const char* word;
};

class CompletedWord : public testing::TestWithParam<Typed> {};

TEST_P(CompletedWord, NamesTheDatabase) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  PtyRun run(e2e::in_dir(dir, {GetParam().word, "CITY"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), report::start_screen({"CITY"})) << visible(run.screen());
  EXPECT_EQ(run.output(), report::k_sales_title +
                              "1 record  has  CITY=Boston              \n"
                              "1 record  has  CITY=Chicago             \n" +
                              report::grand_total(1, 2))
      << visible(run.output());
}

INSTANTIATE_TEST_SUITE_P(Words, CompletedWord,
                         testing::Values(Typed{"Definition", "SALES.HDR"},
                                         Typed{"IndexInLowerCase", "sales.inx"},
                                         Typed{"Data", "SALES.dta"},
                                         Typed{"JustTheDot", "SALES."}), e2e::case_name);

// X.HDR.HDR opens, so the word is the name itself; "X" names nothing.
TEST(DatabaseWord, DatabaseReallyNamedWithAnEnding) {
  TempDir dir;
  FixtureDatabase db = e2e::sales_database();
  db.name = "X.HDR";
  write_database(dir.path(), db);
  write_file(dir.file("X.HDR"), "JUNK\r\n3\r\n");
  PtyRun run(e2e::in_dir(dir, {"x.hdr"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) + std::string(screens::k_printer_defaults));
  EXPECT_EQ(run.output(), e2e::sales_layout("X.HDR") + "\nDatabase is unsorted\n" +
                              e2e::record_count(2))
      << visible(run.output());
}

// A word whose definition cannot be found names the database without its
// ending in the message.
TEST(DatabaseWord, MissingDatabaseIsNamedWithoutTheEnding) {
  TempDir dir;
  PtyRun run(e2e::in_dir(dir, {"nosuch.hdr"}));
  ASSERT_TRUE(run.press(screens::k_invalid_prompt, "\x03")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) +
                              "Error on open of database definition file: : No such file or "
                              "directory\nInvalid database: NOSUCH, aborting\n\n" +
                              std::string(screens::k_invalid_prompt) +
                              std::string(screens::k_control_c));
}

}  // namespace
