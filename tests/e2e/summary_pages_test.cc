// Pages of summary reports: console pages of 24 lines with the pause typed
// at the terminal, printer pages (/P, /F, /L), the room test of a subtotal
// block (a line wider than the page counts twice, a block that ends on the
// page's last line has no blank line after it), the endless page of /L0, keys
// run together on a page (/R), galley proof with a margin and page numbers.

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

using report::blanks;
using report::dashes;
using report::equals;
using report::grand_total;
using report::k_sales_title;
using report::places;
using report::start_screen;

constexpr std::string_view k_continue = "Press any key to continue";

std::string erased_continue() { return screens::erased(k_continue); }

// One city per state, so every state gives a city line and a block of rule,
// state line and blank line: 4 lines.
FixtureDatabase six_states() {
  return places({{"AL", "Mobile"}, {"AK", "Juneau"}, {"AZ", "Tucson"}, {"AR", "Conway"},
                 {"CA", "Fresno"}, {"CO", "Boulder"}});
}

std::string state_block(const std::string& state, const std::string& city) {
  std::string c = city + blanks(10 - static_cast<int>(city.size()));
  return "1 record  has  CITY=" + c + " & STATE=" + state + "  \n" + dashes(27) +
         "\n  1 record  has  STATE=" + state + "  \n\n";
}

// Standard output on the terminal: 24-line pages filled with newlines, a
// pause at the page end and another before the grand total, no form feeds.
// Page 1: 2 title lines and 5 states of 4 lines (22), then Boulder's line
// (23); Colorado's block needs 3 more, so one newline fills the page.
TEST(ConsolePages, PauseAtThePageEndAndBeforeTheTotal) {
  TempDir dir;
  write_database(dir.path(), six_states());
  RunOptions o = e2e::in_dir(dir, {"SALES", "STATE", "CITY"});
  o.output_to = OutputTo::terminal;
  PtyRun run(o);

  const std::string page1 = start_screen({"STATE", "CITY"}, false) + k_sales_title +
                            state_block("AL", "Mobile") + state_block("AK", "Juneau") +
                            state_block("AZ", "Tucson") + state_block("AR", "Conway") +
                            state_block("CA", "Fresno") +
                            "1 record  has  CITY=Boulder    & STATE=CO  \n" + "\n" +
                            std::string(k_continue);
  // The screen is read while the program waits for the key: once the key is
  // typed, page 2 may already be on it.
  ASSERT_TRUE(run.wait_for(k_continue)) << visible(run.screen());
  EXPECT_EQ(run.screen(), page1);
  ASSERT_TRUE(run.wait_for_raw_mode());
  run.type("x");
  const std::string page2 = k_sales_title + dashes(27) + "\n  1 record  has  STATE=CO  \n\n" +
                            std::string(k_continue);
  ASSERT_TRUE(run.press(k_continue, "\r")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), page1 + erased_continue() + page2 + erased_continue() +
                              equals(55) + "\n\n" +
                              "There are a total of 6 matching records in the database\n");
  EXPECT_TRUE(run.mode_restored());
  EXPECT_EQ(run.unread_input(), "");
}

// Control-C at the page-end pause ends the run; the report so far stays.
TEST(ConsolePages, ControlCAtThePauseAborts) {
  TempDir dir;
  write_database(dir.path(), six_states());
  RunOptions o = e2e::in_dir(dir, {"SALES", "STATE", "CITY"});
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.press(k_continue, "\x03")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_TRUE(run.screen().ends_with(std::string(k_continue) + std::string(screens::k_control_c)))
      << visible(run.screen());
  EXPECT_TRUE(run.mode_restored());
}

// Page ends of 8-line pages: page 1 holds the title, Mobile's line, the
// Alabama block and Juneau's line (7); the Alaska block needs 3.
struct PageEndCase : e2e::NamedCase<PageEndCase> {
  std::vector<std::string> options;
  OutputTo output;
  std::string page_end;  // what ends page 1
  std::string ending;    // after page 2's lines
};

class PageEnd : public testing::TestWithParam<PageEndCase> {};

TEST_P(PageEnd, EndsEachPageAndTheReport) {
  const PageEndCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), places({{"AL", "Mobile"}, {"AK", "Juneau"}}));
  std::vector<std::string> args = {"SALES"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {"STATE", "CITY"});
  RunOptions o = e2e::in_dir(dir, args);
  o.output_to = c.output;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  const bool to_file = c.output == OutputTo::file;
  const std::string report = k_sales_title + state_block("AL", "Mobile") +
                             "1 record  has  CITY=Juneau     & STATE=AK  \n" + c.page_end +
                             k_sales_title + dashes(27) + "\n  1 record  has  STATE=AK  \n\n" +
                             c.ending;
  if (to_file) {
    EXPECT_EQ(run.screen(), start_screen({"STATE", "CITY"}));
    EXPECT_EQ(run.output(), report);
  } else {
    EXPECT_EQ(run.screen(), start_screen({"STATE", "CITY"}, false) + report)
        << visible(run.screen());
  }
}

const std::string k_two_total = equals(55) + "\n\nThere are a total of 2 matching records in the database\n";

INSTANTIATE_TEST_SUITE_P(
    Options, PageEnd,
    testing::Values(
        // /P on the terminal: printer pages, no pause anywhere.
        PageEndCase{"PrinterOnTheTerminal", {"/P", "/L8"}, OutputTo::terminal, "\f",
                    k_two_total + "\f"},
        // /S: no total and no pause, but the last form feed.
        PageEndCase{"PrinterWithoutTotal", {"/P", "/L8", "/S"}, OutputTo::terminal, "\f", "\f"},
        PageEndCase{"FileDefault", {"/L8"}, OutputTo::file, "\f", k_two_total + "\f"},
        // /F: the page is filled with newlines; no form feed at all.
        PageEndCase{"FileWithoutFormFeeds", {"/L8", "/F"}, OutputTo::file, "\n", k_two_total},
        PageEndCase{"FileWithoutTotal", {"/L8", "/S"}, OutputTo::file, "\f", "\f"}),
    e2e::case_name);

// The room test of subtotal blocks, with STATE and CITY of 20 characters:
// the city line is 69 columns and the state line 43. Under /W40 each takes 2
// lines, and so does the state's rule. A block that ends exactly on the last
// line of the page gets no blank line, and no new page is begun before it.
struct RoomCase : e2e::NamedCase<RoomCase> {
  std::string width;  // the /W option
  std::string length;  // the /L option
  std::string report;
};

class SubtotalRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(SubtotalRoom, PageBreaks) {
  TempDir dir;
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"STATE", 20}, {"CITY", 20}};
  db.records = {{"MA", "Boston"}, {"MA", "Salem"}, {"NH", "Concord"}};
  write_database(dir.path(), db);
  std::string out;
  {
    PtyRun run(e2e::in_dir(
        dir, {"SALES", GetParam().width, GetParam().length, "STATE", "CITY"}));
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(run.screen(), start_screen({"STATE", "CITY"}));
    out = run.output();
  }
  EXPECT_EQ(out, GetParam().report);
}

std::string city_line(int count, const std::string& city, const std::string& state) {
  return std::string(count == 1 ? "1 record  has  " : "2 records have ") + "CITY=" + city +
         blanks(20 - static_cast<int>(city.size())) + " & STATE=" + state + blanks(18) + "\n";
}

std::string state_lines(int count, const std::string& state) {
  return dashes(43) + "\n  " + (count == 1 ? "1 record  has  " : "2 records have ") + "STATE=" +
         state + blanks(18) + "\n";
}

// (40 - 25) / 2 = 7 blanks centre the title in 40 columns.
const std::string k_title40 = blanks(7) + "Report for database SALES\n\n";
const std::string k_boston = city_line(1, "Boston", "MA");
const std::string k_salem = city_line(1, "Salem", "MA");
const std::string k_concord = city_line(1, "Concord", "NH");
const std::string k_ma = state_lines(2, "MA");
const std::string k_nh = state_lines(1, "NH");
const std::string k_total3 = grand_total(1, 3);

INSTANTIATE_TEST_SUITE_P(
    Pages, SubtotalRoom,
    testing::Values(
        // 2 + 2 + 2 lines, then Massachusetts' block of 2 + 2 + 1 fills the
        // page; Concord's 2 lines begin page 2.
        RoomCase{"WideLinesFillThePage", "/W40", "/L11",
                 k_title40 + k_boston + k_salem + k_ma + "\n" + "\f" + k_title40 + k_concord +
                     k_nh + "\n" + k_total3},
        // 6 + 4 = 10: the block ends on the last line, without its blank.
        RoomCase{"WideLinesExactFit", "/W40", "/L10",
                 k_title40 + k_boston + k_salem + k_ma + "\f" + k_title40 + k_concord + k_nh +
                     "\n" + k_total3},
        // 6 + 4 = 10 > 9: the block moves to page 2 whole; page 2 has 7
        // lines after it, Concord fills it to 9 and New Hampshire moves on.
        RoomCase{"WideLinesBlockMoves", "/W40", "/L9",
                 k_title40 + k_boston + k_salem + "\f" + k_title40 + k_ma + "\n" + k_concord +
                     "\f" + k_title40 + k_nh + "\n" + k_total3},
        // At 79 columns every line is one line: 4 + 2 = 6 is an exact fit.
        RoomCase{"NarrowLinesExactFit", "/W79", "/L6",
                 k_sales_title + k_boston + k_salem + k_ma + "\f" + k_sales_title + k_concord +
                     k_nh + "\n" + k_total3}),
    e2e::case_name);

// STATE as the primary key and CITY: Boston twice and Salem in
// Massachusetts, Concord in New Hampshire.
FixtureDatabase keyed_places() {
  return places({{"MA", "Boston"}, {"MA", "Boston"}, {"MA", "Salem"}, {"NH", "Concord"}});
}

std::string run_to_file(const TempDir& dir, std::vector<std::string> args) {
  PtyRun run(e2e::in_dir(dir, std::move(args)));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.screen(), start_screen({"STATE", "CITY"})) << visible(run.screen());
  return run.output();
}

// /L0: one endless page. The title and page number are written once; the
// next key gets two blank lines and its key line; no form feed but the last.
TEST(EndlessPage, KeysFollowEachOtherAfterTwoBlankLines) {
  TempDir dir;
  write_database(dir.path(), keyed_places());
  std::string out = run_to_file(dir, {"SALES", "/L0", "/#", "/1", "STATE", "CITY"});
  // 37 characters of heading: (79 - 37) / 2 = 21 blanks before, and the
  // page number ends at column 79.
  EXPECT_EQ(out, blanks(21) + "Report for database SALES, STATE = MA" + blanks(15) +
                     "page 1\n\n"
                     "2 records have CITY=Boston    \n"
                     "1 record  has  CITY=Salem     \n" +
                     dashes(25) +
                     "\n"
                     "3 records have STATE=MA  \n"
                     "\n"
                     "\n\n" +
                     blanks(34) + "STATE = NH\n\n" +
                     "1 record  has  CITY=Concord   \n" + dashes(25) +
                     "\n"
                     "1 record  has  STATE=NH  \n"
                     "\n" +
                     grand_total(1, 4));
}

// /R: a new key stays on the page when lines used + title lines (2 for a
// given title) + 2 is at most the page length. Page 1 has 7 lines when
// New Hampshire begins: 7 + 2 + 2 = 11.
struct RunTogetherCase : e2e::NamedCase<RunTogetherCase> {
  std::string length;
  std::string report;
};

class RunTogether : public testing::TestWithParam<RunTogetherCase> {};

TEST_P(RunTogether, FitTest) {
  TempDir dir;
  write_database(dir.path(),
                 places({{"MA", "Boston"}, {"MA", "Salem"}, {"NH", "Concord"}}));
  EXPECT_EQ(run_to_file(dir, {"SALES", "/T", "Sales", "/1", "/R", GetParam().length, "STATE",
                              "CITY"}),
            GetParam().report);
}

// "Sales, STATE = MA" is 17 characters: 31 blanks centre it.
const std::string k_ma_page = blanks(31) + "Sales, STATE = MA\n\n" +
                              "1 record  has  CITY=Boston    \n"
                              "1 record  has  CITY=Salem     \n" +
                              dashes(25) + "\n2 records have STATE=MA  \n\n";
const std::string k_nh_rest = "1 record  has  CITY=Concord   \n" + dashes(25) +
                              "\n1 record  has  STATE=NH  \n\n" + grand_total(1, 3);

INSTANTIATE_TEST_SUITE_P(
    Lengths, RunTogether,
    testing::Values(
        // The key line ends the page at line 11, so Concord's line, which
        // closes the group, opens page 2 with the title and the key again.
        RunTogetherCase{"ExactSumStays", "/L11",
                        k_ma_page + "\n\n" + blanks(34) + "STATE = NH\n\n" + "\f" + blanks(31) +
                            "Sales, STATE = NH\n\n" + k_nh_rest},
        RunTogetherCase{"OneMoreLeaves", "/L10",
                        k_ma_page + "\f" + blanks(31) + "Sales, STATE = NH\n\n" + k_nh_rest}),
    e2e::case_name);

// Galley proof with a margin of 5 and page numbers: odd pages have the
// margin on every line that is not blank and the number at the right; even
// pages have no margin and the number at the left edge of the title line.
TEST(GalleyProof, MarginAndPageNumberAlternate) {
  TempDir dir;
  write_database(dir.path(), places({{"MA", "Boston"}, {"NH", "Concord"}, {"VT", "Rutland"}}));
  std::string out = run_to_file(dir, {"SALES", "/G", "/M5", "/#", "/1", "STATE", "CITY"});
  auto odd = [](const std::string& state, const std::string& city, int page) {
    return blanks(26) + "Report for database SALES, STATE = " + state + blanks(15) + "page " +
           std::to_string(page) + "\n\n" + blanks(5) + "1 record  has  CITY=" + city +
           blanks(10 - static_cast<int>(city.size())) + "\n" + blanks(5) + dashes(25) + "\n" +
           blanks(5) + "1 record  has  STATE=" + state + "  \n\n";
  };
  // The number first, then 21 - 6 blanks: the heading keeps its centred column.
  const std::string even = "page 2" + blanks(15) + "Report for database SALES, STATE = NH\n\n" +
                           "1 record  has  CITY=Concord   \n" + dashes(25) +
                           "\n1 record  has  STATE=NH  \n\n";
  EXPECT_EQ(out, odd("MA", "Boston", 1) + "\f" + even + "\f" + odd("VT", "Rutland", 3) +
                     grand_total(1, 3, 5));
}

// With no title and no primary key a page heading writes nothing, so until
// the first line every selected record begins a page, records that repeat
// the one before included: under /G the count of them decides the margin of
// every line after (page 2 even, none; page 3 odd, 5 blanks).
TEST(GalleyProof, EveryRecordBeforeTheFirstLineBeginsAPage) {
  for (int repeats : {2, 3}) {
    SCOPED_TRACE(repeats);
    TempDir dir;
    std::vector<std::vector<std::string>> records(static_cast<size_t>(repeats), {"MA", "Boston"});
    records.push_back({"NH", "Concord"});
    write_database(dir.path(), places(records));
    const std::string out = run_to_file(dir, {"SALES", "/T", "", "/G", "/M5", "STATE", "CITY"});
    const int margin = repeats % 2 == 0 ? 0 : 5;
    const std::string n = std::to_string(repeats);
    EXPECT_EQ(out, blanks(margin) + n + " records have CITY=Boston     & STATE=MA  \n" +
                       blanks(margin) + dashes(27) + "\n" + blanks(margin) + "  " + n +
                       " records have STATE=MA  \n\n" + blanks(margin) +
                       "1 record  has  CITY=Concord    & STATE=NH  \n" + blanks(margin) +
                       dashes(27) + "\n" + blanks(margin) + "  1 record  has  STATE=NH  \n\n" +
                       grand_total(1, repeats + 1, margin));
  }
}

}  // namespace
