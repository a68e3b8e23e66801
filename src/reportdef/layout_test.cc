// Layout planning: the checks of the field list, labels and widths, line
// groups and across-slots, the title block and the title width test.

#include "reportdef/layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture.h"
#include "reportdef/reportdef_test_util.h"

namespace {

// The test database with a CATEGORY# field whose longest description has 20
// characters.
ParseRun parse_with_categories(const std::vector<std::string>& words) {
  ParseRun run;
  run.report.primary = test_primary();
  // Both category values must be set before the words are parsed, because check_report_fields
  // reads them when it settles widths and labels.
  run.report.primary.category_field = k_category;
  run.report.primary.widest_description = 20;
  parse_words(run, words);
  return run;
}

TEST(CheckReportFields, FailuresAndIgnoredHeadings) {
  // /2 asks for two keys but only one field is given, so 2 > 1 ends the run before any label or
  // width is worked out.
  ParseRun keys = parse_words({"/2", "NAME"});
  EXPECT_EQ(keys.status, 1);
  EXPECT_EQ(keys.text, "ERROR: not enough fields specified, aborting\n");

  // /1 /D /H with a single field: no detail field, so no headings, no line
  // group, and nothing to fit.
  ParseRun one = parse_words({"/1", "/D", "/H", "NAME", "/W5"});
  // Status -1 marks a run that did not exit. NAME is 10 wide on a page of 5, yet the plan passes:
  // its loop starts at the key count, 1, so the key adds nothing to the slot width.
  EXPECT_EQ(one.status, -1);
  EXPECT_EQ(one.text, "/H is invalid without /D or detail fields--ignored\n");
  EXPECT_FALSE(one.report.settings.field_headings);
  EXPECT_EQ(one.report.settings.line_group_count, 0);
  EXPECT_EQ(one.report.settings.slot_width, 0);

  ParseRun summary = parse_words({"/H", "/B", "NAME", "/E;", "CITY"});
  EXPECT_EQ(summary.text, "/H is invalid without /D or detail fields--ignored\n");
  EXPECT_FALSE(summary.report.settings.field_headings);
  // Headings are dropped before the branch that handles them; had they survived, that branch would
  // have turned trailing_blanks on and cleared the ';'.
  EXPECT_FALSE(summary.report.settings.trailing_blanks);
  EXPECT_EQ(summary.report.fields[0].separator, ';');
}

TEST(CheckReportFields, CategoryWidthAndLabel) {
  ParseRun on = parse_with_categories({"CATEGORY#", "CATEGORY#/Kind"});
  // The field's own width is 2; it is raised to the longest description so that a translated value
  // fits.
  EXPECT_EQ(on.report.fields[0].display_width, 20);
  EXPECT_EQ(on.report.fields[0].label, "CATEGORY");
  EXPECT_EQ(on.report.fields[1].label, "Kind");
  EXPECT_EQ(on.report.primary.category_field, k_category);

  // With /C, widest_description is zeroed before disable_translation_without_descriptions runs,
  // and category_field ends at -1. The field then counts as an ordinary one and keeps its own
  // width and name.
  ParseRun c = parse_with_categories({"/C", "CATEGORY#"});
  EXPECT_EQ(c.report.fields[0].display_width, 2);
  EXPECT_EQ(c.report.fields[0].label, "CATEGORY#");
  EXPECT_EQ(c.report.primary.category_field, -1);
  EXPECT_EQ(c.report.primary.widest_description, 0);

  // Without descriptions there is nothing to translate.
  ParseRun plain = parse_words({"CATEGORY#"});
  EXPECT_EQ(plain.report.fields[0].label, "CATEGORY#");
  EXPECT_EQ(plain.report.fields[0].display_width, 2);
}

TEST(CheckReportFields, LabelWidthAndPads) {
  ParseRun run = parse_words({"/D", "REGION/LONGLABEL123", "REGION/abc", "STATE/ST", "NAME/"});
  const auto& f = run.report.fields;
  // The label has 12 characters but REGION shows only 10, so the label width is capped and no
  // padding is left.
  EXPECT_EQ(f[0].label_width, 10);
  EXPECT_EQ(f[0].left_pad + f[0].right_pad, 0);
  EXPECT_EQ(f[1].label_width, 3);
  // 10 - 3 leaves 7 blanks; the halving rounds down on the left, and the odd blank goes to the
  // right.
  EXPECT_EQ(f[1].left_pad, 3);
  EXPECT_EQ(f[1].right_pad, 4);
  EXPECT_EQ(f[2].label_width, 2);
  EXPECT_EQ(f[2].left_pad + f[2].right_pad, 0);
  // A "/" with nothing after it gives an empty label, which is not replaced by the field name, so
  // all 10 columns become padding.
  EXPECT_EQ(f[3].label_width, 0);
  EXPECT_EQ(f[3].left_pad, 5);
  EXPECT_EQ(f[3].right_pad, 5);
}

TEST(CheckReportFields, IndentsAndSeparatorsUnderHeadings) {
  ParseRun run = parse_words({"/1", "/D", "/H", "/B", "CUSTNO", "NAME", "/E;", "CITY", "/E,", "/N",
                              "STATE", "/E-", "/I5", "REGION", "/E+"});
  // Both ';' on NAME and '-' on STATE are removed, but the message is written once, after the
  // loop.
  EXPECT_EQ(run.text, "/E cannot be specified with headings (/H)--ignored\n");
  const auto& f = run.report.fields;
  EXPECT_EQ(f[0].indent, 1);  // the key
  EXPECT_EQ(f[1].indent, 0);  // the first detail field
  EXPECT_EQ(f[2].indent, 1);
  // Only negative indents, meaning none was given, receive a default; the 5 from /I5 stays.
  EXPECT_EQ(f[3].indent, 5);
  EXPECT_EQ(f[1].separator, k_separator_none);
  // /N came after /E, on the same field and replaced the ',', so there is nothing to remove here.
  EXPECT_EQ(f[2].separator, k_separator_newline);
  EXPECT_EQ(f[3].separator, k_separator_none);
  // The last field is forced to a newline before the headings loop, so its '+' is already gone by
  // then.
  EXPECT_EQ(f[4].separator, k_separator_newline);
  EXPECT_TRUE(run.report.settings.trailing_blanks);
  // Two heading lines for each line group: NAME with CITY, and STATE with REGION.
  EXPECT_EQ(run.report.settings.heading_line_count, 4);

  ParseRun plain = parse_words({"/1", "/D", "CUSTNO", "NAME", "/E;", "CITY"});
  EXPECT_EQ(plain.text, "");
  // Without headings the default indent starts at the first detail field, so the key keeps its
  // negative value.
  EXPECT_LT(plain.report.fields[0].indent, 0);
  EXPECT_EQ(plain.report.fields[1].indent, 2);
  EXPECT_EQ(plain.report.fields[1].separator, ';');
  EXPECT_EQ(plain.report.settings.heading_line_count, 0);
}

TEST(CheckReportFields, TitleLineCount) {
  struct Case {
    std::vector<std::string> words;
    int expected;
  } cases[] = {
      {{"/T", "Sales", "NAME"}, 2},
      {{"/T", "Sales", "/N", "NAME"}, 3},
      {{"NAME"}, 1},
      {{"/N", "NAME"}, 2},
      {{"/T", "", "NAME"}, 1},
      {{"/N", "/T", "", "NAME"}, 2},
      {{"NAME", "/N", "/T", "Sales"}, 2},
  };
  // The count is 2, plus 1 for a title on its own line, minus 1 for a missing or empty title. /N
  // counts for the title only before the first field; after NAME it is that field's line break, so
  // the last case gives 2 + 0 - 0.
  for (const Case& c : cases)
    EXPECT_EQ(parse_words(c.words).report.settings.title_line_count, c.expected)
        << testing::PrintToString(c.words);
}

TEST(PlanDetailLayout, SlotsAcrossThePage) {
  // Display widths 10 and 15, indent 2 each: a slot of 29 columns.
  ParseRun two = parse_words({"/D", "/A2", "NAME", "CITY"});
  const ReportSettings& s = two.report.settings;
  EXPECT_EQ(s.slot_width, 29);
  // 79 - 2 x 29 leaves 21 columns, all of them in the single gap. The second slot starts at 29 +
  // 21 = 50, and the extra last entry of slot_columns is where the final slot ends.
  EXPECT_EQ(s.slot_gap, 21);
  EXPECT_EQ(s.slot_columns, (std::vector<int>{0, 50, 79}));
  EXPECT_EQ(s.line_group_count, 1);
  // The first entry is the key count, and each newline adds the index of the field after it, so
  // group g runs from entry g up to entry g + 1.
  EXPECT_EQ(s.line_group_starts, (std::vector<int>{0, 2}));

  ParseRun three = parse_words({"/D", "/A3", "NAME", "CITY"});
  EXPECT_EQ(three.status, 1);
  // 3 x 29 = 87 is 8 more than 79.
  EXPECT_EQ(three.text, "Page is not wide enough, short by 8 chars, aborting\n");

  ParseRun one = parse_words({"/D", "NAME", "CITY"});
  // One slot has no neighbour to divide the rest by, so the gap is the whole rest, 79 - 29.
  EXPECT_EQ(one.report.settings.slot_gap, 50);
  EXPECT_EQ(one.report.settings.slot_columns, (std::vector<int>{0, 29}));

  // Twelve across: 79 - 12 x 4 = 31 left, 2 blanks between slots.
  ParseRun twelve = parse_words({"/D", "/A12", "STATE"});
  const ReportSettings& t = twelve.report.settings;
  EXPECT_EQ(twelve.status, -1);
  EXPECT_EQ(t.slot_gap, 2);
  ASSERT_EQ(t.slot_columns.size(), 13u);
  // Slots start every 4 + 2 columns, so the last is at 11 x 6 = 66 and ends at 70; the 9 columns
  // lost in rounding 31 / 11 down stay at the right edge.
  EXPECT_EQ(t.slot_columns[11], 66);
  EXPECT_EQ(t.slot_columns[12], 70);
}

TEST(PlanDetailLayout, LineGroups) {
  ParseRun run = parse_words({"/2", "/D", "CUSTNO", "STATE", "NAME", "CITY", "/N", "REGION"});
  const ReportSettings& s = run.report.settings;
  EXPECT_EQ(s.line_group_count, 2);
  EXPECT_EQ(s.line_group_starts, (std::vector<int>{2, 4, 5}));
  // The slot takes the widest group, NAME and CITY, not the sum of the groups; REGION alone needs
  // 12.
  EXPECT_EQ(s.slot_width, 12 + 17);
}

TEST(PlanDetailLayout, HugeWidthsDoNotWrap) {
  // Field lengths are not cut to 16 bits; their sum must not wrap round.
  ParseRun run;
  run.report.primary.name = "BIG";
  // Each field takes 2000000002 with its indent, so a slot is 4000000004, already beyond 32 bits;
  // nine of them less 79 give the number in the message. The narrowing to int comes only after
  // this check.
  run.report.primary.fields = {{"A", 0, 2000000000}, {"B", 0, 2000000000}};
  parse_words(run, {"/D", "/A9", "A", "B"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.text, "Page is not wide enough, short by 35999999957 chars, aborting\n");
}

// Runs in a directory holding SALES.HDR/.INX/.DTA, so that the files open
// under the plain name.
class PrepareTest : public testing::Test {
 protected:
  void SetUp() override {
    FixtureDatabase db;
    db.name = "SALES";
    // The files get the same field names and lengths as test_primary(), since prepare() hands the
    // parser that definition.
    for (const FieldDef& f : test_primary().fields) db.fields.push_back({f.name, f.length});
    db.records = {{"000001", "Smith"}};
    write_database(dir_.path(), db);
    FixtureDatabase rel;
    rel.name = "CUST";
    // CUSTNO must have the primary field's length, or check_related_key ends the run once a
    // related field is named.
    rel.fields = {{"CUSTNO", 6}, {"PHONE", 12}};
    write_database(dir_.path(), rel);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  // The working directory belongs to the whole process, so it is restored here, before dir_ is
  // destroyed.
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_.c_str()), 0); }

  ParseRun prepare(const std::vector<std::string>& words, bool categories = false) {
    ParseRun run;
    run.report.primary = test_primary();
    if (categories) {
      run.report.primary.category_field = k_category;
      run.report.primary.widest_description = 20;
    }
    parse_words(run, words);
    // A run that ended while parsing has no complete layout, so it is returned as it is.
    if (run.status != -1) return run;
    FakeConsole console;
    try {
      prepare_title_and_buffers(run.report, run.primary_buffers, run.related_buffers,
                                run.detail_lines);
    } catch (const ExitRequest& e) {
      run.status = e.status;
    }
    // Parse messages come first, then those of the preparation, as one text.
    run.text += console.text();
    return run;
  }

  TempDir dir_;
  std::string old_cwd_;
};

TEST_F(PrepareTest, DefaultTitleAndFiles) {
  ParseRun run = prepare({"/1", "NAME", "@CUST"});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.report.settings.title, "Report for database SALES");
  // The count was fixed while no title was given, 2 - 1, and making the default title does not
  // change it.
  EXPECT_EQ(run.report.settings.title_line_count, 1);
  EXPECT_GE(run.report.primary.index_fd, 0);
  EXPECT_GE(run.report.primary.data_fd, 0);
  // A related database without related fields is only read.
  EXPECT_EQ(run.report.related.index_fd, -1);

  ParseRun related = prepare({"/1", "CUSTNO", "@CUST", "@PHONE", "/T", "Sales   "});
  EXPECT_EQ(related.status, -1);
  EXPECT_EQ(related.report.settings.title, "Sales");
  EXPECT_GE(related.report.related.index_fd, 0);
  EXPECT_GE(related.report.related.data_fd, 0);
}

TEST_F(PrepareTest, TitleWidthTest) {
  struct Case {
    std::vector<std::string> options;
    size_t title_length;
    bool categories;
    std::string key;
    bool own_line;
  } cases[] = {
      // 60 + 10 + 2 + 6 + 18 = 96 > 79; under /O 72 fits.
      {{"/1", "/#"}, 60, false, "REGION", true},
      {{"/1", "/#", "/O"}, 60, false, "REGION", false},
      // 61 + 10 + 2 + 6 = 79 fits; one more does not.
      {{"/1"}, 61, false, "REGION", false},
      {{"/1"}, 62, false, "REGION", true},
      {{"/1", "/W80"}, 62, false, "REGION", false},
      // The translated CATEGORY# field counts 8 for its name: 49 + 20 + 2 + 8.
      {{"/1"}, 49, true, "CATEGORY#", false},
      {{"/1"}, 50, true, "CATEGORY#", true},
      // Only a title that shares its line with the primary key is tested.
      {{}, 200, false, "REGION", false},
      {{"/N", "/1"}, 200, false, "REGION", true},
      {{"/1"}, 1000, false, "REGION", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.options;
    words.push_back("/T");
    // The three blanks must be trimmed before the width is tested; otherwise the case with 61
    // characters would no longer fit.
    words.push_back(std::string(c.title_length, 't') + "   ");
    words.push_back(c.key);
    SCOPED_TRACE(testing::PrintToString(c.options) + " " + std::to_string(c.title_length));
    ParseRun run = prepare(words, c.categories);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.report.settings.title->size(), c.title_length);
    EXPECT_EQ(run.report.settings.title_own_line, c.own_line);
    // /N has already put the title on its own line, so the width test is skipped and nothing is
    // printed.
    const bool message = c.own_line && c.options.size() > 0 && c.options[0] != "/N";
    EXPECT_EQ(run.text, message ? "Title line too wide, breaking into pieces\n" : "");
  }
}

TEST_F(PrepareTest, TitleLineCountKeepsItsValueWhenTheTitleMoves) {
  ParseRun run = prepare({"/1", "/T", std::string(100, 't'), "NAME"});
  EXPECT_TRUE(run.report.settings.title_own_line);
  // 100 + 10 + 2 + 4 exceeds 79 and moves the title, but the count was set earlier and is not
  // worked out again.
  EXPECT_EQ(run.report.settings.title_line_count, 2);
}

TEST_F(PrepareTest, LineGroupCountAndDetailLines) {
  EXPECT_EQ(prepare({"/2S", "NAME", "CITY"}).report.settings.line_group_count, 2);
  // The plan had counted one group, for CITY; summary mode overwrites it, with 2 only when the
  // second subtotal flag is set.
  EXPECT_EQ(prepare({"/1S", "NAME", "CITY"}).report.settings.line_group_count, 0);
  EXPECT_EQ(prepare({"/2", "NAME", "CITY"}).report.settings.line_group_count, 0);

  ParseRun detail = prepare({"/D", "/W132", "NAME", "/N", "CITY"});
  ASSERT_EQ(detail.detail_lines.size(), 2u);
  for (const std::string& line : detail.detail_lines) {
    EXPECT_TRUE(line.empty());
    // Room for the page width and one more character is reserved, while the line itself stays
    // empty.
    EXPECT_GE(line.capacity(), 133u);
  }

  std::vector<std::string> words = {"/D"};
  for (int i = 0; i < 60; ++i) {
    words.push_back("STATE");
    words.push_back("/N");
  }
  // Page width limits how wide a group is, not how many there are. The last /N falls on the
  // newline forced there anyway, so no 61st group appears.
  EXPECT_EQ(prepare(words).detail_lines.size(), 60u);

  EXPECT_TRUE(prepare({"/1", "/D", "NAME"}).detail_lines.empty());
}

TEST_F(PrepareTest, MissingIndexEndsTheRun) {
  ASSERT_EQ(unlink("SALES.INX"), 0);
  ParseRun run = prepare({"NAME"});
  EXPECT_EQ(run.status, 1);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves its end open.
  EXPECT_EQ(run.text.rfind("Error on open of database index file: ", 0), 0u) << run.text;
}

}  // namespace
