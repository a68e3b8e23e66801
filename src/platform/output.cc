// Report output: the buffer over standard output and its checked writes.

#include "platform/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/signals.h"

namespace {
constexpr size_t k_buffer_size = 1 << 16;
}

Output::Output(int fd, bool write_through, bool utf8_terminal)
    : fd_(fd), write_through_(write_through), utf8_(utf8_terminal) {
  buffer_.reserve(k_buffer_size);
}

Output::Output() : collect_(true) {}

Output::~Output() = default;

void Output::append(const char* data, size_t size) {
  if (collect_) {
    collected_.append(data, size);
    return;
  }
  check_signals();
  if (utf8_) {
    append_cp437_as_utf8(buffer_, std::string_view(data, size));
  } else {
    buffer_.append(data, size);
  }
  if (write_through_ || buffer_.size() >= k_buffer_size) flush();
}

void Output::write(std::string_view text) { append(text.data(), text.size()); }

void Output::put(char c) { append(&c, 1); }

void Output::repeat(char c, long n) {
  if (n <= 0) return;
  std::string run(static_cast<size_t>(n), c);
  append(run.data(), run.size());
}

void Output::blanks(long n) { repeat(' ', n); }

void Output::printf(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) {
    va_end(args);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    append(small, static_cast<size_t>(n));
  } else {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, args);
    append(text.data(), static_cast<size_t>(n));
  }
  va_end(args);
}

// Writes out the buffer. What has been written leaves the buffer at once, so
// that a signal acted on midway (act_on_signals) leaves only the rest for main
// to write. On a failure the rest is dropped and errno tells why.
bool Output::write_buffer(bool act_on_signals) {
  size_t done = 0;
  bool ok = true;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (act_on_signals && signal_pending()) {
        buffer_.erase(0, done);
        check_signals();
      }
      continue;
    }
    if (n == 0) errno = 0;
    ok = false;
    break;
  }
  int error = errno;
  buffer_.clear();
  errno = error;
  return ok;
}

void Output::flush() {
  if (collect_ || buffer_.empty()) return;
  if (!write_buffer(true)) fatal_system_error("Error writing report", errno);
}

void Output::flush_quietly() {
  if (collect_ || buffer_.empty()) return;
  write_buffer(false);
}
