// Sorted reports: --sort orders the entries that pass the key test by the
// report fields' values before the scan. On a database sorted by another
// field the groups come whole, letters compare folded unless /U ("_" after
// the letters), equal records keep their index order, "#" criteria count
// index positions (a deleted entry included), records that fail the record
// test still update LAST, exports come sorted too, and a record that cannot
// be read ends the run before any report line.

#include <unistd.h>

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

using report::blanks;
using report::grand_total;
using report::start_screen;

// NAME 8, CITY 8, sorted by NAME; a deleted entry at index position 3, so
// that Clark is at position 4 and Gray at 8 (8 entries: counts 1 digit wide).
FixtureDatabase people() {
  FixtureDatabase db;
  db.name = "PEOPLE";
  db.fields = {{"NAME", 8}, {"CITY", 8}};
  db.records = {{"Adams", "Paris"}, {"Baker", "Oslo"},  {"Clark", "paris"}, {"Dixon", "Oslo"},
                {"Evans", "_none"}, {"Fox", "Oslo"},    {"Gray", "Rome"}};
  db.sort_field = 0;
  db.entries = {report::entry(1), report::entry(2), report::entry(3, true), report::entry(3),
                report::entry(4), report::entry(5), report::entry(6), report::entry(7)};
  return db;
}

const std::string k_title = blanks(26) + "Report for database PEOPLE\n\n";

std::string city(int count, const std::string& name) {
  std::string padded = name + blanks(8 - static_cast<int>(name.size()));
  return std::to_string(count) + (count == 1 ? " record  has  " : " records have ") + "CITY=" +
         padded + "\n";
}

struct SortCase : e2e::NamedCase<SortCase> {
  std::vector<std::string> args;
  std::string criteria;
  std::string output;
};

class Sorted : public testing::TestWithParam<SortCase> {};

TEST_P(Sorted, ReportInTheOrderOfTheValues) {
  const SortCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), people());
  RunOptions o = e2e::in_dir(dir, c.args);
  o.input_from = InputFrom::text;
  o.input = c.criteria;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.output(), c.output) << visible(run.output());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sorted,
    testing::Values(
        // paris joins Paris and, read last, gives the group its LAST.
        SortCase{"GroupsWhole",
                 {"PEOPLE", "CITY", "--sort"},
                 "",
                 k_title + city(3, "Oslo") + city(2, "paris") + city(1, "Rome") +
                     city(1, "_none") + grand_total(1, 7)},
        SortCase{"CaseSensitive",
                 {"PEOPLE", "--sort", "/U", "CITY"},
                 "",
                 k_title + city(3, "Oslo") + city(1, "Paris") + city(1, "Rome") +
                     city(1, "_none") + city(1, "paris") + grand_total(1, 7)},
        // Positions count the index: entries 5 to 8 are Dixon, Evans, Fox
        // and Gray.
        SortCase{"PositionsOfTheIndex",
                 {"PEOPLE", "CITY", "--sort"},
                 "#>4\n",
                 k_title + city(2, "Oslo") + city(1, "Rome") + city(1, "_none") +
                     grand_total(1, 4)},
        // Clark fails the record test but still closes the group with its
        // value.
        SortCase{"NotSelectedStillUpdatesLast",
                 {"PEOPLE", "CITY", "--sort"},
                 "NAME!=\"Clark\"\n",
                 k_title + city(3, "Oslo") + city(1, "paris") + city(1, "Rome") +
                     city(1, "_none") + grand_total(1, 6)},
        // Equal values keep their index order: Paris (Adams) before paris
        // (Clark), the same value when letters are folded.
        SortCase{"EqualRecordsInIndexOrder",
                 {"PEOPLE", "CITY", "CITY", "/D", "/1", "/L0", "/B", "--sort"},
                 "",
                 blanks(20) + "Report for database PEOPLE, CITY = Oslo\n\n"
                              "  Oslo\n  Oslo\n  Oslo\n\n\n" +
                     blanks(33) + "CITY = Paris\n\n  Paris\n  paris\n\n\n" + blanks(34) +
                     "CITY = Rome\n\n  Rome\n\n\n" + blanks(33) + "CITY = _none\n\n  _none\n" +
                     grand_total(1, 7)},
        SortCase{"Export",
                 {"PEOPLE", "--csv", "--sort", "CITY", "NAME"},
                 "NAME>\"A\"\n",
                 "CITY,NAME\nOslo,Baker\nOslo,Dixon\nOslo,Fox\nparis,Clark\nRome,Gray\n"
                 "_none,Evans\n"}),
    e2e::case_name);

// A record cut short by the end of the data file takes the rest of its bytes
// from the record read before it in index order (Fox's), not from the one
// before it in the sorted order (Clark's): Gray's city reads "Ro" + "lo".
TEST(Sorted, ShortRecordKeepsTheTailOfTheIndexOrder) {
  TempDir dir;
  write_database(dir.path(), people());
  ASSERT_EQ(truncate(dir.file("PEOPLE.DTA").c_str(), 6 * 17 + 10), 0);
  PtyRun run(e2e::in_dir(dir, {"PEOPLE", "CITY", "--sort"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  EXPECT_EQ(run.output(), k_title + city(3, "Oslo") + city(2, "paris") + city(1, "Rolo") +
                              city(1, "_none") + grand_total(1, 7))
      << visible(run.output());
}

// The records are all read before the first report line: one that cannot be
// read ends the run with nothing written.
TEST(Sorted, ReadErrorBeforeAnyLine) {
  TempDir dir;
  FixtureDatabase db = people();
  db.entries.push_back(report::entry(99));
  write_database(dir.path(), db);
  PtyRun run(e2e::in_dir(dir, {"PEOPLE", "CITY", "--sort"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.screen(), start_screen({"CITY"}) +
                              "Error reading database data file: Unknown error\n")
      << visible(run.screen());
}

}  // namespace
