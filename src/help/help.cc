// The help texts and the help menu. Every text is written to the console
// exactly as the DOS program wrote it; the usage screens assume an 80-column
// screen, where the two texts of 80 characters with no line end fill a line.

#include "help/help.h"

#include <string_view>

#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/exit.h"

namespace {

// The first usage screen; with its prompt it takes 22 console lines.
const char* const k_first_usage[] = {
    "Usage: RONDAX DATABASE [/OPTS ...] [!FL] [FN[/\"Label\"] [/OPT] ...]\n",
    "              [@REL [@RF [@/OPT] ...]] [>OUTPUT]\n",
    "  where:  DATABASE  is the name of the PC-FILE+ database\n",
    "          /OPTS are possible options, as follows (n indicates a decimal number):",
    "             /-    Start database record layout byte numbers at 0, not 1\n",
    "             /~    Do not perform tilde inversions on field values\n",
    "             /#    Print page numbers at top of each report page\n",
    "             /1[S] Use first field as primary key.  S says to do subtotals\n",
    "             /2[S] Use second field as secondary key.  S says to do subtotals\n",
    "             /An   The number of records to display across the page\n",
    "             /B    Do not print trailing blanks in a fields value\n",
    "             /C    Do not perform CATEGORY# translation\n",
    "             /D    Print detail values for all fields given\n",
    "             /F    Do not use Form Feeds for printer output\n",
    "             /G    Write \"Galley Proof\" printout--even numbered pages no margin\n",
    "             /H    Put up field name or label headings at top of each page\n",
    "             /Ln   Number of lines per page/screen  (default = 24)\n",
    "             /Mn   Leave a left margin of n characters--not counted in /W value\n",
    "             /O    Omit grand total printout at end of report\n",
    "             /P    Printer format: no pause, use Form Feed, and use /L63\n",
    "             /R    Run different primary key details together on same page\n",
};

// The second usage screen, 23 console lines.
const char* const k_second_usage[] = {
    "Usage: RONDAX DATABASE [/OPTS ...] [!FL] [FN[/\"Label\"] [/OPT] ...]\n",
    "              [@REL [@RF [@/OPT] ...]] [>OUTPUT]\n",
    "  where:  DATABASE  is the name of the PC-FILE+ database\n",
    "             /S    Suppress the total lines at end of report\n",
    "             /T\"Title\" [/N] string to use as the title on the report.  If /N,\n",
    "                   title is on line by itself, else put with any primary title\n",
    "             /U    Do case sensitive comparisons on selection criteria\n",
    "             /Wn   Number of characters wide for a print page (default = 80)\n",
    "          !FL    The name of a file to read additional command arguments from\n",
    "          FN     The name of a field in the database\n",
    "          \"Label\" an optional string to use as the header for the field name\n",
    "          /OPT is one of the following options:\n",
    "             /In   How far to indent prior field (default = 2)\n",
    "             /Ec   c is a character to print after prior field (overwrites /N)\n",
    "             /N    Place a new line after prior field (overwrites /E)\n",
    "          @REL   The name of a related database with a field = primary key\n",
    "          @RF    The name of a field in the related database whose value is\n",
    "                    shown when a title is printed\n",
    "          @/OPT  The same options shown above (I, E, N) can be used\n",
    "    if no field names are given, RONDAX shows the database structure\n",
    "          OUTPUT    file for the report.  If no redirection, goes to the screen,",
    "Video output of 24 lines is assumed, with a prompt before scrolling the screen\n",
    "Calling RONDAX with  ?  gets full help screens\n",
};

// What the program does.
const char* const k_program_help[] = {
    "RONDAX  creates summary or detail reports from PC-FILE+ databases. It can take\n",
    "  names of fields from the given database for primary and secondary sort fields\n",
    "  and other field names for the detail lines.  The output will have a new page\n",
    "  for each change in the primary field,  and a new heading  for each change in\n",
    "  the secondary field.   The other fields named will have their values printed\n",
    "  for each selected record in the data base. A title heading can be specified,\n",
    "  or left blank.  The report can be redirected to a printer, in which case you\n",
    "  can specify page length and width values other than the default of 63 by 80.\n",
    "  You can have multiple records per line displayed in detail mode,  with field\n",
    "  headings for each field  at the top of each page,  which can be changed from\n",
    "  the default of the field name,  and a dividing line of '=' signs underlining\n",
    "  the headers.    Summary information gives subtotal counts  for the specified\n",
    "  fields, telling how many records in sequence have the same value for a given\n",
    "  field.   For more than one field,  subtotals for them  are given, etc.   The\n",
    "  database must be sorted by PC-FILE+ with the same fields in exactly the same\n",
    "  sequence given  on the RONDAX call line  in order  for the sub-totals to be\n",
    "  meaningful.   Unless the user chooses otherwise,  special treatment is given\n",
    "  for a field named CATEGORY#: its values are translated, where possible.  See\n",
    "  the SELECT and CATEGORY explanations for more details\n\n",
};

// The CATEGORY# translation; \xB3 is the vertical line of code page 437.
const char* const k_category_help[] = {
    "  Special treatment is provided if one of the fields is named CATEGORY#. It is\n",
    "  assumed, unless /C is specified, that there may be special lines in the data\n",
    "  entry screen following a line of space-separated asterisks. These lines give\n",
    "  a category number followed by a dash a category description ending with in a\n",
    "  semi-colon.   Two categories per line can be described,  split by a vertical\n",
    "  line (\xB3), produced by the keystroke Alt-179.  30 categories are allowed.\n",
    "  Instead of printing \"CATEGORY#=nn\", where nn is a number,  the corresponding\n",
    "  description is printed following \"CATEGORY=\", if a description exists.\n",
    "      See documentation for more details and examples\n\n",
};

// Record selection.
const char* const k_selection_help[] = {
    "  Selection of records is specified via standard input.  To select all records\n",
    "  in the database, press  RETURN  after calling the program.  Otherwise, enter\n",
    "  lines like the following:\n\n",
    "    FIELD1=\"VALUE1\"  &  FIELD2<\"VALUE2\"\n",
    "    FIELD3!=\"VALUE3\"\n",
    "    FIELD4>\"VALUE4\"\n",
    "    #>20 & #<100\n\n",
    "  where FIELDn is a database field name and  VALUEn is a possible value.   End\n",
    "  the selection list by pressing Retrn. The above selects a field matching any\n",
    "  of the named conditions.  The selection list can be read from a file by  use\n",
    "  of redirection:  include  <SLCTFILE on the call line,  where SLCTFILE is the\n",
    "  selection list file name. Short field names and values match as in PC-FILE+.\n",
    "      See documentation for more details and examples\n\n",
};

// Takes the array by reference so that N is deduced and the loop knows its end; a plain pointer
// would lose the count. It adds no line ends, which suits the three help screens because each of
// their texts already ends its own lines. A text that fills 80 columns without a line end belongs
// in write_usage_texts instead.
template <size_t N>
void write_texts(const char* const (&texts)[N]) {
  for (const char* text : texts) console().write(text);
}

// A text of 80 characters with no line end fills a line of the DOS screen,
// which went on at the next line; a wider screen needs the line end.
bool ends_full_line(std::string_view text) { return text.size() == 80 && text.back() != '\n'; }

// Writes the same bytes as write_texts unless the console is wider than 80 columns. Only the usage
// screens go through here, since they alone have texts for which ends_full_line holds.
template <size_t N>
void write_usage_texts(const char* const (&texts)[N]) {
  // The comparison is strict: at exactly 80 columns the full line wraps by itself, and a line end
  // there could leave an empty line and push the 22-line screen down. A width of 0 also counts as
  // not wide, so the text is then written unchanged.
  const bool wide = console().columns() > 80;
  for (std::string_view text : texts) {
    console().write(text);
    // The line end is a separate write after the text, so the table itself stays as it is. A text
    // of 79 characters and a line end is also 80 long, but ends_full_line turns it down and it
    // gets no second one.
    if (wide && ends_full_line(text)) console().write("\n");
  }
}

// Adds to the end of `out` without clearing it, which lets usage_text join two tables by calling
// it twice. Whether full lines are ended is the caller's choice here, not a matter of the console
// width, because the text may go to a file or a window.
template <size_t N>
void append_texts(std::string& out, const char* const (&texts)[N], bool end_full_lines) {
  for (std::string_view text : texts) {
    out += text;
    // Must use the same test as write_usage_texts, so that the text with line ends equals what a
    // wide console shows, apart from the pause.
    if (end_full_lines && ends_full_line(text)) out += '\n';
  }
}

}  // namespace

// The two screens take 22 and 23 lines, so they don't fit together on a screen of 24 or 25 lines
// and the pause has to stay between them. A line added to either table also changes these counts.
void show_usage() {
  write_usage_texts(k_first_usage);
  // The key itself is ignored, so whatever is pressed leads on to the second screen. Control-C is
  // the exception: it ends the run with status 1 inside the call, and nothing below is written.
  prompt_and_wait("  press any key to see the remainder of the arguments");
  // Blanks the prompt line; the second screen starts on it.
  console().write("\r                                                      \r");
  write_usage_texts(k_second_usage);
}

// Touches no console and waits for no key, so it can run where neither exists. Without
// `end_full_lines` the result holds 20 + 22 = 42 line ends; with it, the one full line in each
// table gets its own, which makes 44.
std::string usage_text(bool end_full_lines) {
  std::string text;
  append_texts(text, k_first_usage, end_full_lines);
  append_texts(text, k_second_usage, end_full_lines);
  return text;
}

// The heading is written once, while the prompt comes back after every screen. There is no way out
// of the loop by return or break: the run ends through exit_run below or through Control-C in a
// prompt, which is what the [[noreturn]] in the header relies on.
void help_menu() {
  console().write("Help for PC-FILE+ database utility RONDAX:\n\n");
  for (;;) {
    // Control-C never reaches the switch, as prompt_and_wait ends the run itself with status 1.
    // The other keys come back as an int, wide enough for an extended key's code above the low
    // byte.
    int key = prompt_and_wait(
        "P for prog, C for CATEGORY#, S for select, U for usage info, any other to end");
    // The low 8 bits decide: an extended key (low byte 0) ends the menu.
    const char c = upper_ascii(static_cast<char>(key & 0xFF));
    // The letter has been made upper case, so 'p' and 'P' choose the same screen. The extended key
    // with code 'P' arrives as 0 in its low byte and falls to the default instead of showing the
    // program help.
    switch (c) {
      case 'P':
        show_program_help();
        break;
      case 'C':
        show_category_help();
        break;
      case 'S':
        show_selection_help();
        break;
      case 'U':
        // Takes one more key than the other choices, for the pause between its screens; that key
        // is used up there and doesn't count as a menu choice. Control-C at that pause ends the
        // whole run, not just the usage screens.
        show_usage();
        break;
      default:
        // Doesn't return, so no break is needed and the loop can't go round again. Keys such as
        // Escape, Enter, other letters and bytes above 0x7F all end up here with status 0.
        exit_run(0);
    }
  }
}

void show_program_help() { write_texts(k_program_help); }

// The vertical line goes out as the single byte 0xB3, not as UTF-8, so this source must keep the
// escape and the console has to take code page 437 text.
void show_category_help() { write_texts(k_category_help); }

void show_selection_help() { write_texts(k_selection_help); }
