// The related database: under every primary-key heading, the fields of the
// related record whose key field equals the heading's key. Whole reports byte
// for byte (the block's margin, indents, separators and closing empty line;
// question marks for a missing record; the related CATEGORY# translation; the
// value rules), the record chosen (deleted entries skipped, the first in index
// order, keys compared whole and case-sensitively), the continuation heading
// inside a subtotal block, and the messages of the related words and of the
// key check.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "named_case.h"

namespace {

using e2e::in_dir;

const std::string k_start =
    std::string(screens::k_banner) + std::string(screens::k_printer_defaults);
const std::string k_criteria_prompt =
    "Reading in record selection criteria, a blank line ends console input:\n";
// The screen after the related words of a report on CUSTNO (key) and ITEM.
const std::string k_key_lines =
    "Number of key fields = 2\nkey #1 is CUSTNO\nkey #2 is ITEM\n" + k_criteria_prompt;

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The grand total of a report over an index of fewer than 10 entries (so the
// counts are one digit wide), with the final form feed.
std::string grand_total(int matched, int margin = 0) {
  return blanks(margin) + std::string(55, '=') + "\n\n" + blanks(margin) +
         "There are a total of " + std::to_string(matched) +
         " matching records in the database\n\f";
}

// The heading line of a page: "Report for database SALES, CUSTNO = " and a
// key of 4 characters make 40 characters, centred in 79 by 19 blanks.
std::string heading(const std::string& key, int margin = 0) {
  return blanks(margin + 19) + "Report for database SALES, CUSTNO = " + key + "\n\n";
}

FixtureDatabase sales(std::vector<std::vector<std::string>> records) {
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"CUSTNO", 4}, {"ITEM", 8}};
  db.records = std::move(records);
  return db;
}

// The key field is not the first field, so that a deleted entry (first key
// character "/") still holds the key's two characters.
FixtureDatabase customers(std::vector<std::vector<std::string>> records,
                          std::vector<FixtureEntry> entries = {}) {
  FixtureDatabase db;
  db.name = "CUSTOMER";
  db.fields = {{"NAME", 6}, {"CUSTNO", 4}, {"CITY", 10}, {"PHONE", 8}};
  db.records = std::move(records);
  db.entries = std::move(entries);
  return db;
}

FixtureDatabase categorised_customers(std::vector<std::vector<std::string>> records) {
  FixtureDatabase db;
  db.name = "CUSTOMER";
  db.fields = {{"NAME", 6}, {"CUSTNO", 4}, {"CATEGORY#", 6}};
  db.records = std::move(records);
  db.screen = category_screen({{0, "None"}, {3, "Blue"}});
  return db;
}

FixtureEntry entry(int record_number, bool deleted = false) {
  FixtureEntry e;
  e.record_number = record_number;
  e.deleted = deleted;
  return e;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two customers, two pages: each heading is followed by the customer's city
// (ending its line) and phone, and by the closing empty line. C002's entry
// comes first in the related index and shares C001's first two characters.
TEST(Related, CityAndPhoneUnderEveryHeading) {
  TempDir dir;
  write_database(dir.path(), sales({{"C001", "Lamp"}, {"C001", "Desk"}, {"C002", "Chair"}}));
  write_database(dir.path(), customers({{"Bob", "C002", "Salem", "555-0202"},
                                        {"Ann", "C001", "Boston", "555-0101"}}));
  PtyRun run(in_dir(dir, {"SALES", "/1", "/D", "CUSTNO", "ITEM", "@CUSTOMER", "@CITY", "@/N",
                          "@PHONE"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.output(), heading("C001") +
                              "Boston    \n"
                              "555-0101\n"
                              "\n"
                              "  Lamp    \n"
                              "  Desk    \n"
                              "\f" +
                              heading("C002") +
                              "Salem     \n"
                              "555-0202\n"
                              "\n"
                              "  Chair   \n" +
                              grand_total(3));
  EXPECT_EQ(run.screen(), k_start +
                              "relational field #1 is CITY\n"
                              "relational field #2 is PHONE\n" +
                              k_key_lines);
}

// One primary record, key C01a, item Lamp, under /1 /D: one page whose
// heading is followed by the related block, then the detail line and the
// grand total.
struct BlockCase : e2e::NamedCase<BlockCase> {
  std::vector<std::string> options;  // before the report fields
  std::vector<std::string> related;  // the related words
  FixtureDatabase database;          // the related database
  std::string block;                 // the related block under the heading
  std::string screen;                // between the printer message and k_key_lines
  int margin = 0;
  bool blanks_dropped = false;       // /B: the detail value loses its blanks
};

class RelatedBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(RelatedBlock, WholeReport) {
  const BlockCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), sales({{"C01a", "Lamp"}}));
  write_database(dir.path(), c.database);
  const std::vector<std::string> args =
      concat(concat(concat({"SALES"}, c.options), {"/1", "/D", "CUSTNO", "ITEM"}), c.related);
  PtyRun run(in_dir(dir, args));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  const std::string detail = blanks(c.margin) + (c.blanks_dropped ? "  Lamp\n" : "  Lamp    \n");
  EXPECT_EQ(run.output(), heading("C01a", c.margin) + c.block + detail + grand_total(1, c.margin));
  EXPECT_EQ(run.screen(), k_start + c.screen + k_key_lines);
}

const std::string k_city = "relational field #1 is CITY\n";
const std::string k_category = "relational field #1 is CATEGORY#\n";
const std::vector<std::string> k_ann = {"Ann", "C01a", "Boston", "555-0101"};
const std::vector<std::string> k_bob = {"Bob", "C002", "Salem", "555-0202"};

INSTANTIATE_TEST_SUITE_P(
    Cases, RelatedBlock,
    testing::Values(
        // No record: one "?" per byte of each field.
        BlockCase{"MissingRecordShowsQuestionMarks", {}, {"@CUSTOMER", "@CITY", "@/N", "@PHONE"},
                  customers({k_bob}), "??????????\n????????\n\n",
                  k_city + "relational field #2 is PHONE\n"},
        // The question marks of a missing record are no category code: they
        // are not read as code 0 ("None").
        BlockCase{"MissingRecordCategoryIsNotTranslated", {}, {"@CUSTOMER", "@CATEGORY#"},
                  categorised_customers({{"Bob", "C002", "3"}}), "??????\n\n", k_category},
        // /C turns off the primary database's translation only; the
        // description is padded to the related field's length.
        BlockCase{"CategoryTranslatedAlsoUnderC", {"/C"}, {"@CUSTOMER", "@CAT"},
                  categorised_customers({{"Ann", "C01a", "3"}}), "Blue  \n\n", k_category},
        BlockCase{"CategoryUnpaddedUnderB", {"/B"}, {"@CUSTOMER", "@CAT"},
                  categorised_customers({{"Ann", "C01a", "3"}}), "Blue\n\n", k_category, 0, true},
        // The margin opens each field, also the one that continues the line;
        // the closing empty line carries none.
        BlockCase{"TwoFieldsOnOneLineEachOpenedByTheMargin", {"/M3"},
                  {"@CUSTOMER", "@CITY", "@/E;", "@PHONE", "@/I2"}, customers({k_ann}),
                  "   Boston    ;     555-0101\n\n", k_city + "relational field #2 is PHONE\n", 3},
        BlockCase{"DeletedMatchingEntrySkipped", {}, {"@CUSTOMER", "@CITY"},
                  customers({{"Old", "C01a", "Oldtown"}, k_ann}, {entry(1, true), entry(2)}),
                  "Boston    \n\n", k_city},
        BlockCase{"FirstOfTwoRecordsInIndexOrderWins", {}, {"@CUSTOMER", "@CITY"},
                  customers({{"Cy", "C01a", "Salem"}, k_ann}, {entry(2), entry(1)}),
                  "Boston    \n\n", k_city},
        BlockCase{"KeySharingTwoCharactersIsPassedOver", {}, {"@CUSTOMER", "@CITY"},
                  customers({{"Cy", "C01b", "Salem"}, {"Di", "C0", "Lowell"}, k_ann}),
                  "Boston    \n\n", k_city},
        // Keys are compared with their letter case, in the two index
        // characters and in the record, whatever /U says.
        BlockCase{"KeysDifferingInCaseNeverMatch", {}, {"@CUSTOMER", "@CITY"},
                  customers({{"Cy", "c01a", "Salem"}, {"Di", "C01A", "Lowell"}}),
                  "??????????\n\n", k_city},
        BlockCase{"KeysDifferingInCaseNeverMatchUnderU", {"/U"}, {"@CUSTOMER", "@CITY"},
                  customers({{"Cy", "c01a", "Salem"}, {"Di", "C01A", "Lowell"}}),
                  "??????????\n\n", k_city},
        // Related values follow /~ and /B like every other value.
        BlockCase{"TildeInvertedByDefault", {}, {"@CUSTOMER", "@CITY"},
                  customers({{"Ann", "C01a", "Salem~New"}}), "New Salem \n\n", k_city},
        BlockCase{"TildeKeptUnderTilde", {"/~"}, {"@CUSTOMER", "@CITY"},
                  customers({{"Ann", "C01a", "Salem~New"}}), "Salem~New \n\n", k_city},
        BlockCase{"TrailingBlanksDroppedUnderB", {"/B"}, {"@CUSTOMER", "@CITY", "@/N", "@PHONE"},
                  customers({{"Ann", "C01a", "Salem~New", "555"}}), "New Salem\n555\n\n",
                  k_city + "relational field #2 is PHONE\n", 0, true},
        // Option words that go wrong are reported and ignored.
        BlockCase{"OptionBeforeAnyFieldIgnored", {}, {"@CUSTOMER", "@/I2", "@CITY"},
                  customers({k_ann}), "Boston    \n\n",
                  "Option must follow lookup field, @/I2 ignored\n" + k_city},
        BlockCase{"InvalidOptionIgnored", {}, {"@CUSTOMER", "@CITY", "@/X"}, customers({k_ann}),
                  "Boston    \n\n", "Invalid option: @/X\n" + k_city},
        // The files are found whatever the letter case of the name typed.
        BlockCase{"NameTypedInLowerCase", {}, {"@customer", "@city"}, customers({k_ann}),
                  "Boston    \n\n", k_city}),
    e2e::case_name);

// A page break inside the subtotal block of C001: the continuation heading
// shows C001 and C001's related record, although the record that ended the
// group (C002) is already read.
TEST(Related, ContinuationInsideASubtotalBlockShowsTheFinishedGroupsRecord) {
  TempDir dir;
  write_database(dir.path(), sales({{"C001", "Lamp"}, {"C002", "Desk"}}));
  write_database(dir.path(), customers({{"Ann", "C001", "Boston"}, {"Bob", "C002", "Salem"}}));
  PtyRun run(in_dir(dir, {"SALES", "/1", "/L6", "CUSTNO", "ITEM", "@CUSTOMER", "@CITY"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  // Each heading takes 4 lines and the ITEM subtotal 1, so the CUSTNO block
  // (rule, subtotal, blank line) never fits after it on a page of 6 lines.
  const std::string rule = "--" + std::string(24, '-') + "\n";
  EXPECT_EQ(run.output(), heading("C001") + "Boston    \n\n" + "1 record  has  ITEM=Lamp    \n" +
                              "\f" + heading("C001") + "Boston    \n\n" + rule +
                              "1 record  has  CUSTNO=C001\n\n" + "\f" + heading("C002") +
                              "Salem     \n\n" + "1 record  has  ITEM=Desk    \n" + "\f" +
                              heading("C002") + "Salem     \n\n" + rule +
                              "1 record  has  CUSTNO=C002\n\n" + grand_total(2));
  EXPECT_EQ(run.screen(), k_start + k_city + k_key_lines);
}

// The related words and the key check that end the run: the message, status
// 1, no report.
struct RejectCase : e2e::NamedCase<RejectCase> {
  std::string related;               // the related database's word
  std::vector<FixtureDatabase> databases;
  std::string errors;                // after the printer message
};

class RelatedRejected : public testing::TestWithParam<RejectCase> {};

TEST_P(RelatedRejected, EndsWithStatus1) {
  const RejectCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), sales({{"C001", "Lamp"}}));
  for (const FixtureDatabase& db : c.databases) write_database(dir.path(), db);
  PtyRun run(in_dir(dir, {"SALES", "/1", "/D", "CUSTNO", "ITEM", c.related, "@CITY"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.screen(), k_start + c.errors);
}

FixtureDatabase with_fields(std::vector<FixtureField> fields) {
  FixtureDatabase db;
  db.name = "CUSTOMER";
  db.fields = std::move(fields);
  db.records = {{"Ann", "C001", "Boston"}};
  return db;
}

FixtureDatabase screen_only() {
  FixtureDatabase db;
  db.name = "CUSTOMER";
  db.screen = {"|  CUSTNO  CITY  |"};
  return db;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelatedRejected,
    testing::Values(
        // The key needs the primary field's whole name; the message shows
        // the related database's name as typed.
        RejectCase{"NoFieldOfTheKeysName", "@Customer",
                   {with_fields({{"NAME", 6}, {"CUSTNOX", 4}, {"CITY", 10}})},
                   "There is no field named CUSTNO in relational database Customer, aborting\n"},
        // The name matches without regard to case; the message shows the
        // related field's name as stored.
        RejectCase{"KeyOfAnotherSize", "@CUSTOMER",
                   {with_fields({{"NAME", 6}, {"custno", 6}, {"CITY", 10}})},
                   "Field custno in relational database is not same size as in "
                   "primary--aborting\n"},
        RejectCase{"NoDefinitionFile", "@CUSTOMER", {},
                   "Error on open of database definition file: : No such file or directory\n"
                   "Invalid relational database: CUSTOMER, aborting\n\n"},
        RejectCase{"DefinitionWithoutFields", "@CUSTOMER", {screen_only()},
                   "Invalid relational database: CUSTOMER, aborting\n\n"}),
    e2e::case_name);

}  // namespace
