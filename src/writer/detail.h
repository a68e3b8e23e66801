#pragma once

// Detail lines (several records across, in line groups) and the secondary key
// heading.

#include "reportdef/report.h"

class Output;

void build_detail_line(Report& report, Output& out);
void flush_detail_lines(Report& report, Output& out);
void print_secondary_heading(Report& report, Output& out);
