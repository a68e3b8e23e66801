// Tests of the definition file reader: the field list, the data-entry
// screen's category descriptions, and the files that cannot be read.

#include "db/definition_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "fake_console.h"
#include "fixture.h"

namespace {

// The values of a FieldDef that the tests check, with == and << of its own so that EXPECT_EQ can
// compare whole lists and print them when they differ.
struct Field {
  std::string name;
  int64_t start;
  int32_t length;
};

std::vector<Field> fields_of(const Database& db) {
  std::vector<Field> result;
  for (const FieldDef& f : db.fields) result.push_back({f.name, f.start, f.length});
  return result;
}

bool operator==(const Field& a, const Field& b) {
  return a.name == b.name && a.start == b.start && a.length == b.length;
}

std::ostream& operator<<(std::ostream& os, const Field& f) {
  return os << "{" << f.name << " " << f.start << " " << f.length << "}";
}

// Reads a definition file of the given bytes.
int read_text(const std::string& text, Database& db) {
  TempDir dir;
  // The reader appends .HDR itself, so the file is written with the ending but named without it
  // below.
  write_file(dir.file("DB.HDR"), text);
  return read_definition_file(dir.file("DB"), db);
}

TEST(DefinitionFileTest, FixtureDatabase) {
  TempDir dir;
  FixtureDatabase fixture{"SALES", {{"NAME", 10}, {"CITY", 20}, {"STATE", 5}}, {}, {}, -1, {}};
  write_database(dir.path(), fixture);
  FakeConsole console;
  Database db;
  EXPECT_EQ(read_definition_file(dir.file("SALES"), db), 3);
  // Each start is the sum of the lengths before it: 0, then 10, then 10 + 20 = 30.
  EXPECT_EQ(fields_of(db), (std::vector<Field>{{"NAME", 0, 10}, {"CITY", 10, 20}, {"STATE", 30, 5}}));
  // The fields take 10 + 20 + 5 = 35 bytes, and one more byte follows them that belongs to no
  // field.
  EXPECT_EQ(db.record_length, 36);
  EXPECT_EQ(db.category_field, -1);
  EXPECT_EQ(db.widest_description, 0);
  EXPECT_EQ(console.text(), "");
}

// One definition file and what reading it must give. The text is a std::string because one row
// holds NUL bytes, which a plain C string could not carry past the first. Rows with result 0
// expect no fields and category field -1.
struct FieldCase {
  const char* label;
  std::string text;
  int result;
  std::vector<Field> fields;
  int category_field;
};

TEST(DefinitionFileTest, FieldListTable) {
  // A string literal is broken after \x1A because a hex escape would otherwise swallow the B or 9
  // that follows. The NUL row passes its length, 12, so that the bytes after the first NUL reach
  // the file. A negative length discards the fields already read, so A is lost along with B, while
  // -0 is an ordinary 0. With CR alone the whole text is a single line, a name without a length
  // line, and is dropped.
  const FieldCase cases[] = {
      {"blank lines and leading whitespace everywhere",
       " \r\n\r\n\tNAME\r\n\r\n   10\r\n \f\vCITY\r\n\r\n\r\n 5\r\n|", 2,
       {{"NAME", 0, 10}, {"CITY", 10, 5}}, -1},
      {"rest of the name line ignored", "ADDRESS2    extra\r\n7 bytes\r\n", 1,
       {{"ADDRESS2", 0, 7}}, -1},
      {"name of 15 characters cut to 12", "ABCDEFGHIJKLMNO\r\n3\r\n", 1,
       {{"ABCDEFGHIJKL", 0, 3}}, -1},
      {"name of 12 characters kept", "ABCDEFGHIJKL\r\n3\r\n", 1, {{"ABCDEFGHIJKL", 0, 3}}, -1},
      {"length without a number is 0", "A\r\nabc\r\nB\r\n4\r\n", 2, {{"A", 0, 0}, {"B", 0, 4}}, -1},
      {"signs and trailing text", "A\r\n+7x\r\nB\r\n-0\r\nC\r\n-\r\n", 3,
       {{"A", 0, 7}, {"B", 7, 0}, {"C", 7, 0}}, -1},
      {"negative length: invalid", "A\r\n5\r\nB\r\n-1\r\n", 0, {}, -1},
      {"length beyond 16 bits kept", "A\r\n70000\r\nB\r\n1\r\n", 2,
       {{"A", 0, 70000}, {"B", 70000, 1}}, -1},
      {"file ending after a name drops it", "A\r\n1\r\nB\r\n", 1, {{"A", 0, 1}}, -1},
      {"first line '|': no field", "|  screen\r\nA\r\n1\r\n", 0, {}, -1},
      {"leading blank lines before '|'", "\r\n\r\n   | screen\r\n", 0, {}, -1},
      {"empty file", "", 0, {}, -1},
      {"whitespace only", " \r\n\t\r\n", 0, {}, -1},
      {"LF line ends", "A\n1\nB\n2\n", 2, {{"A", 0, 1}, {"B", 1, 2}}, -1},
      {"CR only: one line, dropped", "A\r1\rB\r2\r", 0, {}, -1},
      {"Control-Z ends the file", "A\r\n1\r\n\x1A" "B\r\n2\r\n", 1, {{"A", 0, 1}}, -1},
      {"Control-Z inside the length line", "A\r\n1\r\nB\r\n2\x1A" "9\r\n", 2,
       {{"A", 0, 1}, {"B", 1, 2}}, -1},
      {"NUL ends the text of its line", std::string("AB\0CD\r\n4\0" "9\r\n", 12), 1,
       {{"AB", 0, 4}}, -1},
      {"CATEGORY# found", "A\r\n1\r\nCATEGORY#\r\n2\r\n", 2,
       {{"A", 0, 1}, {"CATEGORY#", 1, 2}}, 1},
      {"lower-case category# is not it", "category#\r\n2\r\nCategory#\r\n2\r\n", 2,
       {{"category#", 0, 2}, {"Category#", 2, 2}}, -1},
      {"last CATEGORY# wins", "CATEGORY#\r\n2\r\nX\r\n1\r\nCATEGORY#\r\n3\r\n", 3,
       {{"CATEGORY#", 0, 2}, {"X", 2, 1}, {"CATEGORY#", 3, 3}}, 2},
      {"CATEGORY# with more letters is not it", "CATEGORY#2\r\n2\r\n", 1,
       {{"CATEGORY#2", 0, 2}}, -1},
  };
  for (const FieldCase& c : cases) {
    FakeConsole console;
    Database db;
    EXPECT_EQ(read_text(c.text, db), c.result) << c.label;
    EXPECT_EQ(fields_of(db), c.fields) << c.label;
    EXPECT_EQ(db.category_field, c.category_field) << c.label;
    // The record length is checked only for usable definitions. Without a field it is not a sum of
    // the expected list: the row with the negative length stops with the 5 of its first field and
    // never gets the extra byte.
    if (c.result > 0) {
      // Starts at 1 for the byte after the fields.
      int64_t sum = 1;
      for (const Field& f : c.fields) sum += f.length;
      EXPECT_EQ(db.record_length, sum) << c.label;
    }
    // An unusable definition is reported by the result alone; only a failed open or read writes to
    // the console.
    EXPECT_EQ(console.text(), "") << c.label;
  }
}

TEST(DefinitionFileTest, MoreThanFortyFieldsReadWhole) {
  FixtureDatabase fixture;
  // The lengths run 1 to 7 and repeat, so a field that is skipped or stored twice shifts the
  // starts after it.
  for (int i = 0; i < 45; ++i) fixture.fields.push_back({"F" + std::to_string(i), i % 7 + 1});
  Database db;
  ASSERT_EQ(read_text(definition_bytes(fixture), db), 45);
  EXPECT_EQ(db.fields[44].name, "F44");
  int64_t start = 0;
  for (int i = 0; i < 45; ++i) {
    EXPECT_EQ(db.fields[static_cast<size_t>(i)].start, start);
    start += i % 7 + 1;
  }
  // Six rounds of 1 to 7 give 168 and the last three fields add 1 + 2 + 3, so start ends at 174
  // and the record length is 175.
  EXPECT_EQ(db.record_length, start + 1);
}

TEST(DefinitionFileTest, LongLinesReadWhole) {
  // The name lies behind 300 blanks and is followed by 400 letters, so the cut to 12 characters
  // must come after the blanks are skipped: NAME and eight x. The 500 zeros keep the parsed value
  // at 0, so the number's many digits do not trigger saturation and 12 is still read.
  std::string text = std::string(300, ' ') + "NAME" + std::string(400, 'x') + "\r\n" +
                     std::string(500, '0') + "12\r\n";
  Database db;
  ASSERT_EQ(read_text(text, db), 1);
  EXPECT_EQ(db.fields[0].name, "NAMExxxxxxxx");
  EXPECT_EQ(db.fields[0].length, 12);
}

TEST(DefinitionFileTest, HugeLengthsDoNotWrap) {
  Database db;
  // The twenty nines saturate at 2147483647, the largest 32-bit signed value, which the second
  // length states exactly.
  ASSERT_EQ(read_text("A\r\n99999999999999999999\r\nB\r\n2147483647\r\n", db), 2);
  EXPECT_EQ(db.fields[0].length, 2147483647);
  EXPECT_EQ(db.fields[1].start, 2147483647);
  // Two such lengths and the extra byte make 4294967295, which fits only because starts and record
  // length are summed in 64 bits.
  EXPECT_EQ(db.record_length, int64_t{2147483647} * 2 + 1);
}

// The screen lines of one definition and the descriptions, by code, that they must leave. The
// widest value counts each description stored on the way, also one replaced later: "Longer text"
// (11) gives way to "Short" but 11 stays.
struct CategoryCase {
  const char* label;
  std::vector<std::string> screen;
  std::map<int, std::string> expected;
  int widest;
};

TEST(DefinitionFileTest, CategoryTable) {
  // Held apart from the text around it, since \xB3 directly before a C would be read as one longer
  // hex escape.
  const std::string bar = "\xB3";
  // The code 4294967299 is 2^32 + 3, so wrapping to 32 bits would store Y under 3; saturation puts
  // it far above 29 and it is refused. After the first 179 the second half needs no '|', which is
  // why B is stored although the line begins with x. A later 179 is plain text, so that
  // description is B, 179, C: three bytes, ended by the ';' before D is reached. Blanks after the
  // '-' are skipped first, so "| 4 -    |" has no description left and stores nothing.
  const CategoryCase cases[] = {
      {"two per line", {"| * * * *", "|  3 - Blue;" + bar + "  4 - Green;   |"},
       {{3, "Blue"}, {4, "Green"}}, 5},
      {"trailing blanks kept", {"| * * *", "| 12 - Out of state   ;"}, {{12, "Out of state   "}}, 15},
      {"no 179: the second pattern", {"| * * *", "| 5 - Red;"}, {{5, "Red"}}, 3},
      {"35 characters keep 30", {"| * * *", "| 1 - " + std::string(35, 'D') + ";"},
       {{1, std::string(30, 'D')}}, 30},
      {"codes outside 0 to 29", {"| * * *", "| 30 - Extra;", "| -1 - Bad;", "| 0 - Zero;", "| 29 - Last;"},
       {{0, "Zero"}, {29, "Last"}}, 4},
      {"later line wins, widest kept",
       {"| * * *", "| 7 - Longer text;", "| 7 - Short;"}, {{7, "Short"}}, 11},
      {"marker on the line that ends the list", {"| * * * * *", "| 1 - One;"}, {{1, "One"}}, 3},
      {"'|* * *' is no marker", {"|* * * *", "| 1 - One;"}, {}, 0},
      {"lines before the marker ignored",
       {"|  frame", "| 1 - Before;", "  | * * * * *", "| 2 - After;"}, {{2, "After"}}, 5},
      {"no marker", {"| frame", "| 1 - One;"}, {}, 0},
      {"first half must begin with '|'", {"| * * *", "x 1 - A;" + bar + " 2 - B;"}, {{2, "B"}}, 1},
      {"first half alone", {"| * * *", "| 1 - A;" + bar + " junk"}, {{1, "A"}}, 1},
      {"empty descriptions", {"| * * *", "| 3 - ;", "| 4 -    |", "| 5 -"}, {}, 0},
      {"description ends at '|'", {"| * * *", "| 3 - Ab|cd;"}, {{3, "Ab"}}, 2},
      {"no closing ';' needed", {"| * * *", "| 3 - Open end"}, {{3, "Open end"}}, 8},
      {"spacing and signs", {"| * * *", "|+4-P;", "|\t 6 \t-\tQ;"}, {{4, "P"}, {6, "Q"}}, 1},
      {"missing parts", {"| * * *", "| 4 Blue;", "| - Blue;", "|x 4 - Blue;", "4 - Blue;"}, {}, 0},
      {"a code too big to hold", {"| * * *", "| 99999999999 - X;", "| 4294967299 - Y;"}, {}, 0},
      {"only the first 179 splits",
       {"| * * *", "| 1 - A;" + bar + " 2 - B" + bar + "C;" + bar + " 3 - D;"},
       {{1, "A"}, {2, "B" + bar + "C"}}, 3},
      {"blank lines after the marker", {"| * * *", "", "   ", "   | 8 - Eight;"}, {{8, "Eight"}}, 5},
  };
  for (const CategoryCase& c : cases) {
    FixtureDatabase fixture;
    // CATEGORY# comes second, so its index is 1; without that field the screen would not be
    // examined at all.
    fixture.fields = {{"NAME", 10}, {"CATEGORY#", 2}};
    fixture.screen = c.screen;
    Database db;
    ASSERT_EQ(read_text(definition_bytes(fixture), db), 2) << c.label;
    EXPECT_EQ(db.category_field, 1) << c.label;
    std::map<int, std::string> stored;
    for (int code = 0; code < k_category_count; ++code) {
      const std::string& d = db.categories.descriptions[static_cast<size_t>(code)];
      // A description has at least one character when stored, so an empty entry means the code was
      // not set. Gathering the rest into a map also exposes a description stored under an
      // unexpected code.
      if (!d.empty()) stored[code] = d;
    }
    EXPECT_EQ(stored, c.expected) << c.label;
    EXPECT_EQ(db.widest_description, c.widest) << c.label;
  }
}

TEST(DefinitionFileTest, CategoryScreenOfTheFixture) {
  FixtureDatabase fixture;
  fixture.fields = {{"CATEGORY#", 2}};
  fixture.screen = category_screen({{3, "Blue"}, {4, "Green"}, {12, "Out of state"}});
  Database db;
  ASSERT_EQ(read_text(definition_bytes(fixture), db), 1);
  EXPECT_EQ(db.categories.descriptions[3], "Blue");
  EXPECT_EQ(db.categories.descriptions[4], "Green");
  EXPECT_EQ(db.categories.descriptions[12], "Out of state");
  // This 12 is the length of "Out of state", which happens to equal its code.
  EXPECT_EQ(db.widest_description, 12);
}

// Every prefix of a good file reads without harm and never stores more than
// the whole file gives.
TEST(DefinitionFileTest, TruncatedAtEveryLength) {
  FixtureDatabase fixture;
  fixture.fields = {{"NAME", 10}, {"CATEGORY#", 2}};
  fixture.screen = category_screen({{3, "Blue"}, {4, "A description that is far too long"}});
  const std::string whole = definition_bytes(fixture);
  // Runs from the empty file up to and including the whole one, cutting inside names, numbers and
  // descriptions alike.
  for (size_t length = 0; length <= whole.size(); ++length) {
    Database db;
    int result = read_text(whole.substr(0, length), db);
    ASSERT_GE(result, 0) << length;
    // Fewer than two fields is correct for short prefixes, since a name whose length line is cut
    // off is dropped.
    ASSERT_LE(result, 2) << length;
    for (const std::string& d : db.categories.descriptions) {
      EXPECT_LE(d.size(), k_description_max) << length;
      // The widest description must cover each stored one even when the cut falls within a
      // description, which is then stored as far as it goes.
      EXPECT_LE(static_cast<int>(d.size()), db.widest_description) << length;
    }
  }
  Database db;
  ASSERT_EQ(read_text(whole, db), 2);
  // The first 30 characters end with the blank after "too", and that blank is kept and counted.
  EXPECT_EQ(db.categories.descriptions[4], "A description that is far too ");
  EXPECT_EQ(db.widest_description, 30);
}

TEST(DefinitionFileTest, ScreenReadOnlyForCategoryField) {
  // If this screen were examined, "One" would appear under code 1 and the widest description would
  // be 3.
  const std::string screen = "| * * *\r\n| 1 - One;\r\n";
  // The screen needs both a CATEGORY# field and a list ended by '|'. The first text lacks the
  // field. In the second, NAME has no length line, so the file ends within the list; CATEGORY#
  // remains as the one field, but no screen follows.
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"no CATEGORY# field", "NAME\r\n5\r\n" + screen},
      {"list ended by the end of the file", "CATEGORY#\r\n2\r\nNAME\r\n"},
  };
  for (const Case& c : cases) {
    Database db;
    db.widest_description = 9;  // left from an earlier read
    db.categories.descriptions[2] = "stale";
    // The result must be above 0, so the cleared values below come from a usable definition and
    // not from a rejected one.
    EXPECT_GT(read_text(c.text, db), 0) << c.label;
    EXPECT_EQ(db.widest_description, 0) << c.label;
    for (const std::string& d : db.categories.descriptions) EXPECT_EQ(d, "") << c.label;
  }
}

TEST(DefinitionFileTest, FilesThatCannotBeRead) {
  TempDir dir;
  // A directory in place of the definition file; its message has the same beginning as that of a
  // missing file, since open and read failures are reported alike.
  ASSERT_EQ(mkdir(dir.file("FOLDER.HDR").c_str(), 0700), 0);
  struct Case {
    const char* label;
    std::string name;
    std::string message;
  } cases[] = {
      {"missing", dir.file("MISSING"),
       "Error on open of database definition file: : No such file or directory\n"},
      {"a directory", dir.file("FOLDER"),
       "Error on open of database definition file: : Is a directory\n"},
      {"missing directory", dir.file("nowhere/DB"),
       "Error on open of database definition file: : No such file or directory\n"},
  };
  for (const Case& c : cases) {
    // A new console for each case, so that the text compared below holds this case's message
    // alone.
    FakeConsole console;
    Database db;
    EXPECT_EQ(read_definition_file(c.name, db), 0) << c.label;
    EXPECT_EQ(console.text(), c.message) << c.label;
    EXPECT_EQ(db.field_count(), 0) << c.label;
  }
}

TEST(DefinitionFileTest, NameFoundWithoutRegardToCase) {
  TempDir dir;
  // Both the name and the ending differ in case from the SALES.HDR that the reader asks for.
  write_file(dir.file("Sales.hdr"), "NAME\r\n4\r\n");
  Database db;
  EXPECT_EQ(read_definition_file(dir.file("SALES"), db), 1);
}

}  // namespace
