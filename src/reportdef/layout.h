#pragma once

// Layout planning: the field list checked against the options, and the
// values the writers need (key count, labels and widths, indents, line
// groups, across-slots, title).

#include "reportdef/report.h"

int check_report_fields(Report& report);
void plan_detail_layout(Report& report);
// Opens the database files (primary, then related), completes the title and
// allocates the detail line buffers.
void prepare_title_and_buffers(Report& report);
