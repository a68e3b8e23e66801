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
#include "writer/detail.h"

namespace {

std::string blanks(long n) { return std::string(n > 0 ? static_cast<size_t>(n) : 0, ' '); }

// A value buffer as the scan fills it: the stored bytes (blank-padded), then
// NULs up to the field's length.
void set_value(std::string& buffer, std::string_view stored, size_t length) {
  buffer.assign(length, '\0');
  buffer.replace(0, std::min(stored.size(), length), stored.substr(0, length));
}

// Title "Sales report", primary key REGION (North), secondary key STATE (MA),
// page width 79, a printer page of 24 lines with form feeds and no pause.
Report heading_report() {
  Report r;
  r.primary.fields = {{"REGION", 0, 10}, {"STATE", 10, 2}};
  r.settings.title = "Sales report";
  r.settings.key_flags[0] = true;
  r.settings.key_count = 1;
  r.settings.title_line_count = 2;
  r.fields.resize(2);
  r.fields[0].field_index = 0;
  r.fields[0].label = "REGION";
  set_value(r.fields[0].last_value, "North     ", 10);
  r.fields[1].field_index = 1;
  r.fields[1].label = "STATE";
  set_value(r.fields[1].last_value, "MA", 2);
  r.page.lines_per_page = 24;
  r.page.pause_at_page_end = false;
  r.page.use_form_feeds = true;
  return r;
}

TEST(PageHeadingTest, FirstHeadingSharesTheKeyLineWithPageNumber) {
  Report r = heading_report();
  r.settings.page_numbers = true;
  Output out;
  print_page_heading(r, out, false);
  // 28 characters centred in 79: 25 blanks before; "page 1" ends at column 79.
  EXPECT_EQ(out.text(), blanks(25) + "Sales report, REGION = North" + blanks(20) + "page 1\n\n");
  EXPECT_EQ(r.page.page_number, 1u);
  EXPECT_EQ(r.page.lines_used, 2);
}

TEST(PageHeadingTest, HeadingVariants) {
  struct Case {
    const char* label;
    std::function<void(Report&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"/N puts the title alone, page number on the first line only",
       [](Report& r) {
         r.settings.title_own_line = true;
         r.settings.page_numbers = true;
       },
       blanks(33) + "Sales report" + blanks(28) + "page 1\n\n" + blanks(32) + "REGION = North\n\n"},
      {"no primary key: the title stands alone",
       [](Report& r) {
         r.settings.key_flags[0] = false;
         r.settings.key_count = 0;
       },
       blanks(33) + "Sales report\n\n"},
      {"/O shows the value alone",
       [](Report& r) { r.settings.show_key_name = false; },
       blanks(30) + "Sales report, North\n\n"},
      {"empty title gives just the key line",
       [](Report& r) { r.settings.title = ""; },
       blanks(32) + "REGION = North\n\n"},
      {"margin before the centred text",
       [](Report& r) { r.settings.left_margin = 5; },
       blanks(30) + "Sales report, REGION = North\n\n"},
      {"tilde inversion in the key value",
       [](Report& r) { set_value(r.fields[0].last_value, "Smith~Jo  ", 10); },
       blanks(24) + "Sales report, REGION = Jo Smith\n\n"},
      {"CATEGORY# key shows its description with no blanks added",
       [](Report& r) {
         r.primary.category_field = 0;
         r.primary.categories.descriptions[7] = "Seven";
         r.fields[0].label = "CATEGORY";
         set_value(r.fields[0].last_value, "7         ", 10);
       },
       blanks(24) + "Sales report, CATEGORY = Seven\n\n"},
  };
  for (const auto& c : cases) {
    Report r = heading_report();
    c.setup(r);
    Output out;
    print_page_heading(r, out, false);
    EXPECT_EQ(out.text(), c.expected) << c.label;
  }
}

TEST(PageHeadingTest, GalleyProofPutsPageNumberOnTheOuterEdge) {
  Report r = heading_report();
  r.settings.galley_proof = true;
  r.settings.left_margin = 5;
  r.settings.page_numbers = true;
  r.settings.key_flags[1] = true;
  r.settings.key_count = 2;
  const std::string key_line = "Sales report, REGION = North";
  for (unsigned page = 1; page <= 3; ++page) {
    Output out;
    print_page_heading(r, out, false);
    print_secondary_heading(r, out);
    std::string page_text = "page " + std::to_string(page);
    std::string expected = page == 1 ? "" : "\f";
    if (page % 2 == 1) {
      EXPECT_EQ(current_margin(r), 5) << page;
      expected += blanks(5 + 25) + key_line + blanks(20) + page_text + "\n\n" +
                  blanks(5) + "STATE = MA\n";
    } else {
      EXPECT_EQ(current_margin(r), 0) << page;
      expected += page_text + blanks(25 - 6) + key_line + "\n\nSTATE = MA\n";
    }
    EXPECT_EQ(out.text(), expected) << "page " << page;
  }
}

TEST(PageHeadingTest, HeadingWiderThanThePage) {
  Report r = heading_report();
  r.settings.key_flags[0] = false;
  r.settings.key_count = 0;
  r.settings.page_numbers = true;
  // Longer than any fixed line buffer: written whole, from the first column,
  // the page number right after it.
  const std::string title(300, 'T');
  r.settings.title = title;
  Output out;
  print_page_heading(r, out, false);
  EXPECT_EQ(out.text(), title + "page 1\n\n");

  // One character wider than the page: (79 - 80) / 2 is 0 toward zero, so
  // the margin is written whole.
  Report narrow = heading_report();
  narrow.settings.key_flags[0] = false;
  narrow.settings.key_count = 0;
  narrow.settings.left_margin = 5;
  narrow.settings.title = std::string(80, 'x');
  Output out2;
  print_page_heading(narrow, out2, false);
  EXPECT_EQ(out2.text(), blanks(5) + std::string(80, 'x') + "\n\n");
}

TEST(PageHeadingTest, EndlessPageNeverEnds) {
  FakeConsole console;
  Report r = heading_report();
  r.page.lines_per_page = 0;
  r.page.pause_at_page_end = true;
  r.page.use_form_feeds = true;
  r.settings.page_numbers = true;
  Output out;
  print_page_heading(r, out, false);
  set_value(r.fields[0].last_value, "South", 10);
  r.page.lines_used += 40;  // detail lines
  print_page_heading(r, out, false);
  EXPECT_EQ(out.text(), blanks(25) + "Sales report, REGION = North" + blanks(20) +
                            "page 1\n\n" + "\n\n" + blanks(32) + "REGION = South\n\n");
  EXPECT_EQ(r.page.page_number, 1u);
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
    Report r = heading_report();
    r.settings.run_keys_together = true;
    r.settings.heading_line_count = 2;
    r.settings.line_group_count = 1;
    r.page.page_number = 1;
    r.page.lines_used = c.lines_used;
    Output out;
    print_page_heading(r, out, false);
    if (c.new_page) {
      EXPECT_EQ(out.text(), "\f" + blanks(25) + "Sales report, REGION = North\n\n") << c.lines_used;
      EXPECT_EQ(r.page.page_number, 2u);
      EXPECT_EQ(r.page.lines_used, 2);
    } else {
      // Same page: the title is not repeated.
      EXPECT_EQ(out.text(), "\n\n" + blanks(32) + "REGION = North\n\n") << c.lines_used;
      EXPECT_EQ(r.page.page_number, 1u);
      EXPECT_EQ(r.page.lines_used, c.lines_used + 4);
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
    Report r = heading_report();
    r.page.use_form_feeds = c.form_feeds;
    r.page.pause_at_page_end = c.pause;
    r.page.page_number = 1;
    r.page.lines_used = 20;
    Output out;
    EXPECT_EQ(new_page(r, out), 2u) << c.label;
    EXPECT_EQ(out.text(), c.expected) << c.label;
    EXPECT_EQ(r.page.lines_used, 0) << c.label;
    EXPECT_EQ(console.prompts(), c.pause ? 1 : 0) << c.label;
    EXPECT_EQ(console.text(), c.pause ? "Press any key to continue\r" + blanks(25) + "\r" : "")
        << c.label;
  }
}

TEST(NewPageTest, EmptyPageBeginsWithoutWriting) {
  FakeConsole console;
  Report r = heading_report();
  r.page.pause_at_page_end = true;
  Output out;
  EXPECT_EQ(new_page(r, out), 1u);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(console.prompts(), 0);
}

TEST(NewPageTest, ControlCAtThePauseEndsTheRun) {
  FakeConsole console;
  console.type("\x03");
  Report r = heading_report();
  r.page.pause_at_page_end = true;
  r.page.lines_used = 3;
  Output out;
  try {
    new_page(r, out);
    FAIL() << "no exit";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_NE(console.text().find("Control-C pressed, aborting"), std::string::npos);
}

TEST(SecondaryHeadingTest, Lines) {
  struct Case {
    const char* label;
    std::function<void(Report&)> setup;
    std::string expected;
  };
  const Case cases[] = {
      {"label and value", [](Report&) {}, "STATE = MA\n"},
      {"/O: value alone", [](Report& r) { r.settings.show_key_name = false; }, "MA\n"},
      {"margin", [](Report& r) { r.settings.left_margin = 3; }, "   STATE = MA\n"},
      {"trailing blanks kept, tilde inverted",
       [](Report& r) { set_value(r.fields[1].last_value, "b~a ", 4); }, "STATE = a b \n"},
      {"/B", [](Report& r) {
         r.settings.trailing_blanks = false;
         set_value(r.fields[1].last_value, "b~a ", 4);
       },
       "STATE = a b\n"},
      {"CATEGORY# description as stored, no blanks added",
       [](Report& r) {
         r.primary.category_field = 1;
         r.primary.categories.descriptions[2] = "Two";
         set_value(r.fields[1].last_value, "2       ", 8);
       },
       "STATE = Two\n"},
  };
  for (const auto& c : cases) {
    Report r = heading_report();
    c.setup(r);
    r.page.lines_used = 4;
    Output out;
    print_secondary_heading(r, out);
    EXPECT_EQ(out.text(), c.expected) << c.label;
    EXPECT_EQ(r.page.lines_used, 5) << c.label;
  }
}

}  // namespace
