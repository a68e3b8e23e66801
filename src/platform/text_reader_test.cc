// Text-mode line reading: line ends, Control-Z, NUL, long lines, errors.

#include "platform/text_reader.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Byte strings go to a temporary file, come back through TextReader, and are compared as lines
// paired with whether their line end was present. read_all makes that round trip for the table of
// short inputs and for the very long line; equality and printing on the pair let gtest compare the
// lists and show a mismatch. The last two tests build their own reader, since they need a
// descriptor that fails (a directory) or blocks (a pipe).
struct Line {
  std::string text;
  bool newline;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << '"' << l.text << '"' << (l.newline ? " NL" : " cut");
}

std::vector<Line> read_all(const std::string& bytes) {
  TempDir dir;
  std::string path = dir.file("in.txt");
  write_file(path, bytes);
  TextReader reader(open(path.c_str(), O_RDONLY), true);
  std::vector<Line> lines;
  std::string line;
  bool newline = false;
  TextReader::Status status;
  // The status outlives the loop so that the check after it can tell the end from a read error,
  // which would also stop the loop and leave a shorter list.
  while ((status = reader.read_line(line, &newline)) == TextReader::Status::line) {
    lines.push_back({line, newline});
  }
  EXPECT_EQ(status, TextReader::Status::end);
  EXPECT_EQ(reader.read_line(line), TextReader::Status::end) << "end stays the end";
  return lines;
}

TEST(TextReader, Lines) {
  using namespace std::string_literals;
  struct Case {
    const char* label;
    std::string input;
    std::vector<Line> lines;
  };
  // With 65,535 letters the CR is byte 65,536 and the LF the first byte after that 64 KiB
  // boundary.
  const std::string chunk(65535, 'a');
  // Inputs holding a NUL carry the s suffix, as a plain literal would be cut at the NUL when made
  // into a string. "\x1a" "c" is split because c would otherwise be read as a further hex digit.
  const Case cases[] = {
      {"empty input", "", {}},
      {"CR LF", "one\r\ntwo\r\n", {{"one", true}, {"two", true}}},
      {"LF only", "one\ntwo\n", {{"one", true}, {"two", true}}},
      {"CR inside a line is dropped", "a\rb\r\r\n", {{"ab", true}}},
      {"a lone CR is no line", "\r", {}},
      {"empty lines", "\n\r\n", {{"", true}, {"", true}}},
      {"last line without line end", "one\ntwo", {{"one", true}, {"two", false}}},
      {"Control-Z in the middle", "one\ntw\x1ao\nthree\n", {{"one", true}, {"tw", false}}},
      {"Control-Z at a line start", "one\n\x1atwo\n", {{"one", true}}},
      {"NUL ends the text of its line", "ab\0cd\r\nef\n"s, {{"ab", true}, {"ef", true}}},
      {"NUL alone", "\0"s, {{"", false}}},
      {"Control-Z after a NUL still ends", "a\0b\x1a" "c\n"s, {{"a", false}}},
      {"CR LF across the read chunks", chunk + "\r\nb", {{chunk, true}, {"b", false}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.input), c.lines) << c.label;
  }
}

TEST(TextReader, VeryLongLineIsReadWhole) {
  std::string long_line;
  for (int i = 0; i < 100000; ++i) long_line += static_cast<char>('a' + i % 26);
  std::vector<Line> lines = read_all(long_line + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text.size(), 100000u);
  EXPECT_EQ(lines[0].text, long_line);
  EXPECT_EQ(lines[1].text, "next");
}

TEST(TextReader, ReadErrorIsNotTheEnd) {
  TempDir dir;
  TextReader reader(open(dir.path().c_str(), O_RDONLY), true);
  // The old text shows that a failed read also empties the line.
  std::string line = "old";
  EXPECT_EQ(reader.read_line(line), TextReader::Status::error);
  EXPECT_EQ(reader.error(), EISDIR);
  EXPECT_EQ(line, "");
  EXPECT_EQ(reader.read_line(line), TextReader::Status::error) << "the error stays";
}

// A handler is needed even though it does nothing: SIGUSR1 would end the process by default, and
// an ignored signal would not interrupt the read.
void ignore_signal(int) {}

TEST(TextReader, InterruptedReadIsRetried) {
  struct sigaction action = {}, old = {};
  action.sa_handler = ignore_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the read returns EINTR
  sigaction(SIGUSR1, &action, &old);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pthread_t reader_thread = pthread_self();
  std::thread writer([&] {
    // The pause gives the main thread time to block in read before the signal reaches it; the
    // second one keeps the pipe empty until the read has been retried.
    usleep(100 * 1000);
    pthread_kill(reader_thread, SIGUSR1);
    usleep(100 * 1000);
    ssize_t n = write(fds[1], "typed\n", 6);
    (void)n;
    // The reader sees the end of the input once this write end is closed.
    close(fds[1]);
  });
  TextReader reader(fds[0], true);
  std::string line;
  EXPECT_EQ(reader.read_line(line), TextReader::Status::line);
  EXPECT_EQ(line, "typed");
  EXPECT_EQ(reader.read_line(line), TextReader::Status::end);
  // Joining first makes sure the signal has been sent before the old action, possibly the fatal
  // default, comes back.
  writer.join();
  sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
