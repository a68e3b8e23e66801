// Tests of the criteria parser: the operator table, a table of criteria lines
// (valid and invalid, with the messages they write) and the reading of lines
// from standard input.

#include "select/criteria.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_console.h"
#include "fixture.h"
#include "platform/exit.h"
#include "platform/text_reader.h"

namespace {

// Tests refer to these fields by index, so their order matters: NAME stands before NATION, which
// makes the abbreviation "na" resolve to 0. The lengths matter too: CITY's 8 is where a longer
// value gets cut, and NOTES's 400 leaves room for a 300-character value to survive whole.
const std::vector<FieldDef> k_fields = {
    {"NAME", 0, 10}, {"NATION", 10, 8}, {"CITY", 18, 8}, {"ZIP", 26, 5}, {"NOTES", 31, 400},
};

// Tries all 4 one-character and 16 two-character strings over the operator characters, so a
// combination wrongly accepted is caught as surely as one wrongly rejected.
TEST(OperatorMask, EveryOneAndTwoCharacterOperator) {
  const std::string chars = "<=>!";
  struct Case {
    std::string op;
    int mask;
  };
  // Masks are sums of less 1, equal 2 and greater 4. "!=" gives 5 because "!" starts as 1|2 = 3
  // and the "=" adds 2, which happens to be less or greater.
  const std::vector<Case> valid = {{"<", 1}, {"=", 2}, {">", 4}, {"<=", 3}, {"!=", 5}, {">=", 6}};
  // An operator absent from the table is expected to be -1, so "=<", "<>", "==" and a lone "!" are
  // checked without being listed.
  auto expected = [&](const std::string& op) {
    for (const Case& c : valid)
      if (c.op == op) return c.mask;
    return -1;
  };
  for (char a : chars) {
    std::string one(1, a);
    EXPECT_EQ(operator_mask(one), expected(one)) << one;
    for (char b : chars) {
      std::string two = {a, b};
      EXPECT_EQ(operator_mask(two), expected(two)) << two;
    }
  }
  // The remaining rejections: a length outside one to two characters, and a first character that
  // is no operator.
  EXPECT_EQ(operator_mask(""), -1);
  EXPECT_EQ(operator_mask("<=="), -1);
  EXPECT_EQ(operator_mask("a"), -1);
  EXPECT_EQ(operator_mask("a="), -1);
}

// A negative `field` marks a position criterion, for which only `number` is compared; otherwise
// only `value` is. Position rows still spell out an empty value, because the initializer is
// positional.
struct Want {
  int field;
  int mask;
  std::string value;   // field criterion
  int32_t number = 0;  // position criterion
};

// `message` defaults to empty and is compared for every row, so a row without one also asserts
// that the parser stays silent. The "Invalid criterion" line never appears here, since
// read_selection_criteria writes it.
struct LineCase {
  const char* label;
  std::string line;
  bool valid;
  std::vector<Want> criteria;  // when valid
  std::string message = "";    // what the parser itself writes
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

const std::vector<LineCase>& line_cases() {
  // Some rows hinge on details. The NUL row passes its length, 13 = 8 + 1 + 4, because a plain
  // literal would stop at the NUL. 4294967297 is 2^32 + 1, so its low 32 bits give 1. In the row
  // with "A&B" the first criterion scans well, but the next one starts after the "&" inside the
  // quotes, finds the name B" with no operator and fails. With "&&" the second criterion starts at
  // the second "&", which becomes part of the reported name.
  static const std::vector<LineCase> cases = {
      // The help screen's examples.
      {"equal and less joined", "NAME=\"SMITH\"&CITY<\"M\"", true, {{0, 2, "SMITH"}, {2, 1, "M"}}},
      {"not equal", "CITY!=\"BOSTON\"", true, {{2, 5, "BOSTON"}}},
      {"greater", "ZIP>\"50000\"", true, {{3, 4, "50000"}}},
      {"two positions", "#>20&#<100", true, {{-1, 4, "", 20}, {-1, 1, "", 100}}},
      // Field lookup by abbreviation, letter case ignored.
      {"na picks NAME before NATION", "na=\"X\"", true, {{0, 2, "X"}}},
      {"nat picks NATION", "nAt>=\"X\"", true, {{1, 6, "X"}}},
      {"one-letter abbreviation", "c<=\"B\"", true, {{2, 3, "B"}}},
      // Values.
      {"value cut to the field length", "CITY=\"ABCDEFGHIJKLMNOPQRST\"", true, {{2, 2, "ABCDEFGH"}}},
      {"value stored as typed", "NAME=\" sm ith\"", true, {{0, 2, " sm ith"}}},
      {"long value kept whole", "NOTES=\"" + repeat('v', 300) + "\"", true,
       {{4, 2, repeat('v', 300)}}},
      // Blanks and the text around criteria.
      {"trailing blanks", "NAME=\"X\"    ", true, {{0, 2, "X"}}},
      {"blanks before and around &", "   NAME=\"X\"  &  CITY=\"Y\" ", true,
       {{0, 2, "X"}, {2, 2, "Y"}}},
      {"text before & not examined", "NAME=\"X\"junk&CITY=\"Y\"", true, {{0, 2, "X"}, {2, 2, "Y"}}},
      {"white space before a name", "\tNAME=\"X\"", true, {{0, 2, "X"}}},
      {"NUL ends the line", std::string("NAME=\"X\"\0junk", 13), true, {{0, 2, "X"}}},
      // Position criteria.
      {"text after # ignored", "#abc>=5", true, {{-1, 6, "", 5}}},
      {"number after white space and sign", "#<= -7", true, {{-1, 3, "", -7}}},
      {"plus sign", "#=+12", true, {{-1, 2, "", 12}}},
      {"smallest 32-bit number", "#>-2147483648", true, {{-1, 4, "", INT32_MIN}}},
      {"number keeps its low 32 bits", "#>4294967297", true, {{-1, 4, "", 1}}},
      {"2^31 wraps to the smallest", "#<2147483648", true, {{-1, 1, "", INT32_MIN}}},
      {"three criteria", "NAME>=\"A\"&#!=3&ZIP<\"9\"", true,
       {{0, 6, "A"}, {-1, 5, "", 3}, {3, 1, "9"}}},

      // Invalid lines.
      {"blank between name and operator", "NAME =\"X\"", false, {}},
      {"blank between operator and value", "NAME= \"X\"", false, {}},
      {"unquoted value", "NAME=SMITH", false, {}},
      {"number in the field form", "ZIP=5", false, {}},
      {"empty value", "NAME=\"\"", false, {}},
      {"trailing &", "NAME=\"X\"&", false, {}},
      {"trailing & and blanks", "NAME=\"X\"&   ", false, {}},
      {"tab after the last criterion", "NAME=\"X\"\t", false, {}},
      {"text after the last criterion", "NAME=\"X\"junk", false, {}},
      {"two criteria without &", "NAME=\"X\" CITY=\"Y\"", false, {}},
      {"value holding &", "NAME=\"A&B\"", false, {}},
      {"lone !", "NAME!\"X\"", false, {}},
      {"lone ! on a position", "#!5", false, {}},
      {"missing closing quote", "NAME=\"SMITH", false, {}},
      {"missing closing quote, blanks", "NAME=\"SMITH   ", false, {}},
      {"blanks only", "     ", false, {}},
      {"tab only", "\t", false, {}},
      {"lower-case end", "end", false, {}},
      {"operator =<", "NAME=<\"X\"", false, {}},
      {"operator <>", "NAME<>\"X\"", false, {}},
      {"operator ==", "NAME==\"X\"", false, {}},
      {"three operator characters", "NAME<==\"X\"", false, {}},
      {"no operator", "NAME\"X\"", false, {}},
      {"quoted value on a position", "#=\"5\"", false, {}},
      {"position without digits", "#>", false, {}},
      {"position with a sign only", "#>-", false, {}},
      {"blank after #", "# >5", false, {}},
      {"second criterion invalid", "NAME=\"X\"&CITY\"Y\"", false, {}},
      // Unknown names: the lookup message comes first, also before a bad
      // operator, and the first invalid criterion ends the line.
      {"unknown name", "STATE=\"MA\"", false, {},
       "STATE does not match a field's name in the database\n"},
      {"unknown name before bad operator", "STATE=>\"MA\"", false, {},
       "STATE does not match a field's name in the database\n"},
      {"name longer than the field's", "NAMES=\"X\"", false, {},
       "NAMES does not match a field's name in the database\n"},
      {"stops at the first invalid", "STATE=\"MA\"&TOWN=\"X\"", false, {},
       "STATE does not match a field's name in the database\n"},
      {"empty criterion between two &", "NAME=\"X\"&&CITY=\"Y\"", false, {},
       "&CITY does not match a field's name in the database\n"},
      {"long name reported whole", repeat('Q', 300) + "=\"X\"", false, {},
       repeat('Q', 300) + " does not match a field's name in the database\n"},
  };
  return cases;
}

TEST(ParseCriteriaLine, TableOfLines) {
  for (const LineCase& c : line_cases()) {
    SCOPED_TRACE(c.label);
    // A new console for each row, so that the text compared below holds this row's messages alone.
    FakeConsole fake;
    Alternative alternative;
    bool valid = parse_criteria_line(c.line, k_fields, alternative);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(fake.text(), c.message);
    // A rejected line may leave the criteria parsed before the bad one in `alternative`, so its
    // contents are not compared. A row that was wrongly rejected has already failed above.
    if (!c.valid || valid != c.valid) continue;
    // The loop indexes both vectors, so the sizes must agree first. A mismatch leaves the whole
    // test, and later rows do not run.
    ASSERT_EQ(alternative.criteria.size(), c.criteria.size());
    for (size_t i = 0; i < c.criteria.size(); ++i) {
      const Criterion& got = alternative.criteria[i];
      const Want& want = c.criteria[i];
      EXPECT_EQ(got.field, want.field) << "criterion " << i;
      EXPECT_EQ(got.mask, want.mask) << "criterion " << i;
      if (want.field < 0)
        EXPECT_EQ(got.number, want.number) << "criterion " << i;
      else
        EXPECT_EQ(got.value, want.value) << "criterion " << i;
    }
  }
}

// Builds "#>0&#>1&...&#>199", so criterion i holds the number i and the last one shows that none
// was lost or shifted.
TEST(ParseCriteriaLine, ManyCriteriaOnOneLongLine) {
  std::string line;
  for (int i = 0; i < 200; ++i) line += (i ? "&" : "") + std::string("#>") + std::to_string(i);
  Alternative alternative;
  ASSERT_TRUE(parse_criteria_line(line, k_fields, alternative));
  ASSERT_EQ(alternative.criteria.size(), 200u);
  EXPECT_EQ(alternative.criteria[199].number, 199);
}

// Reads `input` as standard input through a file.
class ReadCriteria : public ::testing::Test {
 protected:
  // Results are appended to `list`. An ExitRequest passes through to the caller, which is why the
  // tests wrap this call in EXPECT_NO_THROW.
  void read(const std::string& input) {
    std::string path = dir.file("criteria.txt");
    write_file(path, input);
    int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    TextReader reader(fd, true);
    read_selection_criteria(reader, k_fields, list);
  }

  TempDir dir;
  // Each test gets its own fixture object, so the console text and the list start empty.
  FakeConsole fake;
  SelectionList list;
};

// Written before the first line is read, so it is expected even when the input is empty or cannot
// be read.
const std::string k_prompt =
    "Reading in record selection criteria, a blank line ends console input:\n";

TEST_F(ReadCriteria, EmptyInputGivesEmptyList) {
  EXPECT_NO_THROW(read(""));
  EXPECT_TRUE(list.alternatives.empty());
  EXPECT_EQ(fake.text(), k_prompt);
}

// The valid second line must not reach the list, which shows that the empty line stopped the
// reading.
TEST_F(ReadCriteria, EmptyFirstLineEndsInput) {
  EXPECT_NO_THROW(read("\nNAME=\"X\"\n"));
  EXPECT_TRUE(list.alternatives.empty());
  EXPECT_EQ(fake.text(), k_prompt);
}

// Only an empty line or exactly "END" stops the reading, so "end", "END " and a line of blanks are
// reported as invalid instead. The first line ends in CR LF and is still accepted: a CR left after
// the closing quote would have made it invalid. The ZIP line follows the empty line and is never
// taken, which leaves three alternatives.
TEST_F(ReadCriteria, InvalidLinesReportedAndReadingGoesOn) {
  EXPECT_NO_THROW(read("NAME=\"SMITH\"\r\n"
                       "end\n"
                       "STATE=\"MA\"\n"
                       "   \n"
                       "#>20&#<100\n"
                       "END \n"
                       "CITY=\"BOSTON\"\n"
                       "\n"
                       "ZIP=\"0\"\n"));
  ASSERT_EQ(list.alternatives.size(), 3u);
  EXPECT_EQ(list.alternatives[0].criteria[0].value, "SMITH");
  EXPECT_EQ(list.alternatives[1].criteria.size(), 2u);
  EXPECT_EQ(list.alternatives[2].criteria[0].value, "BOSTON");
  EXPECT_EQ(fake.text(), k_prompt +
                             "Invalid criterion: end\n"
                             "STATE does not match a field's name in the database\n"
                             "Invalid criterion: STATE=\"MA\"\n"
                             "Invalid criterion:    \n"
                             "Invalid criterion: END \n");
}

// Had "bad" been read, it would have added an "Invalid criterion" line, so the bare prompt proves
// that nothing after END was parsed.
TEST_F(ReadCriteria, EndStopsReading) {
  EXPECT_NO_THROW(read("NAME=\"A\"\nEND\nNAME=\"B\"\nbad\n"));
  ASSERT_EQ(list.alternatives.size(), 1u);
  EXPECT_EQ(fake.text(), k_prompt);
}

TEST_F(ReadCriteria, LastLineWithoutLineEndIsTaken) {
  EXPECT_NO_THROW(read("NAME=\"A\"\nCITY=\"B\""));
  EXPECT_EQ(list.alternatives.size(), 2u);
}

// Opening a directory read-only succeeds and the failure comes at the first read, so the error
// goes through the reader's status. The expected text ends with the system's own wording for that
// error.
TEST_F(ReadCriteria, ReadErrorEndsTheRun) {
  int fd = ::open(dir.path().c_str(), O_RDONLY);  // reading a directory fails
  ASSERT_GE(fd, 0);
  TextReader reader(fd, true);
  try {
    read_selection_criteria(reader, k_fields, list);
    // Reached only when the call returns normally, which would mean the read error was taken for
    // the end of the input.
    FAIL() << "no exit";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(fake.text(), k_prompt + "Error reading selection criteria: Is a directory\n");
}

TEST_F(ReadCriteria, ReadsFromAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string input = "NAME=\"A\"\n#>5\n";
  // The few bytes fit in the pipe's buffer, so the write cannot block although nobody is reading
  // yet. The write end is closed before the reading starts; while it stayed open, the reader would
  // wait for more input instead of seeing the end.
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  TextReader reader(fds[0], true);
  EXPECT_NO_THROW(read_selection_criteria(reader, k_fields, list));
  EXPECT_EQ(list.alternatives.size(), 2u);
}

}  // namespace
