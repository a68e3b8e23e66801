// --dump: a database back into definition and CSV text, and the refusals of
// what that text cannot carry. Databases come from the test builder, which
// writes them as the DOS product did.

#include "dump.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/code_page.h"

namespace mkpcfile {
namespace {

// Checks dump_database by writing a small database into a temporary directory, dumping it and
// comparing the text or the refusal message word for word. Most tests start from the three-record
// database built here: its index runs in another order than its records and holds one deleted
// entry, so index order, record numbers and entry numbers cannot be mistaken for each other. A
// test changes that database, or cuts or removes one of its files after writing, and then dumps it
// through the fixture or by a direct call.
FixtureDatabase shop() {
  FixtureDatabase db;
  db.name = "SHOP";
  db.fields = {{"NAME", 10}, {"CITY", 8}, {"CATEGORY#", 2}};
  db.records = {{"Adams", "Boston", "3"}, {"Bront\x89", "  Lyon", "12"}, {"Doe, \"Jr\"", "", ""}};
  db.screen = category_screen({{3, "Blue"}, {12, "Out of state"}});
  // Index entries 1 to 4 name records 3, 1, 2 and 1; entry 2 is the deleted one. It yields no CSV
  // line but still counts in the entry numbers that messages give, so record 1 is reported as
  // index entry 4.
  db.entries = {entry_of_record(3), entry_of_record(1, true), entry_of_record(2), entry_of_record(1)};
  // Counted from 0, so 1 is CITY.
  db.sort_field = 1;
  return db;
}

class Dump : public ::testing::Test {
 protected:
  // Writes the database afresh on every call, so a test may change db and dump again under the
  // same name. The settings only point to the fixture's code page, which outlives the call.
  std::optional<std::string> dump(const FixtureDatabase& db, DumpText& text, bool raw = false,
                                  char delimiter = ',') {
    write_database(dir.path(), db);
    return dump_database(dir.file(db.name), DumpSettings{&*page, raw, delimiter}, text);
  }
  // In code page 437 the byte 0x89 is the letter that UTF-8 writes as C3 AB, which is how
  // "Bront\x89" appears in a dump that is not raw.
  std::optional<CodePage> page = CodePage::open(437);
  TempDir dir;
};

TEST_F(Dump, LiveRecordsInIndexOrderWithTheSortField) {
  DumpText text;
  ASSERT_EQ(dump(shop(), text), std::nullopt);
  EXPECT_EQ(text.definition,
            "# Written by mkpcfile --dump. The records are in the CSV file\n"
            "# of the same name, in the order of the index.\n"
            "\n"
            "FIELD NAME      10\n"
            "FIELD CITY      8\n"
            "FIELD CATEGORY# 2\n"
            "SORTED CITY\n"
            "\n"
            "SCREEN |                      Data entry screen                      |\n"
            "\n"
            "CATEGORY 3 Blue\n"
            "CATEGORY 12 Out of state\n");
  // The lines follow entries 1, 3 and 4: records 3, 2 and 1. Quotes appear around the value that
  // holds a comma and quotes, with its inner quotes doubled, and around the one with leading
  // blanks, while empty values stay bare.
  EXPECT_EQ(text.csv,
            "NAME,CITY,CATEGORY#\n"
            "\"Doe, \"\"Jr\"\"\",,\n"
            "Bront\xC3\xAB,\"  Lyon\",12\n"
            "Adams,Boston,3\n");

  // --raw keeps the code page's bytes; another delimiter quotes by it.
  ASSERT_EQ(dump(shop(), text, true, ';'), std::nullopt);
  // The comma no longer separates values here, but the first value is still quoted because of the
  // quotes within it.
  EXPECT_EQ(text.csv,
            "NAME;CITY;CATEGORY#\n"
            "\"Doe, \"\"Jr\"\"\";;\n"
            "Bront\x89;\"  Lyon\";12\n"
            "Adams;Boston;3\n");
}

TEST_F(Dump, UnsortedOneFieldEmptyValues) {
  FixtureDatabase db;
  db.name = "ONE";
  db.fields = {{"N", 3}};
  // No entries are given, and the dump is still expected to list both records in record order.
  db.records = {{""}, {"x"}};
  DumpText text;
  ASSERT_EQ(dump(db, text), std::nullopt);
  // With a single field, an empty value is written as a pair of quotes; left bare, the record
  // would be nothing but an empty line.
  EXPECT_EQ(text.csv, "N\n\"\"\nx\n");
  EXPECT_EQ(text.definition.find("SORTED"), std::string::npos);
  EXPECT_EQ(text.definition.find("SCREEN"), std::string::npos);
  // With one field the trailer's byte 2 lies where an entry's record number does.
  db.sort_field = 0;
  // Field 0 is a real sort field and must not be taken for "unsorted", the state of the first
  // dump.
  ASSERT_EQ(dump(db, text), std::nullopt);
  EXPECT_NE(text.definition.find("\nSORTED N\n"), std::string::npos) << text.definition;
}

TEST_F(Dump, RefusesWhatTheTextCannotCarry) {
  struct Case {
    const char* label;
    std::function<void(FixtureDatabase&)> change;
    std::string message;  // "@" stands for the database's path
  };
  // Each change breaks one thing in an otherwise good database. Entry numbers in messages count
  // from 1, as do field numbers: sort field 3 is reported as field 4. The key "BR" fails against
  // "Br", so keys are compared with their letter case, whereas the names "name" and "NAME" clash.
  // The record that is too long comes to 10 + 65530 + 2 bytes of fields plus one more, 65543.
  // "b\xB3" and "c" are separate literals because c is a hex digit and would extend the escape.
  const Case cases[] = {
      {"control character",
       [](FixtureDatabase& db) { db.records[0][1] = "Bo\tston"; },
       "record 1 (index entry 4): the value of CITY holds the byte 0x09, a control character, "
       "which a CSV file cannot carry"},
      {"NUL padding", [](FixtureDatabase& db) { db.records[2][1] = std::string(8, '\0'); },
       "record 3 (index entry 1): the value of CITY holds the byte 0x00, a control character, "
       "which a CSV file cannot carry"},
      {"keys that disagree",
       [](FixtureDatabase& db) { db.entries[2].keys = "BRLy12"; },
       "record 2 (index entry 3): the index holds \"BR\" for NAME, the record begins \"Br\"; a CSV "
       "file cannot carry an index that disagrees with its records"},
      {"record past the end", [](FixtureDatabase& db) { db.entries[0].record_number = 9; },
       "index entry 1 names record 9, which @.DTA does not hold whole"},
      {"sort field past the fields", [](FixtureDatabase& db) { db.sort_field = 3; },
       "@.INX: the closing entry names field 4 as the sort field, and the database has 3"},
      {"description ending in blanks",
       [](FixtureDatabase& db) { db.screen = category_screen({{4, "Green  "}}); },
       "@.HDR: the description of category 4, \"Green  \", ends in blanks, which a definition "
       "file cannot carry"},
      {"description holding 179",
       [](FixtureDatabase& db) { db.screen = category_screen({{1, "a"}, {2, "b\xB3" "c"}}); },
       "@.HDR: the description of category 2, \"b\xE2\x94\x82" "c\", holds the byte 179, which "
       "splits a line of descriptions"},
      {"a wider description replaced",
       [](FixtureDatabase& db) {
         // "Service contracts" is 17 characters wide. The second description of code 7 replaces
         // it, so the text form would keep only "Service" and lose the reason for that width.
         db.screen = category_screen({{7, "Service contracts"}, {7, "Service"}});
       },
       "@.HDR: the CATEGORY# descriptions are shown 17 wide, the width of a description that a "
       "later one of its code replaced; a definition file cannot carry that"},
      {"two fields of one name", [](FixtureDatabase& db) { db.fields[1].name = "name"; },
       "@.HDR: fields 1 and 2 are both named name"},
      {"length 0", [](FixtureDatabase& db) { db.fields[1].length = 0; },
       "@.HDR: field CITY is 0 bytes long; mkpcfile writes fields of 1 byte or more"},
      {"control character in a name", [](FixtureDatabase& db) { db.fields[1].name = "CI\x01TY"; },
       "@.HDR: the name of field 2, CI\\x01TY, holds a control character"},
      {"record too long", [](FixtureDatabase& db) { db.fields[1].length = 65530; },
       "@.HDR: the record is 65543 bytes long; mkpcfile writes records of at most 65535"},
      {"no field", [](FixtureDatabase& db) { db.fields.clear(); },
       "@.HDR is not a usable definition: it names no field, or a negative length"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, since the change is made in place and must not carry over to the
    // next one.
    FixtureDatabase db = shop();
    c.change(db);
    DumpText text;
    std::optional<std::string> message = dump(db, text);
    std::string expected = c.message;
    // The directory is known only at run time, so the path is filled in here: "@.HDR" becomes the
    // full path of SHOP.HDR.
    for (size_t at; (at = expected.find('@')) != std::string::npos;)
      expected.replace(at, 1, dir.file("SHOP"));
    EXPECT_EQ(message, expected) << c.label;
  }
}

TEST_F(Dump, DamagedOrMissingFiles) {
  FixtureDatabase db = shop();
  DumpText text;
  // The index cut within an entry, before any trailer.
  write_database(dir.path(), db);
  // An entry here is 8 bytes: two key bytes for each of the three fields and a two-byte record
  // number. Keeping 11 bytes leaves entry 1 whole and three bytes of entry 2.
  write_file(dir.file("SHOP.INX"), index_bytes(db).substr(0, 8 + 3));
  EXPECT_EQ(dump_database(dir.file("SHOP"), {&*page, false, ','}, text),
            dir.file("SHOP.INX") + " ends within index entry 2: the index is damaged");
  // No trailer at all: the walk ends at the end of the file, unsorted.
  write_file(dir.file("SHOP.INX"), index_bytes(db).substr(0, 8 * 4));
  ASSERT_EQ(dump_database(dir.file("SHOP"), {&*page, false, ','}, text), std::nullopt);
  EXPECT_EQ(text.definition.find("SORTED"), std::string::npos);
  // A record cut short by the end of the data file.
  write_database(dir.path(), db);
  // A record takes 21 bytes, one more than its fields' 20. Dropping the last of 63 bytes harms
  // only record 3, which the first index entry names.
  write_file(dir.file("SHOP.DTA"), data_bytes(db).substr(0, 21 * 3 - 1));
  EXPECT_EQ(dump_database(dir.file("SHOP"), {&*page, false, ','}, text),
            "index entry 1 names record 3, which " + dir.file("SHOP.DTA") + " does not hold whole");
  for (const char* ext : {".HDR", ".INX", ".DTA"}) {
    // Puts back the file that the previous round removed, so that exactly one is missing each
    // time.
    write_database(dir.path(), db);
    ASSERT_EQ(unlink(dir.file(std::string("SHOP") + ext).c_str()), 0);
    EXPECT_EQ(dump_database(dir.file("SHOP"), {&*page, false, ','}, text),
              "cannot open " + dir.file(std::string("SHOP") + ext) + ": No such file or directory")
        << ext;
  }
}

TEST_F(Dump, AtMost65535LiveEntries) {
  FixtureDatabase db;
  db.name = "MANY";
  db.fields = {{"N", 1}};
  db.records = {{"x"}};
  // All entries name the same record, which reaches the limit with a data file of one record: the
  // limit counts index entries, not distinct records.
  db.entries.assign(65535, entry_of_record(1));
  db.entries.push_back(entry_of_record(1, true));  // deleted entries do not count
  DumpText text;
  ASSERT_EQ(dump(db, text), std::nullopt);
  // The live entries now number 65536, one over the limit. The dump before this passed with 65536
  // entries in all, of which 65535 were live.
  db.entries.push_back(entry_of_record(1));
  EXPECT_EQ(dump(db, text),
            dir.file("MANY.INX") + " has more than 65535 live entries; mkpcfile writes at most 65535 records");
}

}  // namespace
}  // namespace mkpcfile
