#pragma once

// The break and the other ending signals. The handlers restore the terminal
// mode saved at start-up and set a flag; SIGINT (Control-C in line mode) also
// writes "Control-Break hit.  Aborting Program ..." to standard error. The
// program acts on the flag at its next read or write (reads are interrupted):
// check_signals() ends the run with status 1 there, after which main writes
// what the report output still holds.

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (without SA_RESTART)
// and the self-pipe they wake.
void install_signal_handlers();

// True when an ending signal has arrived.
bool signal_pending();

// Ends the run with status 1 when an ending signal has arrived.
void check_signals();

// The read end of the self-pipe that the handlers write a byte to (-1
// before install_signal_handlers), for waits that must wake on a signal.
int signal_wake_fd();
