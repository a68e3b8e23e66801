// Report output (collecting, buffered, written through, failing), code page
// 437 on a UTF-8 terminal, and the ending signals.

#include "platform/output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fake_console.h"
#include "platform/code_page.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/signals.h"

namespace {

std::string drain(int fd) {
  std::string out;
  char buf[4096];
  struct pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(Cp437, HighBytesAsUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xB3", "\xE2\x94\x82"},  // vertical line
      {"\x80", "\xC3\x87"},      // C cedilla
      {"\xE1", "\xC3\x9F"},      // sharp s
      {"\xFF", "\xC2\xA0"},      // no-break space
      {"a\xC4z", "a\xE2\x94\x80z"},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    append_cp437_as_utf8(out, c.in);
    EXPECT_EQ(out, "<" + c.out) << c.in;
  }
}

TEST(Output, Collects) {
  Output out;
  out.write("ab");
  out.put('c');
  out.blanks(3);
  out.blanks(-2);
  out.repeat('=', 4);
  out.repeat('=', 0);
  out.printf("|%5d|%s", 42, std::string(300, 'x').c_str());
  out.flush();
  EXPECT_EQ(out.text(), "abc   ====|   42|" + std::string(300, 'x'));
}

TEST(Output, BufferedUntilFlushedToAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    Output out(fds[1], false, false);
    out.write("report \xB3");
    EXPECT_EQ(drain(fds[0]), "");
    out.flush();
    EXPECT_EQ(drain(fds[0]), "report \xB3");  // byte for byte off a terminal
  }
  {
    Output out(fds[1], true, true);  // a UTF-8 terminal
    out.write("\xB3");
    EXPECT_EQ(drain(fds[0]), "\xE2\x94\x82");
  }
  close(fds[0]);
  close(fds[1]);
}

// The glyphs of another code page, buffered to a pipe (a report asked for in
// UTF-8), and back to the bytes as they are; form feeds and line ends pass.
TEST(Output, GlyphsOfTheChosenCodePage) {
  const std::optional<CodePage> cp866 = CodePage::open(866);
  if (!cp866) GTEST_SKIP() << "iconv has no CP866";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    Output out(fds[1], false, false);
    out.set_glyphs(&*cp866);
    out.write("\x80\xB3\f\n");
    out.blanks(2);
    out.flush();
    EXPECT_EQ(drain(fds[0]), "\xD0\x90\xE2\x94\x82\f\n  ");  // Cyrillic A, vertical line
    out.set_glyphs(nullptr);
    out.write("\x80");
    out.flush();
    EXPECT_EQ(drain(fds[0]), "\x80");
  }
  close(fds[0]);
  close(fds[1]);
}

// Writes, runs of blanks and of other characters longer than the buffer
// reach a file whole and in order.
TEST(Output, LongWritesAndRunsToAFile) {
  char path[] = "/tmp/rondax-output-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  std::string expected;
  {
    Output out(fd, false, false);
    std::string text;
    for (int i = 0; i < 200000; ++i) text += static_cast<char>('a' + i % 26);
    for (long n : {0L, 1L, 127L, 128L, 129L, 70000L}) {
      out.blanks(n);
      out.repeat('=', n);
      out.put('|');
      expected += std::string(static_cast<size_t>(n), ' ');
      expected += std::string(static_cast<size_t>(n), '=') + "|";
    }
    out.write(text);
    out.write("");
    expected += text;
    out.flush();
  }
  std::string got(expected.size() + 1, '\0');
  ASSERT_EQ(pread(fd, got.data(), got.size(), 0), static_cast<ssize_t>(expected.size()));
  got.resize(expected.size());
  EXPECT_TRUE(got == expected);
  close(fd);
}

TEST(Output, WriteErrorEndsTheRun) {
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  FakeConsole fake;
  Output out(fd, false, false);
  out.write("lost");
  int status = -1;
  try {
    out.flush();
  } catch (const ExitRequest& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fake.text(), "Error writing report: No space left on device\n");
  out.flush();  // nothing left to fail on
  close(fd);
}

// The signal flag cannot be cleared, so these run in a child process. The
// child exits 0 when what it saw was right.
int break_then_write(int sig) {
  int fds[2];
  if (pipe(fds) != 0) return 2;
  install_signal_handlers();
  Output out(fds[1], false, false);
  out.write("before ");
  raise(sig);
  if (!signal_pending()) return 3;
  try {
    out.write("after");
    return 4;
  } catch (const ExitRequest& e) {
    if (e.status != 1) return 5;
  }
  // What the report held before the signal is still written, as main writes it.
  out.flush_after_signal();
  return drain(fds[0]) == "before " ? 0 : 6;
}

TEST(SignalsDeathTest, BreakWritesItsMessageAndKeepsTheReport) {
  EXPECT_EXIT(exit(break_then_write(SIGINT)), testing::ExitedWithCode(0),
              "^Control-Break hit\\.  Aborting Program \\.\\.\\.\n$");
}

TEST(SignalsDeathTest, TermAndHangUpWriteNothing) {
  EXPECT_EXIT(exit(break_then_write(SIGTERM)), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(exit(break_then_write(SIGHUP)), testing::ExitedWithCode(0), "^$");
}

}  // namespace
