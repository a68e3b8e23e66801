#pragma once

// Keys read from a terminal, turned into the bytes the DOS console gave: an
// ordinary key is its byte; an extended key (function and cursor keys) is the
// byte 0 followed by its PC scan code. Terminals send those keys as escape
// sequences, which are read whole so that no stray byte is left for the
// shell; a sequence with no scan code of ours is 0 followed by 0, as is a
// typed NUL. A lone Escape (nothing follows within k_escape_timeout_ms) is 27.
// A multi-byte UTF-8 character is read whole and its first byte is the key.
// When nothing can be read (end of input, an error) the key is 13, Enter.
//
// The decoding reads from a ByteSource, so tests can drive it from a pipe or
// a list of bytes.

#include <string_view>

constexpr int k_escape_timeout_ms = 50;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0-255), or -1 when none arrived within `timeout_ms`
  // (a negative timeout waits as long as it takes), at the end of the input
  // or on an error.
  virtual int read_byte(int timeout_ms) = 0;
};

// Reads a descriptor byte by byte, waiting with poll(). A read interrupted by
// a signal calls check_signals() and goes on.
class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}
  int read_byte(int timeout_ms) override;

 private:
  int fd_;
};

class KeyReader {
 public:
  // The next byte of the key stream.
  unsigned char next(ByteSource& source);
  // True when next() hands out a byte already decoded (the second byte of an
  // extended key) and so reads nothing from its source.
  bool pending() const { return second_ >= 0; }

 private:
  int escape_scan_code(ByteSource& source, int first);
  void finish_utf8(ByteSource& source, int lead);

  int second_ = -1;     // second byte of an extended key, still to give
  int lookahead_ = -1;  // a byte read past the end of a key, the start of the next
};

// The PC scan code of a terminal sequence that follows ESC: `intro` is '['
// (CSI) or 'O' (SS3), `params` the parameter bytes and `final` the last
// byte. 0 when the key has no scan code of ours.
int scan_code_of_sequence(char intro, std::string_view params, char final);
