// The related database's words and its key check, against related databases
// written into a temporary directory.

#include "reportdef/related.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "reportdef/reportdef_test_util.h"

namespace {

// A fresh directory and three related databases for each test, to go with the primary of
// test_primary(), whose CUSTNO has 6 bytes. CUSTOMER has a key of that size, WIDE has one of 8
// bytes, and NOKEY has none.
class RelatedTest : public testing::Test {
 protected:
  void SetUp() override {
    // The key is custno; CUSTNOX begins like it but is not it.
    FixtureDatabase customer;
    customer.name = "CUSTOMER";
    // The tests expect fields by their position here: CUSTNOX 0, custno 1, CITY 2, CITYCODE 3,
    // PHONE 4, CATEGORY# 5. CITY must stay ahead of CITYCODE, since the abbreviation "ci" is to
    // find the first of the two.
    customer.fields = {{"CUSTNOX", 6}, {"custno", 6},   {"CITY", 15},
                       {"CITYCODE", 3}, {"PHONE", 12}, {"CATEGORY#", 2}};
    // Of the tested databases only this one has descriptions; the longest, "Wholesale", gives the
    // width 9 expected below.
    customer.screen = category_screen({{1, "Retail"}, {2, "Wholesale"}});
    write_database(dir_.path(), customer);

    FixtureDatabase wide;
    wide.name = "WIDE";
    wide.fields = {{"PHONE", 12}, {"CUSTNO", 8}};
    write_database(dir_.path(), wide);

    FixtureDatabase nokey;
    nokey.name = "NOKEY";
    nokey.fields = {{"CUSTNOX", 6}, {"CATEGORY#", 2}};
    write_database(dir_.path(), nokey);
  }

  // The database word: a full path, so it begins with "/" itself.
  std::string db(const std::string& name) const { return "@" + dir_.file(name); }

  TempDir dir_;
};

// Each case checks the messages and the resulting fields together. Complaints about words come
// first and the numbered field list after them, even where a bad word follows a good field. The
// last field ends with a newline whatever its own option says: "@/e-" on CITYCODE does not leave
// '-' there. A later option replaces an earlier one, so PHONE's "@/E;" followed by "@/E" ends as
// no separator, and a negative indent such as "@/I-3" ends as 0. A bare "@" abbreviates every name
// and so finds field 0, CUSTNOX.
TEST_F(RelatedTest, Words) {
  struct Expected {
    int field_index;
    int separator;
    int indent;
  };
  struct Case {
    std::vector<std::string> words;
    std::string messages;
    std::vector<Expected> fields;
  } cases[] = {
      {{"/1", "CUSTNO", db("CUSTOMER"), "@CITY", "@/N", "@PHONE"},
       "relational field #1 is CITY\nrelational field #2 is PHONE\n",
       {{2, k_separator_newline, 0}, {4, k_separator_newline, 0}}},
      {{"CUSTNO", db("CUSTOMER"), "@/I2", "@CITY"},
       "Option must follow lookup field, @/I2 ignored\nrelational field #1 is CITY\n",
       {{2, k_separator_newline, 0}}},
      {{"CUSTNO", db("CUSTOMER"), "@CITY", "@/X", "@/", "@PHONE"},
       "Invalid option: @/X\nInvalid option: @/\n"
       "relational field #1 is CITY\nrelational field #2 is PHONE\n",
       {{2, k_separator_none, 0}, {4, k_separator_newline, 0}}},
      {{"CUSTNO", db("CUSTOMER"), "@CITY", "@/I-3", "@/E;", "@PHONE", "@/I4", "@/E;", "@/E",
        "@CITYCODE", "@/e-"},
       "relational field #1 is CITY\nrelational field #2 is PHONE\nrelational field #3 is CITYCODE\n",
       {{2, ';', 0}, {4, k_separator_none, 4}, {3, k_separator_newline, 0}}},
      // Abbreviations; the text after a slash has no effect.
      {{"CUSTNO", db("CUSTOMER"), "@CITY/Town", "@ci", "@citycode", "@", "@XYZ"},
       "XYZ does not match a field's name in the database " + dir_.file("CUSTOMER") + "\n"
       "relational field #1 is CITY\nrelational field #2 is CITY\n"
       "relational field #3 is CITYCODE\nrelational field #4 is CUSTNOX\n",
       {{2, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, k_separator_newline, 0}}},
      // Named without fields: only read.
      {{"CUSTNO", db("CUSTOMER")}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ParseRun run = parse_words(c.words);
    // parse_words sets a status only when the set-up ends the run, so -1 means that it carried on,
    // even after ignored words.
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.text, c.messages);
    EXPECT_EQ(run.report.related.name, dir_.file("CUSTOMER"));
    EXPECT_EQ(run.report.related.field_count(), 6);
    // Naming a database without fields must give 0 here, not the -1 that stands for no related
    // database.
    EXPECT_EQ(run.report.related_field_count, static_cast<int>(c.fields.size()));
    // An assertion, because the loop below indexes both lists by the same number.
    ASSERT_EQ(run.report.related_fields.size(), c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
      const RelatedField& f = run.report.related_fields[i];
      EXPECT_EQ(f.field_index, c.fields[i].field_index) << i;
      EXPECT_EQ(f.separator, c.fields[i].separator) << i;
      EXPECT_EQ(f.indent, c.fields[i].indent) << i;
    }
    // The key is looked up only when related fields are asked for. It is then field 1, custno,
    // matched without regard to case and not mistaken for CUSTNOX in front of it.
    EXPECT_EQ(run.report.related_key_field, c.fields.empty() ? -1 : 1);
  }
}

// Each case must end the run with status 1 and print the one message alone, with no field list
// before it. CUSTNO has 6 bytes in the primary but 8 in WIDE. In NOKEY the longer CUSTNOX must not
// pass for CUSTNO, although a field word could abbreviate it that way.
TEST_F(RelatedTest, KeyCheckFailures) {
  struct Case {
    std::vector<std::string> words;
    std::string messages;
  } cases[] = {
      {{"/1", "CUSTNO", db("WIDE"), "@PHONE"},
       "Field CUSTNO in relational database is not same size as in primary--aborting\n"},
      {{"CUSTNO", db("NOKEY"), "@CUSTNOX"},
       "There is no field named CUSTNO in relational database " + dir_.file("NOKEY") +
           ", aborting\n"},
      // The key follows report field 0, key flags or not.
      {{"NAME", "CUSTNO", db("CUSTOMER"), "@CITY"},
       "There is no field named NAME in relational database " + dir_.file("CUSTOMER") +
           ", aborting\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ParseRun run = parse_words(c.words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.text, c.messages);
  }
}

// WIDE would fail the size check if there were a report field to compare. With none, the run goes
// on, the related field is still counted, and no field list is printed.
TEST_F(RelatedTest, NoKeyCheckWithoutReportFields) {
  ParseRun run = parse_words({db("WIDE"), "@PHONE"});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.count, 0);
  EXPECT_EQ(run.text, "");
  EXPECT_EQ(run.report.related_field_count, 1);
}

TEST_F(RelatedTest, InvalidDatabase) {
  ParseRun run = parse_words({"CUSTNO", db("MISSING"), "@CITY"});
  EXPECT_EQ(run.status, 1);
  // The middle of the text is left unchecked; only the start and the end are fixed here.
  EXPECT_EQ(run.text.rfind("Error on open of database definition file: ", 0), 0u) << run.text;
  const std::string tail = "Invalid relational database: " + dir_.file("MISSING") + ", aborting\n\n";
  // Without this, a text shorter than the tail would make the unsigned subtraction below wrap and
  // substr throw.
  ASSERT_GE(run.text.size(), tail.size());
  EXPECT_EQ(run.text.substr(run.text.size() - tail.size()), tail);
}

// The file was written as CUSTOMER but is asked for in lower case. The name stays as typed in the
// definition and in messages, while the unmatched field word is shown in upper case and does not
// end the run.
TEST_F(RelatedTest, NameKeptAsTypedAndFoundWithFoldedCase) {
  ParseRun run = parse_words({"CUSTNO", "@" + dir_.file("customer"), "@xyz"});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.report.related.name, dir_.file("customer"));
  EXPECT_EQ(run.text, "XYZ does not match a field's name in the database " + dir_.file("customer") + "\n");
}

TEST_F(RelatedTest, CategoryTranslationOfTheRelatedDatabase) {
  // /C is for the primary database only.
  ParseRun run;
  // The primary gets its category values by hand, as test_primary() sets none, so the parse has
  // something for /C to turn off.
  run.report.primary = test_primary();
  run.report.primary.category_field = k_category;
  run.report.primary.widest_description = 20;
  parse_words(run, {"/C", "CUSTNO", db("CUSTOMER"), "@CATEGORY#"});
  EXPECT_EQ(run.report.primary.category_field, -1);
  EXPECT_EQ(run.report.related.category_field, 5);
  EXPECT_EQ(run.report.related.widest_description, 9);

  // Without descriptions nothing is translated.
  ParseRun plain = parse_words({"CUSTNO", db("NOKEY")});
  // NOKEY does have a CATEGORY# field, but it was written without a category screen.
  EXPECT_EQ(plain.report.related.category_field, -1);
}

// The same field may be named again and again, and each mention is an entry of its own. Only the
// final one, index 59, gets the newline.
TEST_F(RelatedTest, ManyRelatedFields) {
  std::vector<std::string> words = {"CUSTNO", db("CUSTOMER")};
  std::string messages;
  for (int i = 0; i < 60; ++i) {
    words.push_back("@PHONE");
    messages += "relational field #" + std::to_string(i + 1) + " is PHONE\n";
  }
  ParseRun run = parse_words(words);
  EXPECT_EQ(run.text, messages);
  ASSERT_EQ(run.report.related_fields.size(), 60u);
  EXPECT_EQ(run.report.related_fields[58].separator, k_separator_none);
  EXPECT_EQ(run.report.related_fields[59].separator, k_separator_newline);
}

TEST_F(RelatedTest, WordsInAnArgumentFile) {
  // "@" words take no part in the quoting of a file.
  const std::string file = dir_.file("args.txt");
  // If the lone quote opened a quoted string, it would swallow the blank and @PHONE, and the
  // second field would be absent from the list.
  write_file(file, "CUSTNO " + db("CUSTOMER") + " @CITY/\"x @PHONE\n");
  ParseRun run = parse_words({"!" + file});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.text, "Opening command argument input file: " + file +
                          "\nrelational field #1 is CITY\nrelational field #2 is PHONE\n");
}

}  // namespace
