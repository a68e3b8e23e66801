// The bash completion script in a real interactive bash on the terminal:
// lines are typed with Tab where a word should be completed, and a shell
// function in place of rondax prints the words the line ended up with.

#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

const char k_script[] = RONDAX_SOURCE_DIR "/share/bash-completion/completions/rondax";

struct Completed {
  const char* label;
  const char* typed;   // after "rondax "
  const char* words;   // as the function prints them
};

TEST(BashCompletion, CompletesWordsOfTheCommandLine) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
  TempDir dir;
  FixtureDatabase sales;
  sales.name = "SALES";
  sales.fields = {{"NAME", 10}, {"CITY", 12}, {"CUSTNO", 6}, {"AMOUNT", 8}};
  write_database(dir.path(), sales);
  FixtureDatabase customer;
  customer.name = "CUSTOMER";
  customer.fields = {{"CUSTNO", 6}, {"PHONE", 12}};
  write_database(dir.path(), customer);
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
  write_file(dir.file("sub/other.hdr"), "KEY\r\n4\r\n");
  write_file(dir.file("across.arg"), "/D\r\n");

  RunOptions o = e2e::in_dir(dir, {"--norc", "--noprofile", "-i"});
  o.program = "/bin/bash";
  o.input_from = InputFrom::terminal;
  o.output_to = OutputTo::terminal;
  o.env = {"TERM=dumb", "PS1=$ ", "HOME=" + dir.path(), "HISTFILE=/dev/null", "INPUTRC=/dev/null"};
  PtyRun bash(o);
  ASSERT_TRUE(bash.wait_for("$ ")) << visible(bash.screen());
  bash.type(std::string("source ") + k_script + "; rondax() { printf '<%s>' \"$@\"; echo; }\r");
  ASSERT_TRUE(bash.wait_for("$ ")) << visible(bash.screen());

  const Completed cases[] = {
      {"database", "sa\t", "<SALES>"},
      {"database in a directory, any case", "sub/ot\t", "<sub/other>"},
      {"field", "SALES ci\t", "<SALES><CITY>"},
      {"field of a database word with its ending", "sales.hdr cu\t", "<sales.hdr><CUSTNO>"},
      {"option", "SALES na\t/d\t", "<SALES><NAME></D>"},
      {"related database and its field", "SALES CUSTNO @cu\t@ph\t",
       "<SALES><CUSTNO><@CUSTOMER><@PHONE>"},
      {"argument file", "SALES '!ac\t", "<SALES><!across.arg>"},
      {"long options", "--cs\tSALES --sum=am\t", "<--csv><SALES><--sum=AMOUNT>"},
  };
  for (const Completed& c : cases) {
    SCOPED_TRACE(c.label);
    bash.type(std::string("rondax ") + c.typed + "\r");
    ASSERT_TRUE(bash.wait_for(std::string("\n") + c.words + "\n")) << visible(bash.screen());
    ASSERT_TRUE(bash.wait_for("$ ")) << visible(bash.screen());
  }
  bash.type("exit\r");
  EXPECT_EQ(bash.wait_exit(), ExitStatus::code(0));
}

}  // namespace
