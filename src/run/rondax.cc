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
#include "reportdef/long_options.h"
#include "reportdef/report_definition.h"
#include "run/scan.h"
#include "run/setup.h"
#include "writer/scan_state.h"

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
    out.flush_after_signal();
    if (status == 0) status = 1;
  }
  return status;
}

const char k_long_options_line[] =
    "\nLong options: --csv --json --sort --sum=F,... --utf8 --codepage=N --help --version;"
    " see rondax(1).\n";

const char k_version_text[] =
    "RONDAX  version " RONDAX_VERSION "\n"
    "Copyright (C) 2026 The RONDAX developers.\n"
    "This is free software under the MIT License: you may change and share it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// --help or --version: the text on standard output and nothing on the
// console, unless the text cannot be written.
void answer(LongOptions::Answer question, Output& out) {
  if (question == LongOptions::Answer::help) {
    out.write(usage_text(true));
    out.write(k_long_options_line);
  } else {
    out.write(k_version_text);
  }
  out.flush();
}

}  // namespace

int rondax_main(int argc, char** argv) {
  // The long options are taken out first; the other words keep their
  // places, the first of them being the database.
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  ReportDefinition report;
  report.long_options = take_long_options(words);
  std::vector<std::string> args;
  args.emplace_back(argc > 0 ? argv[0] : "rondax");
  for (std::string& word : words) args.push_back(std::move(word));
  int status = 0;

  TerminalInfo terminal = start_console();
  install_signal_handlers();
  Output out(1, terminal.stdout_is_terminal, terminal.stdout_is_terminal && terminal.utf8);
  install_terminal_console(terminal, &out);
  TextReader criteria(0, false);
  ScanState state;

  try {
    if (report.long_options.answer != LongOptions::Answer::none) {
      answer(report.long_options.answer, out);
      exit_run(0);
    }
    run_setup(args, terminal, report, state, out, criteria);
    run_scan(report, state, out);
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
