// Record selection in whole runs: criteria from a file or typed at the
// terminal (line mode, echo, an empty line ends them), the lines that end the
// input, invalid lines reported while the valid ones still select, position
// criteria counting deleted entries, the index-level test that spares the
// data file, records that fail the record-level test still closing a group,
// Control-C while criteria are typed, and a standard input that cannot be read.

#include <cstdio>
#include <optional>

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

using report::blanks;
using report::dashes;
using report::grand_total;
using report::k_criteria_prompt;
using report::start_screen;

// NAME 10, CITY 12 (record length 23), five records, one index entry each.
FixtureDatabase people() {
  FixtureDatabase db;
  db.name = "PEOPLE";
  db.fields = {{"NAME", 10}, {"CITY", 12}};
  db.records = {{"Adams", "Boston"},    {"Baker", "Chicago"}, {"Smith", "Boston"},
                {"Smithson", "Denver"}, {"Smythe", "Chicago"}};
  return db;
}

const std::vector<std::string> k_people_args = {"PEOPLE", "/D", "/B", "NAME", "CITY"};

// The detail report "PEOPLE /D /B NAME CITY" of the given records (1-based):
// "Report for database PEOPLE" is 26 wide, (79 - 26) / 2 = 26 blanks before
// it; each record one line, both fields indented 2, trailing blanks cut; the
// index has 5 entries, so the counts are 1 digit wide.
std::string people_report(const std::vector<int>& selected) {
  const FixtureDatabase db = people();
  std::string out;
  if (!selected.empty()) out = blanks(26) + "Report for database PEOPLE\n\n";
  for (int r : selected) {
    const auto& rec = db.records[static_cast<size_t>(r - 1)];
    out += "  " + rec[0] + "  " + rec[1] + "\n";
  }
  return out + grand_total(1, static_cast<long>(selected.size()));
}

const std::string k_people_start = start_screen({"NAME", "CITY"});

FixtureEntry entry(int record_number, bool deleted = false,
                   std::optional<std::string> keys = std::nullopt) {
  return FixtureEntry{record_number, deleted, std::move(keys)};
}

// Criteria from standard input redirected from a file.
struct CriteriaCase : e2e::NamedCase<CriteriaCase> {
  std::string criteria;       // the bytes of standard input
  std::vector<int> selected;  // records in the report
  std::string messages;       // the terminal after the prompt
};

class CriteriaFromAFile : public testing::TestWithParam<CriteriaCase> {};

TEST_P(CriteriaFromAFile, SelectTheRecordsOfTheValidLines) {
  const CriteriaCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), people());
  RunOptions o = e2e::in_dir(dir, k_people_args);
  o.input_from = InputFrom::text;
  o.input = c.criteria;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.output(), people_report(c.selected)) << visible(run.output());
  EXPECT_EQ(run.screen(), k_people_start + c.messages) << visible(run.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CriteriaFromAFile,
    testing::Values(
        CriteriaCase{"EmptyInputSelectsAll", "", {1, 2, 3, 4, 5}, ""},
        CriteriaCase{"EmptyFirstLineSelectsAll", "\nNAME=\"Adams\"\n", {1, 2, 3, 4, 5}, ""},
        CriteriaCase{"OneField", "CITY=\"Boston\"\n", {1, 3}, ""},
        // "=" matches the beginning of the field, letters folded without /U;
        // Smythe ties Smith on its key characters and fails on its record.
        CriteriaCase{"PrefixAnyCase", "name=\"SMITH\"\n", {3, 4}, ""},
        // Baker fits both lines and comes once.
        CriteriaCase{"TwoAlternatives", "NAME=\"Baker\"\nCITY=\"Chicago\"\n", {2, 5}, ""},
        CriteriaCase{"AllOfALine", "NAME=\"Sm\" & CITY!=\"Boston\"\n", {4, 5}, ""},
        CriteriaCase{"EmptyLineEnds", "CITY=\"Denver\"\n\nNAME=\"Adams\"\n", {4}, ""},
        CriteriaCase{"EndEnds", "CITY=\"Denver\"\nEND\nNAME=\"Adams\"\n", {4}, ""},
        CriteriaCase{"LowerCaseEndIsACriterion", "end\nCITY=\"Denver\"\n", {4},
                     "Invalid criterion: end\n"},
        CriteriaCase{"DosLineEnds", "NAME=\"Adams\"\r\nCITY=\"Denver\"\r\nEND\r\nNAME=\"Baker\"\r\n",
                     {1, 4}, ""},
        CriteriaCase{"ControlZEnds", "NAME=\"Adams\"\n\x1a" "NAME=\"Baker\"\n", {1}, ""},
        CriteriaCase{"LastLineWithoutLineEnd", "CITY=\"Denver\"", {4}, ""},
        // Every invalid line is reported whole, a name that fits no field
        // first (as typed); the first invalid criterion ends a line, so the
        // later ones give no message.
        CriteriaCase{"InvalidLinesReported",
                     "NAME =\"Adams\"\n"
                     "Zip=\"02134\"\n"
                     "CITY=\"Denver\"\n"
                     "NAME!\"Baker\"\n"
                     "NAME=\"Baker\" &\n"
                     "CITY=Boston\n"
                     "NAME=\"\"\n"
                     "NAME=\"Smythe\"   \n"
                     "XYZ=\"1\" & QQ=\"2\"\n"
                     "NAME=\"Adams\" & QQ=\"2\"\n"
                     "   \n",
                     {4, 5},
                     "Invalid criterion: NAME =\"Adams\"\n"
                     "Zip does not match a field's name in the database\n"
                     "Invalid criterion: Zip=\"02134\"\n"
                     "Invalid criterion: NAME!\"Baker\"\n"
                     "Invalid criterion: NAME=\"Baker\" &\n"
                     "Invalid criterion: CITY=Boston\n"
                     "Invalid criterion: NAME=\"\"\n"
                     "XYZ does not match a field's name in the database\n"
                     "Invalid criterion: XYZ=\"1\" & QQ=\"2\"\n"
                     "QQ does not match a field's name in the database\n"
                     "Invalid criterion: NAME=\"Adams\" & QQ=\"2\"\n"
                     "Invalid criterion:    \n"}),
    e2e::case_name);

// A selection file named on the shell's command line ("<SLCTFILE"), DOS line
// ends. NAME>"B" compares one character, so Baker (equal there) fails it.
TEST(Criteria, FromASelectionFile) {
  TempDir dir;
  write_database(dir.path(), people());
  write_file(dir.file("SLCTFILE"), "CITY=\"Chicago\" & NAME>\"B\"\r\nNAME<\"B\"\r\n");
  RunOptions o = e2e::in_dir(dir, k_people_args);
  o.input_from = InputFrom::file;
  o.input = dir.file("SLCTFILE");
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.output(), people_report({1, 5})) << visible(run.output());
  EXPECT_EQ(run.screen(), k_people_start);
}

// Types one line of criteria and waits for its echo (the terminal is in line
// mode: Enter arrives as a line end and is echoed as one).
bool type_line(PtyRun& run, const std::string& line) {
  run.type(line + "\r");
  return run.wait_for(line + "\n");
}

// Criteria typed at the terminal: the prompt, each line echoed as typed, an
// invalid one answered as soon as it is read, the report after the empty line.
TEST(TypedCriteria, EchoedAndEndedByAnEmptyLine) {
  TempDir dir;
  write_database(dir.path(), people());
  RunOptions o = e2e::in_dir(dir, k_people_args);
  o.input_from = InputFrom::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for(k_criteria_prompt)) << visible(run.screen());
  ASSERT_TRUE(type_line(run, "CITY=\"Boston\"")) << visible(run.screen());
  ASSERT_TRUE(type_line(run, "NAME \"Baker\"")) << visible(run.screen());
  ASSERT_TRUE(run.wait_for("Invalid criterion: NAME \"Baker\"\n")) << visible(run.screen());
  ASSERT_TRUE(type_line(run, "NAME=\"Smithson\"")) << visible(run.screen());
  run.type("\r");
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.output(), people_report({1, 3, 4})) << visible(run.output());
  EXPECT_EQ(run.screen(), k_people_start +
                              "CITY=\"Boston\"\n"
                              "NAME \"Baker\"\n"
                              "Invalid criterion: NAME \"Baker\"\n"
                              "NAME=\"Smithson\"\n"
                              "\n")
      << visible(run.screen());
  EXPECT_TRUE(run.mode_restored());
  EXPECT_EQ(run.unread_input(), "");
}

// With the report on the terminal too, it follows the typed criteria on the
// screen; 24-line pages pause before the grand total, and no form feed ends it.
TEST(TypedCriteria, ReportFollowsOnTheTerminal) {
  TempDir dir;
  write_database(dir.path(), people());
  RunOptions o = e2e::in_dir(dir, k_people_args);
  o.input_from = InputFrom::terminal;
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for(k_criteria_prompt)) << visible(run.screen());
  ASSERT_TRUE(type_line(run, "NAME=\"Adams\"")) << visible(run.screen());
  run.type("\r");
  const std::string pause = "Press any key to continue";
  ASSERT_TRUE(run.press(pause, " ")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.screen(), start_screen({"NAME", "CITY"}, false) +
                              "NAME=\"Adams\"\n"
                              "\n" +
                              blanks(26) + "Report for database PEOPLE\n\n" +
                              "  Adams  Boston\n" + pause + "\r" + blanks(25) + "\r" +
                              std::string(55, '=') + "\n\n" +
                              "There are a total of 1 matching records in the database\n")
      << visible(run.screen());
  EXPECT_TRUE(run.mode_restored());
}

// Control-C while a line is typed is the break: its message, status 1, no
// report, the terminal as it was. The terminal echoes the Control-C as "^C";
// that echo and the message may reach the screen in either order. The line
// typed before is an invalid one, so that its message shows it was read and
// the break finds the program waiting for the next line.
TEST(TypedCriteria, ControlCIsTheBreak) {
  TempDir dir;
  write_database(dir.path(), people());
  RunOptions o = e2e::in_dir(dir, k_people_args);
  o.input_from = InputFrom::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for(k_criteria_prompt)) << visible(run.screen());
  ASSERT_TRUE(type_line(run, "CITY=Boston")) << visible(run.screen());
  ASSERT_TRUE(run.wait_for("Invalid criterion: CITY=Boston\n")) << visible(run.screen());
  run.type("CITY=\"Bo");
  ASSERT_TRUE(run.wait_for("CITY=\"Bo"));
  run.type("\x03");
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1)) << visible(run.screen());
  std::string screen = run.screen();
  const std::string typed =
      k_people_start + "CITY=Boston\nInvalid criterion: CITY=Boston\nCITY=\"Bo";
  ASSERT_TRUE(screen.starts_with(typed)) << visible(screen);
  std::string rest = screen.substr(typed.size());
  if (size_t echo = rest.find("^C"); echo != std::string::npos) rest.erase(echo, 2);
  EXPECT_EQ(rest, screens::k_break) << visible(screen);
  EXPECT_EQ(run.output(), "");
  EXPECT_TRUE(run.mode_restored());
}

// Control-C right after a line is typed, in one stroke, a few hundred times:
// every run must end with status 1 at once.
// The terminal throws its unread input away on Control-C; when the signal
// comes after the wait for input has seen the typed line and before the line
// is read, a blocking read would wait for a line that is gone. Many runs, so
// that the signal falls in that gap now and then.
TEST(TypedCriteria, ControlCRightAfterALineEndsTheRunAtOnce) {
  TempDir dir;
  write_database(dir.path(), people());
  int hung = 0;
  for (int i = 0; i < 300; ++i) {
    RunOptions o = e2e::in_dir(dir, k_people_args);
    o.input_from = InputFrom::terminal;
    o.timeout = std::chrono::milliseconds(500);
    PtyRun run(o);
    ASSERT_TRUE(run.wait_for(k_criteria_prompt)) << visible(run.screen());
    run.type("CITY=\"Boston\"\r\x03");
    if (run.wait_exit() != ExitStatus::code(1)) ++hung;
  }
  EXPECT_EQ(hung, 0) << "runs that did not end at the break, of 300";
}

// A standard input that cannot be read is an error, not the end of the input.
TEST(Criteria, StandardInputThatIsADirectory) {
  TempDir dir;
  write_database(dir.path(), people());
  RunOptions o = e2e::in_dir(dir, k_people_args);
  o.input_from = InputFrom::file;
  o.input = dir.path();
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_people_start + "Error reading selection criteria: Is a directory\n");
  EXPECT_EQ(run.output(), "");
}

// "#" is the entry's position in the index, deleted entries included: with
// entries 10, 15 and 50 deleted, #>20 & #<100 keeps positions 21 to 99 but
// 50. Entry p names record p, whose DECADE is p / 10, so the summary by
// DECADE counts the selected positions of each ten. 110 entries: counts 3
// digits wide. "Report for database SERIES" is 26 wide: 26 blanks.
TEST(PositionCriteria, TwentyOneToNinetyNineWithDeletedEntriesCounted) {
  TempDir dir;
  FixtureDatabase db;
  db.name = "SERIES";
  db.fields = {{"DECADE", 2}, {"NUMBER", 3}};
  for (int p = 1; p <= 110; ++p) {
    char decade[8], number[8];
    snprintf(decade, sizeof decade, "%02d", p / 10);
    snprintf(number, sizeof number, "%03d", p);
    db.records.push_back({decade, number});
    db.entries.push_back(entry(p, p == 10 || p == 15 || p == 50));
  }
  write_database(dir.path(), db);
  RunOptions o = e2e::in_dir(dir, {"SERIES", "DECADE"});
  o.input_from = InputFrom::text;
  o.input = "#>20 & #<100\n";
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.screen(), start_screen({"DECADE"}));
  EXPECT_EQ(run.output(), blanks(26) + "Report for database SERIES\n\n" +
                              "  9 records have DECADE=02\n"
                              " 10 records have DECADE=03\n"
                              " 10 records have DECADE=04\n"
                              "  9 records have DECADE=05\n"
                              " 10 records have DECADE=06\n"
                              " 10 records have DECADE=07\n"
                              " 10 records have DECADE=08\n"
                              " 10 records have DECADE=09\n" +
                              grand_total(3, 78))
      << visible(run.output());
}

// An entry whose keys fail the criteria is never followed to its record:
// here it names record 500 of a file of 5. With keys that pass, the record
// must be read, the read gives nothing, and the run ends with the error after
// what was written before it (the heading and Smith's line).
struct FarEntry : e2e::NamedCase<FarEntry> {
  std::string keys;  // NAME's and CITY's two key characters
  ExitStatus status;
  std::string output;
  std::string error;
};

class EntryPastTheDataFile : public testing::TestWithParam<FarEntry> {};

TEST_P(EntryPastTheDataFile, IsReadOnlyWhenItsKeysPass) {
  TempDir dir;
  FixtureDatabase db = people();
  db.entries = {entry(1), entry(2), entry(3), entry(500, false, GetParam().keys), entry(4),
                entry(5)};
  write_database(dir.path(), db);
  RunOptions o = e2e::in_dir(dir, k_people_args);
  o.input_from = InputFrom::text;
  o.input = "NAME=\"Smith\"\n";
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), GetParam().status) << visible(run.screen());
  EXPECT_EQ(run.output(), GetParam().output) << visible(run.output());
  EXPECT_EQ(run.screen(), k_people_start + GetParam().error) << visible(run.screen());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EntryPastTheDataFile,
    testing::Values(
        FarEntry{"KeysFail", "JoBo", ExitStatus::code(0),
                 blanks(26) + "Report for database PEOPLE\n\n" + "  Smith  Boston\n" +
                     "  Smithson  Denver\n" + grand_total(1, 2),
                 ""},
        FarEntry{"KeysPass", "SmBo", ExitStatus::code(1),
                 blanks(26) + "Report for database PEOPLE\n\n" + "  Smith  Boston\n",
                 "Error reading database data file: Unknown error\n"}),
    e2e::case_name);

// NAME="Smith": Smythe passes the index-level test (keys "Sm") and fails on
// its record; Jones fails on its keys and is never read. The CLUB database,
// one entry per record, 7 entries: counts 1 digit wide.
FixtureDatabase club(std::vector<std::vector<std::string>> records) {
  FixtureDatabase db;
  db.name = "CLUB";
  db.fields = {{"NAME", 10}, {"CITY", 12}};
  db.records = std::move(records);
  return db;
}

// Summary by CITY: Smythe's Chicago closes the Boston group although Smythe
// is not selected, so the Boston records after it are a group of their own;
// Jones's Chicago, never read, changes nothing.
TEST(RejectedRecords, FailingTheRecordTestStillCloseAGroup) {
  TempDir dir;
  write_database(dir.path(), club({{"Smith", "Boston"},
                                   {"Smithson", "Boston"},
                                   {"Smith", "Boston"},
                                   {"Smythe", "Chicago"},
                                   {"Smith", "Boston"},
                                   {"Jones", "Chicago"},
                                   {"Smith", "Boston"}}));
  RunOptions o = e2e::in_dir(dir, {"CLUB", "/B", "CITY"});
  o.input_from = InputFrom::text;
  o.input = "NAME=\"Smith\"\n";
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.screen(), start_screen({"CITY"}));
  // "Report for database CLUB" is 24 wide: (79 - 24) / 2 = 27 blanks.
  EXPECT_EQ(run.output(), blanks(27) + "Report for database CLUB\n\n" +
                              "3 records have CITY=Boston\n"
                              "2 records have CITY=Boston\n" +
                              grand_total(1, 5))
      << visible(run.output());
}

// Detail report with CITY as primary key and its subtotals: the Boston block
// is closed when Smythe's Chicago is read; the selected Chicago record after
// it (no change of its own) opens the Chicago page that the change asked for.
// Heading "Report for database CLUB, CITY = Boston" is 39 wide: 20 blanks;
// with Chicago 40 wide: 19 blanks. Subtotal lines "2 records have
// CITY=Boston" are 26 wide, so is their rule ("--" and 24 '-').
TEST(RejectedRecords, TheNextSelectedRecordTakesTheKeyChange) {
  TempDir dir;
  write_database(dir.path(), club({{"Smith", "Boston"},
                                   {"Smithson", "Boston"},
                                   {"Smythe", "Chicago"},
                                   {"Smith", "Chicago"},
                                   {"Jones", "Denver"},
                                   {"Smithers", "Chicago"}}));
  RunOptions o = e2e::in_dir(dir, {"CLUB", "/1S", "/D", "/B", "CITY", "NAME"});
  o.input_from = InputFrom::text;
  o.input = "NAME=\"Smith\"\n";
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.screen(), start_screen({"CITY", "NAME"}));
  EXPECT_EQ(run.output(), blanks(20) + "Report for database CLUB, CITY = Boston\n\n" +
                              "  Smith\n"
                              "  Smithson\n" +
                              "--" + dashes(24) + "\n" +
                              "2 records have CITY=Boston\n"
                              "\n"
                              "\f" +
                              blanks(19) + "Report for database CLUB, CITY = Chicago\n\n" +
                              "  Smith\n"
                              "  Smithers\n" +
                              "--" + dashes(25) + "\n" +
                              "2 records have CITY=Chicago\n"
                              "\n" +
                              grand_total(1, 4))
      << visible(run.output());
}

}  // namespace
