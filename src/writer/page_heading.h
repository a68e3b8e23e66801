#pragma once

// The heading that opens each page or primary-key group: the title and key
// line, the related record's fields under it, and the field headings of a
// detail report.

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;

void print_page_heading(const ReportDefinition& report, ScanState& state, Output& out,
                        bool with_field_headings);

// The fields of the related record whose key is the heading's (report field
// 0's LAST), one block under the heading; question marks when none holds it.
void print_related_fields(const ReportDefinition& report, ScanState& state, Output& out);
