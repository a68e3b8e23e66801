#pragma once

// The related database's words ("@NAME" first, then "@FIELD" and "@/OPT") and
// the check of its key field at the end of parsing.

#include <string_view>

#include "reportdef/report.h"

void handle_related_argument(Report& report, std::string_view word);
void add_related_field(Report& report, std::string_view word);
void apply_related_option(Report& report, std::string_view word, int k);
void check_related_key(Report& report);
