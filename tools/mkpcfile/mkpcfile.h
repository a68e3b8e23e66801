#pragma once

// The mkpcfile command: reads a definition file and a CSV file and writes the
// database's three files. `args` are the words after the program name.
// Returns the exit status: 0 written, 1 bad input or a file error, 2 a wrong
// command line. Messages go to `err`, --help and --version to `out`.

#include <ostream>
#include <string>
#include <vector>

namespace mkpcfile {

int mkpcfile_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The --help text.
extern const char k_mkpcfile_help[];

}  // namespace mkpcfile
