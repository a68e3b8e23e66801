#pragma once

// Shared by the writer tests: a report definition and the scan state the
// writers change, side by side as the run holds them.

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

struct TestReport {
  ReportDefinition def;
  ScanState state;
};
