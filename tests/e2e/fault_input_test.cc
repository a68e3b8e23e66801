// Odd text input under whole runs: definition files with CR-only line ends,
// a Control-Z or NUL bytes inside, lines of 100,000 characters, 200 fields;
// an argument file or standard input that is a directory; page widths and
// records across at and past their limits. Every run ends with the messages
// and the status the rules give, never a signal.

#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "fault_support.h"
#include "named_case.h"

namespace {

using fault::grand_total;
using fault::group;
using fault::k_sales_title;
using screens::erased;

const std::string k_start =
    std::string(screens::k_banner) + std::string(screens::k_printer_defaults);

std::string field_line(int number, const char* name, int length, int start) {
  char line[160];
  snprintf(line, sizeof line, "Field # %d = %12s is %3d bytes long, starting at byte # %d\n",
           number, name, length, start);
  return line;
}

std::string listing_head() {
  return "\nFollowing is the database record structure for SALES\n\n";
}

// CR-only line ends: carriage returns are dropped and no line ends remain,
// so the file is one line, a field name without its length line.
TEST(DefinitionFile, CarriageReturnsOnlyMakeOneLineAndAnInvalidDatabase) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  write_file(dir.file("SALES.HDR"), "NAME\r10\rCITY\r20\rCODE\r5\r");
  PtyRun run(e2e::in_dir(dir, {"SALES", "NAME"}));
  ASSERT_TRUE(run.press(screens::k_invalid_prompt, "k")) << visible(run.screen());
  ASSERT_TRUE(run.press(screens::k_usage_pause, "k")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) + "Invalid database: SALES, aborting\n\n" +
                              std::string(screens::k_invalid_prompt) +
                              erased(screens::k_invalid_prompt) + screens::usage());
  EXPECT_EQ(run.output(), "");
}

// A Control-Z ends the definition file where it stands, also inside a line:
// the name "CO" has no length line and is dropped, so the record is 31 bytes
// and the report reads the two-field data file right.
TEST(DefinitionFile, ControlZInTheMiddleEndsTheFile) {
  TempDir dir;
  FixtureDatabase db = e2e::sales_database();
  db.fields = {{"NAME", 10}, {"CITY", 20}};
  write_database(dir.path(), db);
  write_file(dir.file("SALES.HDR"), definition_bytes(db) + "CO\x1a" "DE\r\n5\r\n");
  PtyRun run(e2e::in_dir(dir, {"SALES", "CITY", "CODE"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.output(), k_sales_title + group(1, "CITY", "Boston" + std::string(14, ' ')) +
                              group(1, "CITY", "Chicago" + std::string(13, ' ')) + grand_total(2));
  EXPECT_EQ(run.screen(),
            fault::report_start({"CITY"}, "CODE does not match a field's name in the database\n"));
}

struct DefinitionCase : e2e::NamedCase<DefinitionCase> {
  std::string definition;  // SALES.HDR; the index is that of sales_database()
  std::string fields;      // the field lines of the listing
  int record_length;
};

class DefinitionListing : public testing::TestWithParam<DefinitionCase> {};

TEST_P(DefinitionListing, ListsTheFieldsAsRead) {
  const DefinitionCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  write_file(dir.file("SALES.HDR"), c.definition);
  PtyRun run(e2e::in_dir(dir, {"SALES"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), listing_head() + c.fields + "Total record length = " +
                              std::to_string(c.record_length) + "\n" + "\nDatabase is unsorted\n" +
                              e2e::record_count(2));
  EXPECT_EQ(run.screen(), k_start);
}

const std::string k_long(100000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Odd, DefinitionListing,
    testing::Values(
        // A NUL ends the text of its line: "NA", and the length "2".
        DefinitionCase{"NulBytes",
                       std::string("NA\0ME\r\n10\r\nCITY\r\n2\0" "0\r\nCODE\r\n5\0 9\r\n", 34),
                       field_line(1, "NA", 10, 1) + field_line(2, "CITY", 2, 11) +
                           field_line(3, "CODE", 5, 13),
                       18},
        // Lines of 100,000 characters and more are read whole: a name line
        // with a long tail, a name of 100,000 characters (cut to 12), a long
        // length line, and a long line of the data-entry screen.
        DefinitionCase{"LinesOf100000Characters",
                       "NAME " + k_long + "\r\n10\r\n" + std::string(100000, 'C') + "\r\n20 " +
                           k_long + "\r\nCODE\r\n5\r\n|" + k_long + "|\r\n",
                       field_line(1, "NAME", 10, 1) + field_line(2, "CCCCCCCCCCCC", 20, 11) +
                           field_line(3, "CODE", 5, 31),
                       36}),
    e2e::case_name);

// 200 fields of 3 bytes: a report on field 150 takes its key characters
// (bytes 298-299 of a 400-byte key part) and its value (bytes 447-449 of a
// 601-byte record) from the right place. The first record holds xyz in F150
// only, the second everywhere else, so a wrong offset picks the wrong one.
TEST(DefinitionFile, TwoHundredFields) {
  TempDir dir;
  FixtureDatabase db;
  db.name = "BIG";
  char name[8];
  for (int k = 1; k <= 200; ++k) {
    snprintf(name, sizeof name, "F%03d", k);
    db.fields.push_back({name, 3});
  }
  db.records = {std::vector<std::string>(200, "abc"), std::vector<std::string>(200, "xyz")};
  db.records[0][149] = "xyz";
  db.records[1][149] = "abc";
  write_database(dir.path(), db);
  RunOptions o = e2e::in_dir(dir, {"BIG", "F150"});
  o.input_from = InputFrom::text;
  o.input = "F150=\"xy\"\n";
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  // "Report for database BIG" is 23 characters: 28 blanks before it.
  EXPECT_EQ(run.output(), std::string(28, ' ') + "Report for database BIG\n\n" +
                              group(1, "F150", "xyz") + grand_total(1));
  std::string start = fault::report_start({"F150"});
  EXPECT_EQ(run.screen(), start);
}

// A damaged definition that asks for records of gigabytes: the value buffers
// are refused as memory exhausted before anything large is taken, for the
// primary and for the related database.
TEST(DefinitionFile, HugeFieldLengthIsMemoryExhausted) {
  TempDir dir;
  write_file(dir.file("BIG.HDR"), "NAME\r\n2000000000\r\nCITY\r\n5\r\n");
  write_file(dir.file("BIG.INX"), "");
  write_file(dir.file("BIG.DTA"), "");
  write_database(dir.path(), e2e::sales_database());
  write_file(dir.file("SALES.HDR"), "NAME\r\n10\r\nCITY\r\n20\r\nCODE\r\n5\r\n");
  write_file(dir.file("REL.HDR"), "NAME\r\n10\r\nPAD\r\n2000000000\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string ending;
  } cases[] = {
      {{"BIG", "CITY"}, "key #1 is CITY\nUnable to allocate record field--aborting\n"},
      {{"SALES", "/1", "NAME", "@REL", "@PAD"},
       "relational field #1 is PAD\nUnable to allocate record field--aborting\n"},
  };
  for (const Case& c : cases) {
    PtyRun run(e2e::in_dir(dir, c.args));
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(1)) << visible(run.screen());
    EXPECT_TRUE(run.screen().ends_with(c.ending)) << visible(run.screen());
    EXPECT_EQ(run.output(), "");
  }
}

// A directory where a text file is expected: the read fails, and that is an
// error, not the end of the input.
TEST(TextInput, ArgumentFileThatIsADirectory) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  mkdir(dir.file("ARGS").c_str(), 0700);
  PtyRun run(e2e::in_dir(dir, {"SALES", "!ARGS", "NAME"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_start + "Opening command argument input file: ARGS\n"
                                    "Error opening input file: Is a directory\n");
  EXPECT_EQ(run.output(), "");
}

TEST(TextInput, StandardInputThatIsADirectory) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  RunOptions o = e2e::in_dir(dir, {"SALES", "NAME"});
  o.input_from = InputFrom::file;
  o.input = dir.path();
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), fault::report_start({"NAME"}) +
                              "Error reading selection criteria: Is a directory\n");
  EXPECT_EQ(run.output(), "");
}

struct WidthCase : e2e::NamedCase<WidthCase> {
  std::vector<std::string> words;  // after SALES
  ExitStatus status;
  std::string screen;  // after the banner and the printer-defaults message
  std::string output;
};

class PageWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(PageWidth, EndsWithTheMessagesAndStatusOfItsRules) {
  const WidthCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  std::vector<std::string> args = {"SALES"};
  args.insert(args.end(), c.words.begin(), c.words.end());
  PtyRun run(e2e::in_dir(dir, args));
  EXPECT_EQ(run.wait_exit(), c.status);
  EXPECT_EQ(run.screen(), k_start + c.screen);
  EXPECT_EQ(visible(run.output()), visible(c.output));
}

// The screen of a report run after the printer-defaults message.
std::string fields_and_prompt(const std::string& field, const std::string& before = "",
                              const std::string& after_keys = "") {
  return before + "Number of key fields = 1\nkey #1 is " + field + "\n" + after_keys +
         "Reading in record selection criteria, a blank line ends console input:\n";
}

// CODE in detail mode: indent 2 and 5 columns, a slot of 7.
std::string codes_across(int slot_and_gap) {
  std::string a1 = "  A1   ", b2 = "  B2   ";
  a1.resize(static_cast<size_t>(slot_and_gap), ' ');
  b2.resize(static_cast<size_t>(slot_and_gap), ' ');
  return k_sales_title + a1 + b2 + "\n" + grand_total(2);
}

const std::string k_bare_title = "Report for database SALES\n\n";
const std::string k_names =
    group(1, "NAME", "Adams     ") + group(1, "NAME", "Baker     ") + grand_total(2);

// Page width 1 with the first field as key: the title goes on its own line;
// every subtotal block (its rule and line count 30 lines each at width 1)
// no longer fits under a heading, so it begins a page of its own.
std::string one_column_with_key() {
  const std::string adams = k_bare_title + "NAME = Adams\n\n";
  const std::string baker = k_bare_title + "NAME = Baker\n\n";
  const std::string rule = "--" + std::string(28, '-') + "\n";
  return adams + "\f" + adams + rule + group(1, "NAME", "Adams     ") + "\f" + baker + "\f" +
         baker + rule + group(1, "NAME", "Baker     ") + grand_total(2);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, PageWidth,
    testing::Values(
        // Detail slot of 2 + 10 columns on a page of 1.
        WidthCase{"OneColumnDetail", {"/D", "/W1", "NAME"}, ExitStatus::code(1),
                  "Page is not wide enough, short by 11 chars, aborting\n", ""},
        // 9 x 12 = 108 columns on a page of 79.
        WidthCase{"NineAcrossTooWide", {"/D", "/A9", "NAME"}, ExitStatus::code(1),
                  "Page is not wide enough, short by 29 chars, aborting\n", ""},
        WidthCase{"NineAcrossOnOneColumn", {"/D", "/A9", "/W1", "CODE"}, ExitStatus::code(1),
                  "Page is not wide enough, short by 62 chars, aborting\n", ""},
        // 9 x 7 = 63: 16 left over, gaps of 16 / 8 = 2.
        WidthCase{"NineAcross", {"/D", "/A9", "CODE"}, ExitStatus::code(0),
                  fields_and_prompt("CODE"), codes_across(9)},
        // More than nine across: 10 x 7 = 70, gaps of 9 / 9 = 1.
        WidthCase{"TenAcross", {"/D", "/A10", "CODE"}, ExitStatus::code(0),
                  fields_and_prompt("CODE"), codes_across(8)},
        WidthCase{"AcrossZeroIsIgnored", {"/D", "/A0", "CODE"}, ExitStatus::code(0),
                  fields_and_prompt("CODE", "Invalid option: /A0\n"),
                  k_sales_title + "  A1   \n  B2   \n" + grand_total(2)},
        WidthCase{"WidthZeroIsIgnored", {"/W0", "NAME"}, ExitStatus::code(0),
                  fields_and_prompt("NAME", "Invalid option: /W0\n"),
                  fault::sales_names_report()},
        WidthCase{"WidthNegativeIsIgnored", {"/W-5", "/D", "/A9", "CODE"}, ExitStatus::code(0),
                  fields_and_prompt("CODE", "Invalid option: /W-5\n"), codes_across(9)},
        // A summary has no slots: /A plays no part. At width 1 the title
        // gets no blanks and each subtotal line counts as 30 lines.
        WidthCase{"OneColumnSummary", {"/A9", "/W1", "NAME"}, ExitStatus::code(0),
                  fields_and_prompt("NAME"), k_bare_title + k_names},
        WidthCase{"OneColumnWithAKey", {"/W1", "/1", "NAME"}, ExitStatus::code(0),
                  fields_and_prompt("NAME", "", "Title line too wide, breaking into pieces\n"),
                  one_column_with_key()}),
    e2e::case_name);

}  // namespace
