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
void print_grand_total(Report& report, Output& out, int64_t total_matched);
