#pragma once

// Detail lines: several records across, in line groups.

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;

// Places the current record's detail fields into its across-slot; writes the
// lines when that was the last slot.
void build_detail_line(const ReportDefinition& report, ScanState& state, Output& out);
// Writes the lines that wait for more records.
void flush_detail_lines(const ReportDefinition& report, ScanState& state, Output& out);
