// mkpcfile as a person runs it, and the way back: a UTF-8 CSV in the code
// page, the refusals of what the code page lacks and of bytes that are not
// UTF-8, --raw, --help on a full disk; and the round trip through --dump of
// the sample databases and of a database with deleted entries, after which
// every report of rondax reads the same.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "expected_screens.h"
#include "named_case.h"

namespace {

struct Ran {
  ExitStatus status;
  std::string out, err;
};

Ran mkpcfile(const std::string& cwd, std::vector<std::string> args) {
  RunOptions o;
  o.program = MKPCFILE_BINARY;
  o.args = std::move(args);
  o.cwd = cwd;
  o.errors_to = ErrorsTo::file;
  PtyRun run(o);
  Ran r;
  r.status = run.wait_exit();
  r.out = run.output();
  r.err = run.errors();
  return r;
}

// One report: its words, its criteria, and the key to press at a prompt.
struct Report : e2e::NamedCase<Report> {
  std::vector<std::string> args;
  std::string criteria;  // standard input; a name ending in ".sel": that file of the directory
  std::string key;       // typed at "Press any key", when not empty
};

// Standard output and the screen (standard error) of rondax in `dir`.
std::string report_in(const std::string& dir, const Report& report) {
  RunOptions o;
  o.args = report.args;
  o.cwd = dir;
  o.input_from = InputFrom::text;
  o.input = report.criteria;
  if (report.criteria.size() > 4 && report.criteria.substr(report.criteria.size() - 4) == ".sel")
    o.input = read_file(dir + "/" + report.criteria);
  PtyRun run(o);
  if (!report.key.empty()) {
    EXPECT_TRUE(run.press("Press any key", report.key)) << visible(run.screen());
  }
  ExitStatus status = run.wait_exit();
  return "status " + std::to_string(status.status) + "\n" + run.output() + "\n--- screen\n" +
         run.screen();
}

void copy_file(const std::string& from, const std::string& to) { write_file(to, read_file(from)); }

// Dumps `name` from `original` into `text` and builds it again in `rebuilt`
// from that text alone, as a person would in another directory.
void round_trip(const std::string& original, const std::string& text, const std::string& rebuilt,
                const std::string& name) {
  Ran dump = mkpcfile(text, {"--dump", original + "/" + name});
  ASSERT_EQ(dump.status, ExitStatus::code(0)) << dump.err;
  ASSERT_EQ(dump.err, "");
  Ran build = mkpcfile(rebuilt, {text + "/" + name + ".def", text + "/" + name + ".csv"});
  ASSERT_EQ(build.status, ExitStatus::code(0)) << build.err;
  ASSERT_EQ(build.err, "");
}

// The three directories of a round trip, made once for all reports of a suite.
struct RoundTripDirs {
  TempDir original, text, rebuilt;
};

// The sample databases, as the build wrote them, with their argument and
// criteria files, and their rebuilt copies.
class SampleRoundTrip : public testing::TestWithParam<Report> {
 protected:
  static void SetUpTestSuite() {
    dirs_ = new RoundTripDirs;
    for (const char* file : {"SALES.HDR", "SALES.INX", "SALES.DTA", "CUSTOMER.HDR", "CUSTOMER.INX",
                             "CUSTOMER.DTA", "detail.arg", "across.arg", "customers.arg",
                             "ma-only.sel", "new-england.sel", "big-1990.sel", "first-50.sel",
                             "software.sel"}) {
      copy_file(std::string(EXAMPLES_DIR) + "/" + file, dirs_->original.file(file));
      if (file[0] >= 'a') copy_file(dirs_->original.file(file), dirs_->rebuilt.file(file));
    }
    round_trip(dirs_->original.path(), dirs_->text.path(), dirs_->rebuilt.path(), "SALES");
    round_trip(dirs_->original.path(), dirs_->text.path(), dirs_->rebuilt.path(), "CUSTOMER");
  }
  static void TearDownTestSuite() {
    delete dirs_;
    dirs_ = nullptr;
  }
  static RoundTripDirs* dirs_;
};
RoundTripDirs* SampleRoundTrip::dirs_ = nullptr;

TEST_P(SampleRoundTrip, SameReport) {
  const std::string expected = report_in(dirs_->original.path(), GetParam());
  EXPECT_EQ(report_in(dirs_->rebuilt.path(), GetParam()), expected);
  EXPECT_EQ(expected.find("Invalid"), std::string::npos) << expected;
}

TEST_F(SampleRoundTrip, DefinitionKeepsTheSortField) {
  const std::string definition = read_file(dirs_->text.file("SALES.def"));
  EXPECT_NE(definition.find("\nSORTED REGION\n"), std::string::npos) << definition;
  EXPECT_NE(definition.find("\nCATEGORY 5 Software\n"), std::string::npos) << definition;
  EXPECT_EQ(read_file(dirs_->rebuilt.file("SALES.HDR")), read_file(dirs_->original.file("SALES.HDR")));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, SampleRoundTrip,
    testing::Values(
        Report{"Summary", {"SALES", "REGION", "STATE"}, "", ""},
        Report{"DetailArgumentFile", {"SALES", "!detail.arg"}, "ma-only.sel", ""},
        Report{"ThreeAcross", {"SALES", "!across.arg"}, "new-england.sel", ""},
        Report{"RelatedCustomers", {"SALES", "!customers.arg"}, "", ""},
        Report{"CategoriesTranslated", {"SALES", "/1", "CATEGORY#", "AMOUNT", "/D", "/S"},
               "big-1990.sel", ""},
        Report{"PositionsCaseTilde", {"SALES", "CITY", "/2", "NAME", "/D", "/U", "/~"},
               "first-50.sel", ""},
        Report{"CategoriesAsCodes", {"SALES", "CATEGORY#", "/C", "REGION"}, "software.sel", ""},
        Report{"IndexAndRecordTests", {"SALES", "NAME", "CITY", "/D"},
               "NAME>\"m\"\nCITY=\"BO\" & AMOUNT<\"  1\"\n", ""},
        Report{"StructureListing", {"SALES"}, "", "x"},
        Report{"Customers", {"CUSTOMER", "STATE", "CITY", "/D", "ZIP", "PHONE"}, "STATE>\"M\"\n", ""}),
    e2e::case_name);

// Deleted entries, an index order that is not the record order, code page
// letters, blanks before values, a quote and a comma, categories.
FixtureDatabase shop() {
  FixtureDatabase db;
  db.name = "SHOP";
  db.fields = {{"NAME", 12}, {"CITY", 10}, {"CATEGORY#", 2}, {"AMOUNT", 7}};
  db.records = {{"Bront\x89~Anne", "Haworth", "3", "  12.50"},
                {"Doe, \"Jr\"", "Boston", "4", "   7.00"},
                {"Gone", "Nowhere", "3", "   1.00"},
                {"\x8E" "berg~Ulla", "Malm\x94", "12", " 100.00"},
                {"Adams~Amy", "Boston", "", "   3.25"}};
  db.screen = category_screen({{3, "Books"}, {4, "Maps"}, {12, "Out of print"}});
  db.entries = {entry_of_record(5), entry_of_record(3, true), entry_of_record(2), entry_of_record(1), entry_of_record(3, true), entry_of_record(4)};
  db.sort_field = 1;
  return db;
}

class DeletedRoundTrip : public testing::TestWithParam<Report> {
 protected:
  static void SetUpTestSuite() {
    dirs_ = new RoundTripDirs;
    write_database(dirs_->original.path(), shop());
    round_trip(dirs_->original.path(), dirs_->text.path(), dirs_->rebuilt.path(), "SHOP");
  }
  static void TearDownTestSuite() {
    delete dirs_;
    dirs_ = nullptr;
  }
  static RoundTripDirs* dirs_;
};
RoundTripDirs* DeletedRoundTrip::dirs_ = nullptr;

TEST_P(DeletedRoundTrip, SameReport) {
  EXPECT_EQ(report_in(dirs_->rebuilt.path(), GetParam()),
            report_in(dirs_->original.path(), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, DeletedRoundTrip,
    testing::Values(
        Report{"Summary", {"SHOP", "CITY"}, "", ""},
        Report{"Detail", {"SHOP", "CITY", "NAME", "/D"}, "", ""},
        Report{"CategoriesTranslated", {"SHOP", "/1", "CATEGORY#", "NAME", "AMOUNT", "/D", "/B"}, "", ""},
        Report{"CodePageCriteria", {"SHOP", "NAME", "/D", "/~", "/C", "CATEGORY#"},
               "CITY=\"bo\"\nNAME>\"\x8E\"\n", ""},
        Report{"CaseSensitive", {"SHOP", "NAME", "/D", "/U"}, "CITY=\"bo\"\nAMOUNT>\" \"\n", ""},
        Report{"AcrossWithSecondaryKey", {"SHOP", "/2", "CITY", "CATEGORY#", "/D", "/A2", "NAME"},
               "CATEGORY#!=\"3\"\n", ""}),
    e2e::case_name);

TEST_F(DeletedRoundTrip, LiveRecordsInIndexOrder) {
  EXPECT_EQ(read_file(dirs_->text.file("SHOP.csv")),
            "NAME,CITY,CATEGORY#,AMOUNT\n"
            "Adams~Amy,Boston,,\"   3.25\"\n"
            "\"Doe, \"\"Jr\"\"\",Boston,4,\"   7.00\"\n"
            "Bront\xC3\xAB~Anne,Haworth,3,\"  12.50\"\n"
            "\xC3\x84" "berg~Ulla,Malm\xC3\xB6,12,\" 100.00\"\n");
  // The structure listing differs only in the count: the deleted entries are gone.
  std::string listing = report_in(dirs_->original.path(), {"Listing", {"SHOP"}, "", "x"});
  const std::string count = "Database has 6 records";
  ASSERT_NE(listing.find(count), std::string::npos) << listing;
  listing.replace(listing.find(count), count.size(), "Database has 4 records");
  EXPECT_EQ(report_in(dirs_->rebuilt.path(), {"Listing", {"SHOP"}, "", "x"}), listing);
}

TEST(Mkpcfile, Utf8CsvMissingCharactersAndRaw) {
  TempDir dir;
  write_file(dir.file("shop.def"), "FIELD NAME 8\nFIELD CITY 6\n");
  write_file(dir.file("utf8.csv"), "\xEF\xBB\xBFNAME,CITY\r\nBront\xC3\xAB,Z\xC3\xBCrich\r\n\x1A");
  Ran r = mkpcfile(dir.path(), {"shop.def", "utf8.csv"});
  ASSERT_EQ(r.status, ExitStatus::code(0)) << r.err;
  EXPECT_EQ(read_file(dir.file("SHOP.DTA")), "Bront\x89  Z\x81rich\r");
  EXPECT_NE(report_in(dir.path(), {"Detail", {"SHOP", "NAME", "CITY", "/D"}, "", ""})
                .find("\n  Bront\x89    Z\x81rich\n"),
            std::string::npos);

  // In code page 866 the Cyrillic letters are bytes 128-175.
  write_file(dir.file("ru.csv"), "NAME,CITY\n\xD0\x9C\xD0\xB8\xD1\x80,x\n");
  ASSERT_EQ(mkpcfile(dir.path(), {"--codepage=866", "-o", "RU", "shop.def", "ru.csv"}).status,
            ExitStatus::code(0));
  EXPECT_EQ(read_file(dir.file("RU.DTA")), "\x8C\xA8\xE0     x     \r");

  // --raw stores the bytes as they are, as mkpcfile always did.
  write_file(dir.file("raw.csv"), "NAME,CITY\nBront\x89,Z\x81rich\n");
  r = mkpcfile(dir.path(), {"--raw", "-oRAW", "shop.def", "raw.csv"});
  ASSERT_EQ(r.status, ExitStatus::code(0)) << r.err;
  EXPECT_EQ(read_file(dir.file("RAW.DTA")), read_file(dir.file("SHOP.DTA")));
  // ... and the database is never replaced without --force.
  r = mkpcfile(dir.path(), {"--raw", "-oshop", "shop.def", "raw.csv"});
  EXPECT_EQ(r.status, ExitStatus::code(1));
  EXPECT_EQ(r.err, "mkpcfile: shop.HDR already exists, as SHOP.HDR; nothing written (--force replaces it)\n");
}

// A character that the code page lacks, and bytes that are not UTF-8:
// nothing is written, the message names the file, line and character.
struct Refused : e2e::NamedCase<Refused> {
  std::string csv;
  std::vector<std::string> options;
  std::string err;
};

class MkpcfileRefuses : public testing::TestWithParam<Refused> {};

TEST_P(MkpcfileRefuses, WritesNothing) {
  TempDir dir;
  write_file(dir.file("shop.def"), "FIELD NAME 8\nFIELD CITY 6\n");
  write_file(dir.file("bad.csv"), GetParam().csv);
  std::vector<std::string> args = GetParam().options;
  args.insert(args.end(), {"shop.def", "bad.csv"});
  Ran r = mkpcfile(dir.path(), args);
  EXPECT_EQ(r.status, ExitStatus::code(1));
  EXPECT_EQ(r.err, GetParam().err);
  for (const char* file : {"SHOP.HDR", "SHOP.INX", "SHOP.DTA"})
    EXPECT_NE(access(dir.file(file).c_str(), F_OK), 0) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Input, MkpcfileRefuses,
    testing::Values(
        Refused{"EuroSign", "NAME,CITY\nok,x\n\xE2\x82\xAC" "5,Paris\n", {},
                "mkpcfile: bad.csv:3: the character \xE2\x82\xAC (U+20AC) is not in code page 437\n"},
        Refused{"Cyrillic", "NAME,CITY\n\xD0\x9C\xD0\xB8\xD1\x80,x\n", {},
                "mkpcfile: bad.csv:2: the character \xD0\x9C (U+041C) is not in code page 437\n"},
        Refused{"CodePageBytes", "NAME,CITY\nBront\x89,x\n", {},
                "mkpcfile: bad.csv:2: the byte 0x89 is not UTF-8 text (--raw reads the bytes as "
                "they are)\n"},
        Refused{"LatinIn866", "NAME,CITY\nBront\xC3\xAB,x\n", {"--codepage=866"},
                "mkpcfile: bad.csv:2: the character \xC3\xAB (U+00EB) is not in code page 866\n"},
        Refused{"TooLongInCodePageBytes", "NAME,CITY\nx,Z\xC3\xBCrichs\n", {},
                "mkpcfile: bad.csv:2: the value of CITY is 7 bytes long in code page 437, more "
                "than the field's 6\n"}),
    e2e::case_name);

TEST(Mkpcfile, HelpOnAFullDiskIsAnError) {
  for (const char* word : {"--help", "--version"}) {
    RunOptions o;
    o.program = MKPCFILE_BINARY;
    o.args = {word};
    o.output_to = OutputTo::full_device;
    o.errors_to = ErrorsTo::file;
    PtyRun run(o);
    EXPECT_EQ(run.wait_exit(), ExitStatus::code(1)) << word;
    EXPECT_EQ(run.errors(), "mkpcfile: cannot write to standard output: No space left on device\n");
  }
}

}  // namespace
