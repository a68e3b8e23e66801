#pragma once

// The secondary key heading (/2): the second key's label and LAST value.

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;

void print_secondary_heading(const ReportDefinition& report, ScanState& state, Output& out);
