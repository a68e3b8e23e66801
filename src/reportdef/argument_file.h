#pragma once

// Argument files ("!FILE"): more command-line words, read from a text file.

#include <string_view>

#include "reportdef/report_definition.h"

// The word "!FILE": reads FILE's words.
void read_argument_file(ReportDefinition& report, std::string_view word);

// "Invalid parameter in input file, aborting:\n", the line, a line end,
// `column` blanks and "^"; ends the run with status 1.
[[noreturn]] void argument_file_error(std::string_view line, int column);
