#pragma once

// The usage screens and the help menu with its three screens, on the console.

// The two usage screens with the pause between them.
void show_usage();
// The menu loop; ends the run (status 0 on leaving, 1 on Control-C).
[[noreturn]] void help_menu();
void show_program_help();
void show_category_help();
void show_selection_help();
