// Report output: the buffer over standard output and its checked writes.

#include "platform/output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/code_page.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/signals.h"

namespace {
// Runs of blanks and of the rules' dashes to write from, so that padding
// and rules cost no fill.
constexpr size_t k_blank_run = 128;
constexpr std::array<char, k_blank_run> run_of(char c) {
  std::array<char, k_blank_run> run{};
  for (char& r : run) r = c;
  return run;
}
constexpr auto k_blanks = run_of(' ');
constexpr auto k_dashes = run_of('-');

// Whether a byte of the text is 128 or above: only those change in UTF-8.
bool has_high_byte(const char* data, size_t size) {
  constexpr uint64_t k_high_bits = 0x8080808080808080;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t piece;
    memcpy(&piece, data + i, 8);
    if (piece & k_high_bits) return true;
  }
  for (; i < size; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 128) return true;
  }
  return false;
}

}  // namespace

Output::Output(int fd, bool write_through, bool utf8_terminal)
    : fd_(fd),
      write_through_(write_through),
      buffer_(std::make_unique_for_overwrite<char[]>(k_buffer_size)) {
  set_glyphs(utf8_terminal ? code_page_437() : nullptr);
}

void Output::set_glyphs(const CodePage* page) {
  if (collect_) return;
  glyphs_ = page;
  buffered_ = !write_through_ && glyphs_ == nullptr;
}

Output::Output() : collect_(true) {}

Output::~Output() = default;

void Output::append_slowly(const char* data, size_t size) {
  if (collect_) {
    collected_.append(data, size);
    return;
  }
  check_signals();
  if (glyphs_ && has_high_byte(data, size)) {
    transcoded_.clear();
    glyphs_->append_utf8(transcoded_, std::string_view(data, size));
    data = transcoded_.data();
    size = transcoded_.size();
  }
  // A full buffer is written out before more is taken.
  while (size > k_buffer_size - used_) {
    const size_t room = k_buffer_size - used_;
    memcpy(buffer_.get() + used_, data, room);
    used_ += room;
    data += room;
    size -= room;
    flush();
  }
  if (size > 0) memcpy(buffer_.get() + used_, data, size);
  used_ += size;
  if (write_through_) flush();
}

// Runs are written in pieces of a short run: no length costs an allocation,
// and a huge count only fills the buffer as often as it must.
void Output::repeat(char c, long n) {
  if (n <= 0) return;
  if (c == ' ') {
    write_blanks(n);
    return;
  }
  char filled[k_blank_run];
  const char* run = k_dashes.data();
  const size_t piece = std::min(static_cast<size_t>(n), k_blank_run);
  if (c != '-') {
    memset(filled, c, piece);
    run = filled;
  }
  while (n > 0) {
    const size_t k = std::min(static_cast<size_t>(n), piece);
    append(run, k);
    n -= static_cast<long>(k);
  }
}

void Output::write_blanks(long n) {
  while (n > 0) {
    const size_t k = std::min(static_cast<size_t>(n), k_blank_run);
    append(k_blanks.data(), k);
    n -= static_cast<long>(k);
  }
}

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
// to write. A full descriptor that does not block is waited on; after an
// ending signal nothing waits, and what the descriptor does not take at once
// is dropped (that is no failure: the run ends with status 1 anyway). On a
// failure the rest is dropped and errno tells why.
bool Output::write_buffer(bool act_on_signals) {
  size_t done = 0;
  bool ok = true;
  // Ends the run for a signal, keeping what is not written yet.
  const auto act_on_signal = [&] {
    if (!act_on_signals || !signal_pending()) return;
    memmove(buffer_.get(), buffer_.get() + done, used_ - done);
    used_ -= done;
    done = 0;
    check_signals();
  };
  while (done < used_) {
    ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      act_on_signal();
      continue;
    }
    if (n < 0 && errno == EINTR) {
      act_on_signal();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait_writable(fd_)) continue;
      act_on_signal();
      break;
    }
    if (n == 0) errno = 0;
    ok = false;
    break;
  }
  int error = errno;
  used_ = 0;
  errno = error;
  return ok;
}

void Output::flush() {
  if (collect_ || used_ == 0) return;
  if (!write_buffer(true)) fatal_system_error("Error writing report", errno);
}

void Output::flush_after_signal() {
  if (collect_ || used_ == 0) return;
  write_buffer(false);
}


