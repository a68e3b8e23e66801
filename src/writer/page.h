#pragma once

// Page control: the margin rule, the end of a page (form feed or blank
// lines, the pause on the console) and the title lines, centred with the
// page number on the outer edge.

#include <string_view>

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;

// The margin of the page: none on the even pages of a galley proof (/G).
inline int current_margin(const ReportDefinition& report, const PageState& page) {
  if (report.settings.galley_proof && page.page_number % 2 == 0) return 0;
  return report.settings.left_margin;
}
// Returns the new page number when a page was begun, 0 when the heading
// continues on the current page.
unsigned new_page(const ReportDefinition& report, PageState& page, Output& out);
void print_title_line(const ReportDefinition& report, PageState& page, Output& out,
                      std::string_view text, unsigned show_page);
