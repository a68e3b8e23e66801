// Detail reports (/D) compared whole, byte for byte: records one and several
// across the page, line groups and the lines that are never written, field
// separators with and without trailing blanks, CATEGORY# values on detail
// lines, the planned across-slots, and records too wide for their slot or
// for the page. Headings, keys and subtotals are in detail_keys_test.cc.

#include <gtest/gtest.h>

#include "detail_report_support.h"
#include "named_case.h"

namespace {

using detail_e2e::Staff;
using detail_e2e::cell;
using detail_e2e::centred;
using detail_e2e::expect_report;
using detail_e2e::k_title;
using detail_e2e::run_report;
using report::blanks;
using report::equals;
using report::grand_total;
using report::start_screen;

// NAME and TOWN with their default indent of 2: a detail slot of
// 2 + 10 + 2 + 15 = 29 columns.
std::string name_town(const std::string& name, const std::string& town) {
  return "  " + cell(name, 10) + "  " + cell(town, 15);
}

TEST(DetailReport, OneAcrossWritesEachRecordAsItComes) {
  const auto r = run_report({{"Ops", "Red", "Ames", "Boston"},
                             {"Ops", "Red", "Bell", "Chicago"},
                             {"Sales", "Blue", "Cole", ""}},
                            {"/D", "NAME", "TOWN"});
  expect_report(r,
                centred(k_title) +                      //
                    name_town("Ames", "Boston") + "\n" +  //
                    name_town("Bell", "Chicago") + "\n" +
                    name_town("Cole", "") + "\n" +  // trailing blanks kept
                    grand_total(1, 3),
                start_screen({"NAME", "TOWN"}));
}

// Three across, a NAME slot of 12 columns: gap (79 - 36) / 2 = 21, slots at
// columns 0, 33 and 66. Seven records of one department fill two lines; the
// seventh waits alone until the key change writes it, and the last record
// of the report is written at the end.
TEST(DetailReport, ThreeAcrossWritesAfterEveryThirdRecordAndFlushesTheRest) {
  std::vector<Staff> people;
  for (const char* name : {"Ames", "Bell", "Cole", "Dunn", "Egan", "Ford", "Gray"})
    people.push_back({"Ops", "", name});
  people.push_back({"Sales", "", "Hale"});
  const auto r = run_report(people, {"/D", "/1", "/A3", "DEPT", "NAME"});
  expect_report(r,
                centred(k_title + ", DEPT = Ops") +
                    cell("  Ames", 33) + cell("  Bell", 33) + "  " + cell("Cole", 10) + "\n" +
                    cell("  Dunn", 33) + cell("  Egan", 33) + "  " + cell("Ford", 10) + "\n" +
                    cell("  Gray", 33) + "\n" +  // slot 0 only, padded to the next slot
                    "\f" + centred(k_title + ", DEPT = Sales") +  //
                    cell("  Hale", 33) + "\n" +                   //
                    grand_total(1, 8),
                start_screen({"DEPT", "NAME"}));
}

// Two line groups (/N after NAME) on pages of 7 lines. A record whose TOWN
// is blank writes its NAME line only, and the blank line is not counted:
// the third record still fits on the first page (5 + 2 = 7 lines), the
// fourth does not.
TEST(DetailReport, BlankLineGroupIsNeitherWrittenNorCounted) {
  const auto r = run_report({{"Ops", "", "Ames", "Boston"},
                             {"Ops", "", "Bell", ""},
                             {"Ops", "", "Cole", "Derry"},
                             {"Ops", "", "Dunn", "Essex"}},
                            {"/D", "/L7", "NAME", "/N", "TOWN"});
  auto name = [](const std::string& n) { return "  " + cell(n, 10) + "\n"; };
  auto town = [](const std::string& t) { return "  " + cell(t, 15) + "\n"; };
  expect_report(r,
                centred(k_title) + name("Ames") + town("Boston") + name("Bell") + name("Cole") +
                    town("Derry") + "\f" + centred(k_title) + name("Dunn") + town("Essex") +
                    grand_total(1, 4),
                start_screen({"NAME", "TOWN"}));
}

// Two across with two line groups: slot width 17, gap 45, slots at 0 and 62.
// The TOWN line of the first two records is blank in both slots and is not
// written; a partly filled set written at the end keeps its padding to the
// next slot.
TEST(DetailReport, LineGroupBlankInEverySlotIsSkippedAcross) {
  const auto r = run_report(
      {{"Ops", "", "Ames", ""}, {"Ops", "", "Bell", ""}, {"Ops", "", "Cole", "Derry"}},
      {"/D", "/A2", "NAME", "/N", "TOWN"});
  expect_report(r,
                centred(k_title) + cell("  Ames", 62) + "  " + cell("Bell", 10) + "\n" +
                    cell("  Cole", 62) + "\n" + cell("  Derry", 62) + "\n" + grand_total(1, 3),
                start_screen({"NAME", "TOWN"}));
}

// /E; after NAME puts a semicolon after its value: after its trailing
// blanks, or right after the text under /B. /E on the last field is
// overruled by the line end.
struct SeparatorCase : e2e::NamedCase<SeparatorCase> {
  std::vector<std::string> args;
  std::string lines;
};

class Separators : public testing::TestWithParam<SeparatorCase> {};

TEST_P(Separators, FollowTheValue) {
  const auto r = run_report({{"Ops", "", "Ames", "Boston"}, {"Ops", "", "", "Chicago"}},
                            GetParam().args);
  expect_report(r, centred(k_title) + GetParam().lines + grand_total(1, 2),
                start_screen({"NAME", "TOWN"}));
}

INSTANTIATE_TEST_SUITE_P(
    Detail, Separators,
    testing::Values(
        SeparatorCase{"AfterTheTrailingBlanks",
                      {"/D", "NAME", "/E;", "TOWN", "/E,"},
                      "  " + cell("Ames", 10) + ";  " + cell("Boston", 15) + "\n" + "  " +
                          blanks(10) + ";  " + cell("Chicago", 15) + "\n"},
        SeparatorCase{"RightAfterTheTextUnderB",
                      {"/D", "/B", "NAME", "/E;", "TOWN", "/E,"},
                      "  Ames;  Boston\n"
                      "  ;  Chicago\n"}),
    e2e::case_name);

// CATEGORY# between NAME and TOWN. Translated, it is 8 columns wide (the
// widest description, Engineer): a shorter description is padded to 8, and
// so is a code without one (7, and blank which reads as 0), so that TOWN
// stays in its column. Under /B nothing is padded; under /C the stored codes
// show in the field's own 2 columns.
struct CategoryCase : e2e::NamedCase<CategoryCase> {
  std::vector<std::string> args;
  std::string lines;
};

class CategoryValues : public testing::TestWithParam<CategoryCase> {};

TEST_P(CategoryValues, OnDetailLines) {
  const auto r = run_report({{"Ops", "", "Ames", "Boston", "", "1"},
                             {"Ops", "", "Bell", "Chicago", "", "7"},
                             {"Ops", "", "Cole", "Derry", "", "2"},
                             {"Ops", "", "Dunn", "Essex", "", ""}},
                            GetParam().args);
  expect_report(r, centred(k_title) + GetParam().lines + grand_total(1, 4),
                start_screen({"NAME", "CATEGORY#", "TOWN"}));
}

std::string with_category(const std::string& name, const std::string& category,
                          const std::string& town, size_t width) {
  return "  " + cell(name, 10) + "  " + cell(category, width) + "  " + cell(town, 15) + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Detail, CategoryValues,
    testing::Values(
        CategoryCase{"PaddedToTheWidestDescription",
                     {"/D", "NAME", "CATEGORY#", "TOWN"},
                     with_category("Ames", "Clerk", "Boston", 8) +
                         with_category("Bell", "7", "Chicago", 8) +
                         with_category("Cole", "Engineer", "Derry", 8) +
                         with_category("Dunn", "", "Essex", 8)},
        CategoryCase{"UnpaddedUnderB",
                     {"/D", "/B", "NAME", "CATEGORY#", "TOWN"},
                     "  Ames  Clerk  Boston\n"
                     "  Bell  7  Chicago\n"
                     "  Cole  Engineer  Derry\n"
                     "  Dunn    Essex\n"},
        CategoryCase{"UntranslatedUnderC",
                     {"/D", "/C", "NAME", "CATEGORY#", "TOWN"},
                     with_category("Ames", "1", "Boston", 2) +
                         with_category("Bell", "7", "Chicago", 2) +
                         with_category("Cole", "2", "Derry", 2) +
                         with_category("Dunn", "", "Essex", 2)}),
    e2e::case_name);

// Page width 79, NAME (10) and TOWN (15) with indent 2 on one line, /A2:
// slot width 29, gap 21, slots at columns 0 and 50, the second ending at 79.
// A middle slot is padded to the next slot's column; the last slot keeps
// only its values' own trailing blanks.
TEST(DetailReport, TwoAcrossSlotsStartAtColumns0And50) {
  const std::vector<Staff> people = {
      {"Ops", "", "Ames", "Boston"}, {"Ops", "", "Bell", "Chicago"}, {"Ops", "", "Cole", "Derry"}};
  {
    SCOPED_TRACE("values with their trailing blanks");
    const auto r = run_report(people, {"/D", "/A2", "NAME", "TOWN"});
    const std::string first = cell(name_town("Ames", "Boston"), 50) + name_town("Bell", "Chicago");
    ASSERT_EQ(first.size(), 79u);
    expect_report(r,
                  centred(k_title) + first + "\n" + cell(name_town("Cole", "Derry"), 50) + "\n" +
                      grand_total(1, 3),
                  start_screen({"NAME", "TOWN"}));
  }
  {
    SCOPED_TRACE("under /B");
    const auto r = run_report(people, {"/D", "/B", "/A2", "NAME", "TOWN"});
    expect_report(r,
                  centred(k_title) + cell("  Ames  Boston", 50) + "  Bell  Chicago\n" +
                      cell("  Cole  Derry", 50) + "\n" + grand_total(1, 3),
                  start_screen({"NAME", "TOWN"}));
  }
}

TEST(DetailReport, ThreeSuchSlotsDoNotFit) {
  const auto r = run_report({{"Ops", "", "Ames", "Boston"}}, {"/D", "/A3", "NAME", "TOWN"});
  EXPECT_EQ(r.status, ExitStatus::code(1));
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.screen, std::string(screens::k_banner) + std::string(screens::k_printer_defaults) +
                          "Page is not wide enough, short by 8 chars, aborting\n")
      << visible(r.screen);
}

// The same slots under /H, with the indents given: the labels, centred in
// their fields, and the underlines stand over both slots, the gap between.
TEST(DetailReport, FieldHeadingsRepeatOverEverySlot) {
  const auto r = run_report({{"Ops", "", "Ames", "Boston"}, {"Ops", "", "Bell", "Chicago"}},
                            {"/D", "/H", "/A2", "NAME", "/I2", "TOWN", "/I2"});
  const std::string labels = "     NAME     " + cell("     TOWN", 15);  // 2+3+4+3, 2+5+4+6
  const std::string rule = "  " + equals(10) + "  " + equals(15);
  expect_report(r,
                centred(k_title) + labels + blanks(21) + labels + "\n" + rule + blanks(21) + rule +
                    "\n" + cell(name_town("Ames", "Boston"), 50) + name_town("Bell", "Chicago") +
                    "\n" + grand_total(1, 2),
                start_screen({"NAME", "TOWN"}));
}

// A separator makes a record's text 30 columns in a slot of 29 on a page of
// 58 (two slots, no gap): nothing is cut or overwritten, the second record
// starts right after the first, and the line of 60 columns is written whole.
TEST(DetailReport, TextPastTheSlotAndThePageIsWrittenWhole) {
  const auto r = run_report(
      {{"Ops", "", "Ames", "Boston"}, {"Ops", "", "Bell", "Chicago"}, {"Ops", "", "Cole", "Derry"}},
      {"/D", "/W58", "/A2", "NAME", "/E|", "TOWN"});
  auto slot = [](const std::string& name, const std::string& town) {
    return "  " + cell(name, 10) + "|  " + cell(town, 15);
  };
  expect_report(r,
                centred(k_title, 0, 58) + slot("Ames", "Boston") + slot("Bell", "Chicago") + "\n" +
                    slot("Cole", "Derry") + "\n" + grand_total(1, 3),
                start_screen({"NAME", "TOWN"}));
}

}  // namespace
