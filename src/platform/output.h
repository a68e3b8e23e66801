#pragma once

// Output: the one way report text leaves the program. A large buffer over a
// descriptor (standard output), written through when that is a terminal and
// fully buffered otherwise. Bytes 128-255 can be written as the UTF-8 text of
// their glyphs in a code page (a UTF-8 terminal, or a report asked for in
// UTF-8); otherwise they are written as they are. A failed write ends the run
// with "Error writing report" and the system's text.
//
// For tests an Output can collect everything into a string instead.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/signals.h"

class CodePage;

class Output {
 public:
  // Writes to `fd`. `write_through`: every write reaches the descriptor at
  // once (the terminal case). `utf8_terminal`: write the glyphs of code page
  // 437 (see set_glyphs).
  Output(int fd, bool write_through, bool utf8_terminal);

  // Collects into a string (see text()); nothing is written anywhere.
  Output();

  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view text) { append(text.data(), text.size()); }
  void put(char c) { append(&c, 1); }
  // Writes `n` blanks; nothing when n <= 0.
  void blanks(long n) {
    if (n > 0) write_blanks(n);
  }
  // Writes `n` copies of `c`; nothing when n <= 0.
  void repeat(char c, long n);

  // Room for `n` bytes right in the buffer of a plain, buffered Output (or
  // of a collecting one), for a text laid out in place: fill them, then
  // commit the bytes written (at most `n`; none when the text is given up).
  // Null when the bytes must go through write() (a terminal, a translation,
  // a buffer without the room). An ending signal is acted on here, as at
  // every write.
  char* room(size_t n) {
    if (!buffered_ || n > k_buffer_size - used_) return collect_ ? collected_room(n) : nullptr;
    check_signals();
    return buffer_.get() + used_;
  }
  void commit(size_t n) {
    if (collect_) {
      collected_.append(room_.data(), n);
      return;
    }
    used_ += n;
  }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // From now on bytes 128-255 are written as the UTF-8 text of their glyphs
  // in `page`; null: as they are. Bytes below 128 are always written as
  // they are.
  void set_glyphs(const CodePage* page);

  // Writes out everything buffered. A failure ends the run (see above).
  void flush();
  // After an ending signal: writes what the descriptor takes without
  // waiting and drops the rest; never ends the run.
  void flush_after_signal();

  // What a collecting Output has received (flushed or not).
  const std::string& text() const { return collected_; }
  void clear_text() { collected_.clear(); }

 private:
  static constexpr size_t k_buffer_size = 1 << 16;

  // The common case inline: bytes that fit the buffer of a plain, buffered
  // Output. An ending signal is acted on at every write.
  void append(const char* data, size_t size) {
    if (buffered_ && size <= k_buffer_size - used_) {
      check_signals();
      memcpy(buffer_.get() + used_, data, size);
      used_ += size;
      return;
    }
    append_slowly(data, size);
  }
  void append_slowly(const char* data, size_t size);
  char* collected_room(size_t n) {
    room_.resize(n);
    return room_.data();
  }
  void write_blanks(long n);
  bool write_buffer(bool act_on_signals);

  int fd_ = -1;
  bool collect_ = false;
  bool write_through_ = false;
  const CodePage* glyphs_ = nullptr;  // null: no translation
  bool buffered_ = false;   // written to fd_, not through, no translation
  // What is waiting to be written: the first used_ bytes of buffer_. Plain
  // storage, so that the many short writes of a report cost a copy each.
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  std::string transcoded_;  // one write in UTF-8 (glyphs_ only)
  std::string collected_;
  std::string room_;  // what room() gives a collecting Output
};
