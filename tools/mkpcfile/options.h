#pragma once

// mkpcfile's command line, read with getopt_long: short options may be joined
// to their values ("-oOUT", "-sCITY,NAME"), long options may be abbreviated
// while the abbreviation is unambiguous, options and file names may come in
// any order, and "--" ends the options.

#include <optional>
#include <string>
#include <vector>

namespace mkpcfile {

struct Options {
  // Building: the two input files. Dumping: the database's name.
  std::string definition_path;
  std::string csv_path;
  std::string dump_name;
  bool dump = false;

  std::string output_base;               // -o; empty: the default name
  std::vector<std::string> sort_names;   // -s, in order
  char delimiter = ',';
  std::optional<std::string> code_page;  // the last --codepage, as typed
  bool raw = false;
  bool force = false;
  bool help = false;
  bool version = false;
};

// Fills `options` from the words after the program's name. Returns the
// message of a wrong command line.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& options);

}  // namespace mkpcfile
