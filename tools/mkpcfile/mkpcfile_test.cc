// The mkpcfile command: files written (or none on failure), messages and exit
// statuses of wrong command lines and wrong input.

#include "mkpcfile.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"

namespace mkpcfile {
namespace {

const char k_definition[] =
    "FIELD STATE 2\n"
    "FIELD CITY 8\n"
    "FIELD CATEGORY# 2\n"
    "CATEGORY 1 Hardware\n";
const char k_records[] =
    "CITY,STATE,CATEGORY#\n"
    "Boston,MA,1\n"
    "Albany,NY,2\n"
    "Lowell,ma,1\n";

struct Outcome {
  int status = 0;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome r;
  r.status = mkpcfile_main(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class Mkpcfile : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir.file("sales.def"), k_definition);
    write_file(dir.file("sales.csv"), k_records);
  }
  TempDir dir;
};

TEST_F(Mkpcfile, WritesTheThreeFilesSorted) {
  Outcome r = run({"--sort", "state,CITY", "-o", dir.file("OUT"), dir.file("sales.def"), dir.file("sales.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir.file("OUT.INX")),
            std::string("MABo1 \x01\x00"
                        "maLo1 \x03\x00"
                        "NYAl2 \x02\x00"
                        "\\\x00\x00\x00\x00\x00\x00\x00",
                        32));
  EXPECT_EQ(read_file(dir.file("OUT.DTA")), "MABoston  1 \rNYAlbany  2 \rmaLowell  1 \r");
  EXPECT_EQ(read_file(dir.file("OUT.HDR")).substr(0, 29), "STATE\r\n2\r\nCITY\r\n8\r\nCATEGORY#\r");
  for (const char* ext : {".HDR.tmp", ".INX.tmp", ".DTA.tmp"}) EXPECT_FALSE(exists(dir.file("OUT") + ext));

  // The trailer names the first sort field; without --sort the index is in
  // CSV order and marked unsorted.
  ASSERT_EQ(run({"--sort=CITY", "--output=" + dir.file("C"), dir.file("sales.def"), dir.file("sales.csv")}).status, 0);
  EXPECT_EQ(read_file(dir.file("C.INX")).substr(24, 3), std::string("\\\x00\x01", 3));
  ASSERT_EQ(run({"-o", dir.file("U"), dir.file("sales.def"), dir.file("sales.csv")}).status, 0);
  EXPECT_EQ(read_file(dir.file("U.INX")).substr(0, 8), std::string("MABo1 \x01\x00", 8));
  EXPECT_EQ(read_file(dir.file("U.INX")).substr(24, 3), std::string("\\\x00\xFF", 3));
}

TEST_F(Mkpcfile, DefaultNameIsTheDefinitionsInCapitals) {
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  Outcome r = run({"sales.def", "sales.csv"});
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(dir.file("SALES.HDR")) && exists(dir.file("SALES.INX")) && exists(dir.file("SALES.DTA")));
}

TEST_F(Mkpcfile, HelpAndVersion) {
  Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, k_mkpcfile_help);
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
  EXPECT_EQ(r.err, "mkpcfile: cannot create " + dir.file("no/such/dir/X") + ".HDR: No such file or directory\n");
  EXPECT_FALSE(exists(dir.file("no")));
}

}  // namespace

}  // namespace mkpcfile
