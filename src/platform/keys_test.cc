// Key decoding: terminal sequences and bytes in, DOS console key bytes out.

#include "platform/keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Hands out its bytes, then nothing (as a timeout or the end of input).
class ListSource : public ByteSource {
 public:
  explicit ListSource(std::string bytes) : bytes_(std::move(bytes)) {}
  // The timeout is ignored, so a lone Escape is decided at once without a wait. Past the end, each
  // further call gives -1 again.
  int read_byte(int) override {
    ++reads;
    if (pos_ >= bytes_.size()) return -1;
    // Without the cast a byte such as 0xE9 could turn negative where char is signed, and KeyReader
    // would take it for nothing to read.
    return static_cast<unsigned char>(bytes_[pos_++]);
  }
  // Counts calls, including those that return -1.
  int reads = 0;

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// One reader serves all the calls, since the second byte of an extended key and a byte read too
// far are kept in it between calls.
std::vector<int> decode_all(const std::string& input, size_t keys) {
  ListSource source(input);
  KeyReader reader;
  std::vector<int> out;
  for (size_t i = 0; i < keys; ++i) out.push_back(reader.next(source));
  return out;
}

struct KeyCase {
  const char* label;
  std::string input;
  std::vector<int> bytes;  // then 13: nothing is left behind
};

TEST(KeyReader, DecodesSequencesAndBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the typed NUL, which a plain literal would lose as its terminator. Literals
  // such as "\x1b" "a" are split because the hex escape would otherwise take in the letter. In
  // "UTF-8 cut by a plain byte", 0xC3 expects one continuation byte; 'x' is not one, so it waits
  // in lookahead_ and becomes the next key.
  const KeyCase cases[] = {
      {"plain letters", "ab", {'a', 'b'}},
      {"Enter", "\r", {13}},
      {"Control-C", "\x03", {3}},
      {"typed NUL", "\0"s, {0, 0}},
      {"nothing to read", "", {}},
      {"F1 SS3", "\x1bOP", {0, 59}},
      {"F4 SS3", "\x1bOS", {0, 62}},
      {"F1 vt220", "\x1b[11~", {0, 59}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F6", "\x1b[17~", {0, 64}},
      {"F10", "\x1b[21~", {0, 68}},
      {"F11", "\x1b[23~", {0, 133}},
      {"F12", "\x1b[24~", {0, 134}},
      {"F1 Linux console", "\x1b[[A", {0, 59}},
      {"F5 Linux console", "\x1b[[E", {0, 63}},
      {"F1 CSI", "\x1b[P", {0, 59}},
      {"Up", "\x1b[A", {0, 72}},
      {"Down", "\x1b[B", {0, 80}},
      {"Right", "\x1b[C", {0, 77}},
      {"Left", "\x1b[D", {0, 75}},
      {"Up application mode", "\x1bOA", {0, 72}},
      {"Home", "\x1b[H", {0, 71}},
      {"End", "\x1b[F", {0, 79}},
      {"Home SS3", "\x1bOH", {0, 71}},
      {"Home vt220", "\x1b[1~", {0, 71}},
      {"End vt220", "\x1b[4~", {0, 79}},
      {"Home rxvt", "\x1b[7~", {0, 71}},
      {"End rxvt", "\x1b[8~", {0, 79}},
      {"Ins", "\x1b[2~", {0, 82}},
      {"Del", "\x1b[3~", {0, 83}},
      {"PgUp", "\x1b[5~", {0, 73}},
      {"PgDn", "\x1b[6~", {0, 81}},
      {"Control-Up, unknown", "\x1b[1;5A", {0, 0}},
      {"Shift-F5, unknown", "\x1b[15;2~", {0, 0}},
      {"unknown tilde code", "\x1b[99~", {0, 0}},
      {"Shift-Tab, unknown", "\x1b[Z", {0, 0}},
      {"CSI cut short", "\x1b[1", {0, 0}},
      {"lone Escape", "\x1b", {27}},
      {"Escape with a letter (Alt)", "\x1b" "a", {0, 0}},
      {"Alt with a UTF-8 character", "\x1b\xc3\xa9", {0, 0}},
      {"two sequences back to back", "\x1b[A\x1bOQ", {0, 72, 0, 60}},
      {"UTF-8 two bytes", "\xc3\xa9", {0xC3}},
      {"UTF-8 three bytes", "\xe2\x94\x82" "x", {0xE2, 'x'}},
      {"UTF-8 four bytes", "\xf0\x9f\x98\x80", {0xF0}},
      {"UTF-8 cut by a plain byte", "\xc3" "x", {0xC3, 'x'}},
      {"lone high byte", "\xe9", {0xE9}},
      {"continuation byte alone", "\x82", {0x82}},
  };
  for (const KeyCase& c : cases) {
    std::vector<int> expected = c.bytes;
    // A byte left over from a sequence would show up here in place of the 13. The two sequences
    // back to back thus give 0, 72, 0, 60, 13.
    expected.push_back(13);
    EXPECT_EQ(decode_all(c.input, expected.size()), expected) << c.label;
  }
}

TEST(KeyReader, SecondByteOfExtendedKeyReadsNothing) {
  ListSource source("\x1b[A");
  KeyReader reader;
  EXPECT_EQ(reader.next(source), 0);
  EXPECT_TRUE(reader.pending());
  // Three reads by now: ESC, '[' and 'A'. The scan code 72 was worked out during the first next().
  int reads = source.reads;
  EXPECT_EQ(reader.next(source), 72);
  EXPECT_EQ(source.reads, reads);
  EXPECT_FALSE(reader.pending());
}

TEST(KeyReader, ThroughAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FdByteSource source(fds[0]);
  KeyReader reader;

  // Escape with nothing after it: the wait for more ends after the timeout.
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  auto start = std::chrono::steady_clock::now();
  // The write end is still open, so this -1 comes from the timeout and not from the end of input.
  EXPECT_EQ(reader.next(source), 27);
  auto waited = std::chrono::steady_clock::now() - start;
  // Allows 5 ms for timer rounding, so at least 45 ms must pass; the upper bound is wide to suit a
  // busy machine.
  EXPECT_GE(waited, std::chrono::milliseconds(k_escape_timeout_ms - 5));
  EXPECT_LT(waited, std::chrono::seconds(2));

  // The sequence ends at '~', so 'q' must stay unread in the pipe until the third call.
  ASSERT_EQ(write(fds[1], "\x1b[24~q", 6), 6);
  EXPECT_EQ(reader.next(source), 0);
  EXPECT_EQ(reader.next(source), 134);
  EXPECT_EQ(reader.next(source), 'q');

  // The first byte of a key is waited for without limit, so the next call would hang if the write
  // end stayed open.
  close(fds[1]);
  EXPECT_EQ(reader.next(source), 13);  // end of input: Enter
  close(fds[0]);
}

}  // namespace
