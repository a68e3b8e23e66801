#pragma once

// The command-line and argument-file grammar: options, field names with
// labels and per-field options, argument files ("!FILE") and the related
// database's words ("@..."). Messages go to the console; argument-file errors
// and the validation failures end the run.

#include <string>
#include <string_view>
#include <vector>

#include "reportdef/report_definition.h"

// Reads the words from index 2 of `args` (args[0] the program, args[1] the
// database) into `report`. `stdout_is_console` decides the page defaults
// (printer defaults and their message otherwise). Then validates the list and
// plans the layout, and checks the related key. Returns the number of report
// fields.
int parse_command_line(const std::vector<std::string>& args, bool stdout_is_console,
                       ReportDefinition& report);

// One option word; `next` is the following word or null; `k` the index of
// the most recently added report field (-1 when none). Returns 1 when `next`
// was taken as the title, else 0.
int apply_option(ReportDefinition& report, std::string_view word, const std::string* next, int k);

// One field word; `next` as above. Returns 1 when `next` was taken as the label.
int add_report_field(ReportDefinition& report, std::string_view word, const std::string* next);

// The word "!FILE": reads FILE's words.
void read_argument_file(ReportDefinition& report, std::string_view word);

// "Invalid parameter in input file, aborting:\n", the line, a line end,
// `column` blanks and "^"; ends the run with status 1.
[[noreturn]] void argument_file_error(std::string_view line, int column);

// A number after an option letter: leading white space, one sign, digits;
// none gives 0; the low 16 bits, signed.
int option_number(std::string_view text);
