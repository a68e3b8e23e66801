// Summary reports written whole, to a file: the subtotal lines of every
// level with their rules, indentation and blank lines, the grand total with
// its rule as wide as the index's entry count, the grouping rules (letter
// case, /U, a NUL inside a value), deleted index entries, counts past 16 bits
// and the run that ends on a record that cannot be read.

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

using report::blanks;
using report::dashes;
using report::grand_total;
using report::k_sales_title;
using report::places;
using report::entry;
using report::start_screen;

std::string run_report(const TempDir& dir, std::vector<std::string> args, ExitStatus status,
                       const std::string& screen) {
  PtyRun run(e2e::in_dir(dir, std::move(args)));
  EXPECT_EQ(run.wait_exit(), status);
  EXPECT_EQ(run.screen(), screen) << visible(run.screen());
  return run.output();
}

// The DOS manual's example: STATE and CITY under /B, with an index of more
// than 100 entries, so that every count is right-aligned in 3 columns. The
// deleted entries between the live ones name a record of another state; they
// must neither end a group nor be counted.
TEST(SummaryReport, StateAndCityUnderB) {
  TempDir dir;
  FixtureDatabase db = places({{"MA", "Boston"}, {"MA", "Boston"}, {"MA", "Salem"},
                               {"NH", "Concord"}, {"VT", "Rutland"}});
  db.entries.push_back(entry(1));
  for (int i = 0; i < 50; ++i) db.entries.push_back(entry(5, true));
  db.entries.push_back(entry(2));
  db.entries.push_back(entry(3));
  for (int i = 0; i < 50; ++i) db.entries.push_back(entry(5, true));
  db.entries.push_back(entry(4));  // 104 entries: count_digits 3
  write_database(dir.path(), db);

  std::string out = run_report(dir, {"SALES", "/B", "STATE", "CITY"}, ExitStatus::code(0),
                               start_screen({"STATE", "CITY"}));
  // Level 0's line: 2 of indentation + 3 + 14 + "STATE=MA" = 27 columns.
  EXPECT_EQ(out, k_sales_title +
                     "  2 records have CITY=Boston & STATE=MA\n"
                     "  1 record  has  CITY=Salem & STATE=MA\n" +
                     dashes(27) + "\n"
                     "    3 records have STATE=MA\n"
                     "\n"
                     "  1 record  has  CITY=Concord & STATE=NH\n" +
                     dashes(27) + "\n"
                     "    1 record  has  STATE=NH\n"
                     "\n" +
                     grand_total(3, 4));
}

// Three levels without /B: values keep their field widths, so the lines of
// one level line up; each outer level is indented two more, has a rule as
// wide as its line and a blank line after it; a change of an outer field
// closes every inner level first.
TEST(SummaryReport, ThreeLevelsWithRulesAndIndentation) {
  TempDir dir;
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"CITY", 10}, {"REGION", 6}, {"STATE", 4}};
  db.records = {{"Boston", "East", "MA"}, {"Boston", "East", "MA"}, {"Salem", "East", "MA"},
                {"Albany", "East", "NY"}, {"Fresno", "West", "CA"}, {"Fresno", "West", "CA"},
                {"Fresno", "West", "CA"}};
  write_database(dir.path(), db);

  std::string out = run_report(dir, {"SALES", "REGION", "STATE", "CITY"}, ExitStatus::code(0),
                               start_screen({"REGION", "STATE", "CITY"}));
  // Level 1: 1 + 14 + 2 + "STATE=MA  " + " & " + "REGION=East  " = 43.
  // Level 0: 1 + 14 + 4 + "REGION=East  " = 32.
  EXPECT_EQ(out, k_sales_title +
                     "2 records have CITY=Boston     & STATE=MA   & REGION=East  \n"
                     "1 record  has  CITY=Salem      & STATE=MA   & REGION=East  \n" +
                     dashes(43) + "\n"
                     "  3 records have STATE=MA   & REGION=East  \n"
                     "\n"
                     "1 record  has  CITY=Albany     & STATE=NY   & REGION=East  \n" +
                     dashes(43) + "\n"
                     "  1 record  has  STATE=NY   & REGION=East  \n"
                     "\n" +
                     dashes(32) + "\n"
                     "    4 records have REGION=East  \n"
                     "\n"
                     "3 records have CITY=Fresno     & STATE=CA   & REGION=West  \n" +
                     dashes(43) + "\n"
                     "  3 records have STATE=CA   & REGION=West  \n"
                     "\n" +
                     dashes(32) + "\n"
                     "    3 records have REGION=West  \n"
                     "\n" +
                     grand_total(1, 7));
}

// No entry at all: nothing but the grand total, its rule as long as the
// entry count's text ("0" or "-1") plus 54.
struct EmptyCase : e2e::NamedCase<EmptyCase> {
  bool trailer;
  int digits;
};

class EmptyIndex : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyIndex, WritesOnlyTheGrandTotal) {
  TempDir dir;
  FixtureDatabase db = places({});
  write_database(dir.path(), db);
  if (!GetParam().trailer) write_file(dir.file("SALES.INX"), "");
  std::string out = run_report(dir, {"SALES", "STATE"}, ExitStatus::code(0),
                               start_screen({"STATE"}));
  EXPECT_EQ(out, grand_total(GetParam().digits, 0));
}

INSTANTIATE_TEST_SUITE_P(Entries, EmptyIndex,
                         testing::Values(EmptyCase{"OnlyTheTrailer", true, 1},
                                         EmptyCase{"NoBytes", false, 2}),
                         e2e::case_name);

// An entry whose record cannot be read ends the run; what was written
// before stays. Record 0 seeks to 65535 records in, past the end: the read
// gives no bytes and no error number.
struct UnreadableCase : e2e::NamedCase<UnreadableCase> {
  int record_number;
};

class UnreadableRecord : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableRecord, EndsTheRunWithTheReadError) {
  TempDir dir;
  FixtureDatabase db = places({{"MA", "Boston"}, {"MA", "Salem"}});
  db.entries = {entry(1), entry(GetParam().record_number), entry(2)};
  write_database(dir.path(), db);
  std::string out = run_report(
      dir, {"SALES", "STATE", "CITY"}, ExitStatus::code(1),
      start_screen({"STATE", "CITY"}) + "Error reading database data file: Unknown error\n");
  EXPECT_EQ(out, k_sales_title);
}

INSTANTIATE_TEST_SUITE_P(Record, UnreadableRecord,
                         testing::Values(UnreadableCase{"Zero", 0},
                                         UnreadableCase{"PastTheEnd", 3}),
                         e2e::case_name);

// Groups of more than 32,767 and a total of more than 65,535 records keep
// their numbers. The 30,000 entries of the second group all name one record.
TEST(SummaryReport, CountsPastSixteenBits) {
  TempDir dir;
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"CITY", 10}};
  db.records.assign(40000, {"Boston"});
  db.records.push_back({"Salem"});
  for (int r = 1; r <= 40000; ++r) db.entries.push_back(entry(r));
  db.entries.insert(db.entries.end(), 30000, entry(40001));
  write_database(dir.path(), db);

  RunOptions o = e2e::in_dir(dir, {"SALES", "CITY"});
  o.timeout = std::chrono::milliseconds(20000);
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), start_screen({"CITY"}));
  EXPECT_EQ(run.output(), k_sales_title +
                              "40000 records have CITY=Boston    \n"
                              "30000 records have CITY=Salem     \n" +
                              grand_total(5, 70000));
}

// Key changes: only a-z fold to A-Z unless /U; the latest record's spelling
// is the one shown; a NUL ends a value, so what follows it is not compared.
struct GroupingCase : e2e::NamedCase<GroupingCase> {
  std::vector<std::string> cities;
  std::vector<std::string> options;
  std::string lines;  // the subtotal lines
};

class Grouping : public testing::TestWithParam<GroupingCase> {};

TEST_P(Grouping, SubtotalLines) {
  const GroupingCase& c = GetParam();
  TempDir dir;
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"CITY", 10}};
  for (const std::string& city : c.cities) db.records.push_back({city});
  write_database(dir.path(), db);
  std::vector<std::string> args = {"SALES"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("CITY");
  std::string out = run_report(dir, args, ExitStatus::code(0), start_screen({"CITY"}));
  EXPECT_EQ(out, k_sales_title + c.lines + grand_total(1, static_cast<long>(c.cities.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Grouping,
    testing::Values(
        GroupingCase{"LetterCaseIgnored",
                     {"Boston", "BOSTON", "boston"},
                     {},
                     "3 records have CITY=boston    \n"},
        GroupingCase{"LetterCaseUnderU",
                     {"Boston", "BOSTON", "boston"},
                     {"/U"},
                     "1 record  has  CITY=Boston    \n"
                     "1 record  has  CITY=BOSTON    \n"
                     "1 record  has  CITY=boston    \n"},
        // Code page 437 u-umlaut (0x81) and U-umlaut (0x9A) are not folded.
        GroupingCase{"OnlyAsciiLettersFold",
                     {"Z\x81rich", "Z\x9Arich", "z\x9ARICH"},
                     {},
                     "1 record  has  CITY=Z\x81rich    \n"
                     "2 records have CITY=z\x9ARICH    \n"},
        GroupingCase{"NulEndsTheValue",
                     {std::string("Bo\0xx", 5), std::string("Bo\0yy", 5), "Bo"},
                     {},
                     "2 records have CITY=Bo\n"
                     "1 record  has  CITY=Bo        \n"}),
    e2e::case_name);

}  // namespace
