// The definition reader: a full definition, and a table of wrong lines with
// the exact message each one earns.

#include "definition.h"

#include <gtest/gtest.h>

namespace mkpcfile {
namespace {

// Checks the definition reader and writer with googletest. Good texts are parsed and their fields,
// screen lines and categories compared one by one; wrong texts go through a table that pins the
// exact message, file and line number included. Limits are tried on both sides, such as a record
// of 65535 bytes and one of 65536. The last test goes the other way, from a definition built by
// hand through definition_text and back. Where a count is checked with ASSERT, the indexing after
// it relies on that.
TEST(Definition, ReadsFieldsScreenAndCategories) {
  // The text mixes CR LF and LF line ends, keywords in several cases, tabs between words and
  // trailing blanks, and its last line has no line end.
  const std::string text =
      "# A sample\r\n"
      "field  NAME  20\r\n"
      "\r\n"
      "  FIELD\tCATEGORY#\t2   \n"
      "Screen |  Name: ____________________  |\n"
      "category 12 Out of state   \n"
      "CATEGORY 0 None\n"
      "FIELD ABCDEFGHIJKL 65510";  // a name of 12 characters
  PcDefinition d;
  ASSERT_EQ(parse_definition(text, "x.def", d), std::nullopt);
  ASSERT_EQ(d.fields.size(), 3u);
  EXPECT_EQ(d.fields[0].name, "NAME");
  EXPECT_EQ(d.fields[0].length, 20);
  EXPECT_EQ(d.fields[1].name, "CATEGORY#");
  EXPECT_EQ(d.fields[2].name, "ABCDEFGHIJKL");
  // 1 + 20 + 2 + 65510, the 1 being the closing carriage return.
  EXPECT_EQ(d.record_length(), 65533);
  ASSERT_EQ(d.screen.size(), 1u);
  EXPECT_EQ(d.screen[0], "|  Name: ____________________  |");
  // The text gives code 12 before code 0, so this order shows that the reader sorted them.
  ASSERT_EQ(d.categories.size(), 2u);  // ascending by code
  EXPECT_EQ(d.categories[0].code, 0);
  EXPECT_EQ(d.categories[0].description, "None");
  EXPECT_EQ(d.categories[1].code, 12);
  EXPECT_EQ(d.categories[1].description, "Out of state");
  // Lookup by name folds case, although CATEGORY lines demand the field name in exact capitals, as
  // the table of wrong lines shows.
  EXPECT_EQ(find_field(d, "category#"), 1);
  EXPECT_EQ(find_field(d, "NAM"), -1);  // whole names only
}

TEST(Definition, LongestRecordAndDescription) {
  PcDefinition d;
  // The longest field there can be: 65534 plus the closing byte reaches the limit of 65535
  // exactly.
  EXPECT_EQ(parse_definition("FIELD A 65534\n", "x.def", d), std::nullopt);
  EXPECT_EQ(d.record_length(), 65535);
  // Both values sit on their limits, the highest code and a description of 30 characters. Reusing
  // `d` relies on the parser clearing it, as the 65534-byte field would leave no room for another.
  EXPECT_EQ(parse_definition("FIELD CATEGORY# 2\nCATEGORY 29 " + std::string(30, 'd') + "\n",
                             "x.def", d),
            std::nullopt);
}

TEST(Definition, WrongLinesAreReportedWithFileAndLine) {
  // One character over the limit for a description.
  const std::string thirty_one(31, 'd');
  // Each row has one mistake, and its line number shows where the reader notices it. A missing
  // CATEGORY# field is reported at the first CATEGORY line, and an unknown SORTED name at the
  // SORTED line, although both are found only after the whole text is read.
  struct Case {
    const char* label;
    // A std::string, so that a row can hold a NUL: that row passes its length, 11, because a plain
    // literal would end at the zero byte. In the byte 179 row the literal is split after \xB3,
    // since the b that follows would be read as another hex digit.
    std::string text;
    // Compared with the whole output of describe. In "record too long" the sum is 1 + 65000 + 535
    // = 65536, one byte over.
    std::string expected;
  } cases[] = {
      {"empty file", "", "x.def: no FIELD line"},
      {"comments only", "# nothing\n\n", "x.def: no FIELD line"},
      {"unknown keyword", "FIELD A 1\nFIELDS B 2\n",
       "x.def:2: unknown keyword FIELDS (expected FIELD, SCREEN, CATEGORY or SORTED)"},
      {"no length", "FIELD A\n", "x.def:1: FIELD needs a name and a length"},
      {"extra word", "FIELD A 1 2\n", "x.def:1: FIELD needs a name and a length"},
      {"long name", "FIELD ABCDEFGHIJKLM 1\n",
       "x.def:1: field name ABCDEFGHIJKLM is longer than 12 characters"},
      {"name ending the field list", "FIELD |A 1\n", "x.def:1: field name |A begins with '|'"},
      {"same name twice", "FIELD Name 1\nFIELD NAME 2\n", "x.def:2: field NAME is defined twice"},
      {"length 0", "FIELD A 0\n", "x.def:1: field length 0 is not a number from 1 to 65534"},
      {"negative length", "FIELD A -3\n", "x.def:1: field length -3 is not a number from 1 to 65534"},
      {"length with text", "FIELD A 12x\n", "x.def:1: field length 12x is not a number from 1 to 65534"},
      {"record too long", "FIELD A 65000\nFIELD B 535\n",
       "x.def:2: the record would be longer than 65535 bytes"},
      {"screen without bar", "FIELD A 1\nSCREEN Name: __\n", "x.def:2: a SCREEN line must begin with '|'"},
      {"screen marker", "FIELD A 1\nSCREEN | * * * * |\n",
       "x.def:2: a SCREEN line may not begin with \"| * * *\": mkpcfile writes that marker line "
       "itself, before the CATEGORY lines"},
      {"code 30", "FIELD CATEGORY# 2\nCATEGORY 30 X\n",
       "x.def:2: a CATEGORY code must be a number from 0 to 29"},
      {"code -1", "FIELD CATEGORY# 2\nCATEGORY -1 X\n",
       "x.def:2: a CATEGORY code must be a number from 0 to 29"},
      {"no description", "FIELD CATEGORY# 2\nCATEGORY 4   \n", "x.def:2: CATEGORY 4 has no description"},
      {"description too long", "FIELD CATEGORY# 2\nCATEGORY 4 " + thirty_one + "\n",
       "x.def:2: the description of category 4 is longer than 30 characters"},
      {"semicolon", "FIELD CATEGORY# 2\nCATEGORY 4 a;b\n",
       "x.def:2: a description may not hold ';', '|' or the byte 179"},
      {"byte 179", "FIELD CATEGORY# 2\nCATEGORY 4 a\xB3" "b\n",
       "x.def:2: a description may not hold ';', '|' or the byte 179"},
      {"code twice", "FIELD CATEGORY# 2\nCATEGORY 4 a\nCATEGORY 4 b\n",
       "x.def:3: category 4 is described twice"},
      {"categories without the field", "FIELD category# 2\n\nCATEGORY 4 a\nCATEGORY 5 b\n",
       "x.def:3: CATEGORY lines need a field named CATEGORY# (in capitals)"},
      // (A Control-Z never reaches the reader: it ends the file's text.)
      {"control character", "FIELD A 1\n\x01\n", "x.def:2: control character in the line"},
      {"SORTED without a name", "FIELD A 1\nSORTED\n", "x.def:2: SORTED needs one field name"},
      {"SORTED two names", "FIELD A 1\nSORTED A B\n", "x.def:2: SORTED needs one field name"},
      {"SORTED twice", "FIELD A 1\nSORTED A\nSORTED A\n", "x.def:3: a second SORTED line"},
      {"SORTED no field", "SORTED B\nFIELD A 1\n",
       "x.def:1: SORTED names B, which is not a field of the definition"},
      {"NUL", std::string("FIELD A\0 1\n", 11), "x.def:1: control character in the line"},
  };
  for (const Case& c : cases) {
    // A new definition for each row keeps the rows independent of each other.
    PcDefinition d;
    std::optional<InputError> error = parse_definition(c.text, "x.def", d);
    // Stops here if the text was accepted, since the next line dereferences the error; the label
    // tells which row it was.
    ASSERT_TRUE(error.has_value()) << c.label;
    EXPECT_EQ(describe(*error), c.expected) << c.label;
  }
}

TEST(Definition, SortedNamesTheSortFieldAnywhere) {
  PcDefinition d;
  // SORTED comes before the fields and in small letters, so this covers both the late lookup and
  // the folding of case.
  ASSERT_EQ(parse_definition("sorted city\nFIELD NAME 2\nFIELD CITY 3\n", "x.def", d), std::nullopt);
  EXPECT_EQ(d.sorted_field, 1);
  ASSERT_EQ(parse_definition("FIELD NAME 2\n", "x.def", d), std::nullopt);
  // The second text has no SORTED line, so the 1 from the first read must be gone.
  EXPECT_EQ(d.sorted_field, -1);
  // The index's closing entry holds the sort field in one byte.
  std::string text;
  for (int k = 0; k < 256; ++k) text += "FIELD F" + std::to_string(k) + " 1\n";
  ASSERT_EQ(parse_definition(text + "SORTED F254\n", "x.def", d), std::nullopt);
  // The highest index allowed, because 255 is 0xFF, the mark for an unsorted index.
  EXPECT_EQ(d.sorted_field, 254);
  // F255 does exist, so the error must come from the limit on the index and not from an unknown
  // name.
  std::optional<InputError> error = parse_definition(text + "SORTED F255\n", "x.def", d);
  ASSERT_TRUE(error);
  EXPECT_EQ(describe(*error), "x.def:257: the sort field must be one of the first 255 fields");
}

// What definition_text writes, parse_definition reads back the same.
TEST(Definition, TextReadsBack) {
  PcDefinition d;
  // The names hold a comma, a quote and bytes above 127, none of which the reader treats
  // specially.
  d.fields = {{"NAME", 20}, {"CATEGORY#", 2}, {"A,\"b", 1}, {"\x89t\xE9", 7}};
  d.screen = {"|  Name: ____  |", "|\t|"};
  // Already ascending by code and without trailing blanks; the reader sorts and trims, so anything
  // else could not come back equal.
  d.categories = {{0, "None"}, {12, "Out of\tstate"}, {29, std::string(30, 'x')}};
  d.sorted_field = 1;
  const std::string text = definition_text(d, {"a comment", "# and another"});
  // The two comment lines take 12 and 16 characters and the blank line after them 1, which makes
  // 29.
  EXPECT_EQ(text.substr(0, 29), "# a comment\n# # and another\n\n");
  PcDefinition back;
  ASSERT_EQ(parse_definition(text, "x.def", back), std::nullopt) << text;
  ASSERT_EQ(back.fields.size(), d.fields.size());
  for (size_t k = 0; k < d.fields.size(); ++k) {
    EXPECT_EQ(back.fields[k].name, d.fields[k].name);
    EXPECT_EQ(back.fields[k].length, d.fields[k].length);
  }
  EXPECT_EQ(back.screen, d.screen);
  ASSERT_EQ(back.categories.size(), d.categories.size());
  for (size_t i = 0; i < d.categories.size(); ++i) {
    EXPECT_EQ(back.categories[i].code, d.categories[i].code);
    EXPECT_EQ(back.categories[i].description, d.categories[i].description);
  }
  // The index was written as the name CATEGORY# and found again from it.
  EXPECT_EQ(back.sorted_field, 1);
}

}  // namespace

}  // namespace mkpcfile
