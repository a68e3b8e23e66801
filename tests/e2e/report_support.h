#pragma once

// Pieces shared by the end-to-end tests of whole reports: the messages a
// report run writes on the terminal before its first record, blanks and rules
// spelled out by count, and a small STATE/CITY database.

#include <string>
#include <vector>

#include "e2e_support.h"
#include "expected_screens.h"

namespace report {

inline std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
inline std::string dashes(int n) { return std::string(static_cast<size_t>(n), '-'); }
inline std::string equals(int n) { return std::string(static_cast<size_t>(n), '='); }

inline const std::string k_criteria_prompt =
    "Reading in record selection criteria, a blank line ends console input:\n";

inline FixtureEntry entry(int record_number, bool deleted = false) {
  FixtureEntry e;
  e.record_number = record_number;
  e.deleted = deleted;
  return e;
}

// The terminal of a report run up to the scan: the banner, the printer
// defaults message when standard output is not the terminal, the field list
// and the criteria prompt. `names` are the fields as the definition holds
// them; `after_keys` is what the title planning writes after the field list.
inline std::string start_screen(const std::vector<std::string>& names, bool to_file = true,
                                const std::string& after_keys = "",
                                const std::string& parse_messages = "") {
  std::string s(screens::k_banner);
  if (to_file) s += screens::k_printer_defaults;
  s += parse_messages;  // what the command line's words wrote
  s += "Number of key fields = " + std::to_string(names.size()) + "\n";
  for (size_t i = 0; i < names.size(); ++i)
    s += "key #" + std::to_string(i + 1) + " is " + names[i] + "\n";
  return s + after_keys + k_criteria_prompt;
}

// The end of every report with a grand total, to a file: the rule of
// count_digits + 54 '=', the total line and the final form feed.
inline std::string grand_total(int count_digits, long total, int margin = 0) {
  return blanks(margin) + equals(count_digits + 54) + "\n\n" + blanks(margin) +
         "There are a total of " + std::to_string(total) +
         " matching records in the database\n\f";
}

// NAME 8, CITY 10, STATE 4 (record length 23): the value columns are easy to
// count, and the unreported NAME shows that fields are taken from their own
// offsets.
inline FixtureDatabase places(std::vector<std::vector<std::string>> state_city) {
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"NAME", 8}, {"CITY", 10}, {"STATE", 4}};
  int n = 0;
  for (const auto& sc : state_city) db.records.push_back({"N" + std::to_string(++n), sc[1], sc[0]});
  return db;
}

// The title line of the default title of SALES alone on a page of 79:
// (79 - 25) / 2 = 27 blanks before it.
inline const std::string k_sales_title = blanks(27) + "Report for database SALES\n\n";

}  // namespace report
