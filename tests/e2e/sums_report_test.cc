// Reports with --sum, written whole: the "; sum" text on every subtotal line
// and its share of the line's width (rules, wrapped lines, the room test at
// the page end), the "Sums: " line after the grand total, the console lines
// of the values that were not numbers, exact totals of any length, subtotals
// of keys in detail mode, CATEGORY# groups, selection and names that match
// no field.

#include <gtest/gtest.h>

#include "report_support.h"

namespace {

using report::blanks;
using report::dashes;
using report::equals;
using report::start_screen;

struct SumRun {
  ExitStatus status;
  std::string output;
  std::string screen;
};

SumRun run_report(const FixtureDatabase& db, std::vector<std::string> args,
                  const std::string& criteria = "") {
  TempDir dir;
  write_database(dir.path(), db);
  args.insert(args.begin(), db.name);
  RunOptions o = e2e::in_dir(dir, args);
  o.input_from = InputFrom::text;
  o.input = criteria;
  PtyRun run(o);
  SumRun r;
  r.status = run.wait_exit();
  r.output = run.output();
  r.screen = run.screen();
  return r;
}

void expect_report(const SumRun& r, const std::string& report, const std::string& screen) {
  EXPECT_EQ(r.status, ExitStatus::code(0)) << visible(r.screen);
  EXPECT_EQ(r.output, report) << "got:\n" << visible(r.output) << "\nwanted:\n" << visible(report);
  EXPECT_EQ(r.screen, screen) << visible(r.screen);
}

// The end of a report to a file with sums: the '=' rule, the total, the
// "Sums: " line and the final form feed, each line after the margin.
std::string total_with_sums(int count_digits, long total, const std::string& sums, int margin = 0) {
  return blanks(margin) + equals(count_digits + 54) + "\n\n" + blanks(margin) +
         "There are a total of " + std::to_string(total) + " matching records in the database\n" +
         blanks(margin) + "Sums: " + sums + "\n\f";
}

std::string title(const std::string& name) {
  const std::string text = "Report for database " + name;
  return blanks((79 - static_cast<int>(text.size())) / 2) + text + "\n\n";
}

// Books by genre, the genre a translated CATEGORY# under /B: a group shows
// its description, and its width is the description's.
TEST(SumsReport, BooksByGenreWithTranslatedCategory) {
  FixtureDatabase db;
  db.name = "BOOKS";
  db.fields = {{"TITLE", 12}, {"CATEGORY#", 2}, {"PRICE", 7}};
  db.records = {{"Emma", "1", "12.50"},   {"Ulysses", "1", "9.95"}, {"Odes", "2", "7"},
                {"Cosmos", "3", "15.25"}, {"Origins", "3", "4.75"}, {"Dune", "9", "8.5"}};
  db.screen = category_screen({{1, "Fiction"}, {2, "Poetry"}, {3, "Science"}});
  const SumRun r = run_report(db, {"CATEGORY#", "/B", "--sum=price"});
  expect_report(r,
                title("BOOKS") +
                    "2 records have CATEGORY=Fiction; sum PRICE=22.45\n"
                    "1 record  has  CATEGORY=Poetry; sum PRICE=7\n"
                    "2 records have CATEGORY=Science; sum PRICE=20.00\n"
                    "1 record  has  CATEGORY=9; sum PRICE=8.5\n" +
                    total_with_sums(1, 6, "PRICE=57.95"),
                start_screen({"CATEGORY#"}));
}

// Three levels and two summed fields, without /B. The widths with the sums:
// CITY lines 55 + 19 + the totals' digits, STATE lines 41 + 19 + ..., REGION
// lines 32 + 19 + ...; each rule as wide as its line. Albany's line is 81
// wide, so under /W80 it takes two lines, and the NY block after it ends
// exactly on line 11 of the 11-line page: no blank line, and the REGION
// block begins page 2.
TEST(SumsReport, ThreeLevelsTwoSumsWrappedLineAndPageEnd) {
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"REGION", 6}, {"STATE", 2}, {"CITY", 8}, {"QTY", 3}, {"AMOUNT", 8}};
  db.records = {{"East", "MA", "Boston", "2", "10.50"},
                {"East", "MA", "Boston", "3", "-4.25"},
                {"East", "MA", "Salem", "1", "100"},
                {"East", "NY", "Albany", "10", "7.125"},
                {"West", "CA", "Fresno", "5", "1"}};
  const SumRun r = run_report(db, {"/W80", "/L11", "REGION", "STATE", "CITY", "--sum=QTY,AMOUNT"});
  const std::string boston =
      "2 records have CITY=Boston   & STATE=MA & REGION=East  ; sum QTY=5, AMOUNT=6.25\n";
  const std::string salem =
      "1 record  has  CITY=Salem    & STATE=MA & REGION=East  ; sum QTY=1, AMOUNT=100\n";
  const std::string albany =
      "1 record  has  CITY=Albany   & STATE=NY & REGION=East  ; sum QTY=10, AMOUNT=7.125\n";
  const std::string fresno =
      "1 record  has  CITY=Fresno   & STATE=CA & REGION=West  ; sum QTY=5, AMOUNT=1\n";
  ASSERT_EQ(boston.size() - 1, 79u);
  ASSERT_EQ(albany.size() - 1, 81u);
  expect_report(r,
                title("SALES") + boston + salem + dashes(67) + "\n" +
                    "  3 records have STATE=MA & REGION=East  ; sum QTY=6, AMOUNT=106.25\n\n" +
                    albany + dashes(67) + "\n" +
                    "  1 record  has  STATE=NY & REGION=East  ; sum QTY=10, AMOUNT=7.125\n" + "\f" +
                    title("SALES") + dashes(60) + "\n" +
                    "    4 records have REGION=East  ; sum QTY=16, AMOUNT=113.375\n\n" + fresno +
                    dashes(62) + "\n" +
                    "  1 record  has  STATE=CA & REGION=West  ; sum QTY=5, AMOUNT=1\n\n" +
                    dashes(53) + "\n" + "    1 record  has  REGION=West  ; sum QTY=5, AMOUNT=1\n" +
                    total_with_sums(1, 5, "QTY=21, AMOUNT=114.375"),
                start_screen({"REGION", "STATE", "CITY"}));
}

// Negative values, values with different numbers of decimals in one group,
// empty values (nothing added, not counted) and values that are not numbers
// (counted, and reported on the console after the total). A field named
// twice is summed and shown twice; a text field sums to 0.
TEST(SumsReport, SignsDecimalsEmptyValuesAndValuesThatAreNotNumbers) {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"GROUP", 4}, {"VALUE", 8}};
  db.records = {{"A", "1.5"},   {"A", "-2"},    {"A", ""},  {"A", "n/a"}, {"A", "   .25"},
                {"B", "1,234"}, {"B", "-.125"}, {"B", " "}, {"C", "n/a"}, {"C", "-0"}};
  const SumRun r = run_report(db, {"GROUP", "/B", "--sum=VALUE", "--sum=v,GROUP"});
  const std::string sums = "VALUE=-0.375, VALUE=-0.375, GROUP=0";
  expect_report(r,
                title("ITEMS") +
                    " 5 records have GROUP=A; sum VALUE=-0.25, VALUE=-0.25, GROUP=0\n"
                    " 3 records have GROUP=B; sum VALUE=-0.125, VALUE=-0.125, GROUP=0\n"
                    " 2 records have GROUP=C; sum VALUE=0, VALUE=0, GROUP=0\n" +
                    total_with_sums(2, 10, sums),
                start_screen({"GROUP"}) +
                    "VALUE: 3 values are not numbers and were left out\n"
                    "VALUE: 3 values are not numbers and were left out\n"
                    "GROUP: 10 values are not numbers and were left out\n");
}

// Values of 20 digits: the group's total passes 2^64 and the report's comes
// back below it, with the decimals of the value that had the most. Under /M
// the "Sums: " line begins with the margin too.
TEST(SumsReport, TwentyDigitValuesPastSixtyFourBits) {
  FixtureDatabase db;
  db.name = "LEDGER";
  db.fields = {{"BOOK", 2}, {"AMOUNT", 24}};
  db.records = {{"A", "99999999999999999999"},
                {"A", "18446744073709551616"},
                {"A", "0.5"},
                {"B", "-118446744073709551615"},
                {"B", "-00000000000000000001"}};
  const SumRun r = run_report(db, {"BOOK", "/M2", "--sum=AMOUNT"});
  expect_report(r,
                blanks(2) + title("LEDGER") +
                    "  3 records have BOOK=A ; sum AMOUNT=118446744073709551615.5\n"
                    "  2 records have BOOK=B ; sum AMOUNT=-118446744073709551616\n" +
                    total_with_sums(1, 5, "AMOUNT=-0.5", 2),
                start_screen({"BOOK"}));
}

// Detail mode with /1S: the detail lines, and the primary key's subtotal
// block with its sum at each key change; the rule counts the sum's text.
TEST(SumsReport, PrimaryKeySubtotalsInDetailMode) {
  FixtureDatabase db;
  db.name = "ORDERS";
  db.fields = {{"CUST", 4}, {"ITEM", 6}, {"AMOUNT", 7}};
  db.records = {{"C1", "Lamp", "12.50"}, {"C1", "Desk", "100"}, {"C2", "Pen", "-1.5"}};
  const SumRun r = run_report(db, {"/D", "/1S", "/B", "CUST", "ITEM", "AMOUNT", "--sum=AMOUNT"});
  // "2 records have CUST=C1; sum AMOUNT=112.50": 1 + 14 + 7 + 6 + 13 = 41.
  const std::string heading = "Report for database ORDERS, CUST = ";
  const auto centred = [](const std::string& text) {
    return blanks((79 - static_cast<int>(text.size())) / 2) + text + "\n\n";
  };
  expect_report(r,
                centred(heading + "C1") + "  Lamp  12.50\n" + "  Desk  100\n" + "--" + dashes(39) +
                    "\n" + "2 records have CUST=C1; sum AMOUNT=112.50\n\n" + "\f" +
                    centred(heading + "C2") + "  Pen  -1.5\n" + "--" + dashes(37) + "\n" +
                    "1 record  has  CUST=C2; sum AMOUNT=-1.5\n\n" +
                    total_with_sums(1, 3, "AMOUNT=111.00"),
                start_screen({"CUST", "ITEM", "AMOUNT"}));
}

// The sums of the secondary key go into the primary key's, also where
// detail mode writes no subtotal (/1 without S) or has no level at all: the
// report's sums are always those of every selected record.
TEST(SumsReport, KeyLevelsOfDetailModeAddUp) {
  FixtureDatabase db;
  db.name = "STAFF";
  db.fields = {{"DEPT", 5}, {"TEAM", 4}, {"NAME", 6}, {"AMOUNT", 6}};
  db.records = {{"Ops", "Red", "Ames", "1.5"},
                {"Ops", "Red", "Bell", "2"},
                {"Ops", "Blue", "Cole", "-4"},
                {"Sales", "Red", "Dunn", "10"}};
  const auto centred = [](const std::string& text) {
    return blanks((79 - static_cast<int>(text.size())) / 2) + text + "\n\n";
  };
  const std::string ops = centred("Report for database STAFF, DEPT = Ops");
  const std::string sales = centred("Report for database STAFF, DEPT = Sales");
  const std::string end = total_with_sums(1, 4, "AMOUNT=9.5");
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string report;
  };
  const Case cases[] = {
      {"/2S",
       {"/D", "/2S"},
       ops + "TEAM = Red\n  Ames\n  Bell\n" + "  " + dashes(39) + "\n" +
           "  2 records have TEAM=Red; sum AMOUNT=3.5\n\n" + "TEAM = Blue\n  Cole\n" + "  " +
           dashes(39) + "\n" + "  1 record  has  TEAM=Blue; sum AMOUNT=-4\n\n" + "--" + dashes(38) +
           "\n" + "3 records have DEPT=Ops; sum AMOUNT=-0.5\n\n" + "\f" + sales +
           "TEAM = Red\n  Dunn\n" + "  " + dashes(38) + "\n" +
           "  1 record  has  TEAM=Red; sum AMOUNT=10\n\n" + "--" + dashes(38) + "\n" +
           "1 record  has  DEPT=Sales; sum AMOUNT=10\n\n" + end},
      {"/1 without S",
       {"/D", "/1"},
       ops + "  Red  Ames\n  Red  Bell\n  Blue  Cole\n" + "\f" + sales + "  Red  Dunn\n" + end},
      {"no key",
       {"/D"},
       title("STAFF") + "  Ops  Red  Ames\n  Ops  Red  Bell\n  Ops  Blue  Cole\n" +
           "  Sales  Red  Dunn\n" + end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"/B", "DEPT", "TEAM", "NAME", "--sum=AMOUNT"});
    expect_report(run_report(db, args), c.report, start_screen({"DEPT", "TEAM", "NAME"}));
  }
}

// Only selected records count, for the sums as for the counts and for the
// values that are not numbers. Under /S there is no "Sums: " line (nor a
// total), but the console still gets its lines.
TEST(SumsReport, SelectedRecordsOnlyAndNoSumsLineUnderS) {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"GROUP", 4}, {"VALUE", 8}};
  db.records = {{"A", "1"}, {"A", "x"}, {"B", "2"}, {"B", "y"}, {"B", "4"}};
  const std::string console_line = "VALUE: 1 values are not numbers and were left out\n";
  {
    SCOPED_TRACE("criteria");
    const SumRun r = run_report(db, {"GROUP", "/B", "--sum=VALUE"}, "#>2\n");
    expect_report(
        r,
        title("ITEMS") + "3 records have GROUP=B; sum VALUE=6\n" + total_with_sums(1, 3, "VALUE=6"),
        start_screen({"GROUP"}) + console_line);
  }
  {
    SCOPED_TRACE("/S");
    const SumRun r = run_report(db, {"GROUP", "/B", "/S", "--sum=VALUE"}, "#<4\n");
    expect_report(r,
                  title("ITEMS") + "2 records have GROUP=A; sum VALUE=1\n" +
                      "1 record  has  GROUP=B; sum VALUE=2\n" + "\f",
                  start_screen({"GROUP"}) + "VALUE: 1 values are not numbers and were left out\n");
  }
}

// With the report on the terminal: the pause before the total, the "Sums: "
// line, then the console's count of the values that were not numbers.
TEST(SumsReport, OnTheTerminalTheCountFollowsTheReport) {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"GROUP", 4}, {"VALUE", 8}};
  db.records = {{"A", "1"}, {"A", "n/a"}};
  TempDir dir;
  write_database(dir.path(), db);
  RunOptions o = e2e::in_dir(dir, {"ITEMS", "GROUP", "/B", "--sum=VALUE"});
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  const std::string k_continue = "Press any key to continue";
  ASSERT_TRUE(run.press(k_continue, "\r")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), start_screen({"GROUP"}, false) + title("ITEMS") +
                              "2 records have GROUP=A; sum VALUE=1\n" + k_continue +
                              screens::erased(k_continue) + equals(55) +
                              "\n\nThere are a total of 2 matching records in the database\n"
                              "Sums: VALUE=1\n"
                              "VALUE: 1 values are not numbers and were left out\n")
      << visible(run.screen());
}

// --sort: the groups of a database in another order are summed whole, and
// the records that are not selected (by their index position) count in
// none of them.
TEST(SumsReport, SortedReport) {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"GROUP", 4}, {"VALUE", 8}};
  db.records = {{"B", "1"}, {"A", "2.5"}, {"B", "-3"}, {"A", "x"}, {"C", "4"}, {"A", "10"}};
  const SumRun r = run_report(db, {"GROUP", "/B", "--sort", "--sum=VALUE"}, "#<6\n");
  expect_report(r,
                title("ITEMS") +
                    "2 records have GROUP=A; sum VALUE=2.5\n"
                    "2 records have GROUP=B; sum VALUE=-2\n"
                    "1 record  has  GROUP=C; sum VALUE=4\n" +
                    total_with_sums(1, 5, "VALUE=4.5"),
                start_screen({"GROUP"}) + "VALUE: 1 values are not numbers and were left out\n");
}

// --utf8: the sums' text is converted with the rest, so a field name in
// the code page shows as its character; the widths count the bytes before
// the conversion (the rule is as wide as the line's 41 bytes, 2 of them
// its indentation).
TEST(SumsReport, Utf8Report) {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"GROUP", 4}, {"PRICE\x9c", 8}};  // 156: the pound sign
  db.records = {{"A", "1.25"}, {"A", "2"}};
  const SumRun r = run_report(db, {"GROUP", "PRICE", "/B", "--utf8", "--sum=price"});
  const std::string line = "  2 records have GROUP=A; sum PRICE\xc2\xa3=3.25\n";
  expect_report(r,
                title("ITEMS") +
                    "1 record  has  PRICE\xc2\xa3=1.25 & GROUP=A; sum PRICE\xc2\xa3=1.25\n" +
                    "1 record  has  PRICE\xc2\xa3=2 & GROUP=A; sum PRICE\xc2\xa3=2\n" + dashes(41) +
                    "\n" + line + "\n" + total_with_sums(1, 2, "PRICE\xc2\xa3=3.25"),
                start_screen({"GROUP", "PRICE\x9c"}));
}

// An export is not changed by --sum, and writes no count of values that
// are not numbers; a name that matches no field is still reported.
TEST(SumsReport, NoEffectOnExports) {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"GROUP", 4}, {"VALUE", 8}};
  db.records = {{"A", "1"}, {"A", "n/a"}};
  const SumRun r = run_report(db, {"GROUP", "VALUE", "--csv", "--sum=VALUE,NONE"});
  std::string screen = start_screen({"GROUP", "VALUE"});
  screen.insert(std::string(screens::k_banner).size(),
                "NONE does not match a field's name in the database\n");
  expect_report(r, "GROUP,VALUE\nA,1\nA,n/a\n", screen);
}

// A name that matches no field is reported right after the definition is
// read, before the printer-defaults message, upper-cased and cut to 12
// characters, and left out; with no name matched the report is as without
// --sum.
TEST(SumsReport, NamesThatMatchNoField) {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"GROUP", 4}, {"VALUE", 8}};
  db.records = {{"A", "1"}, {"A", "2"}};
  const std::string messages =
      "PRICE does not match a field's name in the database\n"
      "VALUESOFTHEY does not match a field's name in the database\n";
  const auto screen_with = [&](const std::string& text) {
    std::string s = start_screen({"GROUP"});
    s.insert(std::string(screens::k_banner).size(), text);
    return s;
  };
  {
    SCOPED_TRACE("one matched");
    const SumRun r = run_report(db, {"--sum=price,,valuesoftheyear", "GROUP", "/B", "--sum=VAL"});
    expect_report(
        r,
        title("ITEMS") + "2 records have GROUP=A; sum VALUE=3\n" + total_with_sums(1, 2, "VALUE=3"),
        screen_with(messages));
  }
  {
    SCOPED_TRACE("none matched");
    const SumRun r = run_report(db, {"GROUP", "/B", "--sum=price,valuesoftheyear"});
    expect_report(r,
                  title("ITEMS") + "2 records have GROUP=A\n" + equals(55) +
                      "\n\nThere are a total of 2 matching records in the database\n\f",
                  screen_with(messages));
  }
}

}  // namespace
