#pragma once

// The field headings of a detail report (/H), under the page heading.

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;

void print_field_headings(const ReportDefinition& report, PageState& page, Output& out);
