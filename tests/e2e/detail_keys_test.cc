// Detail reports (/D) with field headings, keys and subtotals, compared
// whole: centred labels over several line groups with a margin, the
// secondary heading with and without the key's name, keys with and without
// subtotals, a subtotal block that needs a new page, key changes seen on
// records that are not selected, and labels and titles given on the command
// line and in an argument file.

#include <gtest/gtest.h>

#include "detail_report_support.h"
#include "named_case.h"

namespace {

using detail_e2e::Staff;
using detail_e2e::cell;
using detail_e2e::centred;
using detail_e2e::centred_with_page;
using detail_e2e::expect_report;
using detail_e2e::k_title;
using detail_e2e::run_report;
using report::blanks;
using report::dashes;
using report::equals;
using report::grand_total;
using report::start_screen;

std::string name_line(const std::string& name) { return "  " + cell(name, 10) + "\n"; }

// Under /H the first detail field has indent 0 and the others 1. NAME ends
// the first line group; PHONE, labelled with 12 characters, shows the first
// 8 of them; CATEGORY#, 8 wide, centres its 3-character label with 2 blanks
// before and 3 after. The slot is 18 wide (1 + 8 + 1 + 8); all label lines
// come before the underlines, and every line, the title's too, begins with
// the margin of 3.
TEST(DetailHeadings, CentredLabelsOverSeveralLineGroupsWithAMargin) {
  const auto r = run_report(
      {{"Ops", "", "Ames", "", "555-0101", "1"}, {"Ops", "", "Bell", "", "555-0102", "7"}},
      {"/D", "/H", "/M3", "NAME", "/N", "PHONE/Phone number", "CATEGORY#/Job"});
  const std::string m = blanks(3);
  expect_report(r,
                centred(k_title, 3) +                          //
                    m + cell("   NAME", 18) + "\n" +           // 3 + 4 + 3, filled to 18
                    m + " Phone nu" + "   Job   " + "\n" +     //
                    m + cell(equals(10), 18) + "\n" +  //
                    m + " ========" + " ========" + "\n" +     //
                    m + cell("Ames", 10) + "\n" +              //
                    m + " 555-0101 " + cell("Clerk", 8) + "\n" +
                    m + cell("Bell", 10) + "\n" +  //
                    m + " 555-0102 " + cell("7", 8) + "\n" + grand_total(1, 2, 3),
                start_screen({"NAME", "PHONE", "CATEGORY#"}));
}

// /2: DEPT opens pages, TEAM gets a heading line of its own after the page
// heading and at each change; the TEAM value keeps its trailing blank.
// Under /O both show the value alone.
TEST(DetailKeys, SecondaryHeadingsWithAndWithoutTheKeyName) {
  const std::vector<Staff> people = {{"Ops", "Red", "Ames"},
                                     {"Ops", "Red", "Bell"},
                                     {"Ops", "Blue", "Cole"},
                                     {"Sales", "Red", "Dunn"}};
  {
    SCOPED_TRACE("with the key names");
    const auto r = run_report(people, {"/D", "/2", "DEPT", "TEAM", "NAME"});
    expect_report(r,
                  centred(k_title + ", DEPT = Ops") + "TEAM = Red \n" + name_line("Ames") +
                      name_line("Bell") + "TEAM = Blue\n" + name_line("Cole") + "\f" +
                      centred(k_title + ", DEPT = Sales") + "TEAM = Red \n" + name_line("Dunn") +
                      grand_total(1, 4),
                  start_screen({"DEPT", "TEAM", "NAME"}));
  }
  {
    SCOPED_TRACE("under /O");
    const auto r = run_report(people, {"/D", "/2", "/O", "DEPT", "TEAM", "NAME"});
    expect_report(r,
                  centred(k_title + ", Ops") + "Red \n" + name_line("Ames") + name_line("Bell") +
                      "Blue\n" + name_line("Cole") + "\f" + centred(k_title + ", Sales") +
                      "Red \n" + name_line("Dunn") + grand_total(1, 4),
                  start_screen({"DEPT", "TEAM", "NAME"}));
  }
}

// /1 without S: a new page for every DEPT, and never a subtotal line.
TEST(DetailKeys, PrimaryKeyWithoutSubtotalsStillOpensPages) {
  const auto r = run_report({{"Ops", "", "Ames"}, {"Ops", "", "Bell"}, {"Sales", "", "Cole"}},
                            {"/D", "/1", "DEPT", "NAME"});
  expect_report(r,
                centred(k_title + ", DEPT = Ops") + name_line("Ames") + name_line("Bell") + "\f" +
                    centred(k_title + ", DEPT = Sales") + name_line("Cole") + grand_total(1, 3),
                start_screen({"DEPT", "NAME"}));
}

// /1S then /2: subtotals for DEPT only. The TEAM groups close silently, and
// the DEPT counts are those of the whole department.
TEST(DetailKeys, SubtotalsOfThePrimaryKeyOnly) {
  const auto r = run_report({{"Ops", "Red", "Ames"},
                             {"Ops", "Blue", "Bell"},
                             {"Ops", "Blue", "Cole"},
                             {"Sales", "Red", "Dunn"}},
                            {"/D", "/1S", "/2", "DEPT", "TEAM", "NAME"});
  // "3 records have DEPT=Ops  ": 1 + 14 + 5 + 5 = 25 columns, and its rule.
  expect_report(r,
                centred(k_title + ", DEPT = Ops") + "TEAM = Red \n" + name_line("Ames") +
                    "TEAM = Blue\n" + name_line("Bell") + name_line("Cole") + "--" + dashes(23) +
                    "\n" + "3 records have DEPT=Ops  \n" + "\n" + "\f" +
                    centred(k_title + ", DEPT = Sales") + "TEAM = Red \n" + name_line("Dunn") +
                    "--" + dashes(23) + "\n" + "1 record  has  DEPT=Sales\n" + "\n" +
                    grand_total(1, 4),
                start_screen({"DEPT", "TEAM", "NAME"}));
}

// /2S: subtotals of both keys, the secondary level indented by 2 and its
// rule opened by two blanks, each block followed by a blank line; at a DEPT
// change the TEAM subtotal comes first.
TEST(DetailKeys, SubtotalsOfBothKeys) {
  const auto r = run_report({{"Ops", "Red", "Ames"},
                             {"Ops", "Red", "Bell"},
                             {"Ops", "Blue", "Cole"},
                             {"Sales", "Red", "Dunn"}},
                            {"/D", "/2S", "DEPT", "TEAM", "NAME"});
  // TEAM lines: 2 + 15 + 5 + 4 = 26 columns; DEPT lines 25.
  const std::string team_rule = "  " + dashes(24) + "\n";
  const std::string dept_rule = "--" + dashes(23) + "\n";
  expect_report(r,
                centred(k_title + ", DEPT = Ops") + "TEAM = Red \n" + name_line("Ames") +
                    name_line("Bell") + team_rule + "  2 records have TEAM=Red \n\n" +
                    "TEAM = Blue\n" + name_line("Cole") + team_rule +
                    "  1 record  has  TEAM=Blue\n\n" + dept_rule + "3 records have DEPT=Ops  \n\n" +
                    "\f" + centred(k_title + ", DEPT = Sales") + "TEAM = Red \n" +
                    name_line("Dunn") + team_rule + "  1 record  has  TEAM=Red \n\n" + dept_rule +
                    "1 record  has  DEPT=Sales\n\n" + grand_total(1, 4),
                start_screen({"DEPT", "TEAM", "NAME"}));
}

// Pages of 7 lines with page numbers. The TEAM=Red block (3 lines) does not
// fit after line 6: page 2 repeats the DEPT heading and the TEAM heading of
// the group being closed before the block. Dunn's heading and line do not
// fit after it (1 + 6 + 1 > 7): page 3. At the end the TEAM=Blue block ends
// exactly on line 7, and the DEPT block, at level 0, gets page 4 with the
// DEPT heading alone.
TEST(DetailKeys, SubtotalBlockPastThePageEndRepeatsBothHeadings) {
  const auto r = run_report({{"Ops", "Red", "Ames"},
                             {"Ops", "Red", "Bell"},
                             {"Ops", "Red", "Cole"},
                             {"Ops", "Blue", "Dunn"}},
                            {"/D", "/2S", "/L7", "/#", "DEPT", "TEAM", "NAME"});
  const std::string heading = k_title + ", DEPT = Ops";
  expect_report(r,
                centred_with_page(heading, 1) + "TEAM = Red \n" + name_line("Ames") +
                    name_line("Bell") + name_line("Cole") +  //
                    "\f" + centred_with_page(heading, 2) + "TEAM = Red \n" + "  " + dashes(24) +
                    "\n" + "  3 records have TEAM=Red \n\n" +  //
                    "\f" + centred_with_page(heading, 3) + "TEAM = Blue\n" + name_line("Dunn") +
                    "  " + dashes(24) + "\n" + "  1 record  has  TEAM=Blue\n\n" +  //
                    "\f" + centred_with_page(heading, 4) + "--" + dashes(23) + "\n" +
                    "4 records have DEPT=Ops  \n\n" + grand_total(1, 4),
                start_screen({"DEPT", "TEAM", "NAME"}));
}

// Criteria NAME!="X" pass every index entry; the records named X fail only
// on their data, yet they carry the key change. The next selected record
// opens the page and the TEAM heading that the change called for.
struct UnselectedChange : e2e::NamedCase<UnselectedChange> {
  std::vector<Staff> people;
  std::string report;
};

class KeyChangeOnUnselectedRecord : public testing::TestWithParam<UnselectedChange> {};

TEST_P(KeyChangeOnUnselectedRecord, NextSelectedRecordTakesTheHeading) {
  const auto r = run_report(GetParam().people, {"/D", "/2", "DEPT", "TEAM", "NAME"},
                            "NAME!=\"X\"\n");
  expect_report(r, GetParam().report, start_screen({"DEPT", "TEAM", "NAME"}));
}

INSTANTIATE_TEST_SUITE_P(
    DetailKeys, KeyChangeOnUnselectedRecord,
    testing::Values(
        UnselectedChange{"PrimaryKey",
                         {{"Ops", "Red", "Ames"},
                          {"Sales", "Blue", "X"},
                          {"Sales", "Blue", "Bell"}},
                         centred(k_title + ", DEPT = Ops") + "TEAM = Red \n" + name_line("Ames") +
                             "\f" + centred(k_title + ", DEPT = Sales") + "TEAM = Blue\n" +
                             name_line("Bell") + grand_total(1, 2)},
        UnselectedChange{"SecondaryKey",
                         {{"Ops", "Red", "Ames"}, {"Ops", "Blue", "X"}, {"Ops", "Blue", "Bell"}},
                         centred(k_title + ", DEPT = Ops") + "TEAM = Red \n" + name_line("Ames") +
                             "TEAM = Blue\n" + name_line("Bell") + grand_total(1, 2)}),
    e2e::case_name);

// Labels typed as NAME/Label and as TOWN/ followed by a word, a key label
// shown in the page heading, and a title typed right after /T. NAME's
// 3-letter label on 10 columns has 3 blanks before and 4 after; TOWN's 9
// letters on 15 have 3 on each side.
TEST(DetailLabels, GivenOnTheCommandLine) {
  const auto r = run_report({{"Ops", "", "Ames", "Boston"}, {"Ops", "", "Bell", "Chicago"}},
                            {"/D", "/H", "/1", "/TStaff list", "DEPT/Department", "NAME/Who",
                             "TOWN/", "Home town"});
  expect_report(r,
                centred("Staff list, Department = Ops") +          //
                    "   Who    " + " " + "   Home town   " + "\n" +  //
                    equals(10) + " " + equals(15) + "\n" +
                    cell("Ames", 10) + " " + cell("Boston", 15) + "\n" +  //
                    cell("Bell", 10) + " " + cell("Chicago", 15) + "\n" + grand_total(1, 2),
                start_screen({"DEPT", "NAME", "TOWN"}));
}

// The same from an argument file: labels in quotes (two blanks inside kept),
// a one-word label without them, and /T with the title in quotes.
TEST(DetailLabels, GivenInAnArgumentFile) {
  const std::string file =
      "/D /H /1\n"
      "DEPT/\"Unit\"  NAME/\"Full  name\" TOWN/Town\n"
      "/T\"Staff list\"\n";
  const auto r = run_report({{"Ops", "", "Ames", "Boston"}, {"Ops", "", "Bell", "Chicago"}},
                            {"!staff.arg"}, "", {{"staff.arg", file}});
  expect_report(r,
                centred("Staff list, Unit = Ops") +                //
                    "Full  name" + " " + "     Town      " + "\n" +  //
                    equals(10) + " " + equals(15) + "\n" +
                    cell("Ames", 10) + " " + cell("Boston", 15) + "\n" +  //
                    cell("Bell", 10) + " " + cell("Chicago", 15) + "\n" + grand_total(1, 2),
                start_screen({"DEPT", "NAME", "TOWN"}, true, "",
                             "Opening command argument input file: staff.arg\n"));
}

}  // namespace
