#pragma once

// What every fuzz target shares: a console that prints nothing and answers
// every key with Enter, a private work directory for the files an input
// becomes, and the splitting of an input into parts and words.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

// Swallows every message; every key is Enter (13), so that each pause goes on
// and no prompt ever waits. With RONDAX_FUZZ_SHOW set in the environment the
// messages go to standard error instead, to look at one input by hand.
class SilentConsole : public Console {
 public:
  void write(std::string_view text) override;
  unsigned char read_raw_key() override { return 13; }
};

// Installs a SilentConsole for the rest of the process (call it from
// LLVMFuzzerInitialize).
void install_silent_console();

// True when RONDAX_FUZZ_SHOW is set (see SilentConsole).
bool show_output();

// The process's work directory, made once under $TMPDIR (or /tmp) and removed
// with its files when the process exits. Absolute path, no trailing slash.
const std::string& work_dir();

// Writes `bytes` to `path`, replacing it. Aborts when the file cannot be
// written: a harness that cannot build its input finds nothing.
void write_file(const std::string& path, std::string_view bytes);

// Makes the work directory the current directory for the lifetime of the
// object, so that names typed in an input ("@DB", "!ARGS") are found there,
// and goes back afterwards: libFuzzer writes its corpus through relative paths.
class InWorkDir {
 public:
  InWorkDir();
  ~InWorkDir();
  InWorkDir(const InWorkDir&) = delete;
  InWorkDir& operator=(const InWorkDir&) = delete;

 private:
  int previous_;
};

// The input as text.
inline std::string_view as_text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits `text` at every `separator`; always at least one part.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

// The parts of a report input, between one another (see report_fuzz.cc).
constexpr std::string_view k_part_separator = "\n\x1F\x1F\n";

// Command-line words from text split at NUL bytes. A word that would be read
// as an argument file ("!NAME") may only name a file in the current
// directory: a slash in it becomes '_', so that no input reaches a device
// such as /dev/zero or the terminal and reads it for ever.
std::vector<std::string> command_words(std::string_view text);

struct Database;

// Writes the fixed databases of the command-line targets into the work
// directory, definition files only: DB (NAME, CITY, STATE, CATEGORY# with
// descriptions, AMOUNT, NOTE) and REL (NAME, PHONE, CATEGORY#), whose NAME is
// the same size as DB's so that it can be the related database. Returns DB
// read as the set-up reads it.
Database write_fixed_databases();

// Runs parse_command_line on `args` (args[0] the program, args[1] "DB") with
// `primary` as the primary database, from the work directory, and checks what
// it built: every report and related field names a field of its table, the
// layout's tables are as long as it says. An ending of the run (ExitRequest)
// is an answer, not a finding.
void parse_and_check(const Database& primary, const std::vector<std::string>& args,
                     bool stdout_is_console);
