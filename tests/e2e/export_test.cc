// Exports: --csv and --json write a row per selected record in place of the
// report, with the console messages of a report. Quoting and escaping,
// values cut of their blanks, tilde names, CATEGORY# descriptions and codes
// without one, related columns (empty when no related record is found), an
// export with no field named, options that shape pages having no effect, and
// an export on a UTF-8 terminal (UTF-8 already, so shown as it is, with no
// pause).

#include <gtest/gtest.h>

#include "named_case.h"
#include "report_support.h"

namespace {

using report::start_screen;

// AUTHOR 16, TITLE 20, CATEGORY# 2 (code 3 described), PRICE 6 stored
// right-aligned. "Bront\x89" is Bronte with e diaeresis in code page 437.
FixtureDatabase books() {
  FixtureDatabase db;
  db.name = "BOOKS";
  db.fields = {{"AUTHOR", 16}, {"TITLE", 20}, {"CATEGORY#", 2}, {"PRICE", 6}};
  db.records = {{"Bront\x89~Emily", "Wuthering Heights", "3", "  9.50"},
                {"Smith, John", "The \"Best\" Book", "7", "    12"},
                {"Doe~Jane", "      ", "3", ""},
                {"Zed", "Not selected", "3", "1"}};
  db.screen = category_screen({{3, "Fiction"}});
  return db;
}

// The related database: AUTHOR as long as the primary one, BORN. Jane Doe
// has no record.
FixtureDatabase authors() {
  FixtureDatabase db;
  db.name = "AUTHORS";
  db.fields = {{"BORN", 4}, {"AUTHOR", 16}};
  db.records = {{"1950", "Smith, John"}, {"1818", "Bront\x89~Emily"}};
  return db;
}

const char k_criteria[] = "AUTHOR!=\"Zed\"\n";

struct ExportCase : e2e::NamedCase<ExportCase> {
  std::vector<std::string> args;
  std::string output;
  std::vector<std::string> keys;  // the key lines' field names
  std::string parse_messages;     // what the command line's words wrote
};

class Export : public testing::TestWithParam<ExportCase> {};

TEST_P(Export, RowsOfTheSelectedRecords) {
  const ExportCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), books());
  write_database(dir.path(), authors());
  RunOptions o = e2e::in_dir(dir, c.args);
  o.input_from = InputFrom::text;
  o.input = k_criteria;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.output(), c.output) << visible(run.output());
  EXPECT_EQ(run.screen(), start_screen(c.keys, true, "", c.parse_messages))
      << visible(run.screen());
}

const std::string k_csv_rows =
    "Emily Bront\xC3\xAB,Wuthering Heights,Fiction,9.50,1818\n"
    "\"Smith, John\",\"The \"\"Best\"\" Book\",7,12,1950\n"
    "Jane Doe,,Fiction,,\n";
const std::vector<std::string> k_four = {"AUTHOR", "TITLE", "CATEGORY#", "PRICE"};
const char k_born[] = "relational field #1 is BORN\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Export,
    testing::Values(
        ExportCase{"Csv",
                   {"BOOKS", "--csv", "AUTHOR", "TITLE/Book", "CATEGORY#", "PRICE", "@AUTHORS",
                    "@BORN"},
                   "AUTHOR,Book,CATEGORY#,PRICE,BORN\n" + k_csv_rows,
                   k_four,
                   k_born},
        ExportCase{"Json",
                   {"--json", "BOOKS", "AUTHOR", "TITLE/Book", "CATEGORY#", "PRICE", "@AUTHORS",
                    "@BORN"},
                   "{\"AUTHOR\":\"Emily Bront\xC3\xAB\",\"Book\":\"Wuthering Heights\","
                   "\"CATEGORY#\":\"Fiction\",\"PRICE\":\"9.50\",\"BORN\":\"1818\"}\n"
                   "{\"AUTHOR\":\"Smith, John\",\"Book\":\"The \\\"Best\\\" Book\","
                   "\"CATEGORY#\":\"7\",\"PRICE\":\"12\",\"BORN\":\"1950\"}\n"
                   "{\"AUTHOR\":\"Jane Doe\",\"Book\":\"\",\"CATEGORY#\":\"Fiction\","
                   "\"PRICE\":\"\",\"BORN\":\"\"}\n",
                   k_four,
                   k_born},
        // Page and line options change nothing, not even a layout far too
        // wide for /W10; the last of --json and --csv counts.
        ExportCase{"PageOptionsHaveNoEffect",
                   {"BOOKS", "--json", "/D", "/W10", "/A3", "/B", "/P", "/S", "/M4", "/L5",
                    "AUTHOR", "TITLE/Book", "/N", "CATEGORY#", "PRICE", "@AUTHORS", "@BORN",
                    "--csv"},
                   "AUTHOR,Book,CATEGORY#,PRICE,BORN\n" + k_csv_rows,
                   k_four,
                   k_born},
        // /~ keeps the tildes, /C the codes.
        ExportCase{"TildesAndCodesKept",
                   {"BOOKS", "--csv", "/~", "/C", "AUTHOR", "CATEGORY#"},
                   "AUTHOR,CATEGORY#\nBront\xC3\xAB~Emily,3\n\"Smith, John\",7\nDoe~Jane,3\n",
                   {"AUTHOR", "CATEGORY#"},
                   ""},
        // No field named: every field, and the related key check against
        // the first.
        ExportCase{"NoFieldNamed",
                   {"BOOKS", "--csv", "@AUTHORS", "@BORN"},
                   "AUTHOR,TITLE,CATEGORY#,PRICE,BORN\n" + k_csv_rows,
                   k_four,
                   k_born},
        ExportCase{"OnlyColumnEmpty",
                   {"BOOKS", "--csv", "TITLE"},
                   "TITLE\nWuthering Heights\n\"The \"\"Best\"\" Book\"\n\"\"\n",
                   {"TITLE"},
                   ""},
        ExportCase{"FieldNamedTwice",
                   {"BOOKS", "--json", "PRICE", "PRICE/Cost"},
                   "{\"PRICE\":\"9.50\",\"Cost\":\"9.50\"}\n{\"PRICE\":\"12\",\"Cost\":\"12\"}\n"
                   "{\"PRICE\":\"\",\"Cost\":\"\"}\n",
                   {"PRICE", "PRICE"},
                   ""}),
    e2e::case_name);

// The set-up's checks still end the run; a layout too wide does not.
TEST(Export, SetUpChecksOfAReport) {
  TempDir dir;
  write_database(dir.path(), books());
  PtyRun run(e2e::in_dir(dir, {"BOOKS", "--csv", "/2", "AUTHOR"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), std::string(screens::k_banner) +
                              std::string(screens::k_printer_defaults) +
                              "ERROR: not enough fields specified, aborting\n");
  EXPECT_EQ(run.output(), "");
}

// On a UTF-8 terminal the rows are shown as written (they are UTF-8
// already), with no pause; the code page is that of the run.
TEST(Export, OnAUtf8TerminalAsWrittenAndWithoutPause) {
  if (!locale_available("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  TempDir dir;
  write_database(dir.path(), books());
  struct Case {
    std::vector<std::string> env;
    std::string author;
  };
  for (const Case& c : {Case{{}, "Emily Bront\xC3\xAB"},
                        Case{{"RONDAX_CODEPAGE=866"}, "Emily Bront\xD0\x99"}}) {
    RunOptions o = e2e::in_dir(dir, {"BOOKS", "--csv", "AUTHOR", "/L2"});
    o.locale = "C.UTF-8";
    o.output_to = OutputTo::terminal;
    o.env = c.env;
    PtyRun run(o);
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
    EXPECT_EQ(run.screen(), start_screen({"AUTHOR"}, false) + "AUTHOR\n" + c.author +
                                "\n\"Smith, John\"\nJane Doe\nZed\n")
        << visible(run.screen());
  }
}

}  // namespace
