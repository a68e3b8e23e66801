// The report definition as a person sees it: the messages that realistic
// command lines and argument files write on the terminal, in their order
// (the printer-defaults message once and first when the report goes to a
// file, none when it goes to the terminal), the reports those definitions
// give, and the definitions that end the run: an argument file's error with
// its caret line, a page too narrow for the records across, too few fields
// for the keys; and the title too wide to share its line with the key.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

using report::blanks;
using report::dashes;
using report::grand_total;
using report::k_criteria_prompt;
using report::k_sales_title;

const std::string k_banner(screens::k_banner);
const std::string k_printer(screens::k_printer_defaults);

struct Finished {
  ExitStatus status;
  std::string screen;
  std::string output;
};

// Runs rondax in a fresh directory holding `db` and `files` (name, bytes; a
// name ending in "/" is made a directory), criteria from /dev/null.
Finished run_in(const FixtureDatabase& db, const std::vector<std::pair<std::string, std::string>>& files,
                std::vector<std::string> args, OutputTo output_to = OutputTo::file) {
  TempDir dir;
  write_database(dir.path(), db);
  for (const auto& [name, bytes] : files) {
    if (name.ends_with("/")) {
      mkdir(dir.file(name).c_str(), 0700);
    } else {
      write_file(dir.file(name), bytes);
    }
  }
  RunOptions o = e2e::in_dir(dir, std::move(args));
  o.output_to = output_to;
  PtyRun run(o);
  if (output_to == OutputTo::terminal) {
    // The report on the terminal pauses before its grand total.
    EXPECT_TRUE(run.press("Press any key to continue", "x")) << visible(run.screen());
  }
  Finished f{run.wait_exit(), run.screen(), run.output()};
  EXPECT_TRUE(run.mode_restored());
  return f;
}

// Options before any field, an unknown option, abbreviations typed in lower
// case, a name that fits no field (shown in upper case), and /I and /E after
// it, which change the field named before it (NAME: indent 4, separator ";").
const std::vector<std::string> k_mixed_args = {"SALES", "/E", "/X", "na", "/I4", "xyz", "/E;",
                                               "ci", "/D"};
const std::string k_mixed_messages =
    "/E option is only valid after a field name--ignored\n"
    "Invalid option: /X\n"
    "XYZ does not match a field's name in the database\n"
    "Number of key fields = 2\n"
    "key #1 is NAME\n"
    "key #2 is CITY\n" +
    k_criteria_prompt;
// NAME: 4 blanks, 10 columns, ";"; CITY: 2 blanks, 20 columns.
const std::string k_mixed_lines =
    "    Adams     ;  Boston              \n"
    "    Baker     ;  Chicago             \n";

TEST(CommandLine, MessagesInOrderWithTheReportInAFile) {
  Finished f = run_in(e2e::sales_database(), {}, k_mixed_args);
  EXPECT_EQ(f.status, ExitStatus::code(0));
  EXPECT_EQ(f.screen, k_banner + k_printer + k_mixed_messages) << visible(f.screen);
  EXPECT_EQ(f.output, k_sales_title + k_mixed_lines + grand_total(1, 2)) << visible(f.output);
}

// On the terminal: no printer message, the report right after the prompt,
// a pause before the grand total and no form feed.
TEST(CommandLine, MessagesInOrderWithTheReportOnTheTerminal) {
  Finished f = run_in(e2e::sales_database(), {}, k_mixed_args, OutputTo::terminal);
  EXPECT_EQ(f.status, ExitStatus::code(0));
  const std::string pause = "Press any key to continue";
  EXPECT_EQ(f.screen, k_banner + k_mixed_messages + k_sales_title + k_mixed_lines + pause + "\r" +
                          blanks(25) + "\r" + std::string(55, '=') + "\n\n" +
                          "There are a total of 2 matching records in the database\n")
      << visible(f.screen);
}

// An argument file with DOS line ends between command-line words: its
// opening message and the messages of its words come where the file is
// named. CITY is the primary key with a label of two words; the quoted /T
// title shares the heading line with it.
TEST(CommandLine, ArgumentFileMessagesComeWhereTheFileIsNamed) {
  Finished f = run_in(e2e::sales_database(),
                      {{"REPORT.ARG", "CITY/\"Home town\" /D\r\nnam zip\r\n/T\"Sales by city\"\r\n"}},
                      {"SALES", "/1", "!REPORT.ARG", "/Q"});
  EXPECT_EQ(f.status, ExitStatus::code(0));
  EXPECT_EQ(f.screen, k_banner + k_printer +
                          "Opening command argument input file: REPORT.ARG\n"
                          "ZIP does not match a field's name in the database\n"
                          "Invalid option: /Q\n"
                          "Number of key fields = 2\n"
                          "key #1 is CITY\n"
                          "key #2 is NAME\n" +
                          k_criteria_prompt)
      << visible(f.screen);
  // "Sales by city, Home town = Boston" is 33 wide: 23 blanks; with Chicago
  // 34 wide: 22. A new key value begins a new page.
  EXPECT_EQ(f.output, blanks(23) + "Sales by city, Home town = Boston\n\n" +
                          "  Adams     \n"
                          "\f" +
                          blanks(22) + "Sales by city, Home town = Chicago\n\n" +
                          "  Baker     \n" + grand_total(1, 2))
      << visible(f.output);
}

// Definitions that end the run with status 1 before any report: the screen
// after the banner and the printer message; nothing on standard output.
struct Rejected : e2e::NamedCase<Rejected> {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> args;
  std::string messages;
};

class RejectedDefinition : public testing::TestWithParam<Rejected> {};

// NAME 10 and CITY 15: with both indented 2, a slot is 29 wide.
FixtureDatabase narrow_sales() {
  FixtureDatabase db = e2e::sales_database();
  db.fields = {{"NAME", 10}, {"CITY", 15}};
  db.records = {{"Adams", "Boston"}, {"Baker", "Chicago"}};
  return db;
}

TEST_P(RejectedDefinition, EndsWithItsMessage) {
  Finished f = run_in(narrow_sales(), GetParam().files, GetParam().args);
  EXPECT_EQ(f.status, ExitStatus::code(1));
  EXPECT_EQ(f.screen, k_banner + k_printer + GetParam().messages) << visible(f.screen);
  EXPECT_EQ(f.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, RejectedDefinition,
    testing::Values(
        // 3 x 29 = 87 columns on a page of 79.
        Rejected{"PageNotWideEnoughForThreeAcross",
                 {},
                 {"SALES", "/D", "/A3", "NAME", "CITY"},
                 "Page is not wide enough, short by 8 chars, aborting\n"},
        Rejected{"TwoKeysOneField",
                 {},
                 {"SALES", "/2", "NAME"},
                 "ERROR: not enough fields specified, aborting\n"},
        // The caret stands just after the word that opens the quote (column
        // 15); no line end after it.
        Rejected{"QuoteNeverClosed",
                 {{"BAD.ARG", "CITY NAME/\"Last name /D\r\n"}},
                 {"SALES", "!BAD.ARG"},
                 "Opening command argument input file: BAD.ARG\n"
                 "Invalid parameter in input file, aborting:\n"
                 "CITY NAME/\"Last name /D\n" +
                     blanks(15) + "^"},
        // A quoted label for a name that fits no field: the name's message,
        // then the line up to the label's closing quote and the caret just
        // after that quote (column 19).
        Rejected{"LabelForNoField",
                 {{"BAD.ARG", "NAME XYZ/\"Zip code\" /D\r\n"}},
                 {"SALES", "!BAD.ARG"},
                 "Opening command argument input file: BAD.ARG\n"
                 "XYZ does not match a field's name in the database\n"
                 "Invalid parameter in input file, aborting:\n"
                 "NAME XYZ/\"Zip code\n" +
                     blanks(19) + "^"},
        Rejected{"ArgumentFileMissing",
                 {},
                 {"SALES", "NAME", "!NOSUCH.ARG"},
                 "Opening command argument input file: NOSUCH.ARG\n"
                 "Error opening input file: No such file or directory\n"},
        Rejected{"ArgumentFileIsADirectory",
                 {{"ARGS/", ""}},
                 {"SALES", "NAME", "!ARGS"},
                 "Opening command argument input file: ARGS\n"
                 "Error opening input file: Is a directory\n"}),
    e2e::case_name);

// A 60-character title beside the primary key REGION (10 wide, name 6 long)
// under /#: 60 + 10 + 2 + 6 + 18 = 96 > 79, so the message comes after the
// key lines and the title stands on a line of its own, "page 1" ending at
// column 79 (9 + 60 + 4 + 6), the key line under it ((79 - 14) / 2 = 32
// blanks). Under /O the test counts 60 + 10 + 2 = 72: no message, and the
// shared line "TITLE, North" (67 wide, 6 blanks before it) already reaches
// column 73, so "page 1" follows it with no blank. The subtotal line
// "2 records have REGION=North     " is 32 wide, its rule too.
const std::string k_title60 = "Quarterly sales of the northern region, all offices included";

struct TitleCase : e2e::NamedCase<TitleCase> {
  std::vector<std::string> options;
  std::string message;
  std::string heading;
};

class TitleBesideTheKey : public testing::TestWithParam<TitleCase> {};

TEST_P(TitleBesideTheKey, BreaksIntoPiecesOnlyWhenTooWide) {
  ASSERT_EQ(k_title60.size(), 60u);
  FixtureDatabase db;
  db.name = "AREAS";
  db.fields = {{"REGION", 10}, {"NAME", 10}};
  db.records = {{"North", "Alice"}, {"North", "Bob"}};
  std::vector<std::string> args = {"AREAS"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.insert(args.end(), {"/T", k_title60, "REGION"});
  Finished f = run_in(db, {}, args);
  EXPECT_EQ(f.status, ExitStatus::code(0));
  EXPECT_EQ(f.screen, k_banner + k_printer + "Number of key fields = 1\nkey #1 is REGION\n" +
                          GetParam().message + k_criteria_prompt)
      << visible(f.screen);
  EXPECT_EQ(f.output, GetParam().heading + "--" + dashes(30) + "\n" +
                          "2 records have REGION=North     \n" + grand_total(1, 2))
      << visible(f.output);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, TitleBesideTheKey,
    testing::Values(TitleCase{"PageNumberAndKeyName",
                              {"/1", "/#"},
                              "Title line too wide, breaking into pieces\n",
                              blanks(9) + k_title60 + blanks(4) + "page 1\n\n" + blanks(32) +
                                  "REGION = North\n\n"},
                    TitleCase{"WithoutTheKeyName",
                              {"/1", "/#", "/O"},
                              "",
                              blanks(6) + k_title60 + ", Northpage 1\n\n"}),
    e2e::case_name);

}  // namespace
