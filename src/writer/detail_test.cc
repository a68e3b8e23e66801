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
  int display_width = 0;  // 0: the length
};

// A detail report over the fields given (no key fields), with line groups and
// slots laid out as the planning does for them.
TestReport detail_report(const std::vector<FieldSpec>& specs, int across, int page_width) {
  TestReport r;
  r.def.settings.detail_mode = true;
  r.def.settings.records_across = across;
  r.def.settings.page_width = page_width;
  r.def.page.lines_per_page = 0;
  int64_t start = 0;
  int group_width = 0;
  int widest = 0;
  r.def.settings.line_group_starts = {0};
  for (size_t i = 0; i < specs.size(); ++i) {
    const FieldSpec& spec = specs[i];
    r.def.primary.fields.push_back({spec.name, start, spec.length});
    start += spec.length;
    ReportField f;
    f.field_index = static_cast<int>(i);
    f.indent = spec.indent;
    f.separator = i + 1 == specs.size() ? k_separator_newline : spec.separator;
    f.display_width = spec.display_width ? spec.display_width : spec.length;
    r.def.fields.push_back(f);
    group_width += f.indent + f.display_width;
    if (f.separator == k_separator_newline) {
      widest = std::max(widest, group_width);
      group_width = 0;
      ++r.def.settings.line_group_count;
      r.def.settings.line_group_starts.push_back(static_cast<int>(i) + 1);
    }
  }
  r.def.primary.record_length = start + 1;
  ReportSettings& s = r.def.settings;
  s.slot_width = widest;
  int rest = page_width - widest * across;
  s.slot_gap = across == 1 ? rest : rest / (across - 1);
  s.slot_columns = {0};
  for (int k = 1; k < across; ++k) s.slot_columns.push_back(s.slot_columns.back() + widest + s.slot_gap);
  s.slot_columns.push_back(s.slot_columns.back() + widest);
  r.state.detail_lines.assign(static_cast<size_t>(s.line_group_count), std::string());
  r.state.values.resize(r.def.fields.size());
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
  TestReport r = detail_report({{"NAME", 10, 2}, {"CITY", 8, 2}}, 1, 79);
  r.def.settings.left_margin = 3;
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
    bool trailing_blanks;
    bool tilde_inversion;
    std::string expected;
  } cases[] = {
      {"full width", true, true, "Lee B  , X   \n"},
      {"/B", false, true, "Lee B, X\n"},
      {"/~", true, false, "B~Lee  , X   \n"},
  };
  for (const Case& c : cases) {
    TestReport r = detail_report({{"NAME", 7, 0, ','}, {"CODE", 4, 1}}, 1, 79);
    r.def.settings.trailing_blanks = c.trailing_blanks;
    r.def.settings.tilde_inversion = c.tilde_inversion;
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
    TestReport r =
        detail_report({{"NAME", 4, 0}, {"CATEGORY#", 2, 1, k_separator_none, 12}, {"CITY", 4, 1}}, 1, 79);
    r.def.primary.category_field = 1;
    r.def.primary.categories.descriptions[3] = "Blue";
    r.def.settings.trailing_blanks = c.trailing_blanks;
    Output out;
    add_record(r, out, {"Ann", c.code, "Rome"});
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

TEST(DetailLines, TwoAcrossSlotsStartAtColumnsZeroAndFifty) {
  TestReport r = detail_report({{"NAME", 10, 2}, {"STREET", 15, 2}}, 2, 79);
  ASSERT_EQ(r.def.settings.slot_width, 29);
  ASSERT_EQ(r.def.settings.slot_gap, 21);
  r.def.settings.left_margin = 2;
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
  TestReport r = detail_report({{"TEXT", 30, 2}}, 1, 10);
  Output out;
  const std::string value = "abcdefghijklmnopqrstuvwxyz0123";
  add_record(r, out, {value});
  EXPECT_EQ(out.text(), "  " + value + "\n");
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
    TestReport r = detail_report({{"A", 4, 0, ','}, {"B", 4, 0}}, 3, 24);
    ASSERT_EQ(r.def.settings.slot_gap, 0);
    r.def.settings.trailing_blanks = c.trailing_blanks;
    Output out;
    for (const auto& record : c.records) add_record(r, out, record);
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

TEST(DetailLines, KeyFieldsAreNotWritten) {
  TestReport r = detail_report({{"REGION", 5, 0}, {"NAME", 4, 2}}, 1, 79);
  r.def.settings.key_count = 1;
  Output out;
  add_record(r, out, {"North", "Ann"});
  EXPECT_EQ(out.text(), "  Ann \n");
}

}  // namespace
