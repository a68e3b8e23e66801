// The signals of a run: the ending signals' handlers that restore the
// terminal and set a flag, the check that acts on the flag, the handlers
// that end the process by its signal, and the stop and continue of a key
// read.

#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/exit.h"
#include "platform/map_guard.h"
#include "platform/terminal.h"

volatile sig_atomic_t g_ending_signal = 0;

namespace {

int g_wake[2] = {-1, -1};  // self-pipe: the handlers write, waits watch the read end

// Standard output and standard error after an ending signal. For a pipe, a
// FIFO or a terminal, a descriptor of its own that does not block, opened at
// start-up and put on 1 or 2 by the handler; for anything else that may
// block (a socket, another device), the descriptor's own flags get
// O_NONBLOCK, and restore_descriptor_flags puts them back. Regular files
// never block.
struct StandardStream {
  int twin = -1;
  bool set_flag = false;        // may block, no twin: O_NONBLOCK on the descriptor
  volatile sig_atomic_t flags_changed = 0;
  int flags = 0;                // the flags before the change
};
StandardStream g_streams[3];

int open_twin(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  const int access = fcntl(fd, F_GETFL);
  if (access == -1 || (access & O_ACCMODE) == O_RDONLY) return -1;
  char path[256];
  if (isatty(fd)) {
    if (ttyname_r(fd, path, sizeof path) != 0) return -1;
  } else if (S_ISFIFO(st.st_mode)) {
    // A pipe opened again through /proc is another open of the same pipe.
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  } else {
    return -1;
  }
  const int twin = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (twin < 0) return -1;
  struct stat twin_st;
  if (fstat(twin, &twin_st) != 0 || twin_st.st_dev != st.st_dev || twin_st.st_ino != st.st_ino) {
    close(twin);
    return -1;
  }
  return twin;
}

void prepare_stream(int fd) {
  StandardStream& s = g_streams[fd];
  if (s.twin >= 0) close(s.twin);
  s = StandardStream();
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return;
  s.twin = open_twin(fd);
  s.set_flag = s.twin < 0;
}

// From here on nothing written to standard output or standard error waits.
void stop_blocking_writes() {
  for (int fd = 1; fd <= 2; ++fd) {
    StandardStream& s = g_streams[fd];
    if (s.twin >= 0) {
      dup2(s.twin, fd);
    } else if (s.set_flag && !s.flags_changed) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags != -1 && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
        s.flags = flags;
        s.flags_changed = 1;
      }
    }
  }
}

void on_ending_signal(int sig) {
  const int saved = errno;
  restore_terminal_mode();
  stop_blocking_writes();
  if (sig == SIGINT && g_ending_signal == 0) {
    static const char k_message[] = "Control-Break hit.  Aborting Program ...\n";
    ssize_t ignored = write(2, k_message, sizeof k_message - 1);
    (void)ignored;
  }
  g_ending_signal = sig;
  if (g_wake[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(g_wake[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void on_deadly_signal(int sig) { end_process_by_signal(sig); }

// A stop: the terminal as it was before a key read, then the stop itself
// (SIGTSTP's default action); the handler of SIGCONT puts the raw mode back.
void on_stop(int sig) {
  const int saved = errno;
  restore_terminal_mode();
  signal(sig, SIG_DFL);
  raise(sig);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the process stops here
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  errno = saved;
}

void on_continue(int) {
  const int saved = errno;
  reapply_raw_mode();
  errno = saved;
}

void install(int sig, void (*handler)(int), bool unless_ignored) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  if (unless_ignored && sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
    return;
  }
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking reads return EINTR
  sigaction(sig, &action, nullptr);
}

// The signals whose default action ends the process, other than the ending
// signals, SIGBUS (platform/map_guard.h) and the faults of the program
// itself (SIGSEGV, SIGILL, SIGFPE), which are left to their default.
constexpr int k_deadly_signals[] = {SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
                                    SIGPROF, SIGXCPU,   SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT,
                                    SIGSYS,  SIGTRAP,   SIGABRT};

}  // namespace

void end_process_by_signal(int sig) {
  restore_terminal_mode();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns and the mask is put back
}

void install_signal_handlers() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake[0] = g_wake[1] = -1;
  }
  prepare_stream(1);
  prepare_stream(2);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) install(sig, on_ending_signal, false);
  for (int sig : k_deadly_signals) install(sig, on_deadly_signal, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_deadly_signal, true);
  install(SIGTSTP, on_stop, true);
  install(SIGCONT, on_continue, false);
  install_map_fault_handler();
}

void restore_descriptor_flags() {
  for (int fd = 1; fd <= 2; ++fd) {
    StandardStream& s = g_streams[fd];
    if (s.flags_changed) {
      fcntl(fd, F_SETFL, s.flags);
      s.flags_changed = 0;
    }
  }
}

void end_run_on_signal() { exit_run(1); }

int signal_wake_fd() { return g_wake[0]; }

bool wait_writable(int fd) {
  for (;;) {
    if (g_ending_signal != 0) return false;
    struct pollfd waits[2] = {{fd, POLLOUT, 0}, {g_wake[0], POLLIN, 0}};
    const int r = poll(waits, g_wake[0] >= 0 ? 2 : 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (g_ending_signal != 0) return false;
    // Writable, or an error that the write will report.
    return true;
  }
}

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_writable(fd)) continue;
      return false;
    }
    if (n == 0) errno = 0;
    return false;
  }
  return true;
}
