// A definition that declares a field of about a gigabyte over a data file of
// a thousand bytes: the run takes memory for what the files hold, not for
// what the definition declares, however often the field is named.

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

}  // namespace
