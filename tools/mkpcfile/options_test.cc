// mkpcfile's command line: joined values, abbreviations, options among the
// file names, "--", and the message of each wrong command line.

#include "options.h"

#include <gtest/gtest.h>

namespace mkpcfile {
namespace {

// Feeds argument lists to parse_options and compares the Options it fills, or the message it
// returns, with tables of expected results. No files are opened, so the names in the lists need
// not exist. The first test covers accepted command lines, where the result is nullopt, and the
// second covers refused ones, where the exact message counts.
TEST(Options, ShortLongAbbreviatedAndMixed) {
  struct Case {
    std::vector<std::string> args;
    Options expected;
  };
  // Builds the expected Options from the defaults plus the two usual file names, so that each case
  // states only what its options change.
  auto with = [](auto change) {
    Options o;
    o.definition_path = "a.def";
    o.csv_path = "a.csv";
    change(o);
    return o;
  };
  // Repeated options differ: a second -s appends, giving CITY, NAME, ZIP, while a second
  // --codepage replaces the first, giving 850. After "--" even "--raw" is a file name and leaves
  // the flag unset.
  const Case cases[] = {
      {{"a.def", "a.csv"}, with([](Options&) {})},
      {{"-oOUT", "a.def", "a.csv"}, with([](Options& o) { o.output_base = "OUT"; })},
      {{"a.def", "-o", "OUT", "a.csv"}, with([](Options& o) { o.output_base = "OUT"; })},
      {{"--out=OUT", "a.def", "a.csv"}, with([](Options& o) { o.output_base = "OUT"; })},
      {{"--o", "OUT", "a.def", "a.csv"}, with([](Options& o) { o.output_base = "OUT"; })},
      {{"-sCITY,NAME", "a.def", "a.csv", "-s", "ZIP"},
       with([](Options& o) { o.sort_names = {"CITY", "NAME"}; o.sort_names.push_back("ZIP"); })},
      {{"--so=CITY", "a.def", "a.csv"}, with([](Options& o) { o.sort_names = {"CITY"}; })},
      {{"--delim=;", "a.def", "a.csv"}, with([](Options& o) { o.delimiter = ';'; })},
      {{"--delimiter", "\t", "a.def", "a.csv"}, with([](Options& o) { o.delimiter = '\t'; })},
      {{"--delimiter=tab", "a.def", "a.csv"}, with([](Options& o) { o.delimiter = '\t'; })},
      {{"--delimiter=\\t", "a.def", "a.csv"}, with([](Options& o) { o.delimiter = '\t'; })},
      {{"--codepage=437", "--c", "850", "a.def", "a.csv"}, with([](Options& o) { o.code_page = "850"; })},
      {{"--raw", "--fo", "a.def", "a.csv"}, with([](Options& o) { o.raw = o.force = true; })},
      {{"-o", "X", "--", "a.def", "a.csv"}, with([](Options& o) { o.output_base = "X"; })},
      {{"--", "-a.def", "--raw"},
       with([](Options& o) { o.definition_path = "-a.def"; o.csv_path = "--raw"; })},
  };
  for (const Case& c : cases) {
    // A new object is needed for each case, because parse_options appends to sort_names and does
    // not reset what is already set.
    Options o;
    std::string label = testing::PrintToString(c.args);
    ASSERT_EQ(parse_options(c.args, o), std::nullopt) << label;
    EXPECT_EQ(o.definition_path, c.expected.definition_path) << label;
    EXPECT_EQ(o.csv_path, c.expected.csv_path) << label;
    EXPECT_EQ(o.output_base, c.expected.output_base) << label;
    EXPECT_EQ(o.sort_names, c.expected.sort_names) << label;
    EXPECT_EQ(o.delimiter, c.expected.delimiter) << label;
    EXPECT_EQ(o.code_page, c.expected.code_page) << label;
    EXPECT_EQ(o.raw, c.expected.raw) << label;
    EXPECT_EQ(o.force, c.expected.force) << label;
    EXPECT_FALSE(o.dump || o.help || o.version) << label;
  }

  Options dump;
  // Dumping skips the check for two input files, and -o is recorded rather than refused.
  ASSERT_EQ(parse_options({"--dump", "SALES", "-oX"}, dump), std::nullopt);
  EXPECT_TRUE(dump.dump);
  EXPECT_EQ(dump.dump_name, "SALES");
  EXPECT_EQ(dump.output_base, "X");
  Options help;
  // Three file names would be too many for a build, but help returns before they are counted.
  // "--he" is enough, as no other long option begins that way.
  ASSERT_EQ(parse_options({"x", "--he", "y", "z"}, help), std::nullopt);  // no file check
  EXPECT_TRUE(help.help);
  Options version;
  ASSERT_EQ(parse_options({"--vers"}, version), std::nullopt);
  EXPECT_TRUE(version.version);
}

TEST(Options, WrongCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages repeat the option as typed, so "--out" is not expanded to "--output". In "-hx" the
  // bad letter wins over the help flag already set. "--help=1" is refused with the code 'h' in
  // optopt, which parse_options must not report as an unknown letter.
  const Case cases[] = {
      {{}, "a definition file and a CSV file are needed"},
      {{"a"}, "a definition file and a CSV file are needed"},
      {{"a", "b", "c"}, "too many file names"},
      {{"-x", "a", "b"}, "unknown option -x"},
      {{"-hx"}, "unknown option -x"},
      {{"--xyz=1", "a", "b"}, "unknown option --xyz"},
      {{"--d", "a", "b"}, "option --d is ambiguous (--delimiter, --dump)"},
      {{"--raw=yes", "a", "b"}, "option --raw takes no value"},
      {{"--help=1"}, "option --help takes no value"},
      {{"a", "b", "-o"}, "option -o needs a value"},
      {{"a", "b", "--out"}, "option --out needs a value"},
      {{"-o", "", "a", "b"}, "option -o needs a value"},
      {{"--output=", "a", "b"}, "option --output= needs a value"},
      {{"--dump="}, "option --dump= needs a value"},
      {{"--sort", "A,,B", "a", "b"}, "--sort: an empty field name in 'A,,B'"},
      {{"--delimiter=ab", "a", "b"},
       "--delimiter: 'ab' is not one printable character other than a blank or '\"', nor a tab"},
      {{"--delimiter=\"", "a", "b"},
       "--delimiter: '\"' is not one printable character other than a blank or '\"', nor a tab"},
      {{"--delimiter= ", "a", "b"},
       "--delimiter: ' ' is not one printable character other than a blank or '\"', nor a tab"},
      {{"--dump=SALES", "x.def"}, "--dump takes no file names besides the database"},
  };
  for (const Case& c : cases) {
    Options o;
    // An optional without a value never equals a string, so a command line that is wrongly
    // accepted fails here too.
    EXPECT_EQ(parse_options(c.args, o), c.message) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace mkpcfile
