#pragma once

// The command line: its words read in order (options and field words,
// report_words.h; argument files, argument_file.h; the related database's
// words, related.h), then checked and planned. Messages go to the console;
// argument-file errors and the validation failures end the run.

#include <string>
#include <vector>

#include "reportdef/report_definition.h"

// Reads the words from index 2 of `args` (args[0] the program, args[1] the
// database) into `report`. `stdout_is_console` decides the page defaults:
// pages of `console_lines` with a pause, or the printer defaults and their
// message. Then validates the list and plans the layout, and checks the
// related key. Returns the number of report fields.
int parse_command_line(const std::vector<std::string>& args, bool stdout_is_console,
                       ReportDefinition& report, int console_lines = 24);

// The lines of a console page on a terminal of `rows` rows (0: unknown): all
// but the one the pause prompt takes; 24, the DOS screen's, when unknown.
int console_page_lines(int rows);
