#pragma once

// Shared by the writer tests: a report definition and the scan state the
// writers change, side by side as the run holds them, and a report made
// from command-line words the way the set-up makes it.

#include <string>
#include <vector>

#include "fake_console.h"
#include "reportdef/command_line.h"
#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

struct TestReport {
  ReportDefinition def;
  ScanState state;
};

// `words` (the command line after the database name) parsed over `db` with
// the checks and the layout planning, standard output not the console (so
// the printer's page: 63 lines, form feeds, no pause); then a current and a
// LAST value of each report field's length, NUL-filled, as the set-up makes
// them. A word the parser refuses ends the test (ExitRequest).
inline TestReport parsed_report(const Database& db, const std::vector<std::string>& words) {
  TestReport r;
  r.def.primary = db;
  std::vector<std::string> args = {"rondax", db.name};
  args.insert(args.end(), words.begin(), words.end());
  FakeConsole quiet;
  parse_command_line(args, false, r.def);
  for (const ReportField& field : r.def.fields) {
    const auto length =
        static_cast<size_t>(db.fields[static_cast<size_t>(field.field_index)].length);
    FieldValues values;
    values.current.assign(length, '\0');
    values.last.assign(length, '\0');
    r.state.values.push_back(values);
  }
  return r;
}

// A database of the fields given, one after the other, in memory only.
struct TestFieldDef {
  std::string name;
  int length;
};
inline Database fields_database(const std::vector<TestFieldDef>& fields) {
  Database db;
  db.name = "TEST";
  int64_t start = 0;
  for (const TestFieldDef& f : fields) {
    db.fields.push_back({f.name, start, f.length});
    start += f.length;
  }
  db.record_length = start + 1;
  return db;
}
