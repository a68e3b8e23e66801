#pragma once

// Subtotal lines with their rules, indentation and room test, and the grand
// total.

#include <cstdint>

#include "reportdef/report.h"

class Output;

long subtotal_line_width(const Report& report, int level);
void print_subtotal_values(Report& report, Output& out, int level, int64_t count);
void ensure_room(Report& report, Output& out, int level, long lines);
void print_subtotal(Report& report, Output& out, int level, int64_t count);
// Writes the grand total block (with the "Sums: " line of --sum) unless /S,
// the final form feed, and on the console the count of the values that were
// not numbers, per summed field.
void print_grand_total(Report& report, Output& out, int64_t total_matched);
// The console lines of the values that were not numbers, per summed field.
void report_values_not_numbers(const Report& report, Output& out);
