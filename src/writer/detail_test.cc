// Detail lines: slots across the page, line groups, separators, CATEGORY#
// padding, blank lines and overflowing slots.

#include "writer/detail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/output.h"
#include "writer/writer_test_util.h"

namespace {

struct FieldSpec {
  std::string name;
  int length;
  int indent;
  int separator = k_separator_none;
  int display_width = 0;  // a CATEGORY# field: the widest description
};

// A detail report (/D) over the fields given, with the `options` words, made
// by the parser from the words a user would type: the line groups and slots
// are the planner's. An endless page.
TestReport detail_report(const std::vector<FieldSpec>& specs, int across, int page_width,
                         const std::vector<std::string>& options = {}) {
  std::vector<TestFieldDef> fields;
  std::vector<std::string> words = {"/D", "/A" + std::to_string(across),
                                    "/W" + std::to_string(page_width)};
  words.insert(words.end(), options.begin(), options.end());
  for (const FieldSpec& spec : specs) {
    fields.push_back({spec.name, spec.length});
    words.push_back(spec.name);
    words.push_back("/I" + std::to_string(spec.indent));
    if (spec.separator == k_separator_newline) {
      words.push_back("/N");
    } else if (spec.separator != k_separator_none) {
      words.push_back(std::string("/E") + static_cast<char>(spec.separator));
    }
  }
  Database db = fields_database(fields);
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].display_width > 0) {
      db.category_field = static_cast<int>(i);
      db.widest_description = specs[i].display_width;
    }
  }
  TestReport r = parsed_report(db, words);
  r.def.page.lines_per_page = 0;
  r.state.detail_lines.assign(static_cast<size_t>(r.def.settings.line_group_count), std::string());
  return r;
}

// Puts a record's values into the fields' current values, blank-filled to
// the field length as stored.
void set_record(TestReport& r, const std::vector<std::string>& values) {
  for (size_t i = 0; i < r.def.fields.size(); ++i) {
    const int length = r.def.primary.fields[static_cast<size_t>(r.def.fields[i].field_index)].length;
    std::string v = i < values.size() ? values[i] : std::string();
    v.resize(static_cast<size_t>(length), ' ');
    r.state.values[i].current = v;
  }
}

void add_record(TestReport& r, Output& out, const std::vector<std::string>& values) {
  set_record(r, values);
  build_detail_line(r.def, r.state, out);
}

std::string blanks(size_t n) { return std::string(n, ' '); }

TEST(DetailLines, OneAcrossWritesEachRecordWithTheMargin) {
  TestReport r = detail_report({{"NAME", 10, 2}, {"CITY", 8, 2}}, 1, 79, {"/M3"});
  r.state.page.lines_used = 4;
  Output out;
  add_record(r, out, {"Smith~John", "Boston"});
  EXPECT_EQ(out.text(), "     John Smith  Boston  \n");
  add_record(r, out, {"Doe", "Rome"});
  EXPECT_EQ(out.text(), "     John Smith  Boston  \n     Doe         Rome    \n");
  EXPECT_EQ(r.state.page.lines_used, 6);
  EXPECT_EQ(r.state.current_slot, 0);
  flush_detail_lines(r.def, r.state, out);  // nothing waits
  EXPECT_EQ(r.state.page.lines_used, 6);
}

TEST(DetailLines, ThreeAcrossWritesAfterTheThirdAndSixthRecord) {
  // Slot width 6, gap (30 - 18) / 2 = 6: slots at columns 0, 12 and 24.
  TestReport r = detail_report({{"CODE", 4, 2}}, 3, 30);
  Output out;
  const std::string full = "  A1          A2          A3  \n";
  const std::string second = "  A4          A5          A6  \n";
  for (int k = 1; k <= 7; ++k) {
    add_record(r, out, {"A" + std::to_string(k)});
    EXPECT_EQ(r.state.current_slot, k % 3) << "after record " << k;
    const std::string expected = k < 3 ? "" : k < 6 ? full : full + second;
    EXPECT_EQ(out.text(), expected) << "after record " << k;
  }
  EXPECT_EQ(out.text(), full + second);
  flush_detail_lines(r.def, r.state, out);
  // Record 7 alone, in slot 0, padded to the next slot's column.
  EXPECT_EQ(out.text(), full + second + "  A7" + blanks(8) + "\n");
  EXPECT_EQ(r.state.page.lines_used, 3);

  // A second flush has nothing left to write.
  flush_detail_lines(r.def, r.state, out);
  EXPECT_EQ(r.state.page.lines_used, 3);
}

TEST(DetailLines, BlankLineGroupIsNeitherWrittenNorCounted) {
  // Two line groups: NAME ends the first.
  TestReport r = detail_report({{"NAME", 6, 2, k_separator_newline}, {"NOTE", 6, 2}}, 2, 40);
  ASSERT_EQ(r.def.settings.slot_columns[1], 32);
  Output out;
  add_record(r, out, {"Ann", ""});
  add_record(r, out, {"Bob", "      "});
  EXPECT_EQ(out.text(), "  Ann" + blanks(27) + "  Bob   \n");
  EXPECT_EQ(r.state.page.lines_used, 1);

  // Flushed: the first slot holds the note, the line is written.
  add_record(r, out, {"Cy", "x"});
  out.clear_text();
  flush_detail_lines(r.def, r.state, out);
  EXPECT_EQ(out.text(), "  Cy" + blanks(28) + "\n" + "  x" + blanks(29) + "\n");
  EXPECT_EQ(r.state.page.lines_used, 3);
}

TEST(DetailLines, SeparatorFollowsTrailingBlanksOrTrimmedValue) {
  struct Case {
    const char* label;
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {"full width", {}, "Lee B  , X   \n"},
      {"/B", {"/B"}, "Lee B, X\n"},
      {"/~", {"/~"}, "B~Lee  , X   \n"},
  };
  for (const Case& c : cases) {
    TestReport r = detail_report({{"NAME", 7, 0, ','}, {"CODE", 4, 1}}, 1, 79, c.options);
    Output out;
    add_record(r, out, {"B~Lee", "X"});
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

TEST(DetailLines, CategoryValuesKeepTheDisplayWidthUnlessB) {
  struct Case {
    const char* label;
    const char* code;
    bool trailing_blanks;
    std::string expected;
  } cases[] = {
      {"description padded", "3", true, "Ann  Blue" + blanks(8) + " Rome\n"},
      {"description under /B", "3", false, "Ann Blue Rome\n"},
      {"no description padded", "7", true, "Ann  7" + blanks(11) + " Rome\n"},
      {"no description under /B", "7", false, "Ann 7 Rome\n"},
  };
  for (const Case& c : cases) {
    TestReport r = detail_report(
        {{"NAME", 4, 0}, {"CATEGORY#", 2, 1, k_separator_none, 12}, {"CITY", 4, 1}}, 1, 79,
        c.trailing_blanks ? std::vector<std::string>{} : std::vector<std::string>{"/B"});
    ASSERT_EQ(r.def.fields[1].display_width, 12);
    r.def.primary.categories.descriptions[3] = "Blue";
    Output out;
    add_record(r, out, {"Ann", c.code, "Rome"});
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

TEST(DetailLines, TwoAcrossSlotsStartAtColumnsZeroAndFifty) {
  TestReport r = detail_report({{"NAME", 10, 2}, {"STREET", 15, 2}}, 2, 79, {"/M2"});
  ASSERT_EQ(r.def.settings.slot_width, 29);
  ASSERT_EQ(r.def.settings.slot_gap, 21);
  Output out;
  add_record(r, out, {"Alpha", "Main"});
  EXPECT_EQ(out.text(), "");
  add_record(r, out, {"Gamma", "Elm"});
  const std::string slot0 = "  Alpha       Main           ";
  ASSERT_EQ(slot0.size(), 29u);
  EXPECT_EQ(out.text(), "  " + slot0 + blanks(21) + "  Gamma       Elm            \n");
  EXPECT_EQ(out.text().find("  Gamma"), 52u);
}

TEST(DetailLines, RecordPastThePageWidthIsWrittenWhole) {
  // Ten one-byte fields fill the 10 columns of the page; their separators
  // are not planned for and run the line to 19.
  std::vector<FieldSpec> specs;
  std::vector<std::string> values;
  for (char name = 'A'; name <= 'J'; ++name) {
    specs.push_back({std::string(1, name), 1, 0, name == 'J' ? k_separator_none : ','});
    values.push_back(std::string(1, static_cast<char>(name - 'A' + 'a')));
  }
  TestReport r = detail_report(specs, 1, 10);
  ASSERT_EQ(r.def.settings.slot_width, 10);
  Output out;
  add_record(r, out, values);
  EXPECT_EQ(out.text(), "a,b,c,d,e,f,g,h,i,j\n");
}

TEST(DetailLines, OverflowingSlotIsFollowedRightAfterIt) {
  // Slot width 8, no gap: separators make a record 9 characters long. The
  // next record starts right after it; nothing is overwritten or cut, and a
  // later slot that has room starts at its own column again.
  struct Case {
    const char* label;
    bool trailing_blanks;
    std::vector<std::vector<std::string>> records;
    std::string expected;
  } cases[] = {
      {"every slot overflows", true, {{"AAAA", "BBBB"}, {"CCCC", "DDDD"}, {"EEEE", "FFFF"}},
       "AAAA,BBBBCCCC,DDDDEEEE,FFFF\n"},
      {"back at its column", false, {{"AAAA", "BBBB"}, {"C", "D"}, {"E", "F"}},
       "AAAA,BBBBC,D    E,F\n"},
  };
  for (const Case& c : cases) {
    TestReport r = detail_report({{"A", 4, 0, ','}, {"B", 4, 0}}, 3, 24,
                                 c.trailing_blanks ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"/B"});
    ASSERT_EQ(r.def.settings.slot_gap, 0);
    Output out;
    for (const auto& record : c.records) add_record(r, out, record);
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

TEST(DetailLines, KeyFieldsAreNotWritten) {
  TestReport r = detail_report({{"REGION", 5, 0}, {"NAME", 4, 2}}, 1, 79, {"/1"});
  Output out;
  add_record(r, out, {"North", "Ann"});
  EXPECT_EQ(out.text(), "  Ann \n");
}

// A line group whose values are all plain is copied as stored; a group with
// a '~' or a NUL in one of its values, even after plain ones, takes the value
// rules for the whole group, and the slot next to it keeps its column.
TEST(DetailLines, GroupsWithTildeOrNulAmongPlainOnes) {
  // Group widths 22 and 7: slots of 22 columns, the second at column 38.
  TestReport r = detail_report(
      {{"NAME", 10, 2}, {"CITY", 8, 2, k_separator_newline}, {"NOTE", 6, 1}}, 2, 60);
  Output out;
  add_record(r, out, {"Smith", "Boston", "ok"});
  add_record(r, out, {"Lee~Ann", std::string("Ro\0me", 5), "a~b"});
  EXPECT_EQ(out.text(), "  Smith       Boston  " + blanks(16) + "  Ann Lee     Ro\n" +
                            " ok    " + blanks(31) + " b a   \n");
  // The same under /B: trimmed values, no plain group.
  r.def.settings.trailing_blanks = false;
  out.clear_text();
  add_record(r, out, {"Smith", "Boston", "ok"});
  add_record(r, out, {"Lee~Ann", "Rome", "a~b"});
  EXPECT_EQ(out.text(), "  Smith  Boston" + blanks(38 - 15) + "  Ann Lee  Rome\n" + " ok" +
                            blanks(38 - 3) + " b a\n");
}

}  // namespace
