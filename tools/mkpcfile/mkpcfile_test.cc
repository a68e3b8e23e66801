// The mkpcfile command: files written (or none on failure), messages and exit
// statuses of wrong command lines and wrong input.

#include "mkpcfile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"

namespace mkpcfile {
namespace {

// Runs mkpcfile_main inside the test process on small files in a temporary directory and checks
// the exit status, both message streams and the bytes on disk. The fixture writes one definition
// and one CSV file, run() turns a call into an Outcome, and the tests compare that and the files
// read back with literal values. Steps within a test build on one another: a later run often meets
// the database, renamed file or environment variable that an earlier step left. The working
// directory and environment belong to the whole process, so tests that change them put them back
// or clear them.
const char k_definition[] =
    "FIELD STATE 2\n"
    "FIELD CITY 8\n"
    "FIELD CATEGORY# 2\n"
    "CATEGORY 1 Hardware\n";
// The columns stand in another order than the definition's fields, so the expected files also show
// that columns are matched by name. Lowell's state is in small letters to tell sorting, which
// ignores case, from storing, which keeps it.
const char k_records[] =
    "CITY,STATE,CATEGORY#\n"
    "Boston,MA,1\n"
    "Albany,NY,2\n"
    "Lowell,ma,1\n";

// The two streams are kept apart so that a test can tell help text from error messages, and can
// show that a successful build is silent on both.
struct Outcome {
  int status = 0;
  std::string out, err;
};

// Each call gets fresh streams, so an Outcome holds the text of that run alone. Files and
// environment carry over from one call to the next.
Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome r;
  r.status = mkpcfile_main(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The names in a directory, sorted: what a run left behind.
std::vector<std::string> files_in(const std::string& path) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, which then fails the comparison with
  // the expected names.
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(dir);
  }
  // readdir promises no order. The sort compares bytes, so capitals come before small letters:
  // "OUT.def" follows "OUT.INX" and precedes "new.csv".
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own TempDir member
// and freshly written input files.
class Mkpcfile : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir.file("sales.def"), k_definition);
    write_file(dir.file("sales.csv"), k_records);
  }
  TempDir dir;
};

TEST_F(Mkpcfile, WritesTheThreeFilesSorted) {
  // The field names are given in mixed case on purpose: "state" has to find STATE.
  Outcome r = run({"--sort", "state,CITY", "-o", dir.file("OUT"), dir.file("sales.def"), dir.file("sales.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // An entry takes 8 bytes: the first two of STATE, CITY and CATEGORY#, then the record's number,
  // counted from 1, low byte first. "ma" sorts between "MA" and "NY", where a plain byte
  // comparison would put it last. The length, 3 * 8 for the entries plus 8 for the trailer, must
  // be spelled out because the text contains zero bytes.
  EXPECT_EQ(read_file(dir.file("OUT.INX")),
            std::string("MABo1 \x01\x00"
                        "maLo1 \x03\x00"
                        "NYAl2 \x02\x00"
                        "\\\x00\x00\x00\x00\x00\x00\x00",
                        32));
  // Records stay in CSV order even with --sort; only the index is reordered, and its numbers 1, 3,
  // 2 point into this file. A record is 2 + 8 + 2 bytes padded with blanks, plus a carriage
  // return, 13 in all.
  EXPECT_EQ(read_file(dir.file("OUT.DTA")), "MABoston  1 \rNYAlbany  2 \rmaLowell  1 \r");
  EXPECT_EQ(read_file(dir.file("OUT.HDR")).substr(0, 29), "STATE\r\n2\r\nCITY\r\n8\r\nCATEGORY#\r");
  // The three files and nothing else (no temporary file is left).
  EXPECT_EQ(files_in(dir.path()),
            (std::vector<std::string>{"OUT.DTA", "OUT.HDR", "OUT.INX", "sales.csv", "sales.def"}));

  // The trailer names the first sort field; without --sort the index is in
  // CSV order and marked unsorted.
  ASSERT_EQ(run({"--sort=CITY", "--output=" + dir.file("C"), dir.file("sales.def"), dir.file("sales.csv")}).status, 0);
  // The trailer starts at 24, after three entries of 8 bytes. Its third byte is the sort field's
  // position in the definition, counted from 0: CITY gives 1, STATE gave 0 above.
  EXPECT_EQ(read_file(dir.file("C.INX")).substr(24, 3), std::string("\\\x00\x01", 3));
  ASSERT_EQ(run({"-o", dir.file("U"), dir.file("sales.def"), dir.file("sales.csv")}).status, 0);
  EXPECT_EQ(read_file(dir.file("U.INX")).substr(0, 8), std::string("MABo1 \x01\x00", 8));
  // 0xFF takes the place of a field position when the index has no declared order.
  EXPECT_EQ(read_file(dir.file("U.INX")).substr(24, 3), std::string("\\\x00\xFF", 3));
}

TEST_F(Mkpcfile, DefaultNameIsTheDefinitionsInCapitals) {
  // With a null buffer, glibc's getcwd allocates the string itself, hence the free() below.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  Outcome r = run({"sales.def", "sales.csv"});
  // The directory is restored before the results are checked, since it is shared by all tests in
  // the process.
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(dir.file("SALES.HDR")) && exists(dir.file("SALES.INX")) && exists(dir.file("SALES.DTA")));
}

TEST_F(Mkpcfile, HelpAndVersion) {
  Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, k_mkpcfile_help);
  // Help wins over the check on file names: two stray words would otherwise be taken as the input
  // files.
  EXPECT_EQ(run({"-h", "extra", "words"}).out, k_mkpcfile_help);
  Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "mkpcfile (RONDAX) 3.0\n");
}

TEST_F(Mkpcfile, WrongCommandLinesEndWithStatus2) {
  const std::string def = dir.file("sales.def"), csv = dir.file("sales.csv");
  const std::string hint = "\nTry 'mkpcfile --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "mkpcfile: a definition file and a CSV file are needed"},
      {{def}, "mkpcfile: a definition file and a CSV file are needed"},
      {{def, csv, csv}, "mkpcfile: too many file names"},
      {{"-x", def, csv}, "mkpcfile: unknown option -x"},
      {{def, csv, "-o"}, "mkpcfile: option -o needs a value"},
      {{"--output=", def, csv}, "mkpcfile: option --output= needs a value"},
      {{"--sort", "STATE,,CITY", def, csv}, "mkpcfile: --sort: an empty field name in 'STATE,,CITY'"},
      {{"--sort", "ST", def, csv}, "mkpcfile: --sort: " + def + " has no field ST"},
  };
  // The whole of err is compared, so a second message, such as getopt's own, would fail the case.
  // The unknown sort field ST also counts as a wrong command line, though it takes reading the
  // definition to find it.
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err + hint);
  }
  // "--" ends the options, so a file may begin with '-'.
  write_file(dir.file("-x.def"), k_definition);
  EXPECT_EQ(run({"-o", dir.file("D"), "--", dir.file("-x.def"), csv}).status, 0);
}

TEST_F(Mkpcfile, WrongInputWritesNothingAndEndsWithStatus1) {
  ASSERT_EQ(run({"-o", dir.file("OLD"), dir.file("sales.def"), dir.file("sales.csv")}).status, 0);
  const std::string old_index = read_file(dir.file("OLD.INX"));
  write_file(dir.file("bad.csv"), "STATE,CITY,CATEGORY#\nMA,Boston,1\nMA,Springfield,2\n");
  Outcome r = run({"--force", "-o", dir.file("OLD"), dir.file("sales.def"), dir.file("bad.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkpcfile: " + dir.file("bad.csv") +
                       ":3: the value of CITY is 11 bytes long in code page 437, more than the field's 8\n");
  EXPECT_EQ(read_file(dir.file("OLD.INX")), old_index);

  r = run({dir.file("missing.def"), dir.file("sales.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkpcfile: cannot open " + dir.file("missing.def") + ": No such file or directory\n");

  r = run({"-o", dir.file("no/such/dir/X"), dir.file("sales.def"), dir.file("sales.csv")});
  EXPECT_EQ(r.status, 1);
  // The .HDR file is the one named because it is the first that the command tries to create.
  EXPECT_EQ(r.err, "mkpcfile: cannot create " + dir.file("no/such/dir/X") + ".HDR: No such file or directory\n");
  EXPECT_FALSE(exists(dir.file("no")));
}

// A stream whose every write fails, as standard output on a full disk.
class FailingBuffer : public std::streambuf {
 protected:
  // Returning eof tells the ostream that the character was refused, which sets an error state on
  // the stream instead of throwing.
  int overflow(int) override { return traits_type::eof(); }
  // Strings are normally written through this call; a count of 0, less than was asked for, is how
  // a stream buffer reports failure.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(Mkpcfile, HelpThatCannotBeWrittenIsAnError) {
  for (const char* word : {"--help", "--version"}) {
    FailingBuffer buffer;
    std::ostream out(&buffer);
    std::ostringstream err;
    // Calls mkpcfile_main directly, since run() always supplies string streams that accept the
    // text.
    EXPECT_EQ(mkpcfile_main({word}, out, err), 1) << word;
    // Only the 41 characters of the fixed wording are compared, leaving open what follows them.
    EXPECT_EQ(err.str().substr(0, 41), "mkpcfile: cannot write to standard output") << word;
  }
}

TEST_F(Mkpcfile, NeverReplacesAFileWithoutForce) {
  const std::string def = dir.file("sales.def"), csv = dir.file("sales.csv");
  ASSERT_EQ(run({"-o", dir.file("OUT"), def, csv}).status, 0);
  const std::string old_index = read_file(dir.file("OUT.INX"));
  write_file(dir.file("new.csv"), "CITY,STATE,CATEGORY#\nAlbany,NY,2\n");
  Outcome r = run({"-o", dir.file("OUT"), def, dir.file("new.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkpcfile: " + dir.file("OUT.HDR") + " already exists; nothing written (--force replaces it)\n");
  EXPECT_EQ(read_file(dir.file("OUT.INX")), old_index);

  // In any letter case, and for any one of the files.
  ASSERT_EQ(rename(dir.file("OUT.HDR").c_str(), dir.file("x.hdr").c_str()), 0);
  ASSERT_EQ(rename(dir.file("OUT.DTA").c_str(), dir.file("out.dta").c_str()), 0);
  r = run({"-o", dir.file("OUT"), def, dir.file("new.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkpcfile: " + dir.file("OUT.INX") + " already exists; nothing written (--force replaces it)\n");
  ASSERT_EQ(unlink(dir.file("OUT.INX").c_str()), 0);
  r = run({"-o", dir.file("OUT"), def, dir.file("new.csv")});
  EXPECT_EQ(r.err, "mkpcfile: " + dir.file("OUT.DTA") +
                       " already exists, as out.dta; nothing written (--force replaces it)\n");
  // The names .HDR and .INX were free, so this shows that all three names are checked before the
  // first file is created.
  EXPECT_FALSE(exists(dir.file("OUT.HDR")) || exists(dir.file("OUT.INX")));

  // --force replaces the file under the name it has, so that no stale twin
  // is left for the case-folding lookup to find.
  r = run({"--force", "-o", dir.file("OUT"), def, dir.file("new.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("out.dta")), "NYAlbany  2 \r");
  EXPECT_FALSE(exists(dir.file("OUT.DTA")));
  EXPECT_TRUE(exists(dir.file("OUT.HDR")) && exists(dir.file("OUT.INX")));

  // The same for a dump's two files.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  write_file("OUT.CSV", "mine");
  // The dump writes OUT.def and OUT.csv into the current directory, which is why the test moves
  // there first. It must also find the data under its present name, out.dta.
  r = run({"--dump", "OUT"});
  EXPECT_EQ(r.err, "mkpcfile: OUT.csv already exists, as OUT.CSV; nothing written (--force replaces it)\n");
  EXPECT_FALSE(exists("OUT.def"));
  r = run({"--dump", "OUT", "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Columns come out in the definition's order, STATE first, although new.csv had CITY first.
  EXPECT_EQ(read_file("OUT.CSV"), "STATE,CITY,CATEGORY#\nNY,Albany,2\n");
  EXPECT_TRUE(exists("OUT.def"));
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  // Nothing but those files is left behind (no temporary file).
  EXPECT_EQ(files_in(dir.path()),
            (std::vector<std::string>{"OUT.CSV", "OUT.HDR", "OUT.INX", "OUT.def", "new.csv", "out.dta",
                                      "sales.csv", "sales.def", "x.hdr"}));
}

TEST_F(Mkpcfile, ReadsUtf8InTheChosenCodePage) {
  const std::string def = dir.file("sales.def");
  // The literal is split after \xBF because the C of CITY would otherwise be read as another hex
  // digit. The byte order mark, the CRLF line ends and the closing \x1A must leave no trace in the
  // data.
  write_file(dir.file("utf8.csv"), "\xEF\xBB\xBF" "CITY,STATE,CATEGORY#\r\nZ\xC3\xBCrich,CH,1\r\n\x1A");
  unsetenv("RONDAX_CODEPAGE");
  ASSERT_EQ(run({"-o", dir.file("A"), def, dir.file("utf8.csv")}).status, 0);
  EXPECT_EQ(read_file(dir.file("A.DTA")), "CHZ\x81rich  1 \r");
  // --codepage, else RONDAX_CODEPAGE (set and not empty), else 437.
  setenv("RONDAX_CODEPAGE", "850", 1);
  write_file(dir.file("o.csv"), "CITY,STATE,CATEGORY#\n\xC3\xB8,DK,1\n");  // o slash
  EXPECT_EQ(run({"-o", dir.file("B"), def, dir.file("o.csv")}).status, 0);
  // The letter is two bytes in UTF-8 but one in code page 850, so seven blanks fill the field to
  // 8.
  EXPECT_EQ(read_file(dir.file("B.DTA")), "DK\x9B       1 \r");
  Outcome r = run({"--codepage=437", "-o", dir.file("C"), def, dir.file("o.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkpcfile: " + dir.file("o.csv") +
                       ":2: the character \xC3\xB8 (U+00F8) is not in code page 437\n");
  setenv("RONDAX_CODEPAGE", "", 1);
  EXPECT_EQ(run({"-o", dir.file("C"), def, dir.file("o.csv")}).err, r.err);
  // "0850" is refused although its number is 850: the name has to match as written.
  setenv("RONDAX_CODEPAGE", "0850", 1);
  r = run({"-o", dir.file("D"), def, dir.file("o.csv")});
  // A bad code page from the environment ends with 1 and no hint, while the same mistake in
  // --codepage below is a wrong command line and ends with 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkpcfile: RONDAX_CODEPAGE: unknown code page '0850' (one of 437, 850, 852, "
                   "860, 861, 863, 865, 866)\n");
  // The later runs without --codepage rely on the default, 437, which their messages name.
  unsetenv("RONDAX_CODEPAGE");
  r = run({"--codepage=1252", "-o", dir.file("D"), def, dir.file("o.csv")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "mkpcfile: --codepage: unknown code page '1252' (one of 437, 850, 852, 860, "
                   "861, 863, 865, 866)\nTry 'mkpcfile --help' for more information.\n");
  EXPECT_FALSE(exists(dir.file("C.HDR")) || exists(dir.file("D.HDR")));

  // Lengths count the code page's bytes: 8 letters fit CITY, one of them
  // two bytes long in UTF-8.
  write_file(dir.file("long.csv"), "CITY,STATE,CATEGORY#\nZ\xC3\xBCrichXY,CH,1\nZ\xC3\xBCrichXYZ,CH,1\n");
  r = run({"-o", dir.file("E"), def, dir.file("long.csv")});
  EXPECT_EQ(r.err, "mkpcfile: " + dir.file("long.csv") +
                       ":3: the value of CITY is 9 bytes long in code page 437, more than the field's 8\n");
  r = run({"--raw", "-o", dir.file("E"), def, dir.file("long.csv")});
  EXPECT_EQ(r.err, "mkpcfile: " + dir.file("long.csv") +
                       ":2: the value of CITY is 9 bytes long, more than the field's 8\n");
  // --raw stores the bytes as they are.
  write_file(dir.file("raw.csv"), "CITY,STATE,CATEGORY#\nZ\x81rich,CH,1\n");
  ASSERT_EQ(run({"--raw", "-o", dir.file("F"), def, dir.file("raw.csv")}).status, 0);
  // Byte 0x81 is what the UTF-8 letter became in file A, so both ways must give the same data.
  EXPECT_EQ(read_file(dir.file("F.DTA")), read_file(dir.file("A.DTA")));
}

TEST_F(Mkpcfile, SortedKeepsTheCsvOrderAndNamesTheField) {
  // SORTED only declares an order. The cities here are not in order, yet the entries stay 1, 2, 3
  // and the trailer names CITY, position 1.
  write_file(dir.file("s.def"), std::string(k_definition) + "SORTED city\n");
  ASSERT_EQ(run({"-o", dir.file("S"), dir.file("s.def"), dir.file("sales.csv")}).status, 0);
  EXPECT_EQ(read_file(dir.file("S.INX")),
            std::string("MABo1 \x01\x00NYAl2 \x02\x00maLo1 \x03\x00\\\x00\x01\x00\x00\x00\x00\x00", 32));
  // --sort replaces it.
  ASSERT_EQ(run({"-sSTATE", "-o", dir.file("T"), dir.file("s.def"), dir.file("sales.csv")}).status, 0);
  EXPECT_EQ(read_file(dir.file("T.INX")).substr(24, 3), std::string("\\\x00\x00", 3));
}

}  // namespace

}  // namespace mkpcfile
