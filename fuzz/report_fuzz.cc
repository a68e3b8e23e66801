// Fuzz target: a whole report run in-process, as rondax_main runs it but with
// a silent console and a collecting Output. The input is
//
//   byte 0      flags: 1 standard output is the terminal (24-line pages and
//               pauses), 2 no DB.INX, 4 no DB.DTA
//   then, split by k_part_separator (fuzz_support.h):
//   part 0      DB.HDR
//   part 1      DB.INX
//   part 2      DB.DTA
//   part 3      the words after "DB", split at NUL, long options among them
//               ("@DB" names the same database as the related one;
//               "!CRITERIA" is a file too)
//   part 4      the selection criteria, read as standard input would be
//   parts 5-7   REL.HDR, REL.INX, REL.DTA: a second database that "@REL"
//               names as the related one
//
// Missing parts 0 to 4 are empty files; missing parts 5 to 7 are missing
// files.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/definition_file.h"
#include "fuzz_support.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/terminal.h"
#include "platform/text_reader.h"
#include "reportdef/long_options.h"
#include "reportdef/report_definition.h"
#include "run/scan.h"
#include "run/setup.h"
#include "writer/scan_state.h"

namespace {

// Inputs whose primary or related record is longer than this are skipped, to
// keep each run small: the set-up fills two value buffers of a report field's
// length and a record buffer of the record's length, and a definition may ask
// for gigabytes, beyond the fuzzer's memory limit.
constexpr int64_t k_max_record_length = int64_t{1} << 20;

void close_files(Database& db) {
  if (db.index_fd >= 0) close(db.index_fd);
  if (db.data_fd >= 0) close(db.data_fd);
  db.index_fd = db.data_fd = -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  install_silent_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned flags = data[0];
  std::vector<std::string_view> parts = split(as_text(data + 1, size - 1), k_part_separator);
  const size_t given = parts.size();
  parts.resize(8);

  InWorkDir in_work_dir;
  for (const char* name : {"DB.INX", "DB.DTA", "REL.HDR", "REL.INX", "REL.DTA"}) unlink(name);
  write_file("DB.HDR", parts[0]);
  if (!(flags & 2)) write_file("DB.INX", parts[1]);
  if (!(flags & 4)) write_file("DB.DTA", parts[2]);
  write_file("CRITERIA", parts[4]);
  const char* const related_files[] = {"REL.HDR", "REL.INX", "REL.DTA"};
  for (size_t i = 5; i < given && i < 8; ++i) write_file(related_files[i - 5], parts[i]);
  for (const char* name : {"DB", "REL"}) {
    Database probe;
    read_definition_file(name, probe);
    if (probe.record_length > k_max_record_length) return 0;
  }

  // The long options are taken out of the words as the run takes them, so
  // that exports, sorted reports and code pages are reached too.
  std::vector<std::string> words = command_words(parts[3]);
  ReportDefinition report;
  report.long_options = take_long_options(words);
  std::vector<std::string> args = {"rondax", "DB"};
  for (std::string& word : words) args.push_back(std::move(word));
  TerminalInfo terminal;
  terminal.stdout_is_terminal = (flags & 1) != 0;
  terminal.stderr_is_terminal = true;

  const int fd = open("CRITERIA", O_RDONLY);
  if (fd < 0) abort();
  TextReader criteria(fd, true);
  ScanState state;
  Output out;
  try {
    run_setup(args, terminal, report, state, out, criteria);
    run_scan(report, state, out);
    out.flush();
  } catch (const ExitRequest&) {
  } catch (const std::bad_alloc&) {
  }
  if (show_output()) fprintf(stderr, "--- report:\n%s--- end\n", out.text().c_str());
  close_files(report.primary);
  close_files(report.related);
  return 0;
}
