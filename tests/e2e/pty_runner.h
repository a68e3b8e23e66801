#pragma once

// Runs the real rondax binary the way a person runs it at a terminal, for the
// end-to-end tests: a pseudo-terminal of 80x25 (the DOS screen; a test may
// ask for another size) is the process's controlling
// terminal and standard error is on it (unless a test redirects it), standard
// input comes from a file or /dev/null, standard output is captured.
//
// The pty is made with output processing (OPOST) off, so the screen bytes are
// exactly the bytes the program wrote: "\n" stays "\n" and is not turned into
// "\r\n". Tests compare whole screens byte for byte against the texts the
// program writes.
//
// The test process keeps its own descriptor of the terminal's slave side open
// for the whole run. That keeps the terminal alive after the program ends, so
// that its final mode can be read and so can any byte that was typed but never
// read (a stray part of an escape sequence would otherwise reach the shell).
//
// Every wait is bounded by the run's timeout; when it passes, the program is
// killed and the wait reports failure, so no test hangs.
//
//   PtyRun run({.args = {"SALES"}, .cwd = dir.path()});
//   ASSERT_TRUE(run.press("Press any key", "p")) << run.screen();
//   ExitStatus status = run.wait_exit();
//   EXPECT_EQ(status, ExitStatus::code(1));
//   EXPECT_EQ(run.output(), "...");          // standard output
//   EXPECT_TRUE(run.mode_restored());
//   EXPECT_EQ(run.unread_input(), "");

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"

// Where standard input comes from.
enum class InputFrom {
  null_device,  // /dev/null
  file,         // RunOptions::input is a path
  text,         // RunOptions::input is the bytes, written to a temporary file
  terminal,     // the pty (line mode typing)
};

// Where standard output goes.
enum class OutputTo {
  file,         // a temporary file; output() reads it after exit
  full_device,  // /dev/full: every write fails with ENOSPC
  pipe,         // a pipe that the test drains; output() holds what came
  terminal,     // the pty: it shows on the screen
};

// Where standard error goes. In every case but `terminal` the pty stays the
// controlling terminal (so /dev/tty opens it).
enum class ErrorsTo {
  terminal,
  file,         // a temporary file; errors() reads it after exit
  null_device,  // /dev/null
  pipe,         // a pipe that the test drains; errors() holds what came
};

struct RunOptions {
  std::vector<std::string> args;  // the words after the program's name
  std::string cwd;                // working directory; empty: the test's own
  InputFrom input_from = InputFrom::null_device;
  std::string input;              // path or bytes, see InputFrom
  OutputTo output_to = OutputTo::file;
  ErrorsTo errors_to = ErrorsTo::terminal;
  // False: the program runs in a session of its own with no controlling
  // terminal and no pty at all (as under cron or CI). Standard error must then
  // be a file, /dev/null or a pipe, and nothing can be typed.
  bool controlling_terminal = true;
  // LANG and LC_ALL of the child; other LC_ variables are removed.
  std::string locale = "C";
  // The pty's size.
  unsigned short rows = 25;
  unsigned short columns = 80;
  // OPOST on the pty ("\n" shown as "\r\n"); off by default, see above.
  bool output_processing = false;
  std::chrono::milliseconds timeout{5000};  // bound of every single wait
  std::vector<std::string> env;   // extra NAME=VALUE entries
  std::string program = RONDAX_BINARY;
  // The program starts with SIGPIPE ignored (as under a shell or service that
  // ignores it): a write to a closed pipe then fails with EPIPE instead.
  bool ignore_sigpipe = false;
  // False: the output pipe is not read while the program runs, so that it
  // fills and the program blocks in a write; close_output_pipe() reads it,
  // drain_output_now() starts reading it.
  bool drain_output = true;
  // Standard output (file or pipe) is handed over with O_NONBLOCK set, as a
  // parent may leave it.
  bool nonblocking_output = false;
  // The program runs as a shell runs a job: a process of the session (the
  // stand-in for the shell) starts it in a process group of its own, puts
  // that group in the terminal's foreground and waits for its end; so a
  // stop signal stops it, as it would not stop a session leader. pid() is
  // the program's.
  bool job_control = false;
};

// How the program ended.
struct ExitStatus {
  bool exited = false;     // ended by exit() with `status`
  int status = -1;
  int signal = 0;          // killed by this signal
  bool timed_out = false;  // killed by the harness after a timeout

  static ExitStatus code(int status) { return {true, status, 0, false}; }
  static ExitStatus killed_by(int signal) { return {false, -1, signal, false}; }
  bool operator==(const ExitStatus&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ExitStatus& s);

class PtyRun {
 public:
  explicit PtyRun(RunOptions options);
  ~PtyRun();  // kills the program if it still runs
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Every byte the program wrote to the terminal so far, raw.
  const std::string& screen();
  // What the screen got after the end of the last text found by wait_for.
  std::string screen_since_last_match();

  // Waits until `text` shows on the screen after the end of the previous
  // match, and moves the match position past it. False on timeout (the
  // program is then killed) or when the program ended without showing it.
  bool wait_for(std::string_view text);
  // Waits until `done(screen)` holds.
  bool wait_until(const std::function<bool(const std::string&)>& done);
  // Waits until the terminal is out of canonical mode: the program sits in a
  // raw key read. Typing before that would let the line discipline see the
  // keys (echo, Control-C as a signal, CR turned to LF).
  bool wait_for_raw_mode();
  // wait_for(prompt), then wait_for_raw_mode(), then type(keys).
  bool press(std::string_view prompt, std::string_view keys);

  // Types bytes into the terminal: "p", "\x1bOP" (F1), "\x1b[A" (Up),
  // "\x1b" (Escape alone), "\x03" (Control-C), "\r" (Enter).
  void type(std::string_view bytes);
  void send_signal(int signal);
  // The state letter of the running program in /proc (R, S, T, ...), or 0.
  char process_state() const;
  // Waits until the program's state is `state`.
  bool wait_for_state(char state);

  // Waits for the end of the program and reads what is left on the screen.
  // On timeout the program is killed and `timed_out` is set.
  ExitStatus wait_exit();
  bool running() const { return pid_ > 0 && !status_; }
  // After the end: the most memory the program held (its peak resident set,
  // from the kernel's accounting of the process), in KiB.
  long peak_memory_kib() const { return peak_kib_; }
  pid_t pid() const { return program_pid_ > 0 ? program_pid_ : pid_; }

  // With OutputTo::pipe: waits until the pipe holds something, reads what it
  // holds now and closes the reading end, so that the program's next write
  // meets a closed pipe. Returns what was read; output() holds the same.
  std::string close_output_pipe();
  // With OutputTo::pipe: waits until the pipe is full (the program's next
  // write cannot go on) and the program sleeps.
  bool wait_output_pipe_full();
  // With OutputTo::pipe and drain_output false: reads the pipe from now on.
  void drain_output_now() { options_.drain_output = true; }
  // Stops and restarts the terminal's output (as Control-S and Control-Q
  // do): while it is stopped, a write to the terminal waits.
  void stop_terminal_output();
  void restart_terminal_output();

  // Standard output / standard error as captured (file or pipe), read after
  // the program ended.
  std::string output();
  std::string errors();

  // The terminal's mode before the program started and after it ended.
  const termios& mode_before() const { return before_; }
  const termios& mode_after() const { return after_; }
  // The terminal's mode now, while the program runs.
  termios mode_now() const;
  // True when `mode` agrees with the mode before the program started as
  // mode_restored() compares them.
  bool same_as_before(const termios& mode) const;
  // True when the modes agree in the input, output and local flags and in
  // the control characters.
  bool mode_restored() const;
  // After the end: the bytes typed that the program never read, still waiting
  // in the terminal's input queue. Reading them empties the queue.
  std::string unread_input();

 private:
  void start();
  void pump(std::chrono::milliseconds max_wait);
  bool wait_with(const std::function<bool()>& done);
  void reap(bool block);
  void kill_now();

  RunOptions options_;
  TempDir temp_;
  pid_t pid_ = -1;
  pid_t program_pid_ = -1;  // with job_control: the program under pid_
  int master_ = -1;
  int slave_ = -1;
  int out_pipe_ = -1;
  int err_pipe_ = -1;
  std::string screen_;
  std::string out_piped_;
  std::string err_piped_;
  size_t match_end_ = 0;
  termios before_{};
  termios after_{};
  std::optional<ExitStatus> status_;
  long peak_kib_ = 0;
};

// True when the system has the named locale (e.g. "C.UTF-8").
bool locale_available(const std::string& name);
// Bytes with control characters spelled out (\r, \n, \x1b), for messages.
std::string visible(std::string_view bytes);
