// Tests of the structure listing: the field lines and both byte bases, every
// outcome of the trailer check, the record count, and the category listing
// after its prompt.

#include "db/structure_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "db/definition_file.h"
#include "fake_console.h"
#include "fixture.h"
#include "platform/exit.h"
#include "platform/output.h"

namespace {

// Each test writes a small database into a temporary directory, reads its definition back with
// read_back(), and checks separately what list_structure writes to the Output and to the console.
// sales() is the base fixture, and k_sales_fields and records_line() give the text expected for
// it. entry() and trailer() build raw index bytes, so that a test can replace SALES.INX and reach
// one outcome of the trailer check. The order matters: the database is written first, then the
// index is changed, and a FakeConsole is in place before the listing runs.
const char k_prompt[] = "Press any key for CATEGORY# translations";

FixtureDatabase sales() {
  FixtureDatabase db;
  db.name = "SALES";
  db.fields = {{"NAME", 10}, {"CITY", 20}, {"STATE", 5}};
  db.records = {{"Adams", "Rome", "IT"}, {"Baker", "Oslo", "NO"}};
  db.sort_field = 0;
  return db;
}

// Each start is the previous start plus the previous length: 1, 1 + 10 = 11, 11 + 20 = 31. The
// lengths add up to 35, and the expected record length is one more, 36.
const std::string k_sales_fields =
    "\nFollowing is the database record structure for SALES\n\n"
    "Field # 1 =         NAME is  10 bytes long, starting at byte # 1\n"
    "Field # 2 =         CITY is  20 bytes long, starting at byte # 11\n"
    "Field # 3 =        STATE is   5 bytes long, starting at byte # 31\n"
    "Total record length = 36\n";

// Uses EXPECT_GT because the ASSERT macros of GoogleTest need a void function; a failed read is
// reported, but the test goes on with the incomplete Database.
Database read_back(const TempDir& dir, const std::string& name) {
  Database db;
  db.name = name;
  db.file_base = dir.file(name);
  EXPECT_GT(read_definition_file(db.file_base, db), 0);
  return db;
}

// The count may be -1: an empty index gives "Database has -1 records".
std::string records_line(int count) {
  return "Database has " + std::to_string(count) + " records (some may be deleted)\n";
}

TEST(StructureListingTest, WholeListing) {
  TempDir dir;
  write_database(dir.path(), sales());
  Database db = read_back(dir, "SALES");
  FakeConsole console;
  Output out;
  list_structure(db, false, 1, out);
  EXPECT_EQ(out.text(), k_sales_fields + "\nDatabase is sorted by NAME\n" + records_line(2));
  EXPECT_EQ(console.text(), "");
  EXPECT_EQ(console.prompts(), 0);

  // The second run counts from 0, so each expected start is one lower than above: 0, 10 and 30.
  Output zero_based;
  list_structure(db, false, 0, zero_based);
  EXPECT_NE(zero_based.text().find("is  10 bytes long, starting at byte # 0\n"), std::string::npos);
  EXPECT_NE(zero_based.text().find("is  20 bytes long, starting at byte # 10\n"), std::string::npos);
  EXPECT_NE(zero_based.text().find("is   5 bytes long, starting at byte # 30\n"), std::string::npos);
}

// An entry for three fields is 3 * 2 key bytes and a two-byte record number, low byte first.
// Record 1 of sales() gives "AdRoIT" 01 00; resize pads shorter keys with blanks, so "/" becomes
// "/" and five blanks.
std::string entry(const std::string& keys, int number) {
  std::string e = keys;
  e.resize(6, ' ');
  return e + static_cast<char>(number & 0xFF) + static_cast<char>(number >> 8);
}

// The trailer is as long as an entry, starts with a backslash and holds the sort field in byte 2;
// 0xFF there means unsorted.
std::string trailer(int sort_field) {
  std::string t(8, '\0');
  t[0] = '\\';
  t[2] = static_cast<char>(sort_field);
  return t;
}

TEST(StructureListingTest, TrailerTable) {
  const std::string live = entry("AdRoIT", 1);
  const std::string empty_or_improper = "\nIndex file is empty or improper format\n\n";
  const std::string improper = "\nIndex file is improper format\n\n";
  struct Case {
    const char* label;
    std::string index;
    std::string console;
    std::string sort_line;
    // The count is the index size divided by 8, rounded down, less 1 for the trailer: 0 / 8 - 1 =
    // -1, 19 / 8 - 1 = 1, 32 / 8 - 1 = 3. It is expected even when the index is rejected.
    int count;
  } cases[] = {
      {"empty index", "", empty_or_improper, "", -1},
      {"shorter than one entry", std::string("\\\0\0\0\0\0\0", 7), empty_or_improper, "", -1},
      {"trailer only", trailer(0), empty_or_improper, "", 0},
      {"unsorted", live + trailer(0xFF), "", "\nDatabase is unsorted\n", 1},
      {"sorted by field 0", live + trailer(0), "", "\nDatabase is sorted by NAME\n", 1},
      {"sorted by the last field", live + trailer(2), "", "\nDatabase is sorted by STATE\n", 1},
      {"sort field past the table", live + trailer(3), improper, "", 1},
      {"sort field 0xFE", live + trailer(0xFE), improper, "", 1},
      {"last entry is no trailer", live + live, improper, "", 1},
      {"length not a multiple: junk before", "xyz" + live + trailer(1), "",
       "\nDatabase is sorted by CITY\n", 1},
      {"length not a multiple: junk after", live + trailer(1) + "xyz", improper, "", 1},
      {"deleted entries count", live + entry("/", 2) + live + trailer(0xFF), "",
       "\nDatabase is unsorted\n", 3},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_database(dir.path(), sales());
    // Must follow write_database, which writes a SALES.INX of its own. The trailer is looked for
    // in the last eight bytes: three junk bytes in front leave it in place, while three behind
    // shift the window, so that it no longer begins with the backslash.
    write_file(dir.file("SALES.INX"), c.index);
    Database db = read_back(dir, "SALES");
    FakeConsole console;
    Output out;
    list_structure(db, false, 1, out);
    EXPECT_EQ(console.text(), c.console) << c.label;
    EXPECT_EQ(out.text(), k_sales_fields + c.sort_line + records_line(c.count)) << c.label;
  }
}

// With one field the key part is two bytes, and byte 2 of the trailer lies
// where a live entry holds its record number.
TEST(StructureListingTest, OneFieldDatabase) {
  for (int sort_field : {0, -1}) {
    TempDir dir;
    // An entry here is 2 + 2 = 4 bytes, so a sort field of 0 or -1 must be read from the trailer
    // and not from the record number of the only entry.
    FixtureDatabase fixture{"ONE", {{"ONLY", 3}}, {{"abc"}}, {}, sort_field, {}};
    write_database(dir.path(), fixture);
    Database db = read_back(dir, "ONE");
    FakeConsole console;
    Output out;
    list_structure(db, false, 1, out);
    EXPECT_EQ(console.text(), "");
    const std::string sort_line =
        sort_field == 0 ? "\nDatabase is sorted by ONLY\n" : "\nDatabase is unsorted\n";
    EXPECT_NE(out.text().find(sort_line + records_line(1)), std::string::npos) << out.text();
  }
}

TEST(StructureListingTest, IndexThatCannotBeOpenedOrRead) {
  TempDir dir;
  write_database(dir.path(), sales());
  ASSERT_EQ(unlink(dir.file("SALES.INX").c_str()), 0);
  Database db = read_back(dir, "SALES");
  {
    FakeConsole console;
    Output out;
    // Categories are asked for, yet neither a field line nor a prompt may appear, because the open
    // error ends the listing first.
    list_structure(db, true, 1, out);
    EXPECT_EQ(console.text(), "Error on open of database index file: : No such file or directory\n");
    EXPECT_EQ(out.text(), "");
  }
  // A directory opens but cannot be read.
  ASSERT_EQ(mkdir(dir.file("SALES.INX").c_str(), 0700), 0);
  // The size of a directory depends on the file system, so the expected text is worked out from
  // it. At 4096 bytes the read error is expected, with a count of 4096 / 8 - 1 = 511; below 16
  // bytes, one entry and a trailer, the size check answers first.
  struct stat st;
  ASSERT_EQ(stat(dir.file("SALES.INX").c_str(), &st), 0);
  FakeConsole console;
  Output out;
  list_structure(db, false, 1, out);
  EXPECT_EQ(console.text(), st.st_size >= 16 ? "\nError on read of index file\n\n"
                                             : "\nIndex file is empty or improper format\n\n");
  EXPECT_EQ(out.text(), k_sales_fields + records_line(static_cast<int>(st.st_size / 8 - 1)));
}

// Remembers how much of the listing was written when the prompt came.
class PromptWatcher : public FakeConsole {
 public:
  explicit PromptWatcher(const Output& out) : out_(out) {}
  void before_prompt() override {
    FakeConsole::before_prompt();
    written_at_prompt = out_.text().size();
  }
  size_t written_at_prompt = 0;

 private:
  // Only a reference is kept, so the Output must be declared before the watcher and outlive it.
  const Output& out_;
};

FixtureDatabase with_categories() {
  FixtureDatabase fixture = sales();
  fixture.fields.push_back({"CATEGORY#", 2});
  // The numbers are out of order on purpose: the listing is expected in ascending order, 3, 4, 12.
  fixture.screen = category_screen({{12, "Out of state"}, {3, "Blue"}, {4, "Green"}});
  return fixture;
}

TEST(StructureListingTest, CategoriesAfterThePrompt) {
  TempDir dir;
  write_database(dir.path(), with_categories());
  Database db = read_back(dir, "SALES");
  Output out;
  PromptWatcher console(out);
  list_structure(db, true, 1, out);
  const std::string categories =
      "Category # 3 = Blue\n"
      "Category # 4 = Green\n"
      "Category #12 = Out of state\n";
  // Guards the subtraction below, which is unsigned and would wrap round if the listing were
  // shorter than the category lines.
  ASSERT_GE(out.text().size(), categories.size());
  EXPECT_EQ(out.text().substr(out.text().size() - categories.size()), categories);
  EXPECT_EQ(console.prompts(), 1);
  EXPECT_EQ(console.written_at_prompt, out.text().size() - categories.size());
  // The last record count line must end exactly where the prompt came, so nothing stands between
  // the two.
  EXPECT_EQ(out.text().substr(0, console.written_at_prompt).rfind(records_line(2)),
            console.written_at_prompt - records_line(2).size());
  const std::string prompt = k_prompt;
  EXPECT_EQ(console.text(), prompt + "\r" + std::string(prompt.size(), ' ') + "\r");

  FakeConsole quiet;
  Output without;
  list_structure(db, false, 1, without);
  // Without categories the listing is the same text, cut off at the point of the prompt.
  EXPECT_EQ(without.text(), out.text().substr(0, console.written_at_prompt));
  EXPECT_EQ(quiet.text(), "");
  EXPECT_EQ(quiet.prompts(), 0);
}

TEST(StructureListingTest, ControlCAtThePromptEndsTheRun) {
  TempDir dir;
  write_database(dir.path(), with_categories());
  Database db = read_back(dir, "SALES");
  FakeConsole console;
  console.type("\x03");
  Output out;
  int status = -1;
  try {
    list_structure(db, true, 1, out);
  } catch (const ExitRequest& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  // The field line holds "CATEGORY#" in capitals with no blank, so this search finds only category
  // lines.
  EXPECT_EQ(out.text().find("Category #"), std::string::npos);
  EXPECT_EQ(console.text(), std::string(k_prompt) + "\nControl-C pressed, aborting\n");
}

}  // namespace
