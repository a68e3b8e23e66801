#pragma once

// What the fault tests share: the pieces of a summary report on the sample
// database (sales_database()) written to a file, worked out from the report
// rules, and the screen that leads up to its scan.
//
// With page width 79 and no key, the report on one field opens with the
// default title centred in 79 columns and one blank line; each group closes
// with "N record(s) ..." (no rule, no blank line: the field is the innermost
// level); then the rule of '=' (54 plus one per digit of the index's entry
// count), a blank line, the total and the final form feed.

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "expected_screens.h"

namespace fault {

// "Report for database SALES" is 25 characters: (79 - 25) / 2 = 27 blanks.
inline const std::string k_sales_title = std::string(27, ' ') + "Report for database SALES\n\n";

// One subtotal line of the innermost level with a count of one digit.
inline std::string group(int count, const std::string& field, const std::string& value) {
  return std::to_string(count) + (count == 1 ? " record  has  " : " records have ") + field + "=" +
         value + "\n";
}

inline std::string grand_total(long matched, int count_digits = 1) {
  return std::string(static_cast<size_t>(count_digits) + 54, '=') + "\n\n" +
         "There are a total of " + std::to_string(matched) +
         " matching records in the database\n\f";
}

// One field, 20,000 distinct values: a report of about 600 KB, far more than
// a pipe, a terminal and the program's own buffer hold together.
inline FixtureDatabase long_database() {
  FixtureDatabase db;
  db.name = "LONG";
  db.fields = {{"NAME", 10}};
  char value[16];
  for (int i = 0; i < 20000; ++i) {
    snprintf(value, sizeof value, "N%05d", i);
    db.records.push_back({value});
  }
  return db;
}

// The report `rondax SALES NAME` of both records, complete.
inline std::string sales_names_report() {
  return k_sales_title + group(1, "NAME", "Adams     ") + group(1, "NAME", "Baker     ") +
         grand_total(2);
}

// The terminal of a report run with standard output on a file, up to the
// start of the scan: banner, printer defaults, the fields, the criteria
// prompt line.
inline std::string report_start(const std::vector<std::string>& field_names,
                                const std::string& messages = "") {
  std::string s = std::string(screens::k_banner) + std::string(screens::k_printer_defaults) +
                  messages + "Number of key fields = " + std::to_string(field_names.size()) + "\n";
  for (size_t i = 0; i < field_names.size(); ++i)
    s += "key #" + std::to_string(i + 1) + " is " + field_names[i] + "\n";
  return s + "Reading in record selection criteria, a blank line ends console input:\n";
}

}  // namespace fault
