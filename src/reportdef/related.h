#pragma once

// The related database's words ("@NAME" first, then "@FIELD" and "@/OPT") and
// the check of its key field at the end of parsing.

#include <string_view>

#include "reportdef/report_definition.h"

void handle_related_argument(ReportDefinition& report, std::string_view word);
void add_related_field(ReportDefinition& report, std::string_view word);
void apply_related_option(ReportDefinition& report, std::string_view word, int k);
void check_related_key(ReportDefinition& report);
