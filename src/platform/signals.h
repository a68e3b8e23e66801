#pragma once

#include <csignal>
#include <cstddef>

// The signals of a run.
//
// The ending signals, SIGINT (the break: Control-C in line mode), SIGTERM and
// SIGHUP: the handlers restore the terminal mode saved at start-up and set a
// flag; SIGINT also writes "Control-Break hit.  Aborting Program ..." to
// standard error. The program acts on the flag at its next read or write
// (reads are interrupted): check_signals() ends the run with status 1 there,
// after which main writes what the report output still holds. From the
// signal on no write to standard output or standard error waits: the
// handler puts descriptors of their files that do not block in their place,
// so what they do not take at once is dropped.
//
// Every other signal whose default action ends the process restores the
// terminal mode and then ends the process by that same signal. SIGTSTP
// restores the terminal mode before the process stops, and SIGCONT puts a
// key read's raw mode back.

// Installs the handlers (without SA_RESTART) and the self-pipe that the
// ending signals wake. A signal that the process was started with ignored
// stays ignored, except the three ending signals.
void install_signal_handlers();

// Puts back the file status flags of standard output and standard error
// that an ending signal changed (when no descriptor of their own could be
// opened for them); called when the run is over.
void restore_descriptor_flags();

// Async-signal-safe: restores the terminal mode and ends the process by
// `sig` with its default action (when the handler that calls it returns).
void end_process_by_signal(int sig);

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

// Waits until `fd` can take more bytes (a descriptor that does not block and
// is full) or an ending signal arrives. False when an ending signal has
// arrived: nothing waits after it.
bool wait_writable(int fd);

// Writes `size` bytes to `fd` whole: interrupted writes go on, a full
// descriptor that does not block is waited on; after an ending signal what
// the descriptor does not take at once is dropped. False on an error (errno
// set) or when bytes were dropped.
bool write_all(int fd, const char* data, size_t size);
