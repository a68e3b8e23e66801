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

// Installs the real terminal console (console.h) for the run,
// `info.console_columns` wide. On a terminal whose locale is UTF-8
// (`info.utf8`) bytes 128-255 are shown as their code page 437 glyphs until
// set_console_glyphs names the code page of the run.
class Output;
class CodePage;
void install_terminal_console(const TerminalInfo& info, Output* report);

// The code page whose glyphs the installed terminal console shows on a UTF-8
// terminal (null: the bytes as they are). Nothing changes elsewhere.
void set_console_glyphs(const CodePage* page);

// Puts the terminal back into the mode saved by start_console, when a key
// read has it in raw mode. Async-signal-safe.
void restore_terminal_mode();

// Puts a key read's raw mode back on the terminal (after the process was
// stopped and continued); nothing when no key read is going on.
// Async-signal-safe.
void reapply_raw_mode();
