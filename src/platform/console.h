#pragma once

// The console: where messages, prompts and help screens go (standard error,
// which is the terminal) and where single keys are read from. The report
// logic reaches it only through this interface, so that tests can put a fake
// in its place (see tests/support/fake_console.h).

#include <string>
#include <string_view>

class Console {
 public:
  virtual ~Console() = default;

  // Writes text (bytes in code page 437) to the console.
  virtual void write(std::string_view text) = 0;

  // Reads one byte from the console with the terminal in raw mode for the
  // read only. Extended keys come as 0 followed by their scan code, as on the
  // DOS console. A read that yields nothing gives 13 (Enter).
  virtual unsigned char read_raw_key() = 0;

  // Called before every prompt: everything written to standard output so far
  // must be on the screen.
  virtual void before_prompt() {}

  // The width of the console's screen in columns; 0 when unknown.
  virtual int columns() const { return 0; }
};

// The console of the run. Until set_console is called (the run installs the
// terminal console, terminal.h) it is a console that writes to descriptor 2
// and gives 13 (Enter) for every key.
Console& console();

// Installs `c` as the console of the run; returns the one it replaces. A null
// pointer puts back the default.
Console* set_console(Console* c);

// Writes formatted text to the console (printf rules).
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows `prompt` on the console, waits for one key and erases the prompt
// (carriage return, as many blanks as the prompt has characters, carriage
// return). Returns the key as a signed 8-bit value, or for an extended key
// its scan code (signed 8-bit) times 256. Control-C writes
// "\nControl-C pressed, aborting\n" and ends the run with status 1.
int prompt_and_wait(std::string_view prompt);
