// The ending signals: handlers that restore the terminal and set a flag, and
// the check that acts on the flag.

#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exit.h"
#include "platform/terminal.h"

namespace {

volatile sig_atomic_t g_signal = 0;
int g_wake[2] = {-1, -1};  // self-pipe: the handlers write, waits watch the read end

void on_signal(int sig) {
  restore_terminal_mode();
  if (sig == SIGINT && g_signal == 0) {
    static const char k_message[] = "Control-Break hit.  Aborting Program ...\n";
    ssize_t ignored = write(2, k_message, sizeof k_message - 1);
    (void)ignored;
  }
  g_signal = sig;
  if (g_wake[1] >= 0) {
    int saved = errno;
    char byte = 1;
    ssize_t ignored = write(g_wake[1], &byte, 1);
    (void)ignored;
    errno = saved;
  }
}

}  // namespace

void install_signal_handlers() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake[0] = g_wake[1] = -1;
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking reads return EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool signal_pending() { return g_signal != 0; }

void check_signals() {
  if (g_signal != 0) exit_run(1);
}

int signal_wake_fd() { return g_wake[0]; }
