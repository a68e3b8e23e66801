// The help screens and the menu, byte for byte, driven by typed keys.

#include "help/help.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "fake_console.h"
#include "platform/exit.h"

namespace {

// Drives the help screens with queued keys and compares the complete console text with copies kept
// here. The copies are written out again rather than taken from the code under test, so a changed
// byte in either place makes a test fail. prompted() adds what a prompt leaves on the console,
// k_usage joins both usage screens with their pause, and run_menu() turns the end of the run into
// a status. Keys have to be queued before the call that waits for them, and a text changed in the
// help code must be changed here as well.
const std::string k_first =
    "Usage: RONDAX DATABASE [/OPTS ...] [!FL] [FN[/\"Label\"] [/OPT] ...]\n"
    "              [@REL [@RF [@/OPT] ...]] [>OUTPUT]\n"
    "  where:  DATABASE  is the name of the PC-FILE+ database\n"
    "          /OPTS are possible options, as follows (n indicates a decimal number):"
    "             /-    Start database record layout byte numbers at 0, not 1\n"
    "             /~    Do not perform tilde inversions on field values\n"
    "             /#    Print page numbers at top of each report page\n"
    "             /1[S] Use first field as primary key.  S says to do subtotals\n"
    "             /2[S] Use second field as secondary key.  S says to do subtotals\n"
    "             /An   The number of records to display across the page\n"
    "             /B    Do not print trailing blanks in a fields value\n"
    "             /C    Do not perform CATEGORY# translation\n"
    "             /D    Print detail values for all fields given\n"
    "             /F    Do not use Form Feeds for printer output\n"
    "             /G    Write \"Galley Proof\" printout--even numbered pages no margin\n"
    "             /H    Put up field name or label headings at top of each page\n"
    "             /Ln   Number of lines per page/screen  (default = 24)\n"
    "             /Mn   Leave a left margin of n characters--not counted in /W value\n"
    "             /O    Omit grand total printout at end of report\n"
    "             /P    Printer format: no pause, use Form Feed, and use /L63\n"
    "             /R    Run different primary key details together on same page\n";

// The line beginning with OUTPUT has no line end, so the "Video output" text follows it directly.
// The same holds for the /OPTS line of the first screen; a line end added here would hide the very
// case the width tests are about.
const std::string k_second =
    "Usage: RONDAX DATABASE [/OPTS ...] [!FL] [FN[/\"Label\"] [/OPT] ...]\n"
    "              [@REL [@RF [@/OPT] ...]] [>OUTPUT]\n"
    "  where:  DATABASE  is the name of the PC-FILE+ database\n"
    "             /S    Suppress the total lines at end of report\n"
    "             /T\"Title\" [/N] string to use as the title on the report.  If /N,\n"
    "                   title is on line by itself, else put with any primary title\n"
    "             /U    Do case sensitive comparisons on selection criteria\n"
    "             /Wn   Number of characters wide for a print page (default = 80)\n"
    "          !FL    The name of a file to read additional command arguments from\n"
    "          FN     The name of a field in the database\n"
    "          \"Label\" an optional string to use as the header for the field name\n"
    "          /OPT is one of the following options:\n"
    "             /In   How far to indent prior field (default = 2)\n"
    "             /Ec   c is a character to print after prior field (overwrites /N)\n"
    "             /N    Place a new line after prior field (overwrites /E)\n"
    "          @REL   The name of a related database with a field = primary key\n"
    "          @RF    The name of a field in the related database whose value is\n"
    "                    shown when a title is printed\n"
    "          @/OPT  The same options shown above (I, E, N) can be used\n"
    "    if no field names are given, RONDAX shows the database structure\n"
    "          OUTPUT    file for the report.  If no redirection, goes to the screen,"
    "Video output of 24 lines is assumed, with a prompt before scrolling the screen\n"
    "Calling RONDAX with  ?  gets full help screens\n";

const std::string k_program =
    "RONDAX  creates summary or detail reports from PC-FILE+ databases. It can take\n"
    "  names of fields from the given database for primary and secondary sort fields\n"
    "  and other field names for the detail lines.  The output will have a new page\n"
    "  for each change in the primary field,  and a new heading  for each change in\n"
    "  the secondary field.   The other fields named will have their values printed\n"
    "  for each selected record in the data base. A title heading can be specified,\n"
    "  or left blank.  The report can be redirected to a printer, in which case you\n"
    "  can specify page length and width values other than the default of 63 by 80.\n"
    "  You can have multiple records per line displayed in detail mode,  with field\n"
    "  headings for each field  at the top of each page,  which can be changed from\n"
    "  the default of the field name,  and a dividing line of '=' signs underlining\n"
    "  the headers.    Summary information gives subtotal counts  for the specified\n"
    "  fields, telling how many records in sequence have the same value for a given\n"
    "  field.   For more than one field,  subtotals for them  are given, etc.   The\n"
    "  database must be sorted by PC-FILE+ with the same fields in exactly the same\n"
    "  sequence given  on the RONDAX call line  in order  for the sub-totals to be\n"
    "  meaningful.   Unless the user chooses otherwise,  special treatment is given\n"
    "  for a field named CATEGORY#: its values are translated, where possible.  See\n"
    "  the SELECT and CATEGORY explanations for more details\n\n";

// The hex escape stops at the closing parenthesis because that is no hex digit. A digit or a
// letter from a to f straight after it would be taken into the escape and change the byte.
const std::string k_category =
    "  Special treatment is provided if one of the fields is named CATEGORY#. It is\n"
    "  assumed, unless /C is specified, that there may be special lines in the data\n"
    "  entry screen following a line of space-separated asterisks. These lines give\n"
    "  a category number followed by a dash a category description ending with in a\n"
    "  semi-colon.   Two categories per line can be described,  split by a vertical\n"
    "  line (\xB3), produced by the keystroke Alt-179.  30 categories are allowed.\n"
    "  Instead of printing \"CATEGORY#=nn\", where nn is a number,  the corresponding\n"
    "  description is printed following \"CATEGORY=\", if a description exists.\n"
    "      See documentation for more details and examples\n\n";

const std::string k_selection =
    "  Selection of records is specified via standard input.  To select all records\n"
    "  in the database, press  RETURN  after calling the program.  Otherwise, enter\n"
    "  lines like the following:\n\n"
    "    FIELD1=\"VALUE1\"  &  FIELD2<\"VALUE2\"\n"
    "    FIELD3!=\"VALUE3\"\n"
    "    FIELD4>\"VALUE4\"\n"
    "    #>20 & #<100\n\n"
    "  where FIELDn is a database field name and  VALUEn is a possible value.   End\n"
    "  the selection list by pressing Retrn. The above selects a field matching any\n"
    "  of the named conditions.  The selection list can be read from a file by  use\n"
    "  of redirection:  include  <SLCTFILE on the call line,  where SLCTFILE is the\n"
    "  selection list file name. Short field names and values match as in PC-FILE+.\n"
    "      See documentation for more details and examples\n\n";

const std::string k_heading = "Help for PC-FILE+ database utility RONDAX:\n\n";
const std::string k_menu = "P for prog, C for CATEGORY#, S for select, U for usage info, any other to end";
const std::string k_pause = "  press any key to see the remainder of the arguments";

// A prompt as the console shows it: the text, then its erasure.
std::string prompted(const std::string& prompt) {
  // Carriage return, as many blanks as the prompt has characters, carriage return: the cursor is
  // back at the start of an empty line, and no line end is written.
  return prompt + "\r" + std::string(prompt.size(), ' ') + "\r";
}

// The prompt line is blanked twice: prompt_and_wait erases the 53 characters it wrote, and
// show_usage then writes 54 blanks of its own. Both belong to the expected bytes.
const std::string k_usage =
    k_first + prompted(k_pause) + "\r" + std::string(54, ' ') + "\r" + k_second;

// Queues all keys first, since help_menu comes back only by the ExitRequest that ends the run. The
// caller keeps the FakeConsole and can read its text afterwards.
int run_menu(FakeConsole& fake, const std::string& keys) {
  fake.type(keys);
  try {
    help_menu();
  } catch (const ExitRequest& e) {
    return e.status;
  }
  // Differs from both statuses the menu ends with, 0 and 1, so it can't be mistaken for a proper
  // end.
  return -1;
}

TEST(Help, UsageScreens) {
  FakeConsole fake;
  fake.type("x");
  show_usage();
  EXPECT_EQ(fake.text(), k_usage);
  EXPECT_EQ(fake.prompts(), 1);
  // 80 columns: 21 texts, one filling a line with no line end, and the prompt
  // make 22 lines; the second screen 23.
  EXPECT_EQ(std::count(k_first.begin(), k_first.end(), '\n'), 20);
  // The second table has 23 texts and one of them lacks a line end, hence 22; on 80 columns the
  // wrapped line still makes it 23 screen lines.
  EXPECT_EQ(std::count(k_second.begin(), k_second.end(), '\n'), 22);
}

TEST(Help, UsageTextWithoutPause) {
  EXPECT_EQ(usage_text(), k_first + k_second);
  std::string ended = usage_text(true);
  const std::string full1 =
      "          /OPTS are possible options, as follows (n indicates a decimal number):";
  const std::string full2 =
      "          OUTPUT    file for the report.  If no redirection, goes to the screen,";
  // The inserts below use 80 as the length of these texts. If a copy were mistyped, its size would
  // show it here, before a line end is put in the wrong place.
  ASSERT_EQ(full1.size(), 80u);
  ASSERT_EQ(full2.size(), 80u);
  std::string expected = k_first + k_second;
  expected.insert(expected.find(full1) + 80, "\n");
  // Searched for after the first insert, so the position already allows for the one character
  // added before it.
  expected.insert(expected.find(full2) + 80, "\n");
  EXPECT_EQ(ended, expected);
}

// Only a console wider than the DOS screen's 80 columns needs the line ends
// after the two texts that fill a line.
TEST(Help, UsageScreensOnWiderConsoles) {
  // Starts from the complete usage output, pause included, because the width changes nothing but
  // the two line ends.
  std::string expected_wide = k_usage;
  // The ends of the two full lines are enough to find them, as each occurs once in the usage text.
  // The line end goes in right after the match.
  for (const char* full : {"decimal number):", "goes to the screen,"}) {
    expected_wide.insert(expected_wide.find(full) + strlen(full), "\n");
  }
  const struct {
    int columns;
    // A reference, so the rows share the two expected texts instead of copying them; both outlive
    // the table. The rows stand on either side of the limit: 80 is the last width without line
    // ends and 81 the first with them.
    const std::string& expected;
  } cases[] = {{0, k_usage}, {79, k_usage}, {80, k_usage}, {81, expected_wide},
               {100, expected_wide}, {65535, expected_wide}};
  for (const auto& c : cases) {
    FakeConsole fake;
    // Set before show_usage, which reads the width anew for each of its two screens.
    fake.set_columns(c.columns);
    fake.type("x");
    show_usage();
    EXPECT_EQ(fake.text(), c.expected) << c.columns << " columns";
  }
}

TEST(Help, ControlCAtTheUsagePause) {
  FakeConsole fake;
  fake.type("\x03");
  EXPECT_THROW(show_usage(), ExitRequest);
  // Uses k_pause and not prompted(k_pause): on Control-C the prompt stays on the screen and the
  // message follows on the next line. The second usage screen must be missing.
  EXPECT_EQ(fake.text(), k_first + k_pause + "\nControl-C pressed, aborting\n");
}

TEST(Help, MenuShowsEveryScreenAndEnds) {
  FakeConsole fake;
  // p, C, s, U (with a key for the usage pause), P again, then Escape.
  EXPECT_EQ(run_menu(fake, "pCsUkP\x1b"), 0);
  std::string m = prompted(k_menu);
  // Six menu prompts for six choices: five screens and the Escape that ends the run. The heading
  // appears only at the start.
  EXPECT_EQ(fake.text(), k_heading + m + k_program + m + k_category + m + k_selection + m +
                             k_usage + m + k_program + m);
}

TEST(Help, MenuEndingKeys) {
  using namespace std::string_literals;
  struct Case {
    const char* label;
    // The rows with a zero byte need the s suffix. Built from a plain literal, the string would
    // stop at the zero and hold no key at all.
    std::string keys;
    int status;
  };
  const Case cases[] = {
      {"Escape", "\x1b", 0},
      {"Enter", "\r", 0},
      {"arrow key (low byte 0)", "\0H"s, 0},
      {"extended key whose code is the letter P", "\0P"s, 0},
      {"high byte", "\xf0", 0},
      {"other letter", "q", 0},
      {"Control-C", "\x03", 1},
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    EXPECT_EQ(run_menu(fake, c.keys), c.status) << c.label;
    std::string expected = k_heading + k_menu;
    // An ordinary ending key leaves the erased prompt, and substr drops the prompt text already in
    // `expected` so that only the erasure is added. After Control-C the abort message stands in
    // its place.
    expected += c.status == 1 ? "\nControl-C pressed, aborting\n" : prompted(k_menu).substr(k_menu.size());
    EXPECT_EQ(fake.text(), expected) << c.label;
  }
}

TEST(Help, CategoryScreenHoldsTheVerticalLineByte) {
  FakeConsole fake;
  show_category_help();
  EXPECT_EQ(fake.text(), k_category);
  // Looks for the one byte 0xB3 between the parentheses; the two-byte UTF-8 form of a vertical
  // line would not match.
  EXPECT_NE(fake.text().find("  line (\xB3), produced"), std::string::npos);
}

}  // namespace
