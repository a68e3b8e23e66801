// Tests of subtotal blocks and the grand total: whole blocks byte for byte,
// the wrapped-line count, the room test at the page end and its continuation
// heading, and the grand total with its pause and final form feed.

#include "writer/subtotal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/output.h"
#include "writer/writer_test_util.h"
#include "fake_console.h"

namespace {

std::string blanks(long n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }
std::string dashes(long n) { return std::string(static_cast<size_t>(n), '-'); }

struct TestField {
  const char* name;
  int length;
  const char* stored;  // blank-padded to the length here
};

void set_last(FieldValues& values, std::string_view stored, int length) {
  std::string text(stored.substr(0, static_cast<size_t>(length)));
  text.resize(static_cast<size_t>(length), ' ');
  values.last = text;
}

// A report whose first `key_count` fields are keys (/1 or /2 with /D),
// made by the parser from the words a user would type, with `options`
// after them: the printer's 63-line page, page width 79, title "Sales
// report", the field names as labels. A field named CATEGORY# is the
// translated one, code 7 being "Seven". Each LAST holds the stored value
// given; page 1 has 5 lines used.
TestReport subtotal_report(const std::vector<TestField>& test_fields, int key_count,
                           int count_digits, const std::vector<std::string>& options = {}) {
  std::vector<TestFieldDef> fields;
  std::vector<std::string> words = {"/T", "Sales report"};
  if (key_count > 0) words.insert(words.end(), {"/D", "/" + std::to_string(key_count)});
  words.insert(words.end(), options.begin(), options.end());
  for (const auto& f : test_fields) {
    fields.push_back({f.name, f.length});
    words.push_back(f.name);
  }
  Database db = fields_database(fields);
  for (size_t i = 0; i < test_fields.size(); ++i) {
    if (std::string(test_fields[i].name) == "CATEGORY#") {
      db.category_field = static_cast<int>(i);
      db.categories.descriptions[7] = "Seven";
      db.widest_description = 5;
    }
  }
  TestReport r = parsed_report(db, words);
  for (size_t i = 0; i < test_fields.size(); ++i) {
    set_last(r.state.values[i], test_fields[i].stored, test_fields[i].length);
  }
  r.state.count_digits = count_digits;
  r.state.page.page_number = 1;
  r.state.page.lines_used = 5;
  return r;
}

TEST(SubtotalTest, StateAndCityExample) {
  TestReport r = subtotal_report({{"STATE", 2, "MA"}, {"CITY", 10, "Boston"}}, 0, 3, {"/B"});
  Output out;
  print_subtotal(r.def, r.state, out, 1, 2);
  set_last(r.state.values[1], "Salem", 10);
  print_subtotal(r.def, r.state, out, 1, 1);
  print_subtotal(r.def, r.state, out, 0, 3);
  EXPECT_EQ(out.text(),
            "  2 records have CITY=Boston & STATE=MA\n"
            "  1 record  has  CITY=Salem & STATE=MA\n"
            "---------------------------\n"
            "    3 records have STATE=MA\n"
            "\n");
  EXPECT_EQ(r.state.page.lines_used, 5 + 5);
}

TEST(SubtotalTest, ThreePlainLevelsLineUp) {
  TestReport r = subtotal_report(
      {{"REGION", 5, "North"}, {"STATE", 2, "MA"}, {"CITY", 8, "Boston"}}, 0, 2, {"/M1"});
  Output out;
  print_subtotal(r.def, r.state, out, 2, 5);
  print_subtotal(r.def, r.state, out, 1, 5);
  print_subtotal(r.def, r.state, out, 0, 12);
  // Without /B every value keeps its field length, so the columns line up.
  EXPECT_EQ(out.text(),
            " " " 5 records have CITY=Boston   & STATE=MA & REGION=North\n"
            " " "--" + dashes(41 - 2) + "\n"
            " " "   5 records have STATE=MA & REGION=North\n"
            "\n"
            " " "--" + dashes(32 - 2) + "\n"
            " " "    12 records have REGION=North\n"
            "\n");
  EXPECT_EQ(subtotal_line_width(r.def, r.state, 2), 55);
  EXPECT_EQ(subtotal_line_width(r.def, r.state, 1), 41);
  EXPECT_EQ(subtotal_line_width(r.def, r.state, 0), 32);
}

// Lines whose values are all plain are measured and written from the
// buffers; a '~' or a NUL in any shown value, or /B, takes the value rules,
// with the same columns where the rules keep the length.
TEST(SubtotalTest, PlainAndRuledValuesMeasureAndPrintAlike) {
  struct Case {
    const char* label;
    std::string region;
    std::string city;
    bool trailing_blanks;
    std::string line;
    long width;
  } cases[] = {
      {"plain", "North", "Boston", true, "CITY=Boston   & STATE=MA & REGION=North", 55},
      {"tilde in the last shown value", "No~th", "Boston", true,
       "CITY=Boston   & STATE=MA & REGION=th No", 55},
      {"tilde in the first shown value", "North", "Sa~Le", true,
       "CITY=Le Sa    & STATE=MA & REGION=North", 55},
      {"NUL cuts a value", "North", std::string("Bo\0ton", 6), true,
       "CITY=Bo & STATE=MA & REGION=North", 49},
      {"/B", "North", "Boston", false, "CITY=Boston & STATE=MA & REGION=North", 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestReport r = subtotal_report({{"REGION", 5, ""}, {"STATE", 2, "MA"}, {"CITY", 8, ""}}, 0, 2);
    set_last(r.state.values[0], c.region, 5);
    set_last(r.state.values[2], c.city, 8);
    r.def.settings.trailing_blanks = c.trailing_blanks;
    Output out;
    print_subtotal_values(r.def, r.state, out, 2, 5);
    EXPECT_EQ(out.text(), " 5 records have " + c.line + "\n");
    EXPECT_EQ(subtotal_line_width(r.def, r.state, 2), c.width);
  }
}

TEST(SubtotalTest, KeyLevels) {
  // /2S in detail mode: the keys show only their own value.
  TestReport r = subtotal_report(
      {{"REGION", 5, "North"}, {"STATE", 2, "MA"}, {"CITY", 8, "Boston"}}, 2, 1);
  Output out;
  print_subtotal(r.def, r.state, out, 1, 4);
  print_subtotal(r.def, r.state, out, 0, 9);
  EXPECT_EQ(out.text(),
            "  " + dashes(23) + "\n" +
            "  4 records have STATE=MA\n"
            "\n"
            "--" + dashes(27 - 2) + "\n" +
            "9 records have REGION=North\n"
            "\n");

  // A key that is also the last report field: a rule, but no blank line.
  TestReport one = subtotal_report({{"REGION", 5, "North"}}, 1, 1);
  Output out2;
  print_subtotal(one.def, one.state, out2, 0, 1);
  EXPECT_EQ(out2.text(), "--" + dashes(25) + "\n1 record  has  REGION=North\n");
  EXPECT_EQ(one.state.page.lines_used, 5 + 2);
}

TEST(SubtotalTest, WrappedLineCount) {
  // Level 0 of two plain fields: 1 + 14 + 2 of indentation + "NOTE=" + 78 = 100.
  struct Case {
    int page_width;
    int64_t lines;
  } cases[] = {{79, 2}, {100, 1}, {99, 2}, {50, 2}, {49, 3}, {0, 100}, {-5, 100}};
  for (const auto& c : cases) {
    // No page ends in the way.
    TestReport r = subtotal_report({{"NOTE", 78, "x"}, {"X", 1, "y"}}, 0, 1, {"/L0"});
    // Set here: the parser refuses a width below 1, which the writer still
    // guards against.
    r.def.settings.page_width = c.page_width;
    r.state.page.lines_used = 0;
    ASSERT_EQ(subtotal_line_width(r.def, r.state, 0), 100);
    Output out;
    print_subtotal(r.def, r.state, out, 0, 2);
    // Rule and line take `lines` each, then the blank line.
    EXPECT_EQ(r.state.page.lines_used, 2 * c.lines + 1) << "W " << c.page_width;
    EXPECT_EQ(out.text(), "--" + dashes(98) + "\n  2 records have NOTE=x" + blanks(77) + "\n\n")
        << "W " << c.page_width;
  }
}

TEST(SubtotalTest, RoomAtThePageEnd) {
  // A rule and a one-line subtotal on a 24-line page.
  struct Case {
    int lines_used;
    std::string expected;
    int64_t lines_after;
  };
  const std::string block = "--" + dashes(23) + "\n" + "  3 records have STATE=MA\n";
  const Case cases[] = {
      {21, block + "\n", 24},  // fits with its blank line
      {22, block, 24},         // ends exactly on the last line: no blank line
      {23, "\f" + blanks(33) + "Sales report\n\n" + block + "\n", 2 + 3},
  };
  for (const auto& c : cases) {
    TestReport r = subtotal_report({{"STATE", 2, "MA"}, {"CITY", 8, "Boston"}}, 0, 1, {"/L24"});
    r.state.page.lines_used = c.lines_used;
    Output out;
    print_subtotal(r.def, r.state, out, 0, 3);
    EXPECT_EQ(out.text(), c.expected) << c.lines_used;
    EXPECT_EQ(r.state.page.lines_used, c.lines_after) << c.lines_used;
  }
}

TEST(SubtotalTest, ContinuationPageShowsTheClosingGroupsKeys) {
  TestReport r = subtotal_report(
      {{"REGION", 5, "North"}, {"STATE", 2, "MA"}, {"CITY", 8, "Boston"}}, 2, 1, {"/L24"});
  ASSERT_EQ(r.def.settings.title_line_count, 2);
  r.state.page.lines_used = 23;
  Output out;
  print_subtotal(r.def, r.state, out, 1, 4);
  EXPECT_EQ(out.text(), "\f" + blanks(25) + "Sales report, REGION = North\n\n" +
                            "STATE = MA\n" + "  " + dashes(23) + "\n" +
                            "  4 records have STATE=MA\n\n");
  EXPECT_EQ(r.state.page.page_number, 2u);
  EXPECT_EQ(r.state.page.lines_used, 2 + 1 + 3);
}

TEST(SubtotalTest, CategoryDescriptions) {
  struct Case {
    const char* label;
    int length;
    const char* stored;
    bool trailing_blanks;
    std::string line;
    long width;  // the padding after a description is not counted
  } cases[] = {
      {"padded to the field length", 8, "7", true, "  3 records have CATEGORY=Seven   ", 31},
      {"/B: as stored", 8, "7", false, "  3 records have CATEGORY=Seven", 31},
      {"longer than the field: not cut", 2, "7", true, "  3 records have CATEGORY=Seven", 31},
      {"no description: the stored value", 8, "3", true, "  3 records have CATEGORY=3       ", 34},
  };
  for (const auto& c : cases) {
    TestReport r = subtotal_report({{"CATEGORY#", c.length, c.stored}, {"CITY", 8, "Boston"}}, 0, 1,
                                   c.trailing_blanks ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"/B"});
    ASSERT_EQ(r.def.fields[0].label, "CATEGORY");
    Output out;
    print_subtotal(r.def, r.state, out, 0, 3);
    EXPECT_EQ(out.text(), "--" + dashes(c.width - 2) + "\n" + c.line + "\n\n") << c.label;
    EXPECT_EQ(subtotal_line_width(r.def, r.state, 0), c.width) << c.label;
  }
}

TEST(SubtotalTest, LargeCounts) {
  TestReport r = subtotal_report({{"STATE", 2, "MA"}}, 0, 5);
  Output out;
  print_subtotal_values(r.def, r.state, out, 0, 40000);
  r.state.count_digits = 10;
  print_subtotal_values(r.def, r.state, out, 0, 5000000000LL);
  EXPECT_EQ(out.text(),
            "40000 records have STATE=MA\n"
            "5000000000 records have STATE=MA\n");
}

TEST(GrandTotalTest, Blocks) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    int count_digits;
    int64_t total;
    std::string expected;
  };
  const Case cases[] = {
      {"one digit: a rule of 55", {"/F"}, 1, 0,
       std::string(55, '=') + "\n\nThere are a total of 0 matching records in the database\n"},
      {"margin, wider count, form feed", {"/M2"}, 3, 40000,
       "  " + std::string(57, '=') +
           "\n\n  There are a total of 40000 matching records in the database\n\f"},
      {"/S with /P: only the form feed", {"/S"}, 1, 7, "\f"},
      {"/S without form feeds: nothing", {"/S", "/F"}, 1, 7, ""},
  };
  for (const auto& c : cases) {
    TestReport r = subtotal_report({{"STATE", 2, "MA"}}, 0, c.count_digits, c.options);
    Output out;
    print_grand_total(r.def, r.state, out, c.total);
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

// Records what the report held when the key was read.
class PausingConsole : public FakeConsole {
 public:
  explicit PausingConsole(const Output& out) : out_(out) {}
  unsigned char read_raw_key() override {
    text_at_key = out_.text();
    return FakeConsole::read_raw_key();
  }
  std::string text_at_key = "(no key read)";

 private:
  const Output& out_;
};

TEST(GrandTotalTest, PausesBeforeTheTotal) {
  Output out;
  PausingConsole console(out);
  TestReport r = subtotal_report({{"STATE", 2, "MA"}}, 0, 1);
  r.def.page.pause_at_page_end = true;  // as on the console
  out.write("last subtotal\n");
  print_grand_total(r.def, r.state, out, 3);
  EXPECT_EQ(console.prompts(), 1);
  EXPECT_EQ(console.text_at_key, "last subtotal\n");
  EXPECT_NE(out.text().find("There are a total of 3 matching"), std::string::npos);

  // Under /S there is no pause.
  PausingConsole quiet(out);
  r.def.settings.grand_total = false;
  print_grand_total(r.def, r.state, out, 3);
  EXPECT_EQ(quiet.prompts(), 0);
}

}  // namespace
