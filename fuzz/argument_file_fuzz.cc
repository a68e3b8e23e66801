// Fuzz target: the bytes are an argument file, read through the command line
// "DB !ARGS" against a fixed database (fuzz_support.h): the line pieces, the
// words and quoted labels and titles, related words, and the checks after.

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
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_file(work_dir() + "/ARGS", as_text(data, size));
  parse_and_check(g_primary, {"rondax", "DB", "!ARGS"}, false);
  return 0;
}
