#pragma once

// Small pieces shared by the end-to-end tests: the sample databases and the
// run options most tests start from.

#include <string>
#include <vector>

#include "fixture.h"
#include "pty_runner.h"

namespace e2e {

// Three fields of 10, 20 and 5 bytes (record length 36), two records,
// unsorted unless the test says otherwise.
inline FixtureDatabase sales_database() {
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"NAME", 10}, {"CITY", 20}, {"CODE", 5}};
  db.records = {{"Adams", "Boston", "A1"}, {"Baker", "Chicago", "B2"}};
  return db;
}

// The structure listing of sales_database() up to the record count.
inline std::string sales_layout(const std::string& shown_name = "SALES") {
  return "\nFollowing is the database record structure for " + shown_name + "\n\n"
         "Field # 1 =         NAME is  10 bytes long, starting at byte # 1\n"
         "Field # 2 =         CITY is  20 bytes long, starting at byte # 11\n"
         "Field # 3 =         CODE is   5 bytes long, starting at byte # 31\n"
         "Total record length = 36\n";
}

inline std::string record_count(long n) {
  return "Database has " + std::to_string(n) + " records (some may be deleted)\n";
}

// A database with a CATEGORY# field whose data-entry screen describes the
// codes 12, 3, 4 and 0, in that order.
inline FixtureDatabase category_database() {
  FixtureDatabase db;
  db.name = "ITEMS";
  db.fields = {{"ITEM", 8}, {"CATEGORY#", 2}};
  db.records = {{"Lamp", "3"}};
  db.screen = category_screen({{12, "Out of state"}, {3, "Blue"}, {4, "Green"}, {0, "None"}});
  db.sort_field = 1;
  return db;
}

inline std::string category_layout() {
  return "\nFollowing is the database record structure for ITEMS\n\n"
         "Field # 1 =         ITEM is   8 bytes long, starting at byte # 1\n"
         "Field # 2 =    CATEGORY# is   2 bytes long, starting at byte # 9\n"
         "Total record length = 11\n"
         "\nDatabase is sorted by CATEGORY#\n" +
         record_count(1);
}

inline const char* k_category_lines =
    "Category # 0 = None\n"
    "Category # 3 = Blue\n"
    "Category # 4 = Green\n"
    "Category #12 = Out of state\n";

inline RunOptions in_dir(const TempDir& dir, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.cwd = dir.path();
  return o;
}

}  // namespace e2e
