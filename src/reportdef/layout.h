#pragma once

// Layout planning: the field list checked against the options, and the
// values the writers need (key count, labels and widths, indents, line
// groups, across-slots, title).

#include <string>
#include <vector>

#include "db/database_files.h"
#include "reportdef/report_definition.h"

void check_report_fields(ReportDefinition& report);
void plan_detail_layout(ReportDefinition& report);
// Opens the database files (primary, then related) with their buffers,
// completes the title and allocates the detail line buffers (one per line
// group, each with room for a line of the page width).
void prepare_title_and_buffers(ReportDefinition& report, FileBuffers& primary_buffers,
                               FileBuffers& related_buffers,
                               std::vector<std::string>& detail_lines);
