#pragma once

// Pieces shared by the end-to-end tests of detail reports: a staff database
// with two key fields, detail fields of the widths the layout examples need
// and a translated CATEGORY# field; a runner that writes it, runs a report
// with the criteria on standard input and the report in a file; and small
// helpers that spell out report lines (padded cells, centred heading lines)
// so that expectations read as the columns they are. The screen and the
// grand total come from report_support.h.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "report_support.h"

namespace detail_e2e {

// Fields: DEPT 5, TEAM 4, NAME 10, TOWN 15, PHONE 8, CATEGORY# 2. The
// categories 1 Clerk, 2 Engineer and 3 Manager are described, so the widest
// description is 8 and CATEGORY# shows 8 columns wide; code 7 has none.
struct Staff {
  std::string dept, team, name, town = {}, phone = {}, category = {};
};

inline FixtureDatabase staff_database(const std::vector<Staff>& people) {
  FixtureDatabase db;
  db.name = "STAFF";
  db.fields = {{"DEPT", 5}, {"TEAM", 4},  {"NAME", 10},
               {"TOWN", 15}, {"PHONE", 8}, {"CATEGORY#", 2}};
  for (const Staff& p : people)
    db.records.push_back({p.dept, p.team, p.name, p.town, p.phone, p.category});
  db.screen = category_screen({{1, "Clerk"}, {2, "Engineer"}, {3, "Manager"}});
  return db;
}

// `text` padded with blanks to `width` columns.
inline std::string cell(const std::string& text, size_t width) {
  std::string s = text;
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// A heading line centred on a page of `width` columns after `margin`
// blanks, and the blank line that follows it.
inline std::string centred(const std::string& text, int margin = 0, int width = 79) {
  const int pad = (width - static_cast<int>(text.size())) / 2;
  return report::blanks(margin + (pad > 0 ? pad : 0)) + text + "\n\n";
}

// The first heading line of a page under /#: centred, with "page N" ending
// at column `width`.
inline std::string centred_with_page(const std::string& text, unsigned page, int width = 79) {
  const int pad = (width - static_cast<int>(text.size())) / 2;
  const std::string page_text = "page " + std::to_string(page);
  const int reached = pad + static_cast<int>(text.size());
  const int fill = width - static_cast<int>(page_text.size()) - reached;
  return report::blanks(pad) + text + report::blanks(fill > 0 ? fill : 0) + page_text + "\n\n";
}

inline const std::string k_title = "Report for database STAFF";

struct ReportRun {
  ExitStatus status;
  std::string output;  // standard output (a file: printer defaults)
  std::string screen;  // everything standard error showed on the terminal
};

// Runs "rondax STAFF args..." in a fresh directory holding the database and
// the given extra files; `criteria` is standard input.
inline ReportRun run_report(const std::vector<Staff>& people, std::vector<std::string> args,
                            const std::string& criteria = "",
                            const std::vector<std::pair<std::string, std::string>>& files = {}) {
  TempDir dir;
  write_database(dir.path(), staff_database(people));
  for (const auto& [name, bytes] : files) write_file(dir.file(name), bytes);
  args.insert(args.begin(), "STAFF");
  RunOptions o = e2e::in_dir(dir, args);
  o.input_from = InputFrom::text;
  o.input = criteria;
  PtyRun run(o);
  ReportRun r;
  r.status = run.wait_exit();
  r.output = run.output();
  r.screen = run.screen();
  return r;
}

// Checks a finished run: status 0, the report and the terminal as expected.
inline void expect_report(const ReportRun& r, const std::string& report,
                          const std::string& screen) {
  EXPECT_EQ(r.status, ExitStatus::code(0)) << visible(r.screen);
  EXPECT_EQ(r.output, report) << "got:\n" << visible(r.output) << "\nwanted:\n" << visible(report);
  EXPECT_EQ(r.screen, screen) << visible(r.screen);
}

}  // namespace detail_e2e
