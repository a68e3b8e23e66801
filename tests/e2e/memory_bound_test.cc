// A definition that declares a field of about a gigabyte over a data file of
// a thousand bytes: the run takes memory for what the files hold, not for
// what the definition declares, however often the field is named, in the
// primary database and in the related one.

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

struct Naming {
  const char* label;
  std::vector<std::string> words;
  friend void PrintTo(const Naming& c, std::ostream* os) { *os << c.label; }
};

class HugeField : public testing::TestWithParam<Naming> {};

TEST_P(HugeField, TakesMemoryForWhatTheFilesHold) {
  TempDir dir;
  // One field of 2^30 - 2 bytes: records of 2^30 - 1 bytes, the largest a
  // buffer may have.
  write_file(dir.file("R3.HDR"), "F\r\n1073741822\r\n");
  const std::string data(1000, 'x');
  write_file(dir.file("R3.DTA"), data);
  write_file(dir.file("R3.INX"), std::string("x \x01\x00\\\xff\x00\x00", 8));
  std::vector<std::string> args = {"R3"};
  args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
  PtyRun run(e2e::in_dir(dir, args));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  // The one record is read short: its value is the file's thousand bytes.
  EXPECT_NE(run.output().find(data), std::string::npos);
  // Gigabytes for each naming of the field before; a few MiB of the
  // program's own now (the sanitizers' memory comes on top).
  EXPECT_LT(run.peak_memory_kib(), 96 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Namings, HugeField,
                         testing::Values(Naming{"Once", {"F"}}, Naming{"Twice", {"F", "F"}},
                                         Naming{"ThreeTimes", {"F", "F", "F"}},
                                         Naming{"PrimaryKey", {"/1", "F", "F"}}),
                         [](const auto& p) { return std::string(p.param.label); });

// The related database with a field of about a gigabyte over a data file
// of a hundred bytes, which holds Adams's record in part. The STATE field
// after the big one lies past the file's end: it shows nothing while no
// lookup has missed, then the question marks that the miss left in the
// record buffer, also under a record found later (its short read leaves
// them), as the whole buffer would.
TEST(HugeRelatedField, TakesMemoryForWhatTheFilesHold) {
  TempDir dir;
  write_database(dir.path(), [] {
    FixtureDatabase db = e2e::sales_database();
    db.records = {{"Adams", "Boston", "A1"}, {"Baker", "Chicago", "B2"}, {"Adams", "Salem", "A3"}};
    return db;
  }());
  write_file(dir.file("REL.HDR"), "NAME\r\n10\r\nBIG\r\n1073741800\r\nSTATE\r\n2\r\n");
  write_file(dir.file("REL.DTA"), "Adams     " + std::string(90, 'x'));
  write_file(dir.file("REL.INX"), std::string("Adxxxx\x01\x00\\\xff    \x00\x00", 16));
  PtyRun run(e2e::in_dir(dir, {"SALES", "/1", "NAME", "CODE", "@REL", "@STATE", "@NAME"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0)) << visible(run.screen());
  const auto heading = [](const std::string& name, const std::string& related,
                          const std::string& code) {
    return std::string(20, ' ') + "Report for database SALES, NAME = " + name + "\n\n" + related +
           "\n\n1 record  has  CODE=" + code + "   \n" + std::string(30, '-') +
           "\n1 record  has  NAME=" + name + "     \n\n";
  };
  EXPECT_EQ(visible(run.output()),
            visible(heading("Adams", "Adams     ", "A1") + "\f" +
                    heading("Baker", std::string(12, '?'), "B2") + "\f" +
                    heading("Adams", "??Adams     ", "A3") + std::string(55, '=') +
                    "\n\nThere are a total of 3 matching records in the database\n\f"));
  EXPECT_LT(run.peak_memory_kib(), 96 * 1024);
}

}  // namespace
