// The terminal's size: console pages are the rows of the terminal that
// standard output is on, but the pause line (24 on the DOS screen's 25 rows
// and when the size is unknown), unless /L says otherwise; on a console wider
// than 80 columns the usage lines that fill a DOS line get a line end.

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

constexpr std::string_view k_continue = "Press any key to continue";

// NAME of 4 bytes, records R001 ... R060: one summary line each.
FixtureDatabase numbered() {
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"NAME", 4}};
  for (int i = 1; i <= 60; ++i) {
    char name[8];
    snprintf(name, sizeof name, "R%03d", i);
    db.records.push_back({name});
  }
  return db;
}

std::string record_lines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) {
    char line[40];
    snprintf(line, sizeof line, " 1 record  has  NAME=R%03d\n", i);
    lines += line;
  }
  return lines;
}

struct SizeCase : e2e::NamedCase<SizeCase> {
  unsigned short rows;
  std::vector<std::string> options;
  int page_lines;
};

class ConsolePageSize : public testing::TestWithParam<SizeCase> {};

// The first page: the title's two lines and as many records as fill it.
TEST_P(ConsolePageSize, FirstPageFillsTheTerminal) {
  const SizeCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), numbered());
  std::vector<std::string> args = {"SALES", "NAME"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  RunOptions o = e2e::in_dir(dir, args);
  o.output_to = OutputTo::terminal;
  o.rows = c.rows;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for(k_continue)) << visible(run.screen());
  ASSERT_TRUE(run.wait_for_raw_mode());
  EXPECT_EQ(run.screen(), report::start_screen({"NAME"}, false) + report::k_sales_title +
                              record_lines(1, c.page_lines - 2) + std::string(k_continue))
      << visible(run.screen());
  run.type("\x03");
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_TRUE(run.mode_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConsolePageSize,
    testing::Values(SizeCase{"DosScreen", 25, {}, 24}, SizeCase{"Rows24", 24, {}, 23},
                    SizeCase{"Rows40", 40, {}, 39}, SizeCase{"Unknown", 0, {}, 24},
                    SizeCase{"OneRow", 1, {}, 24}, SizeCase{"TwoRows", 2, {"/L3"}, 3},
                    SizeCase{"LinesOption", 40, {"/L10"}, 10},
                    SizeCase{"LinesOptionAbove", 24, {"/L30"}, 30}),
    e2e::case_name);

// 100 columns: the two texts of 80 characters get a line end, so that the
// next text starts a line of its own, as it did on the DOS screen.
TEST(WideConsole, UsageLinesEndAfterEightyCharacters) {
  RunOptions o;
  o.columns = 100;
  PtyRun run(o);
  ASSERT_TRUE(run.press(screens::k_usage_pause, "x")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  std::string expected = std::string(screens::k_banner) + screens::usage();
  for (const char* full : {"(n indicates a decimal number):", "goes to the screen,"}) {
    const size_t at = expected.find(full);
    ASSERT_NE(at, std::string::npos);
    expected.insert(at + strlen(full), "\n");
  }
  EXPECT_EQ(run.screen(), expected) << visible(run.screen());
}

}  // namespace
