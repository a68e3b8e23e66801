#pragma once

// The long options: command-line words that begin with "--". They may stand
// anywhere on the command line (before or after the database word) and are
// never read as a database, field, related or option word. They are matched
// exactly, case included. In an argument file a "--" word is an ordinary
// field word; only the command line itself has long options.

#include <optional>
#include <string>
#include <vector>

enum class ExportFormat { none, csv, json };

struct LongOptions {
  ExportFormat export_format = ExportFormat::none;  // the last of --csv/--json counts
  bool utf8 = false;                                // --utf8
  bool sort = false;                                // --sort
  std::optional<std::string> code_page;             // the N of the last --codepage=N, as typed
  std::vector<std::string> sum_names;               // every --sum=...'s names split on ',', in order, empty ones dropped
  enum class Answer { none, help, version } answer = Answer::none;  // the first of --help/--version
  std::vector<std::string> invalid;                 // other "--" words, in command-line order
};

// Takes every word that begins with "--" out of `words` (the command line after argv[0]).
LongOptions take_long_options(std::vector<std::string>& words);
