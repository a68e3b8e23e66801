// The bytes of the three files: a small database spelled out byte for byte,
// agreement with the test suite's own database builder, a definition read
// back by RONDAX's reader, and the order of the sort.

#include "database_files.h"

#include <gtest/gtest.h>

#include "db/database.h"
#include "db/definition_file.h"
#include "fake_console.h"
#include "fixture.h"

namespace mkpcfile {
namespace {

PcDefinition small_definition() {
  PcDefinition d;
  d.fields = {{"NAME", 5}, {"CATEGORY#", 2}, {"X", 1}};
  d.screen = {"| Name: _____ |"};
  d.categories = {{1, "Red"}, {2, "Green"}, {12, "Out of state"}};
  return d;
}

TEST(DatabaseFiles, SmallDatabaseByteForByte) {
  PcDefinition d = small_definition();
  std::vector<PcRecord> records = {{"bob", "2", "x"}, {"Al~B", "12", ""}, {"Bo", "1", "y"}};
  std::vector<int> order = sort_order(d, records, {0});
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));  // Al~B, Bo, bob: "BO " before "BOB"

  const std::string marker = "|" + [] { std::string s; for (int i = 0; i < 38; ++i) s += " *"; return s; }() + " |";
  EXPECT_EQ(definition_file_bytes(d),
            "NAME\r\n5\r\nCATEGORY#\r\n2\r\nX\r\n1\r\n"
            "| Name: _____ |\r\n" +
                marker + "\r\n"
                "|  1 - Red;                           \xB3  2 - Green;                           |\r\n"
                "| 12 - Out of state;                  \xB3                                       |\r\n");
  EXPECT_EQ(marker.size(), 79u);

  EXPECT_EQ(index_file_bytes(d, records, order, 0),
            std::string("Al12  \x02\x00"
                        "Bo1 y \x03\x00"
                        "bo2 x \x01\x00"
                        "\\\x00\x00\x00\x00\x00\x00\x00",
                        32));
  EXPECT_EQ(index_file_bytes(d, records, {0, 1, 2}, -1).substr(24), std::string("\\\x00\xFF\0\0\0\0\0", 8));
  EXPECT_EQ(data_file_bytes(d, records), "bob  2 x\rAl~B 12 \rBo   1 y\r");
}

// The builder that RONDAX's own tests use writes the same bytes.
TEST(DatabaseFiles, AgreesWithTheTestDatabaseBuilder) {
  PcDefinition d;
  d.fields = {{"REGION", 6}, {"CITY", 10}, {"AMOUNT", 7}};
  d.screen = {"|  Region: ______   City: __________  |", "|  Amount: _______  |"};
  std::vector<PcRecord> records = {
      {"WEST", "Tucson", "  12.50"}, {"EAST", "Boston", "1200.00"}, {"east", "Albany", "7"},
      {"EAST", "boston", "3"},       {"W", "", ""}};
  std::vector<int> order = sort_order(d, records, {0, 1});
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 4, 0}));

  FixtureDatabase f;
  f.name = "T";
  for (const PcField& field : d.fields) f.fields.push_back({field.name, field.length});
  f.records = records;
  f.screen = d.screen;
  f.sort_field = 0;
  for (int r : order) {
    FixtureEntry e;
    e.record_number = r + 1;
    f.entries.push_back(e);
  }
  EXPECT_EQ(definition_file_bytes(d), definition_bytes(f));
  EXPECT_EQ(index_file_bytes(d, records, order, 0), index_bytes(f));
  EXPECT_EQ(data_file_bytes(d, records), data_bytes(f));
}

TEST(DatabaseFiles, CategoriesReadBackByTheDefinitionReader) {
  PcDefinition d;
  d.fields = {{"NAME", 5}, {"CATEGORY#", 2}};
  for (int code = 0; code < 29; ++code)  // an odd number: the last line has one
    d.categories.push_back({code, code == 7 ? std::string(30, 'w') : "Code " + std::to_string(code)});
  TempDir dir;
  write_file(dir.file("CATS.HDR"), definition_file_bytes(d));
  FakeConsole console;
  Database db;
  ASSERT_EQ(read_definition_file(dir.file("CATS"), db), 2) << console.text();
  EXPECT_EQ(db.record_length, 8);
  EXPECT_EQ(db.category_field, 1);
  EXPECT_EQ(db.widest_description, 30);
  for (int code = 0; code < 29; ++code)
    EXPECT_EQ(db.categories.descriptions[static_cast<size_t>(code)],
              code == 7 ? std::string(30, 'w') : "Code " + std::to_string(code));
  EXPECT_EQ(db.categories.descriptions[29], "");
}

TEST(DatabaseFiles, SortIsStableAndFoldsOnlyLetters) {
  PcDefinition d;
  d.fields = {{"K", 3}, {"SEQ", 2}};
  // Each record's SEQ gives its expected place.
  std::vector<PcRecord> records = {
      {"b", "4"}, {"\x82", "8"}, {"A", "0"}, {"a!", "2"}, {"B", "5"},
      {"a", "1"}, {"[", "6"},    {"~", "7"}, {"ab", "3"}};
  std::vector<int> order = sort_order(d, records, {0});
  std::string seen;
  for (int r : order) seen += records[static_cast<size_t>(r)][1];
  // "A" and "a" tie and keep their order; '[' (91) sorts after the letters
  // folded to A-Z, '~' (126) before byte 130.
  EXPECT_EQ(seen, "012345678");
  EXPECT_EQ(sort_order(d, records, {}), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace

}  // namespace mkpcfile
