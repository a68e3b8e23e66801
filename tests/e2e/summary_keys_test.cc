// Summary reports with keys: the page heading of the primary key (with or
// without its name, /O), the secondary heading of /2, the subtotals of key
// levels (a key that is the last field has a rule but no blank line), the
// /1S and /2S subtotals of detail mode when only key fields are named, and
// the value rules in headings and subtotals: tilde inversion, /~, /B and the
// CATEGORY# descriptions.

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

using report::blanks;
using report::dashes;
using report::grand_total;
using report::places;
using report::start_screen;

struct KeyCase : e2e::NamedCase<KeyCase> {
  std::vector<std::string> options;  // before the fields STATE and CITY
  std::string report;
};

class KeyedReport : public testing::TestWithParam<KeyCase> {};

// Boston twice and Salem in Massachusetts, Concord in New Hampshire.
TEST_P(KeyedReport, WholeReport) {
  TempDir dir;
  write_database(dir.path(),
                 places({{"MA", "Boston"}, {"MA", "Boston"}, {"MA", "Salem"}, {"NH", "Concord"}}));
  std::vector<std::string> args = {"SALES"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.insert(args.end(), {"STATE", "CITY"});
  PtyRun run(e2e::in_dir(dir, args));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), start_screen({"STATE", "CITY"})) << visible(run.screen());
  EXPECT_EQ(run.output(), GetParam().report);
}

// "Report for database SALES, STATE = MA" is 37 characters: 21 blanks.
std::string key_heading(const std::string& state) {
  return blanks(21) + "Report for database SALES, STATE = " + state + "\n\n";
}
// Under /O: "Report for database SALES, MA" is 29 characters: 25 blanks.
std::string bare_heading(const std::string& state) {
  return blanks(25) + "Report for database SALES, " + state + "\n\n";
}

// The secondary key is the last field: its rule begins with 2 blanks like
// its line (2 + 1 + 14 + "CITY=" + 10 = 32 columns), and no blank follows.
std::string city_total(int count, const std::string& city) {
  return "  " + dashes(30) + "\n  " + (count == 1 ? "1 record  has  " : "2 records have ") +
         "CITY=" + city + blanks(10 - static_cast<int>(city.size())) + "\n";
}
// The primary key level: 1 + 14 + "STATE=" + 4 = 25 columns; the blank
// line is left out when the block ends on the page's last line.
std::string state_total(int count, const std::string& state, bool exact = false) {
  return dashes(25) + "\n" + std::to_string(count) +
         (count == 1 ? " record  has  " : " records have ") + "STATE=" + state + "  \n" +
         (exact ? "" : "\n");
}

const std::string k_boston = "CITY = Boston    \n";
const std::string k_salem = "CITY = Salem     \n";
const std::string k_concord = "CITY = Concord   \n";

// /2 in summary mode and /2S in detail mode with no detail field give the
// same report: headings for both keys and the subtotals of both.
const std::string k_two_keys = key_heading("MA") + k_boston + city_total(2, "Boston") + k_salem +
                               city_total(1, "Salem") + state_total(3, "MA") + "\f" +
                               key_heading("NH") + k_concord + city_total(1, "Concord") +
                               state_total(1, "NH") + grand_total(1, 4);

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyedReport,
    testing::Values(
        KeyCase{"SummaryTwoKeys", {"/2"}, k_two_keys},
        // /O: the value alone, in the page heading and the secondary heading.
        KeyCase{"SummaryTwoKeysWithoutNames",
                {"/O", "/2"},
                bare_heading("MA") + "Boston    \n" + city_total(2, "Boston") + "Salem     \n" +
                    city_total(1, "Salem") + state_total(3, "MA") + "\f" + bare_heading("NH") +
                    "Concord   \n" + city_total(1, "Concord") + state_total(1, "NH") +
                    grand_total(1, 4)},
        // 6-line pages: a subtotal block that does not fit begins a page
        // with the headings of the group it closes (the secondary heading
        // only for the secondary level).
        KeyCase{"SummaryContinuationPages",
                {"/2", "/L6"},
                key_heading("MA") + k_boston + city_total(2, "Boston") + k_salem + "\f" +
                    key_heading("MA") + k_salem + city_total(1, "Salem") + "\f" +
                    key_heading("MA") + state_total(3, "MA") + "\f" + key_heading("NH") +
                    k_concord + city_total(1, "Concord") + "\f" + key_heading("NH") +
                    state_total(1, "NH") + grand_total(1, 4)},
        // 7-line pages: Salem's heading fits on line 6; the state blocks end
        // exactly on line 7.
        KeyCase{"SummarySevenLinePages",
                {"/2", "/L7"},
                key_heading("MA") + k_boston + city_total(2, "Boston") + k_salem + "\f" +
                    key_heading("MA") + k_salem + city_total(1, "Salem") +
                    state_total(3, "MA", true) + "\f" + key_heading("NH") + k_concord +
                    city_total(1, "Concord") + state_total(1, "NH", true) + grand_total(1, 4)},
        // /2S counts 2 lines per group in the room test of a new group:
        // 1 + 5 + 2 > 7, so Salem begins page 2.
        KeyCase{"SummarySevenLinePagesWithS",
                {"/2S", "/L7"},
                key_heading("MA") + k_boston + city_total(2, "Boston") + "\f" +
                    key_heading("MA") + k_salem + city_total(1, "Salem") +
                    state_total(3, "MA", true) + "\f" + key_heading("NH") + k_concord +
                    city_total(1, "Concord") + state_total(1, "NH", true) + grand_total(1, 4)},
        KeyCase{"DetailTwoKeysWithSubtotals", {"/D", "/2S"}, k_two_keys},
        // Without S the groups are still headed but have no subtotals.
        KeyCase{"DetailTwoKeysWithoutSubtotals",
                {"/D", "/2"},
                key_heading("MA") + k_boston + k_salem + "\f" + key_heading("NH") + k_concord +
                    grand_total(1, 4)},
        // /1S then /2: subtotals of the primary key only.
        KeyCase{"DetailPrimarySubtotalsOnly",
                {"/D", "/1S", "/2"},
                key_heading("MA") + k_boston + k_salem + state_total(3, "MA") + "\f" +
                    key_heading("NH") + k_concord + state_total(1, "NH") + grand_total(1, 4)}),
    e2e::case_name);

// /D /1S with the key as the only field: the primary key is the last
// field, so its block has a rule and no blank line.
TEST(KeyLevels, PrimaryKeyAloneInDetailMode) {
  TempDir dir;
  write_database(dir.path(), places({{"MA", "Boston"}, {"MA", "Salem"}, {"NH", "Concord"}}));
  PtyRun run(e2e::in_dir(dir, {"SALES", "/D", "/1S", "STATE"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), start_screen({"STATE"})) << visible(run.screen());
  EXPECT_EQ(run.output(), key_heading("MA") + dashes(25) + "\n2 records have STATE=MA  \n" +
                              "\f" + key_heading("NH") + dashes(25) +
                              "\n1 record  has  STATE=NH  \n" + grand_total(1, 3));
}

// The first heading of a page: the title shares the key's line, joined by
// ", ", unless /N or a title too wide for it puts it on its own line; the
// page number goes on the first heading line only.
struct HeadingCase : e2e::NamedCase<HeadingCase> {
  std::vector<std::string> options;  // before /1 STATE CITY
  std::string message;               // after the field list
  std::string heading;
  std::string rest;                  // the subtotals and the total
};

class FirstHeading : public testing::TestWithParam<HeadingCase> {};

TEST_P(FirstHeading, TitleKeyAndPageNumber) {
  const HeadingCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), places({{"MA", "Boston"}}));
  std::vector<std::string> args = {"SALES"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {"/1", "STATE", "CITY"});
  PtyRun run(e2e::in_dir(dir, args));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), start_screen({"STATE", "CITY"}, true, c.message))
      << visible(run.screen());
  EXPECT_EQ(run.output(), c.heading + c.rest);
}

// 70 characters: with /1 and /# it needs 70 + 4 + 2 + 5 + 18 = 99 columns.
const std::string k_long_title(70, 'T');
const std::string k_too_wide = "Title line too wide, breaking into pieces\n";
const std::string k_boston_rest = "1 record  has  CITY=Boston    \n" + dashes(25) +
                                  "\n1 record  has  STATE=MA  \n\n" + grand_total(1, 1);
// (79 - 10) / 2 = 34 blanks centre "STATE = MA".
const std::string k_key_line = blanks(34) + "STATE = MA\n\n";

INSTANTIATE_TEST_SUITE_P(
    Titles, FirstHeading,
    testing::Values(
        // 17 characters: 31 blanks, then blanks up to column 79 - 6.
        HeadingCase{"TitleSharesTheKeyLine", {"/T", "Sales", "/#"}, "",
                    blanks(31) + "Sales, STATE = MA" + blanks(25) + "page 1\n\n", k_boston_rest},
        HeadingCase{"TitleOnItsOwnLine", {"/T", "Sales", "/N", "/#"}, "",
                    blanks(37) + "Sales" + blanks(31) + "page 1\n\n" + k_key_line,
                    k_boston_rest},
        HeadingCase{"EmptyTitle", {"/T", "", "/#"}, "",
                    blanks(34) + "STATE = MA" + blanks(29) + "page 1\n\n", k_boston_rest},
        // The title reaches column 74, past 79 - 6: the number follows it at once.
        HeadingCase{"TitleTooWide", {"/T", k_long_title, "/#"}, k_too_wide,
                    blanks(4) + k_long_title + "page 1\n\n" + k_key_line, k_boston_rest},
        // Under /O the name and the page number are not counted: 76 fits.
        HeadingCase{"LongTitleSharesUnderO", {"/T", k_long_title, "/#", "/O"}, "",
                    blanks(2) + k_long_title + ", MApage 1\n\n", k_boston_rest},
        // Wider than 20 columns: no blanks before the title; the subtotal
        // lines of 30 and 25 columns take 2 lines each, which fit.
        HeadingCase{"HeadingWiderThanThePage", {"/W20"}, k_too_wide,
                    "Report for database SALES\n\n" + blanks(5) + "STATE = MA\n\n",
                    k_boston_rest}),
    e2e::case_name);

// The value rules in headings and subtotals. NAME is 12 characters and
// CATEGORY# 6; codes 3 and 4 have the descriptions Red and Green (the
// longest description, 12 characters, is that of 12), code 30 none.
struct ValueCase : e2e::NamedCase<ValueCase> {
  std::string option;  // "" or one option word
  std::string report;
};

class ValueRules : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueRules, HeadingsAndSubtotals) {
  TempDir dir;
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"NAME", 12}, {"CATEGORY#", 6}};
  db.records = {{"Smith~John", "3"}, {"Smith~John", "3"}, {"Doe~Jane", "4"}, {"Roe", "30"}};
  db.screen = category_screen({{3, "Red"}, {4, "Green"}, {12, "Out of state"}});
  write_database(dir.path(), db);
  std::vector<std::string> args = {"ITEMS"};
  if (!GetParam().option.empty()) args.push_back(GetParam().option);
  args.insert(args.end(), {"/1", "CATEGORY#", "NAME"});
  PtyRun run(e2e::in_dir(dir, args));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), start_screen({"CATEGORY#", "NAME"})) << visible(run.screen());
  EXPECT_EQ(run.output(), GetParam().report);
}

// The heading shows a description as stored, with no blanks: the lines
// "Report for database ITEMS, CATEGORY = Red" (41), "..., CATEGORY = Green"
// (43) and, for the untranslated 30, "..., CATEGORY = 30" (40).
const std::string k_red = blanks(19) + "Report for database ITEMS, CATEGORY = Red\n\n";
const std::string k_green = blanks(18) + "Report for database ITEMS, CATEGORY = Green\n\n";
const std::string k_thirty = blanks(19) + "Report for database ITEMS, CATEGORY = 30\n\n";

// On subtotal lines a description is padded to the field's 6 characters
// unless /B, but the rule counts the description only: 1 + 14 + 9 + 3 = 27
// for Red, 29 for Green; the untranslated "30" counts 6, or 2 under /B.
INSTANTIATE_TEST_SUITE_P(
    Options, ValueRules,
    testing::Values(
        ValueCase{"Default", "",
                  k_red + "2 records have NAME=John Smith  \n" + dashes(27) +
                      "\n2 records have CATEGORY=Red   \n\n" + "\f" + k_green +
                      "1 record  has  NAME=Jane Doe    \n" + dashes(29) +
                      "\n1 record  has  CATEGORY=Green \n\n" + "\f" + k_thirty +
                      "1 record  has  NAME=Roe         \n" + dashes(30) +
                      "\n1 record  has  CATEGORY=30    \n\n" + grand_total(1, 4)},
        ValueCase{"NoTildeInversion", "/~",
                  k_red + "2 records have NAME=Smith~John  \n" + dashes(27) +
                      "\n2 records have CATEGORY=Red   \n\n" + "\f" + k_green +
                      "1 record  has  NAME=Doe~Jane    \n" + dashes(29) +
                      "\n1 record  has  CATEGORY=Green \n\n" + "\f" + k_thirty +
                      "1 record  has  NAME=Roe         \n" + dashes(30) +
                      "\n1 record  has  CATEGORY=30    \n\n" + grand_total(1, 4)},
        ValueCase{"NoTrailingBlanks", "/B",
                  k_red + "2 records have NAME=John Smith\n" + dashes(27) +
                      "\n2 records have CATEGORY=Red\n\n" + "\f" + k_green +
                      "1 record  has  NAME=Jane Doe\n" + dashes(29) +
                      "\n1 record  has  CATEGORY=Green\n\n" + "\f" + k_thirty +
                      "1 record  has  NAME=Roe\n" + dashes(26) +
                      "\n1 record  has  CATEGORY=30\n\n" + grand_total(1, 4)},
        // /C: no translation; the field keeps its own name as its label.
        ValueCase{"NoTranslation", "/C",
                  blanks(19) + "Report for database ITEMS, CATEGORY# = 3\n\n" +
                      "2 records have NAME=John Smith  \n" + dashes(31) +
                      "\n2 records have CATEGORY#=3     \n\n" + "\f" + blanks(19) +
                      "Report for database ITEMS, CATEGORY# = 4\n\n" +
                      "1 record  has  NAME=Jane Doe    \n" + dashes(31) +
                      "\n1 record  has  CATEGORY#=4     \n\n" + "\f" + blanks(19) +
                      "Report for database ITEMS, CATEGORY# = 30\n\n" +
                      "1 record  has  NAME=Roe         \n" + dashes(31) +
                      "\n1 record  has  CATEGORY#=30    \n\n" + grand_total(1, 4)}),
    e2e::case_name);

}  // namespace
