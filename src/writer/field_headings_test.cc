// Field headings: centred labels, underlines, slots, line groups and margin.

#include <gtest/gtest.h>

#include <string>

#include "platform/output.h"
#include "writer/field_headings.h"
#include "writer/writer_test_util.h"

namespace {

ReportField heading_field(const std::string& label, int label_width, int left_pad, int right_pad,
                          int indent, int display_width) {
  ReportField f;
  f.label = label;
  f.has_label = true;
  f.label_width = label_width;
  f.left_pad = left_pad;
  f.right_pad = right_pad;
  f.indent = indent;
  f.display_width = display_width;
  return f;
}

std::string blanks(size_t n) { return std::string(n, ' '); }

TEST(FieldHeadings, LongLabelIsCutAndShortOneCentred) {
  TestReport r;
  r.def.settings.records_across = 1;
  // A 12-character label on a field of width 8 shows its first 8; a
  // 3-character label on width 8 has 2 blanks before it and 3 after.
  r.def.fields.push_back(heading_field("ABCDEFGHIJKL", 8, 0, 0, 0, 8));
  r.def.fields.push_back(heading_field("ABC", 3, 2, 3, 1, 8));
  r.def.settings.line_group_count = 1;
  r.def.settings.line_group_starts = {0, 2};
  r.def.settings.slot_width = 17;
  r.def.settings.slot_gap = 62;
  r.state.page.lines_used = 3;
  Output out;
  print_field_headings(r.def, r.state.page, out);
  EXPECT_EQ(out.text(),
            "ABCDEFGH   ABC   \n"
            "======== ========\n");
  EXPECT_EQ(r.state.page.lines_used, 5);
}

TEST(FieldHeadings, EveryLineGroupAndSlotWithTheMargin) {
  // TestReport field 0 is the key; two line groups of one field each, two slots
  // of width 6 with a gap of 8, and a margin of 4.
  TestReport r;
  r.def.settings.key_count = 1;
  r.def.settings.records_across = 2;
  r.def.settings.left_margin = 4;
  r.def.fields.push_back(heading_field("REGION", 6, 0, 0, 0, 6));
  r.def.fields.push_back(heading_field("NAME", 4, 1, 1, 0, 6));
  r.def.fields.push_back(heading_field("TOWNSHIP", 4, 0, 0, 1, 4));
  r.def.settings.line_group_count = 2;
  r.def.settings.line_group_starts = {1, 2, 3};
  r.def.settings.slot_width = 6;
  r.def.settings.slot_gap = 8;
  Output out;
  print_field_headings(r.def, r.state.page, out);
  const std::string margin = blanks(4);
  const std::string gap = blanks(8);
  EXPECT_EQ(out.text(),
            margin + " NAME " + gap + " NAME " + "\n" +
            margin + " TOWN " + gap + " TOWN " + "\n" +
            margin + "======" + gap + "======" + "\n" +
            margin + " ==== " + gap + " ==== " + "\n");
  EXPECT_EQ(r.state.page.lines_used, 4);
}

}  // namespace
