#pragma once

// Page control and page headings: the margin rule, the end of a page (form
// feed or blank lines, the pause on the console), title lines centred with
// the page number on the outer edge, the page or group heading, and the
// field headings of detail reports.

#include <string_view>

#include "reportdef/report.h"

class Output;

int current_margin(const Report& report);
// Returns the new page number when a page was begun, 0 when the heading
// continues on the current page.
unsigned new_page(Report& report, Output& out);
void print_title_line(Report& report, Output& out, std::string_view text, unsigned show_page);
void print_page_heading(Report& report, Output& out, bool with_field_headings);
void print_field_headings(Report& report, Output& out);
