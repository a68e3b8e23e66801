#pragma once

// What the run knows about its terminal, decided once at start-up and passed
// on: whether standard output and standard error are terminals and whether
// the locale's character set is UTF-8. Also the start-up console check, which
// puts standard error on the controlling terminal when it is not one.

struct TerminalInfo {
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;
  bool utf8 = false;
  // The size of the terminal that standard output is on (rows) and of the
  // console (columns), as TIOCGWINSZ gives them; 0 when unknown.
  int stdout_rows = 0;
  int console_columns = 0;
};

// Makes sure that standard error is the console: when descriptor 2 is not a
// terminal, opens /dev/tty on it and writes
// "The standard error file must be the console--reset to CON\n" there. When
// there is no controlling terminal, descriptor 2 is left as it is and nothing
// is written. Saves the terminal mode for the break handlers. Then decides
// the TerminalInfo.
TerminalInfo start_console();

// Installs the real terminal console (console.h) for the run, translating
// code page 437 to UTF-8 when `info.utf8`, `info.console_columns` wide.
class Output;
void install_terminal_console(const TerminalInfo& info, Output* report);

// Puts the terminal back into the mode saved by start_console, when a key
// read has it in raw mode. Async-signal-safe.
void restore_terminal_mode();

// Puts a key read's raw mode back on the terminal (after the process was
// stopped and continued); nothing when no key read is going on.
// Async-signal-safe.
void reapply_raw_mode();
