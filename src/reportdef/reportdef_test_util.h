#pragma once

// Shared by the report definition tests: a small primary database held in
// memory, and a run of parse_command_line over a list of words that catches
// the end of the run and keeps what the console was given.

#include <string>
#include <vector>

#include "fake_console.h"
#include "db/database_files.h"
#include "platform/exit.h"
#include "reportdef/command_line.h"
#include "reportdef/report_definition.h"

// Field indices of the test database.
enum TestField { k_custno, k_name, k_city, k_state, k_region, k_category, k_customername };

inline Database test_primary() {
  Database db;
  db.name = "SALES";
  db.fields = {{"CUSTNO", 0, 6},    {"NAME", 6, 10},     {"CITY", 16, 15},
               {"STATE", 31, 2},    {"REGION", 33, 10},  {"CATEGORY#", 43, 2},
               {"CUSTOMERNAME", 45, 20}};
  db.record_length = 66;
  return db;
}

struct ParseRun {
  ReportDefinition report;
  // What the end of the set-up fills besides the definition.
  FileBuffers primary_buffers;
  FileBuffers related_buffers;
  std::vector<std::string> detail_lines;
  int count = -1;
  int status = -1;  // the exit status when the run ended, else -1
  std::string text;
};

inline void parse_words(ParseRun& run, const std::vector<std::string>& words,
                        bool stdout_is_console = true) {
  std::vector<std::string> args = {"rondax", run.report.primary.name};
  args.insert(args.end(), words.begin(), words.end());
  FakeConsole console;
  try {
    run.count = parse_command_line(args, stdout_is_console, run.report);
  } catch (const ExitRequest& e) {
    run.status = e.status;
  }
  run.text = console.text();
}

inline ParseRun parse_words(const std::vector<std::string>& words, bool stdout_is_console = true) {
  ParseRun run;
  run.report.primary = test_primary();
  parse_words(run, words, stdout_is_console);
  return run;
}

inline std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}
