// The field headings of a detail report (/H): one label line per line group,
// then one underline of '=' per line group, each repeated for every
// across-slot so that the headings stand over the records' columns.

#include "writer/field_headings.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/output.h"
#include "writer/page.h"

namespace {

// The report fields of line group `group`: [first, end).
void group_bounds(const ReportDefinition& report, int group, int& first, int& end) {
  const std::vector<int>& starts = report.settings.line_group_starts;
  const int n = report.report_field_count();
  auto entry = [&](int g) {
    return static_cast<size_t>(g) < starts.size() ? std::clamp(starts[static_cast<size_t>(g)], 0, n)
                                                  : n;
  };
  first = entry(group);
  end = std::max(first, entry(group + 1));
}

void write_heading_line(const ReportDefinition& report, const PageState& page, Output& out,
                        int group, bool underline) {
  const ReportSettings& s = report.settings;
  const int slots = std::max(1, s.records_across);
  int first = 0;
  int end = 0;
  group_bounds(report, group, first, end);

  out.blanks(current_margin(report, page));
  for (int slot = 0; slot < slots; ++slot) {
    long column = 0;
    for (int i = first; i < end; ++i) {
      const ReportField& f = report.fields[static_cast<size_t>(i)];
      out.blanks(f.indent);
      if (underline) {
        out.repeat('=', f.display_width);
      } else {
        out.blanks(f.left_pad);
        const size_t width = static_cast<size_t>(std::max(0, f.label_width));
        out.write(std::string_view(f.label).substr(0, width));
        out.blanks(f.right_pad);
      }
      column += f.indent + f.display_width;
    }
    // Every slot, the last one included, is filled to the slot width.
    out.blanks(s.slot_width - column);
    if (slot != slots - 1) out.blanks(s.slot_gap);
  }
  out.put('\n');
}

}  // namespace

void print_field_headings(const ReportDefinition& report, PageState& page, Output& out) {
  const int groups = std::max(0, report.settings.line_group_count);
  page.lines_used += 2 * static_cast<int64_t>(groups);
  for (int g = 0; g < groups; ++g) write_heading_line(report, page, out, g, false);
  for (int g = 0; g < groups; ++g) write_heading_line(report, page, out, g, true);
}
