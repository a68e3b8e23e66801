#pragma once

// Output: the one way report text leaves the program. A large buffer over a
// descriptor (standard output), written through when that is a terminal and
// fully buffered otherwise. Bytes 128-255 are shown as their code page 437
// glyphs only when the descriptor is a terminal with a UTF-8 locale. A failed
// write ends the run with "Error writing report" and the system's text.
//
// For tests an Output can collect everything into a string instead.

#include <cstddef>
#include <string>
#include <string_view>

class Output {
 public:
  // Writes to `fd`. `write_through`: every write reaches the descriptor at
  // once (the terminal case). `utf8_terminal`: translate code page 437 to UTF-8.
  Output(int fd, bool write_through, bool utf8_terminal);

  // Collects into a string (see text()); nothing is written anywhere.
  Output();

  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view text);
  void put(char c);
  // Writes `n` blanks; nothing when n <= 0.
  void blanks(long n);
  // Writes `n` copies of `c`; nothing when n <= 0.
  void repeat(char c, long n);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Writes out everything buffered. A failure ends the run (see above).
  void flush();
  // Writes out what is buffered, ignoring failures and signals (never
  // throws); for the paths that are already ending the run.
  void flush_quietly();

  // What a collecting Output has received (flushed or not).
  const std::string& text() const { return collected_; }
  void clear_text() { collected_.clear(); }

 private:
  void append(const char* data, size_t size);
  bool write_buffer(bool act_on_signals);

  int fd_ = -1;
  bool collect_ = false;
  bool write_through_ = false;
  bool utf8_ = false;
  std::string buffer_;
  std::string collected_;
};
