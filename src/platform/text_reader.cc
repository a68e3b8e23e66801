// Text-mode line reading over a descriptor, as the DOS C library's text mode
// read files: carriage returns vanish, a Control-Z is the end of the input,
// and a NUL ends the text of its line (the callers kept C strings). A failed
// read is an error, never the end of the input.

#include "platform/text_reader.h"

#include <unistd.h>

#include <cerrno>

#include "platform/checked_read.h"

namespace {
constexpr size_t k_chunk = 1 << 16;
constexpr char k_control_z = 0x1A;
}  // namespace

TextReader::TextReader(int fd, bool owns) : fd_(fd), owns_(owns) {}

TextReader::~TextReader() {
  if (owns_ && fd_ >= 0) ::close(fd_);
}

// Reads the next chunk into the buffer. False at the end of the input or on
// an error (error_ set).
bool TextReader::fill() {
  if (at_end_ || error_ != 0) return false;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(k_chunk);
  pos_ = 0;
  filled_ = 0;
  for (;;) {
    long n = read_checked(fd_, buffer_.get(), k_chunk);
    if (n > 0) {
      filled_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      at_end_ = true;
      break;
    }
    error_ = errno != 0 ? errno : EIO;
    break;
  }
  return false;
}

TextReader::Status TextReader::read_line(std::string& line, bool* ended_by_newline) {
  line.clear();
  if (ended_by_newline) *ended_by_newline = false;
  if (error_ != 0) return Status::error;
  bool seen = false;   // a character of this line (other than CR) was read
  bool cut = false;    // a NUL was seen: the rest of the line is dropped
  for (;;) {
    if (pos_ >= filled_ && !fill()) {
      if (error_ != 0) return Status::error;
      return seen ? Status::line : Status::end;
    }
    const char* begin = buffer_.get() + pos_;
    const char* stop = buffer_.get() + filled_;
    const char* p = begin;
    while (p < stop && *p != '\n' && *p != '\r' && *p != '\0' && *p != k_control_z) ++p;
    if (p > begin) {
      seen = true;
      if (!cut) line.append(begin, static_cast<size_t>(p - begin));
    }
    pos_ += static_cast<size_t>(p - begin);
    if (p == stop) continue;
    ++pos_;
    switch (*p) {
      case '\r':
        break;
      case '\0':
        seen = true;
        cut = true;
        break;
      case '\n':
        if (ended_by_newline) *ended_by_newline = true;
        return Status::line;
      default:  // Control-Z: nothing after it is read
        at_end_ = true;
        filled_ = 0;
        pos_ = 0;
        return seen ? Status::line : Status::end;
    }
  }
}
