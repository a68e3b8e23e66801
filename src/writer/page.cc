// Page control: the margin rule, the end of a page and centred title lines
// with the page number on the outer edge. The headings that use them are in
// page_heading.cc, secondary_heading.cc and field_headings.cc.

#include "writer/page.h"

#include <string>

#include "platform/console.h"
#include "platform/output.h"

namespace {
constexpr const char* k_continue_prompt = "Press any key to continue";
}

unsigned new_page(const ReportDefinition& report, PageState& page, Output& out) {
  if (page.lines_used == 0) return ++page.page_number;

  const PageSettings& layout = report.page;
  if (layout.lines_per_page <= 0) {
    // One endless page: groups are parted by two blank lines.
    out.write("\n\n");
    page.lines_used += 2;
    return 0;
  }

  const ReportSettings& s = report.settings;
  if (s.run_keys_together &&
      page.lines_used + s.title_line_count + s.heading_line_count + s.line_group_count + 2 <=
          layout.lines_per_page) {
    out.write("\n\n");
    page.lines_used += 2;
    return 0;
  }

  if (layout.use_form_feeds) {
    out.put('\f');
  } else {
    for (int64_t line = page.lines_used; line < layout.lines_per_page; ++line) out.put('\n');
  }
  if (layout.pause_at_page_end) {
    out.flush();
    prompt_and_wait(k_continue_prompt);
  }
  page.lines_used = 0;
  return ++page.page_number;
}

void print_title_line(const ReportDefinition& report, PageState& page, Output& out,
                      std::string_view text, unsigned show_page) {
  const long width = report.settings.page_width;
  const long length = static_cast<long>(text.size());
  const long pad = (width - length) / 2;  // toward zero; negative when too wide
  const bool margin_side = !report.settings.galley_proof || page.page_number % 2 == 1;

  std::string page_text;
  if (show_page != 0 && report.settings.page_numbers)
    page_text = "page " + std::to_string(page.page_number);
  const long page_length = static_cast<long>(page_text.size());

  if (margin_side) {
    out.blanks(current_margin(report, page) + pad);
  } else {
    // Even galley page: the number at the left edge, no margin.
    out.write(page_text);
    out.blanks(pad - page_length);
  }
  out.write(text);
  if (margin_side && !page_text.empty()) {
    // The number ends at column W after the margin, or follows the text at once.
    out.blanks(width - page_length - (length + pad));
    out.write(page_text);
  }
  out.write("\n\n");
  page.lines_used += 2;
}
