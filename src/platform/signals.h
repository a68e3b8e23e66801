#pragma once

#include <csignal>

// The break and the other ending signals. The handlers restore the terminal
// mode saved at start-up and set a flag; SIGINT (Control-C in line mode) also
// writes "Control-Break hit.  Aborting Program ..." to standard error. The
// program acts on the flag at its next read or write (reads are interrupted):
// check_signals() ends the run with status 1 there, after which main writes
// what the report output still holds.

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (without SA_RESTART)
// and the self-pipe they wake.
void install_signal_handlers();

// The flag the handlers set: the number of the ending signal, 0 before one.
extern volatile sig_atomic_t g_ending_signal;

// True when an ending signal has arrived.
inline bool signal_pending() { return g_ending_signal != 0; }

// Ends the run with status 1; for check_signals.
[[noreturn]] void end_run_on_signal();

// Ends the run with status 1 when an ending signal has arrived. Inline, as
// the scan and the output check it for every record and every write.
inline void check_signals() {
  if (__builtin_expect(g_ending_signal != 0, 0)) end_run_on_signal();
}

// The read end of the self-pipe that the handlers write a byte to (-1
// before install_signal_handlers), for waits that must wake on a signal.
int signal_wake_fd();
