// rondax NAME with no field: the structure listing on standard output, the
// sort state and record count from the index trailer, its messages on the
// terminal, the CATEGORY# descriptions after a prompt, status 1. Also the
// definition-file readings that show in the listing, and the DOS-style name
// handling (typed in any case, shown in upper case).

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "named_case.h"

namespace {

using e2e::in_dir;
using e2e::record_count;
using e2e::sales_database;
using e2e::sales_layout;
using screens::erased;

const std::string k_banner(screens::k_banner);
// The banner and the printer-defaults message: the start of the terminal of
// every listing whose standard output is not the terminal.
const std::string k_start = k_banner + std::string(screens::k_printer_defaults);
const std::string k_empty_index = "\nIndex file is empty or improper format\n\n";
const std::string k_improper_index = "\nIndex file is improper format\n\n";

std::string trailer(int sort_byte) {
  std::string t(8, '\0');
  t[0] = '\\';
  t[2] = static_cast<char>(sort_byte);
  return t;
}

struct IndexCase : e2e::NamedCase<IndexCase> {
  std::function<std::string()> index;  // the bytes of SALES.INX (3 fields: 8-byte entries)
  std::string tail;                    // standard output after the record layout
  std::string errors;                  // the terminal after the banner
};

class Listing : public testing::TestWithParam<IndexCase> {};

TEST_P(Listing, ShowsLayoutSortStateAndCount) {
  TempDir dir;
  write_database(dir.path(), sales_database());
  write_file(dir.file("SALES.INX"), GetParam().index());
  PtyRun run(in_dir(dir, {"SALES"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), sales_layout() + GetParam().tail);
  EXPECT_EQ(run.screen(), k_start + GetParam().errors);
}

FixtureDatabase sorted_by(int field) {
  FixtureDatabase db = sales_database();
  db.sort_field = field;
  return db;
}

// Two live entries of sales_database() without their trailer.
std::string two_entries() {
  std::string all = index_bytes(sales_database());
  return all.substr(0, all.size() - 8);
}

INSTANTIATE_TEST_SUITE_P(
    Index, Listing,
    testing::Values(
        IndexCase{"Unsorted", [] { return index_bytes(sales_database()); },
                  "\nDatabase is unsorted\n" + record_count(2), ""},
        IndexCase{"SortedByFirstField", [] { return index_bytes(sorted_by(0)); },
                  "\nDatabase is sorted by NAME\n" + record_count(2), ""},
        IndexCase{"SortedByLastField", [] { return index_bytes(sorted_by(2)); },
                  "\nDatabase is sorted by CODE\n" + record_count(2), ""},
        IndexCase{"EmptyIndex", [] { return std::string(); }, record_count(-1), k_empty_index},
        IndexCase{"TrailerOnly", [] { return trailer(0xFF); }, record_count(0), k_empty_index},
        IndexCase{"OneByteShortOfTwoEntries",
                  [] { return two_entries().substr(0, 8) + trailer(0xFF).substr(0, 7); },
                  record_count(0), k_empty_index},
        IndexCase{"OneEntryAndTrailer", [] { return two_entries().substr(0, 8) + trailer(0xFF); },
                  "\nDatabase is unsorted\n" + record_count(1), ""},
        IndexCase{"DeletedEntriesCount",
                  [] {
                    std::string e = two_entries();
                    std::string deleted = e.substr(0, 8);
                    deleted[0] = '/';
                    return e + deleted + trailer(1);
                  },
                  "\nDatabase is sorted by CITY\n" + record_count(3), ""},
        // The last 8 bytes are the trailer even when the length is no
        // multiple of 8; the count divides without remainder.
        IndexCase{"LengthNotAMultipleTrailerLast",
                  [] { return two_entries() + "xyz" + trailer(1); },
                  "\nDatabase is sorted by CITY\n" + record_count(2), ""},
        IndexCase{"LengthNotAMultipleTrailerNotLast",
                  [] { return index_bytes(sales_database()) + "xyz"; }, record_count(2),
                  k_improper_index},
        IndexCase{"LastEntryIsNoTrailer", [] { return two_entries(); }, record_count(1),
                  k_improper_index},
        // A trailer whose sort byte names no field of the table.
        IndexCase{"SortFieldPastTheFields", [] { return two_entries() + trailer(3); },
                  record_count(2), k_improper_index},
        IndexCase{"SortFieldFE", [] { return two_entries() + trailer(0xFE); }, record_count(2),
                  k_improper_index}),
    e2e::case_name);

TEST(Listing, MissingIndexFilePrintsOnlyTheOpenError) {
  TempDir dir;
  write_database(dir.path(), sales_database());
  unlink(dir.file("SALES.INX").c_str());
  PtyRun run(in_dir(dir, {"SALES"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), "");
  EXPECT_EQ(run.screen(),
            k_start + "Error on open of database index file: : No such file or directory\n");
}

// The CATEGORY# descriptions come after a prompt, in code order.
TEST(Listing, CategoriesFollowThePromptInCodeOrder) {
  TempDir dir;
  write_database(dir.path(), e2e::category_database());
  PtyRun run(in_dir(dir, {"ITEMS"}));
  ASSERT_TRUE(run.press(screens::k_category_prompt, "x")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), e2e::category_layout() + e2e::k_category_lines);
  EXPECT_EQ(run.screen(), k_start + std::string(screens::k_category_prompt) +
                              erased(screens::k_category_prompt));
  EXPECT_TRUE(run.mode_restored());
}

// With the report on the terminal, the listing is on the screen before the
// prompt asks for a key.
TEST(Listing, OnTheTerminalTheListingIsShownBeforeThePrompt) {
  TempDir dir;
  write_database(dir.path(), e2e::category_database());
  RunOptions o = in_dir(dir, {"ITEMS"});
  o.output_to = OutputTo::terminal;
  PtyRun run(o);
  ASSERT_TRUE(run.wait_for(screens::k_category_prompt)) << visible(run.screen());
  EXPECT_EQ(run.screen(), k_banner + e2e::category_layout() +
                              std::string(screens::k_category_prompt));
  ASSERT_TRUE(run.wait_for_raw_mode());
  run.type("\r");
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.screen(), k_banner + e2e::category_layout() +
                              std::string(screens::k_category_prompt) +
                              erased(screens::k_category_prompt) + e2e::k_category_lines);
}

TEST(Listing, ControlCAtTheCategoryPromptKeepsTheListing) {
  TempDir dir;
  write_database(dir.path(), e2e::category_database());
  PtyRun run(in_dir(dir, {"ITEMS"}));
  ASSERT_TRUE(run.press(screens::k_category_prompt, "\x03")) << visible(run.screen());
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), e2e::category_layout());
  EXPECT_EQ(run.screen(), k_start + std::string(screens::k_category_prompt) +
                              std::string(screens::k_control_c));
  EXPECT_TRUE(run.mode_restored());
  EXPECT_EQ(run.unread_input(), "");
}

// A description byte above 127 is code page 437: written as it is to a file,
// shown as its glyph on a UTF-8 terminal.
TEST(Listing, CategoryTextOnAUtf8TerminalShowsItsGlyphs) {
  if (!locale_available("C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  TempDir dir;
  FixtureDatabase db = e2e::category_database();
  db.screen = category_screen({{1, "Caf\x82"}});
  write_database(dir.path(), db);
  for (OutputTo to : {OutputTo::file, OutputTo::terminal}) {
    RunOptions o = in_dir(dir, {"ITEMS"});
    o.locale = "C.UTF-8";
    o.output_to = to;
    PtyRun run(o);
    ASSERT_TRUE(run.press(screens::k_category_prompt, "\r")) << visible(run.screen());
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
    if (to == OutputTo::file) {
      EXPECT_NE(run.output().find("Category # 1 = Caf\x82\n"), std::string::npos)
          << visible(run.output());
    } else {
      EXPECT_NE(run.screen().find("Category # 1 = Caf\xC3\xA9\n"), std::string::npos)
          << visible(run.screen());
    }
  }
}

// Names are typed in any case and shown in upper case; the files are found
// whatever the case of their names on disk.
struct NameCase : e2e::NamedCase<NameCase> {
  const char* typed;
  const char* subdir;  // where the files are ("" for the working directory)
  const char* hdr;
  const char* inx;
  const char* dta;
  const char* shown;
};

class NameLookup : public testing::TestWithParam<NameCase> {};

TEST_P(NameLookup, FindsTheFilesAndShowsTheNameInUpperCase) {
  const NameCase& c = GetParam();
  TempDir dir;
  std::string where = dir.path();
  if (*c.subdir) {
    where += std::string("/") + c.subdir;
    mkdir(where.c_str(), 0700);
  }
  FixtureDatabase db = sales_database();
  write_file(where + "/" + c.hdr, definition_bytes(db));
  write_file(where + "/" + c.inx, index_bytes(db));
  write_file(where + "/" + c.dta, data_bytes(db));
  PtyRun run(in_dir(dir, {c.typed}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), sales_layout(c.shown) + "\nDatabase is unsorted\n" + record_count(2));
  EXPECT_EQ(run.screen(), k_start);
}

INSTANTIATE_TEST_SUITE_P(
    Case, NameLookup,
    testing::Values(
        NameCase{"LowerCaseNameUpperCaseFiles", "sales", "", "SALES.HDR", "SALES.INX", "SALES.DTA",
                 "SALES"},
        NameCase{"UpperCaseNameLowerCaseFiles", "SALES", "", "sales.hdr", "sales.inx", "sales.dta",
                 "SALES"},
        NameCase{"MixedCase", "Sales", "", "sAlEs.Hdr", "Sales.inx", "SALES.dta", "SALES"},
        NameCase{"DirectoryPartAsTyped", "data/sales", "data", "SALES.HDR", "SALES.INX",
                 "SALES.DTA", "DATA/SALES"}),
    e2e::case_name);

// Readings of the definition file that show in the listing. The index of each
// case has one entry and an unsorted trailer.
struct DefinitionCase : e2e::NamedCase<DefinitionCase> {
  std::string hdr;
  int field_count;
  std::string fields;  // the listing's field lines and total
};

class DefinitionFile : public testing::TestWithParam<DefinitionCase> {};

TEST_P(DefinitionFile, ListsTheFieldsItDefines) {
  const DefinitionCase& c = GetParam();
  TempDir dir;
  FixtureDatabase db;
  db.name = "DEF";
  for (int k = 0; k < c.field_count; ++k) db.fields.push_back({"F" + std::to_string(k), 2});
  db.records = {{}};
  write_database(dir.path(), db);
  write_file(dir.file("DEF.HDR"), c.hdr);
  PtyRun run(in_dir(dir, {"def"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), "\nFollowing is the database record structure for DEF\n\n" + c.fields +
                              "\nDatabase is unsorted\n" + record_count(1));
  EXPECT_EQ(run.screen(), k_start) << "no category prompt";
}

const std::string k_name_city =
    "Field # 1 =         NAME is  10 bytes long, starting at byte # 1\n"
    "Field # 2 =         CITY is  20 bytes long, starting at byte # 11\n"
    "Total record length = 31\n";

INSTANTIATE_TEST_SUITE_P(
    Readings, DefinitionFile,
    testing::Values(
        DefinitionCase{"ControlZEndsTheFile", "NAME\r\n10\r\n\x1a" "CITY\r\n20\r\n", 1,
                       "Field # 1 =         NAME is  10 bytes long, starting at byte # 1\n"
                       "Total record length = 11\n"},
        DefinitionCase{"BlankLinesAndLeadingWhiteSpace",
                       "\r\n  NAME   more words\r\n\r\n\t 10 and text\r\n\r\n   CITY\r\n 20\r\n", 2,
                       k_name_city},
        DefinitionCase{"LineFeedsWithoutCarriageReturns", "NAME\n10\nCITY\n20\n", 2, k_name_city},
        DefinitionCase{"NameCutTo12", "ABCDEFGHIJKLMNO\r\n4\r\n", 1,
                       "Field # 1 = ABCDEFGHIJKL is   4 bytes long, starting at byte # 1\n"
                       "Total record length = 5\n"},
        DefinitionCase{"LastNameWithoutLengthDropped", "NAME\r\n10\r\nCITY\r\n", 1,
                       "Field # 1 =         NAME is  10 bytes long, starting at byte # 1\n"
                       "Total record length = 11\n"},
        DefinitionCase{"ScreenEndsTheFieldList", "NAME\r\n10\r\nCITY\r\n20\r\n|  CODE\r\n5\r\n", 2,
                       k_name_city},
        // Only the name CATEGORY# in capitals asks for descriptions.
        DefinitionCase{"LowerCaseCategoryFieldIsNotTranslated",
                       definition_bytes(FixtureDatabase{
                           "X", {{"NAME", 10}, {"category#", 2}}, {}, category_screen({{1, "One"}}),
                           -1, {}}),
                       2,
                       "Field # 1 =         NAME is  10 bytes long, starting at byte # 1\n"
                       "Field # 2 =    category# is   2 bytes long, starting at byte # 11\n"
                       "Total record length = 13\n"},
        DefinitionCase{"CategoryFieldWithoutDescriptions",
                       "NAME\r\n10\r\nCATEGORY#\r\n2\r\n|  screen  |\r\n| * * * * |\r\n", 2,
                       "Field # 1 =         NAME is  10 bytes long, starting at byte # 1\n"
                       "Field # 2 =    CATEGORY# is   2 bytes long, starting at byte # 11\n"
                       "Total record length = 13\n"}),
    e2e::case_name);

}  // namespace
