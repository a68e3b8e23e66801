#pragma once

#include "reportdef/report.h"

class Output;

// Walks the primary index and writes the report, its end included.
void run_scan(Report& report, Output& out);
