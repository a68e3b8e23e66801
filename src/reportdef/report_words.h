#pragma once

// One word of the command line or of an argument file: a slash option (the
// letter after "/", case ignored), or a field name with its label.

#include <string>
#include <string_view>

#include "reportdef/report_definition.h"

// One option word; `next` is the following word or null; `k` the index of
// the most recently added report field (-1 when none). True when `next` was
// taken as the title.
bool apply_option(ReportDefinition& report, std::string_view word, const std::string* next, int k);

// One field word; `next` as above. True when `next` was taken as the label.
bool add_report_field(ReportDefinition& report, std::string_view word, const std::string* next);

// A number after an option letter: leading white space, one sign, digits;
// none gives 0; the low 16 bits, signed.
int option_number(std::string_view text);

// The page of a printer: 63 lines, form feeds, no pause (/P, and the
// default when standard output is not the console).
void set_printer_defaults(PageSettings& page);
