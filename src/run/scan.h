#pragma once

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;

// Walks the primary index and writes the report, its end included. `state`
// holds the buffers the set-up made for it.
void run_scan(const ReportDefinition& report, ScanState& state, Output& out);
