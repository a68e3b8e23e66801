// mkpcfile: writes a PC-FILE+ database from a definition file and a CSV file.

#include <iostream>

#include "mkpcfile.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = mkpcfile::mkpcfile_main(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : 1;
}
