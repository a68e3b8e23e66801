// Tests of page control, page headings and the secondary heading: what each
// heading line looks like byte for byte, where pages end and how, and the
// pause at a page end.

#include "writer/page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/exit.h"
#include "platform/output.h"
#include "fake_console.h"
#include "writer/page_heading.h"
#include "writer/secondary_heading.h"
#include "writer/writer_test_util.h"

namespace {

// The sign is tested before the cast, so a zero or negative count gives an empty string instead of
// wrapping to a huge size_t.
std::string blanks(long n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

// A value buffer as the scan fills it: the stored bytes (blank-padded), then
// NULs up to the field's length.
void set_value(std::string& buffer, std::string_view stored, size_t length) {
  // The NUL fill comes first and fixes the buffer's size; the replacement then swaps equally many
  // bytes, so the size stays `length` whatever is stored. "South" in 10 bytes becomes five letters
  // and five NULs, and a longer text is cut.
  buffer.assign(length, '\0');
  buffer.replace(0, std::min(stored.size(), length), stored.substr(0, length));
}

// Title "Sales report", primary key REGION (North), secondary key STATE (MA),
// page width 79, a printer page of 24 lines with form feeds and no pause.
TestReport heading_report() {
  TestReport r;
  r.def.primary.fields = {{"REGION", 0, 10}, {"STATE", 10, 2}};
  r.def.settings.title = "Sales report";
  r.def.settings.key_flags[0] = true;
  r.def.settings.key_count = 1;
  // Matches the two lines that print_title_line counts, the text and the blank line after it.
  // new_page adds this figure when it tests whether another key fits on the page.
  r.def.settings.title_line_count = 2;
  r.def.fields.resize(2);
  r.state.values.resize(2);
  r.def.fields[0].field_index = 0;
  r.def.fields[0].label = "REGION";
  // The five stored blanks never reach the expected headings, because print_page_heading trims the
  // text before centring it. The joined line therefore counts 14 + 9 + 5 = 28 characters.
  set_value(r.state.values[0].last, "North     ", 10);
  r.def.fields[1].field_index = 1;
  r.def.fields[1].label = "STATE";
  set_value(r.state.values[1].last, "MA", 2);
  r.def.page.lines_per_page = 24;
  r.def.page.pause_at_page_end = false;
  r.def.page.use_form_feeds = true;
  return r;
}

TEST(PageHeadingTest, FirstHeadingSharesTheKeyLineWithPageNumber) {
  TestReport r = heading_report();
  r.def.settings.page_numbers = true;
  Output out;
  print_page_heading(r.def, r.state, out, false);
  // 28 characters centred in 79: 25 blanks before; "page 1" ends at column 79.
  EXPECT_EQ(out.text(), blanks(25) + "Sales report, REGION = North" + blanks(20) + "page 1\n\n");
  // No lines were used yet, so new_page only counted up from 0 and wrote no form feed before the
  // heading.
  EXPECT_EQ(r.state.page.page_number, 1u);
  EXPECT_EQ(r.state.page.lines_used, 2);
}

TEST(PageHeadingTest, HeadingVariants) {
  struct Case {
    const char* label;
    std::function<void(TestReport&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"/N puts the title alone, page number on the first line only",
       [](TestReport& r) {
         // The title's 12 characters get (79 - 12) / 2 = 33 blanks before them, and 28 after them
         // bring "page 1" to column 79. The number is then cleared for the key line, whose 14
         // characters are centred alone after 32 blanks.
         r.def.settings.title_own_line = true;
         r.def.settings.page_numbers = true;
       },
       blanks(33) + "Sales report" + blanks(28) + "page 1\n\n" + blanks(32) + "REGION = North\n\n"},
      {"no primary key: the title stands alone",
       [](TestReport& r) {
         // Without a primary key the title takes the own-line path even though title_own_line is
         // not set here, and no ", " is added to it.
         r.def.settings.key_flags[0] = false;
         r.def.settings.key_count = 0;
       },
       blanks(33) + "Sales report\n\n"},
      {"/O shows the value alone",
       [](TestReport& r) { r.def.settings.show_key_name = false; },
       blanks(30) + "Sales report, North\n\n"},
      {"empty title gives just the key line",
       [](TestReport& r) { r.def.settings.title = ""; },
       blanks(32) + "REGION = North\n\n"},
      {"margin before the centred text",
       [](TestReport& r) { r.def.settings.left_margin = 5; },
       blanks(30) + "Sales report, REGION = North\n\n"},
      {"tilde inversion in the key value",
       [](TestReport& r) { set_value(r.state.values[0].last, "Smith~Jo  ", 10); },
       blanks(24) + "Sales report, REGION = Jo Smith\n\n"},
      {"CATEGORY# key shows its description with no blanks added",
       [](TestReport& r) {
         // The stored code 7 selects descriptions[7], so the line is measured with "Seven": 14 +
         // 11 + 5 = 30 characters, which leaves 24 blanks before it.
         r.def.primary.category_field = 0;
         r.def.primary.categories.descriptions[7] = "Seven";
         r.def.fields[0].label = "CATEGORY";
         set_value(r.state.values[0].last, "7         ", 10);
       },
       blanks(24) + "Sales report, CATEGORY = Seven\n\n"},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh report: a heading leaves lines_used above zero, and a second one on
    // the same state would no longer begin an empty page.
    TestReport r = heading_report();
    c.setup(r);
    Output out;
    print_page_heading(r.def, r.state, out, false);
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

TEST(PageHeadingTest, GalleyProofPutsPageNumberOnTheOuterEdge) {
  TestReport r = heading_report();
  r.def.settings.galley_proof = true;
  r.def.settings.left_margin = 5;
  r.def.settings.page_numbers = true;
  r.def.settings.key_flags[1] = true;
  r.def.settings.key_count = 2;
  const std::string key_line = "Sales report, REGION = North";
  // The page state is kept from one pass to the next while the output is new. The lines left by
  // the previous headings are what make new_page end that page, so pages 2 and 3 open with a form
  // feed and page 1 does not.
  for (unsigned page = 1; page <= 3; ++page) {
    Output out;
    print_page_heading(r.def, r.state, out, false);
    print_secondary_heading(r.def, r.state, out);
    std::string page_text = "page " + std::to_string(page);
    std::string expected = page == 1 ? "" : "\f";
    if (page % 2 == 1) {
      // Asked only after the headings are printed, since the margin depends on the page number
      // that new_page has just advanced.
      EXPECT_EQ(current_margin(r.def, r.state.page), 5) << page;
      expected += blanks(5 + 25) + key_line + blanks(20) + page_text + "\n\n" +
                  blanks(5) + "STATE = MA\n";
    } else {
      EXPECT_EQ(current_margin(r.def, r.state.page), 0) << page;
      // The number takes its 6 characters out of the 25 blanks of centring, so the key line still
      // starts after 25 columns, with the margin of 5 left out.
      expected += page_text + blanks(25 - 6) + key_line + "\n\nSTATE = MA\n";
    }
    EXPECT_EQ(out.text(), expected) << "page " << page;
  }
}

TEST(PageHeadingTest, HeadingWiderThanThePage) {
  TestReport r = heading_report();
  r.def.settings.key_flags[0] = false;
  r.def.settings.key_count = 0;
  r.def.settings.page_numbers = true;
  // Longer than any fixed line buffer: written whole, from the first column,
  // the page number right after it.
  const std::string title(300, 'T');
  // The pad is (79 - 300) / 2 = -110, and the gap before the number is 79 - 6 - (300 - 110) =
  // -117. Both are negative and write no blanks.
  r.def.settings.title = title;
  Output out;
  print_page_heading(r.def, r.state, out, false);
  EXPECT_EQ(out.text(), title + "page 1\n\n");

  // One character wider than the page: (79 - 80) / 2 is 0 toward zero, so
  // the margin is written whole.
  TestReport narrow = heading_report();
  narrow.def.settings.key_flags[0] = false;
  narrow.def.settings.key_count = 0;
  // The margin and the pad are written as one sum, so a negative pad would eat into these 5
  // blanks; a pad of 0 leaves them whole.
  narrow.def.settings.left_margin = 5;
  narrow.def.settings.title = std::string(80, 'x');
  Output out2;
  print_page_heading(narrow.def, narrow.state, out2, false);
  EXPECT_EQ(out2.text(), blanks(5) + std::string(80, 'x') + "\n\n");
}

TEST(PageHeadingTest, EndlessPageNeverEnds) {
  FakeConsole console;
  TestReport r = heading_report();
  // new_page tests this before it looks at form feeds or the pause, so the two settings below must
  // have no effect even though both are on.
  r.def.page.lines_per_page = 0;
  r.def.page.pause_at_page_end = true;
  r.def.page.use_form_feeds = true;
  r.def.settings.page_numbers = true;
  Output out;
  print_page_heading(r.def, r.state, out, false);
  set_value(r.state.values[0].last, "South", 10);
  // With 42 lines used the second heading goes on below the first: two blank lines part them, and
  // the title is left out because the page is not empty.
  r.state.page.lines_used += 40;  // detail lines
  print_page_heading(r.def, r.state, out, false);
  EXPECT_EQ(out.text(), blanks(25) + "Sales report, REGION = North" + blanks(20) +
                            "page 1\n\n" + "\n\n" + blanks(32) + "REGION = South\n\n");
  EXPECT_EQ(r.state.page.page_number, 1u);
  EXPECT_EQ(console.prompts(), 0);
}

TEST(PageHeadingTest, RunKeysTogetherFitTest) {
  // 24 lines, title 2, headings 2, one line group, 2 blank lines: a new key
  // stays on the page while lines_used + 7 <= 24.
  struct Case {
    int lines_used;
    bool new_page;
  } cases[] = {{17, false}, {18, true}};
  for (const auto& c : cases) {
    TestReport r = heading_report();
    r.def.settings.run_keys_together = true;
    r.def.settings.heading_line_count = 2;
    r.def.settings.line_group_count = 1;
    // A page already under way: with lines used, new_page goes on to the fit test instead of just
    // beginning the page. Staying keeps number 1, and a form feed makes it 2.
    r.state.page.page_number = 1;
    r.state.page.lines_used = c.lines_used;
    Output out;
    print_page_heading(r.def, r.state, out, false);
    if (c.new_page) {
      EXPECT_EQ(out.text(), "\f" + blanks(25) + "Sales report, REGION = North\n\n") << c.lines_used;
      EXPECT_EQ(r.state.page.page_number, 2u);
      EXPECT_EQ(r.state.page.lines_used, 2);
    } else {
      // Same page: the title is not repeated.
      EXPECT_EQ(out.text(), "\n\n" + blanks(32) + "REGION = North\n\n") << c.lines_used;
      EXPECT_EQ(r.state.page.page_number, 1u);
      // Two blank lines part the groups, and the key line with its own blank line adds two more.
      EXPECT_EQ(r.state.page.lines_used, c.lines_used + 4);
    }
  }
}

TEST(NewPageTest, PageEnds) {
  struct Case {
    const char* label;
    bool form_feeds;
    bool pause;
    std::string expected;
  } cases[] = {
      {"printer: one form feed, no pause", true, false, "\f"},
      {"console: blank lines to the page end, then the pause", false, true, "\n\n\n\n"},
  };
  for (const auto& c : cases) {
    FakeConsole console;
    TestReport r = heading_report();
    r.def.page.use_form_feeds = c.form_feeds;
    r.def.page.pause_at_page_end = c.pause;
    r.state.page.page_number = 1;
    // 20 of the 24 lines are used, so without form feeds four line ends fill the page.
    r.state.page.lines_used = 20;
    Output out;
    EXPECT_EQ(new_page(r.def, r.state.page, out), 2u) << c.label;
    EXPECT_EQ(out.text(), c.expected) << c.label;
    EXPECT_EQ(r.state.page.lines_used, 0) << c.label;
    EXPECT_EQ(console.prompts(), c.pause ? 1 : 0) << c.label;
    // The prompt is 25 characters long; after the key it is overwritten with as many blanks
    // between two carriage returns, which leaves the console line empty.
    EXPECT_EQ(console.text(), c.pause ? "Press any key to continue\r" + blanks(25) + "\r" : "")
        << c.label;
  }
}

TEST(NewPageTest, EmptyPageBeginsWithoutWriting) {
  FakeConsole console;
  TestReport r = heading_report();
  // The pause is on to show that an empty page returns before reaching it: the number goes from 0
  // to 1, and nothing is written or asked.
  r.def.page.pause_at_page_end = true;
  Output out;
  EXPECT_EQ(new_page(r.def, r.state.page, out), 1u);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(console.prompts(), 0);
}

TEST(NewPageTest, ControlCAtThePauseEndsTheRun) {
  FakeConsole console;
  console.type("\x03");
  TestReport r = heading_report();
  r.def.page.pause_at_page_end = true;
  // Any count above zero will do; with none, new_page would return before the pause and the typed
  // Control-C would not be read.
  r.state.page.lines_used = 3;
  Output out;
  try {
    new_page(r.def, r.state.page, out);
    // FAIL returns from the test rather than throwing, so the handler below cannot hide a missing
    // exit.
    FAIL() << "no exit";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_NE(console.text().find("Control-C pressed, aborting"), std::string::npos);
}

TEST(SecondaryHeadingTest, Lines) {
  struct Case {
    const char* label;
    std::function<void(TestReport&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"label and value", [](TestReport&) {}, "STATE = MA\n"},
      {"/O: value alone", [](TestReport& r) { r.def.settings.show_key_name = false; }, "MA\n"},
      {"margin", [](TestReport& r) { r.def.settings.left_margin = 3; }, "   STATE = MA\n"},
      {"trailing blanks kept, tilde inverted",
       [](TestReport& r) { set_value(r.state.values[1].last, "b~a ", 4); }, "STATE = a b \n"},
      {"/B", [](TestReport& r) {
         r.def.settings.trailing_blanks = false;
         // Four bytes in a field defined with two: the value is written from its own buffer. With
         // trailing blanks off, "b~a " loses its last blank and is then turned round to "a b"; the
         // case before keeps that blank at the end.
         set_value(r.state.values[1].last, "b~a ", 4);
       },
       "STATE = a b\n"},
      {"CATEGORY# description as stored, no blanks added",
       [](TestReport& r) {
         r.def.primary.category_field = 1;
         r.def.primary.categories.descriptions[2] = "Two";
         // The description replaces the 8 stored bytes and is not padded to their length, although
         // trailing blanks are kept here.
         set_value(r.state.values[1].last, "2       ", 8);
       },
       "STATE = Two\n"},
  };
  for (const auto& c : cases) {
    TestReport r = heading_report();
    c.setup(r);
    // Starting from 4 shows that the heading adds exactly one line to the count and neither resets
    // it nor ends the page.
    r.state.page.lines_used = 4;
    Output out;
    print_secondary_heading(r.def, r.state, out);
    EXPECT_EQ(out.text(), c.expected) << c.label;
    EXPECT_EQ(r.state.page.lines_used, 5) << c.label;
  }
}

}  // namespace
