#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/exit.h"
#include "platform/terminal.h"

namespace {

volatile sig_atomic_t g_signal = 0;

void on_signal(int sig) {
  restore_terminal_mode();
  if (sig == SIGINT && g_signal == 0) {
    static const char k_message[] = "Control-Break hit.  Aborting Program ...\n";
    ssize_t ignored = write(2, k_message, sizeof k_message - 1);
    (void)ignored;
  }
  g_signal = sig;
}

}  // namespace

void install_signal_handlers() {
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
