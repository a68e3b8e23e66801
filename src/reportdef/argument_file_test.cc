// Argument files: words, quoted labels and titles, the 255-character pieces,
// the invalid-parameter report with its caret, and the read failures.

#include <dirent.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "reportdef/command_line.h"
#include "reportdef/reportdef_test_util.h"

namespace {

// Argument files are written to a temporary directory and parsed, and the tests compare the report
// fields, the console text and the exit status that result. parse_file puts the file's "!" word
// between optional words before and after it, so a test can also see how the file's words join
// those of the command line. The expected text is put together from opening(), any messages of the
// words themselves, and invalid() when the run is aborted. A parse that goes through has status
// -1, an aborted one 1.
class ArgumentFileTest : public testing::Test {
 protected:
  // Writes `content` to a file and parses `before`, "!file", `after`.
  ParseRun parse_file(const std::string& content, std::vector<std::string> before = {},
                      const std::vector<std::string>& after = {}) {
    write_file(path_, content);
    // `before` is a copy and grows into the whole word list: {"/1", "NAME"} and {"/I4", "STATE"}
    // become /1 NAME !file /I4 STATE.
    before.push_back("!" + path_);
    before.insert(before.end(), after.begin(), after.end());
    return parse_words(before);
  }
  std::string opening() const { return "Opening command argument input file: " + path_ + "\n"; }
  // The text stops at the caret with no line end after it, just as argument_file_error writes it.
  std::string invalid(const std::string& shown, int column) const {
    return "Invalid parameter in input file, aborting:\n" + shown + "\n" +
           std::string(static_cast<size_t>(column), ' ') + "^";
  }

  // dir_ has to stay declared before path_, whose initializer uses it.
  TempDir dir_;
  std::string path_ = dir_.file("args.txt");
};

TEST_F(ArgumentFileTest, Words) {
  struct Field {
    int field_index;
    std::string label;
    bool has_label;
    // 2 is the indent of a field that no /I follows.
    int indent;
  };
  // In NAME/"Last  name" the word ends at the first blank, and the label then grows up to the next
  // quote with both blanks kept. NAME/"x"y"z" is one word, so its label runs to the last quote and
  // keeps the inner ones. The NUL row passes its length, 15, because the constructor would
  // otherwise stop at the NUL.
  struct Case {
    std::string content;
    std::string messages;
    std::vector<Field> fields;
    // Empty means that no title was set, which differs from an empty title.
    std::optional<std::string> title;
  } cases[] = {
      {"NAME/\"Last  name\" /T\"Sales report\"\n", "", {{k_name, "Last  name", true, 2}},
       "Sales report"},
      {"NAME/\"a \t b\" CITY\n", "", {{k_name, "a \t b", true, 2}, {k_city, "CITY", false, 2}}, {}},
      {"NAME/\"a b\" /I3 CITY/\"\" STATE/St\n", "",
       {{k_name, "a b", true, 3}, {k_city, "", true, 2}, {k_state, "St", true, 2}}, {}},
      {"NAME/\"x\"y\"z\"\n", "", {{k_name, "x\"y\"z", true, 2}}, {}},
      {"CITY\r\n\r\n  STATE  \n", "", {{k_city, "CITY", false, 2}, {k_state, "STATE", false, 2}}, {}},
      {std::string("CITY\0NAME\nSTATE", 15), "",
       {{k_city, "CITY", false, 2}, {k_state, "STATE", false, 2}}, {}},
      {"CITY\x1ASTATE\n", "", {{k_city, "CITY", false, 2}}, {}},
      // Argument files do not nest: "!" words are field names here.
      {"!OTHER CITY\n", "!OTHER does not match a field's name in the database\n",
       {{k_city, "CITY", false, 2}}, {}},
      {"/T plain\n",
       "/T requires a title string following it\nPLAIN does not match a field's name in the database\n",
       {}, {}},
      {"/TSales CITY\n", "", {{k_city, "CITY", false, 2}}, "Sales"},
      {"", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    ParseRun run = parse_file(c.content);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.text, opening() + c.messages);
    EXPECT_EQ(run.report.settings.title, c.title);
    // This one must stop the test, as the loop below indexes the parsed list by the expected size.
    ASSERT_EQ(run.report.fields.size(), c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
      const ReportField& f = run.report.fields[i];
      EXPECT_EQ(f.field_index, c.fields[i].field_index) << i;
      EXPECT_EQ(f.label, c.fields[i].label) << i;
      EXPECT_EQ(f.has_label, c.fields[i].has_label) << i;
      EXPECT_EQ(f.indent, c.fields[i].indent) << i;
    }
  }
}

// Field options act on the last field in the list, wherever it came from. Here /I4 follows the
// file word, so it sets the indent of CITY, read from the file as field 1, and not that of NAME or
// STATE.
TEST_F(ArgumentFileTest, SharesTheFieldListWithTheCommandLine) {
  ParseRun run = parse_file("CITY\n", {"/1", "NAME"}, {"/I4", "STATE"});
  ASSERT_EQ(run.report.fields.size(), 3u);
  EXPECT_EQ(run.report.fields[1].field_index, k_city);
  EXPECT_EQ(run.report.fields[1].indent, 4);
  EXPECT_TRUE(run.report.settings.key_flags[0]);
}

TEST_F(ArgumentFileTest, InvalidParameters) {
  struct Case {
    std::string content;
    std::string messages;
    // The line as the report prints it, up to the first closing quote that was overwritten with a
    // NUL.
    std::string shown;
    // The caret counts in the whole line, so it can stand beyond the shown text. In NAME/"a b"
    // STATE"x" the quote at index 9 cuts the shown text to 9 characters, while the faulty word
    // ends at 19.
    int column;
  } cases[] = {
      // The quote is never closed: the caret stands right after its word.
      {"CITY NAME/\"Last name\n", "", "CITY NAME/\"Last name", 15},
      {"/D\"x\"\n", "", "/D\"x\"", 5},
      {"CITY /E\"x\"\n", "", "CITY /E\"x\"", 10},
      {"NAME\"Last\"\n", "", "NAME\"Last\"", 10},
      // After a label that ran over words, the line shows up to its quote.
      {"\"Last name\"\n", "", "\"Last name", 11},
      {"XYZ/\"Label here\" CITY\n", "XYZ does not match a field's name in the database\n",
       "XYZ/\"Label here", 16},
      {"NAME/\"a b\" STATE\"x\"\n", "", "NAME/\"a b", 19},
      // A field word that wants the next word.
      {"NAME/\n", "", "NAME/", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    ParseRun run = parse_file(c.content);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.text, opening() + c.messages + invalid(c.shown, c.column));
  }
}

TEST_F(ArgumentFileTest, LongLinesAreReadInPiecesOf255) {
  // A word across the cut at 255 becomes two words.
  ParseRun cut = parse_file(std::string(250, ' ') + "STATECITY\nNAME\n");
  // The 250 blanks and STATE fill the first piece, leaving CITY to start the second.
  EXPECT_EQ(cut.text, opening());
  ASSERT_EQ(cut.report.fields.size(), 3u);
  EXPECT_EQ(cut.report.fields[0].field_index, k_state);
  EXPECT_EQ(cut.report.fields[1].field_index, k_city);

  // Exactly 255 characters, with and without a line end after them.
  ParseRun exact = parse_file(std::string(251, ' ') + "CITY\nSTATE\n" + std::string(250, ' ') + "STATE");
  EXPECT_EQ(exact.text, opening());
  // CITY after 251 blanks fills a piece, and its line end adds an empty piece that holds no word.
  // The last line is just as long but has no line end, so nothing follows it. That leaves CITY,
  // STATE and STATE.
  EXPECT_EQ(exact.report.fields.size(), 3u);

  // 2,000 characters: eight pieces, eight words.
  ParseRun many = parse_file(std::string(2000, 'x') + "\n");
  // Seven full pieces take 1,785 characters and the eighth the other 215. Unknown names are
  // reported and skipped, so the run goes on through all eight.
  EXPECT_EQ(many.status, -1);
  EXPECT_EQ(many.text,
            opening() + repeated("XXXXXXXXXXXX does not match a field's name in the database\n", 8));

  // A quote closed only in a later piece is never closed.
  ParseRun quote = parse_file("NAME/\"" + std::string(1993, 'a') + "\"\n");
  // The first piece holds NAME/" and 249 letters. It has no closing quote, so the run ends there
  // with the caret at 255, before the piece with the quote is parsed.
  EXPECT_EQ(quote.status, 1);
  EXPECT_EQ(quote.text, opening() + invalid("NAME/\"" + std::string(249, 'a'), 255));
}

// Failing to open and failing to read share one heading, so the system's reason at the end is what
// tells them apart.
TEST_F(ArgumentFileTest, ReadFailures) {
  ParseRun missing = parse_words({"!" + dir_.file("none.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.text, "Opening command argument input file: " + dir_.file("none.txt") +
                              "\nError opening input file: No such file or directory\n");

  ParseRun directory = parse_words({"!" + dir_.path()});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.text, "Opening command argument input file: " + dir_.path() +
                                "\nError opening input file: Is a directory\n");
}

// The count includes the "." and ".." entries and the descriptor opendir itself uses. These are
// the same at each call, so compare two counts and don't read one as a number of open files.
int open_descriptors() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++count;
    closedir(d);
  }
  return count;
}

TEST_F(ArgumentFileTest, FileIsClosedAfterReadingAndFoundWithFoldedCase) {
  write_file(path_, "CITY\n");
  const int before = open_descriptors();
  // Both spellings lead to args.txt, which is therefore read twice and gives two fields.
  ParseRun run = parse_words({"!" + dir_.file("ARGS.TXT"), "!" + dir_.file("Args.txt")});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.report.fields.size(), 2u);
  EXPECT_EQ(open_descriptors(), before);

  // The error is raised while the reader is still open, so its descriptor is released only if the
  // reader's destructor runs on the way out.
  ParseRun failed = parse_file("NAME/\n");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
