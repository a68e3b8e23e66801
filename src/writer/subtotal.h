#pragma once

// Subtotal lines with their rules, indentation and room test, and the grand
// total.

#include <cstdint>

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class Output;

// The columns of the subtotal line of `level`, as the rule above it and the
// wrap count measure it.
long subtotal_line_width(const ReportDefinition& report, const ScanState& state, int level);
// The subtotal line of `level` from its count on, with its line end.
void print_subtotal_values(const ReportDefinition& report, const ScanState& state, Output& out,
                           int level, int64_t count);
void print_subtotal(const ReportDefinition& report, ScanState& state, Output& out, int level,
                    int64_t count);
// The grand total block (with the "Sums: " line of --sum) unless /S, the
// final form feed, then report_values_not_numbers.
void print_grand_total(const ReportDefinition& report, ScanState& state, Output& out,
                       int64_t total_matched);
// On the console, per summed field that had values that were not numbers,
// how many there were.
void report_values_not_numbers(const ReportDefinition& report, const ScanState& state, Output& out);
