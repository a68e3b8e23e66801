// Fuzz target: the bytes, split at NUL, are the words after the database name
// on the command line, parsed against a fixed database (fuzz_support.h) with
// parse_command_line: options, field words and labels, related words, argument
// files of the work directory and the layout planning.

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"
#include "fuzz_support.h"

namespace {
Database g_primary;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  install_silent_console();
  g_primary = write_fixed_databases();
  // An argument file that the words may name.
  write_file(work_dir() + "/ARGS", "NAME/\"Last name\" CITY /D\r\n@REL @PHONE @/N\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"rondax", "DB"};
  for (std::string& word : command_words(as_text(data, size))) args.push_back(std::move(word));
  parse_and_check(g_primary, args, false);
  return 0;
}
