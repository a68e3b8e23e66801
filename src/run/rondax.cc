// The whole run: the console check, the signal handlers, the set-up, the scan
// and the end. Every early ending arrives here as ExitRequest; what the
// report output still holds is written before the status is returned, so that
// nothing already produced is lost.

#include "run/rondax.h"

#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "help/help.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/text_reader.h"
#include "reportdef/report.h"
#include "run/scan.h"
#include "run/setup.h"

namespace {

// Writes what is still buffered. A run that would end with 0 ends with 1 when
// the report cannot be written out whole. After an ending signal, only what
// standard output takes without waiting is written, and the status is 1.
int finish(Output& out, int status) {
  try {
    if (!signal_pending()) out.flush();
  } catch (const ExitRequest& e) {
    if (status == 0) status = e.status == 0 ? 1 : e.status;
  }
  if (signal_pending()) {
    out.flush_quietly();
    if (status == 0) status = 1;
  }
  return status;
}

// The GNU conventions: --help and --version on standard output.
bool answer_gnu_option(const std::vector<std::string>& args, int* status) {
  if (args.size() != 2) return false;
  std::string text;
  if (args[1] == "--help") {
    text = usage_text(true);
  } else if (args[1] == "--version") {
    text = "RONDAX  version 3.0\n";
  } else {
    return false;
  }
  Output out(1, false, false);
  *status = 0;
  try {
    out.write(text);
    out.flush();
  } catch (const ExitRequest& e) {
    *status = e.status;
  }
  return true;
}

}  // namespace

int rondax_main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  int status = 0;
  if (answer_gnu_option(args, &status)) return status;

  TerminalInfo terminal = start_console();
  install_signal_handlers();
  Output out(1, terminal.stdout_is_terminal, terminal.stdout_is_terminal && terminal.utf8);
  install_terminal_console(terminal, &out);
  TextReader criteria(0, false);
  Report report;

  try {
    status = run_setup(args, terminal, report, out, criteria);
    if (status == 0) run_scan(report, out);
  } catch (const ExitRequest& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    console().write("Out of memory--aborting\n");
    status = 1;
  }
  status = finish(out, status);
  if (report.primary.index_fd >= 0) close(report.primary.index_fd);
  if (report.primary.data_fd >= 0) close(report.primary.data_fd);
  set_console(nullptr);
  restore_descriptor_flags();
  return status;
}
