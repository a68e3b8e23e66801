#pragma once

// The usage screens and the help menu with its three screens, on the console.

#include <string>

// The two usage screens with the pause between them. On a console wider than
// 80 columns the two texts that fill a DOS line get a line end.
void show_usage();
// The menu loop; ends the run (status 0 on leaving, 1 on Control-C).
[[noreturn]] void help_menu();
void show_program_help();
void show_category_help();
void show_selection_help();

// The texts of the two usage screens one after the other, with no pause, for
// writing elsewhere than the console (a --help on standard output). Two of
// the texts are exactly 80 characters long and have no line end, as on the
// 80-column console; `end_full_lines` adds a line end after each of them, for
// a file or a wider window.
std::string usage_text(bool end_full_lines = false);
