// The command-line grammar: page defaults, options, field words and labels,
// driven through parse_command_line against an in-memory primary database.

#include "reportdef/command_line.h"

#include <gtest/gtest.h>

#include <functional>

#include "reportdef/report_words.h"
#include "reportdef/reportdef_test_util.h"

namespace {

// Word lists are fed to parse_command_line, and the report, the console text and the status are
// compared with what each list should give; the number reading beneath the options is checked
// first by itself. Most tests are tables in which every row is parsed into a report of its own, so
// rows do not affect each other. Within a row the order of words matters: a later option can
// replace an earlier one, an option for a field acts on the last field accepted, and a word taken
// as title or label is not read again.
TEST(OptionNumber, ReadsLikeAtoiIntoSixteenBits) {
  struct Case {
    const char* text;
    // The value is the low 16 bits read as a signed number: 70000 - 65536 is 4464, and 123456789
    // leaves 52501, which becomes 52501 - 65536 = -13035. Reading stops at the first character
    // that does not fit, so "+-4" has no digits and gives 0.
    int expected;
  } cases[] = {
      {"", 0},          {"12", 12},         {"  -3", -3},       {"\t+5x", 5},
      {"x5", 0},        {"-", 0},           {"+-4", 0},         {"32767", 32767},
      {"32768", -32768}, {"65535", -1},     {"65536", 0},       {"70000", 4464},
      {"123456789", -13035}, {"-123456789", 13035},
      {"99999999999999999999", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(option_number(c.text), c.expected) << '"' << c.text << '"';
}

TEST(PageDefaults, ConsoleAndPrinter) {
  // /P sets all three page values, so order counts: "/P", "/L50" ends with 50 lines, but "/L50",
  // "/P" with 63. /L changes the line count alone, which is why "/L0" on a console keeps the
  // pause.
  struct Case {
    std::vector<std::string> words;
    bool console;
    int lines;
    bool pause;
    bool form_feeds;
  } cases[] = {
      {{}, true, 24, true, false},
      {{}, false, 63, false, true},
      {{"/L24"}, false, 24, false, true},
      {{"/P", "/L50"}, true, 50, false, true},
      {{"/L50", "/P"}, true, 63, false, true},
      {{"/F"}, false, 63, false, false},
      {{"/L0"}, true, 0, true, false},
  };
  for (const Case& c : cases) {
    ParseRun run = parse_words(c.words, c.console);
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(run.report.page.lines_per_page, c.lines);
    EXPECT_EQ(run.report.page.pause_at_page_end, c.pause);
    EXPECT_EQ(run.report.page.use_form_feeds, c.form_feeds);
    // The message depends on where standard output goes and not on the settings: /P on a console
    // chooses the printer defaults silently.
    EXPECT_EQ(run.text, c.console ? ""
                                  : "Standard output is not the console: setting up printer defaults\n");
    EXPECT_EQ(run.count, 0);
  }
}

// A console page is the terminal's rows but the pause line; /L and /P still
// decide when given.
TEST(PageDefaults, ConsolePagesFollowTheTerminal) {
  // One row less the pause line would leave a page of 0 lines, so 0 and 1 rows both fall back to
  // 24; 2 rows is the first size that is used, giving 1.
  const int rows[][2] = {{0, 24}, {1, 24}, {2, 1}, {24, 23}, {25, 24}, {40, 39}, {65535, 65534}};
  for (const auto& [terminal_rows, lines] : rows) {
    EXPECT_EQ(console_page_lines(terminal_rows), lines) << terminal_rows << " rows";
  }
  // The 39 passed below shows up only where the console defaults apply and no /L or /P replaces
  // them; with redirected output the page stays at 63.
  struct Case {
    std::vector<std::string> words;
    bool console;
    int lines;
  } cases[] = {
      {{}, true, 39}, {{}, false, 63}, {{"/L10"}, true, 10}, {{"/L0"}, true, 0},
      {{"/P"}, true, 63}, {{"/P", "/L30"}, true, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ReportDefinition report;
    report.primary = test_primary();
    // The walk starts at index 2, so these two words must come first or the first two options of a
    // row would be skipped.
    std::vector<std::string> args = {"rondax", "SALES"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    FakeConsole console;
    parse_command_line(args, c.console, report, 39);
    EXPECT_EQ(report.page.lines_per_page, c.lines);
  }
}

TEST(PageDefaults, PrinterMessageComesOnceBeforeOptionMessages) {
  // The page defaults are set before any word is read, hence the order of the messages. An invalid
  // option does not stop the walk: /1Q is still reported after /X.
  ParseRun run = parse_words({"/X", "/1Q"}, false);
  EXPECT_EQ(run.text,
            "Standard output is not the console: setting up printer defaults\n"
            "Invalid option: /X\n"
            "Invalid option: /1Q\n");
}

TEST(Options, SwitchesAndDefaults) {
  // With no words at all, what is left in the settings is their defaults.
  ParseRun none = parse_words({});
  const ReportSettings& d = none.report.settings;
  EXPECT_EQ(d.page_width, 79);
  EXPECT_EQ(d.records_across, 1);
  EXPECT_TRUE(d.category_translation && d.tilde_inversion && d.show_key_name && d.grand_total &&
              d.trailing_blanks);
  EXPECT_FALSE(d.title.has_value());

  // Upper and lower case are mixed because the option letters count in either. /DX turns detail
  // mode on in spite of its extra letter, unlike /1X, which is refused in the table below.
  ParseRun run = parse_words({"/-", "/~", "/#", "/b", "/C", "/G", "/o", "/R", "/S", "/u", "/DX",
                              "/M7", "/W132"});
  const ReportSettings& s = run.report.settings;
  EXPECT_EQ(run.text, "");
  EXPECT_EQ(s.byte_base, 0);
  EXPECT_FALSE(s.tilde_inversion);
  EXPECT_TRUE(s.page_numbers);
  EXPECT_FALSE(s.trailing_blanks);
  EXPECT_FALSE(s.category_translation);
  EXPECT_TRUE(s.galley_proof);
  EXPECT_FALSE(s.show_key_name);
  EXPECT_TRUE(s.run_keys_together);
  EXPECT_FALSE(s.grand_total);
  EXPECT_TRUE(s.case_sensitive);
  EXPECT_TRUE(s.detail_mode);
  EXPECT_EQ(s.left_margin, 7);
  EXPECT_EQ(s.page_width, 132);
}

TEST(Options, Table) {
  using Check = std::function<void(const ReportDefinition&)>;
  struct Case {
    std::vector<std::string> words;
    std::string messages;
    Check check;
  } cases[] = {
      {{"/1S", "/2", "NAME", "CITY"}, "",
       [](const ReportDefinition& r) {
         // /1S turns on both the key and the subtotal of slot 0, while /2 without the S turns on
         // just the key of slot 1.
         EXPECT_TRUE(r.settings.key_flags[0] && r.settings.key_flags[1]);
         EXPECT_TRUE(r.settings.subtotal_flags[0]);
         EXPECT_FALSE(r.settings.subtotal_flags[1]);
         EXPECT_EQ(r.settings.key_count, 2);
       }},
      {{"/2S", "NAME", "CITY"}, "",
       [](const ReportDefinition& r) { EXPECT_TRUE(r.settings.subtotal_flags[0] && r.settings.subtotal_flags[1]); }},
      {{"/1s", "NAME"}, "",
       [](const ReportDefinition& r) {
         // A small s counts like S. /1s leaves slot 1 alone, whereas /2S in the row above gives
         // subtotals to both slots.
         EXPECT_TRUE(r.settings.key_flags[0] && r.settings.subtotal_flags[0]);
         EXPECT_FALSE(r.settings.key_flags[1]);
       }},
      {{"/1X", "/12", "/2SS", "/", "/Q", "NAME"},
       "Invalid option: /1X\nInvalid option: /12\nInvalid option: /2SS\nInvalid option: /\n"
       "Invalid option: /Q\n",
       [](const ReportDefinition& r) {
         // A refused word has no partial effect: /1X and /2SS begin like valid key options, yet no
         // key flag is set.
         EXPECT_FALSE(r.settings.key_flags[0] || r.settings.key_flags[1]);
         EXPECT_EQ(r.settings.key_count, 0);
       }},
      // A title or label is never read as an option, file or related word.
      {{"/T", "/D", "NAME/", "!FILE", "/T", "@REL", "CITY/", "/I4"}, "",
       [](const ReportDefinition& r) {
         // The first /T takes "/D" as its title, so detail mode stays off, and the second /T
         // replaces that title with "@REL". NAME/ and CITY/ take the words after them in the same
         // way, and since "@REL" was a title, related_field_count keeps its -1.
         EXPECT_EQ(r.settings.title, "@REL");
         EXPECT_FALSE(r.settings.detail_mode);
         ASSERT_EQ(r.fields.size(), 2u);
         EXPECT_EQ(r.fields[0].label, "!FILE");
         EXPECT_EQ(r.fields[1].label, "/I4");
         EXPECT_EQ(r.related_field_count, -1);
       }},
      {{"/TSales report", "NAME"}, "",
       [](const ReportDefinition& r) {
         // A title joined to /T leaves the next word alone, so NAME is still read as a field.
         EXPECT_EQ(r.settings.title, "Sales report");
         EXPECT_EQ(r.fields.size(), 1u);
       }},
      {{"NAME", "/T"}, "/T requires a title string following it\n",
       [](const ReportDefinition& r) { EXPECT_FALSE(r.settings.title.has_value()); }},
      {{"/T", "", "NAME"}, "", [](const ReportDefinition& r) { EXPECT_EQ(r.settings.title, ""); }},
      // Below 1 the earlier value stays; above 9 slots work.
      {{"/A3", "/A0", "/W100", "/W-5", "/A32768"},
       "Invalid option: /A0\nInvalid option: /W-5\nInvalid option: /A32768\n",
       [](const ReportDefinition& r) {
         // /A0 is refused and leaves the 3. /A32768 is refused too, because in 16 bits it reads as
         // -32768.
         EXPECT_EQ(r.settings.records_across, 3);
         EXPECT_EQ(r.settings.page_width, 100);
       }},
      {{"/A12", "/W65616", "/L-1", "/M-2"}, "",
       [](const ReportDefinition& r) {
         EXPECT_EQ(r.settings.records_across, 12);
         // 65616 - 65536 is 80, a valid width, so no message appears. /L and /M accept negative
         // numbers, unlike /A and /W.
         EXPECT_EQ(r.settings.page_width, 80);
         EXPECT_EQ(r.page.lines_per_page, -1);
         EXPECT_EQ(r.settings.left_margin, -2);
       }},
      {{"/E,", "/I3", "/N", "NAME"},
       "/E option is only valid after a field name--ignored\n"
       "/I option is only valid after a field name--ignored\n",
       [](const ReportDefinition& r) {
         // /N has two meanings: before any field it gives the title its own line, after a field it
         // sets that field's separator. NAME has the newline separator here without being given
         // one, so that is the default.
         EXPECT_TRUE(r.settings.title_own_line);
         EXPECT_EQ(r.fields[0].indent, 2);
         EXPECT_EQ(r.fields[0].separator, k_separator_newline);
       }},
      {{"NAME", "/N", "CITY"}, "",
       [](const ReportDefinition& r) {
         EXPECT_FALSE(r.settings.title_own_line);
         EXPECT_EQ(r.fields[0].separator, k_separator_newline);
       }},
      {{"NAME", "/E;", "CITY", "/E;", "/E", "STATE"}, "",
       [](const ReportDefinition& r) {
         // A later /E replaces an earlier one on the same field: CITY first gets ";" and then,
         // from the bare /E, no separator.
         EXPECT_EQ(r.fields[0].separator, ';');
         EXPECT_EQ(r.fields[1].separator, k_separator_none);
       }},
      // Options after a name that matched nothing change the field before it.
      {{"NAME", "XYZ", "/I5", "/E,", "CITY"},
       "XYZ does not match a field's name in the database\n",
       [](const ReportDefinition& r) {
         ASSERT_EQ(r.fields.size(), 2u);
         EXPECT_EQ(r.fields[0].indent, 5);
         EXPECT_EQ(r.fields[0].separator, ',');
         EXPECT_EQ(r.fields[1].indent, 2);
       }},
      // A negative indent counts as not given.
      {{"NAME", "/I-4", "CITY", "/I 3"}, "",
       [](const ReportDefinition& r) {
         EXPECT_EQ(r.fields[0].indent, 2);
         // The blank in "/I 3" is skipped as white space before the number.
         EXPECT_EQ(r.fields[1].indent, 3);
       }},
  };
  for (const Case& c : cases) {
    ParseRun run = parse_words(c.words);
    SCOPED_TRACE(testing::PrintToString(c.words));
    // Refused options and unknown names on the command line are reported without ending the run,
    // whereas the same status would be 1 for an invalid parameter in an argument file.
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.text, c.messages);
    c.check(run.report);
  }
}

TEST(FieldWords, NamesAndLabels) {
  struct Expected {
    int field_index;
    std::string label;
    // Tells a given label from the field's name used in its place. NAME/ as the last word has an
    // empty label that was given, so it must not turn into "NAME".
    bool has_label;
  };
  // Names match in any case and may be shortened: "ci" finds CITY, but "C" finds CUSTNO. The first
  // slash ends the name, so NAME/a/b has the label "a/b". CUSTOMERNAMEXYZ is cut to its first 12
  // characters, CUSTOMERNAME, and matches.
  struct Case {
    std::vector<std::string> words;
    std::string messages;
    std::vector<Expected> fields;
  } cases[] = {
      {{"NAME/Last"}, "", {{k_name, "Last", true}}},
      {{"NAME/", "Last name", "CITY"}, "", {{k_name, "Last name", true}, {k_city, "CITY", false}}},
      {{"NAME/a/b"}, "", {{k_name, "a/b", true}}},
      {{"NA", "na", "ci", "C"}, "",
       {{k_name, "NAME", false}, {k_name, "NAME", false}, {k_city, "CITY", false},
        {k_custno, "CUSTNO", false}}},
      {{"NAMES", "CUSTNOX"},
       "NAMES does not match a field's name in the database\n"
       "CUSTNOX does not match a field's name in the database\n",
       {}},
      // The label of an unmatched word is not taken: it is a word of its own.
      {{"XYZ/", "Label"},
       "XYZ does not match a field's name in the database\n"
       "LABEL does not match a field's name in the database\n",
       {}},
      // NAME/ as the last word: an empty label, which stays empty.
      {{"CITY", "NAME/"}, "", {{k_city, "CITY", false}, {k_name, "", true}}},
      {{"NAME/", ""}, "", {{k_name, "", true}}},
      // An empty word abbreviates every name: the first field.
      {{""}, "", {{k_custno, "CUSTNO", false}}},
      // At most 12 characters before the slash are the name.
      {{"CUSTOMERNAMEXYZ/Who"}, "", {{k_customername, "Who", true}}},
      {{"CITYXXXXXXXXXXXX"}, "CITYXXXXXXXX does not match a field's name in the database\n", {}},
      {{"NAME/A", "/I3", "NAME/B"}, "", {{k_name, "A", true}, {k_name, "B", true}}},
  };
  for (const Case& c : cases) {
    ParseRun run = parse_words(c.words);
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(run.text, c.messages);
    EXPECT_EQ(run.count, static_cast<int>(c.fields.size()));
    // Stops the test on a wrong size, as the loop indexes the parsed list.
    ASSERT_EQ(run.report.fields.size(), c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(run.report.fields[i].field_index, c.fields[i].field_index) << i;
      EXPECT_EQ(run.report.fields[i].label, c.fields[i].label) << i;
      EXPECT_EQ(run.report.fields[i].has_label, c.fields[i].has_label) << i;
    }
  }
}

TEST(FieldWords, SameFieldTwiceKeepsItsOwnSettings) {
  // Indent and separator belong to the entry in the report list, not to the database field, so the
  // second NAME can have 5 while the first keeps 3 and ";".
  ParseRun run = parse_words({"/D", "NAME/A", "/I3", "/E;", "NAME/B", "/I5"});
  ASSERT_EQ(run.report.fields.size(), 2u);
  EXPECT_EQ(run.report.fields[0].indent, 3);
  EXPECT_EQ(run.report.fields[0].separator, ';');
  EXPECT_EQ(run.report.fields[1].indent, 5);
  EXPECT_EQ(run.report.fields[1].separator, k_separator_newline);
}

TEST(FieldWords, ManyFieldsAndLongWords) {
  std::vector<std::string> words = {"/D"};
  for (int i = 0; i < 60; ++i) {
    // Numbered labels make the order of the entries checkable: entry 59 must carry "59".
    words.push_back("STATE/" + std::to_string(i));
    words.push_back("/N");
  }
  words.push_back("/T");
  words.push_back(std::string(1000, 't'));
  words.push_back("CITY/" + std::string(5000, 'L'));
  words.push_back(std::string(5000, 'Z'));
  ParseRun run = parse_words(words);
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.count, 61);
  // Only the unknown name is reported, cut to 12 characters; the long title and label pass without
  // a message.
  EXPECT_EQ(run.text, "ZZZZZZZZZZZZ does not match a field's name in the database\n");
  EXPECT_EQ(run.report.fields[59].label, "59");
  EXPECT_EQ(run.report.fields[60].label.size(), 5000u);
  // The label keeps its 5,000 characters while label_width is 15, so the width must not be taken
  // for the length of the text.
  EXPECT_EQ(run.report.fields[60].label_width, 15);
  EXPECT_EQ(run.report.settings.title->size(), 1000u);
  EXPECT_EQ(run.report.settings.line_group_count, 61);
  // Every STATE ends its line through /N, so the 61 fields make 61 groups. The list of starts has
  // one entry more, and that last one holds the field count, 61, which marks where the final group
  // ends.
  EXPECT_EQ(run.report.settings.line_group_starts.size(), 62u);
  EXPECT_EQ(run.report.settings.line_group_starts.back(), 61);
}

}  // namespace
