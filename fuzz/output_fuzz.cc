// Fuzz target: the report output over a real descriptor, with the code page
// 437 to UTF-8 translation of a UTF-8 terminal, written through or buffered.
// The input is a mode byte and then a program of writes:
//
//   byte 0      mode: 1 translate to UTF-8, 2 write through (as to a
//               terminal), 4 a pipe that does not block and that a reader
//               empties slowly (else a regular file)
//   then ops    0 L TEXT       write(TEXT), L bytes
//               1 C            put(C)
//               2 HI LO        blanks(n), n = HI LO as a signed 16-bit number
//               3 C HI LO      repeat(C, n)
//               4 W L TEXT     printf("%*.*s", 4 x (W - 128), L, TEXT)
//               5              flush()
//               6 C HI LO      write(n copies of C), n = HI LO x 16: texts
//                              longer than the buffer
//               other          ignored
//
// What arrives at the descriptor must be the bytes of the writes, in order,
// each translated on its own when the mode says so: no byte lost, doubled or
// split from its translation at a buffer's end.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/output.h"

namespace {

// The reading end of the pipe, drained by a thread of its own in small
// reads with pauses, so that the writer meets a full pipe often.
struct SlowReader {
  int write_end = -1;
  std::mutex lock;
  std::condition_variable grown;
  std::string received;

  SlowReader() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) abort();
    fcntl(fds[0], F_SETPIPE_SZ, 4096);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    write_end = fds[1];
    std::thread([read_end = fds[0], this] {
      char buffer[1500];
      for (;;) {
        const ssize_t n = read(read_end, buffer, sizeof buffer);
        if (n <= 0) continue;
        {
          std::lock_guard<std::mutex> hold(lock);
          received.append(buffer, static_cast<size_t>(n));
        }
        grown.notify_all();
        usleep(50);
      }
    }).detach();
  }

  // What has arrived once `size` bytes have (or, after a second, what has).
  std::string take(size_t size) {
    std::unique_lock<std::mutex> hold(lock);
    grown.wait_for(hold, std::chrono::seconds(1), [&] { return received.size() >= size; });
    // Anything more would come after the wait; give it a moment to show.
    hold.unlock();
    usleep(100);
    hold.lock();
    std::string all;
    all.swap(received);
    return all;
  }
};

int regular_file() {
  static const int fd = [] {
    const std::string path = work_dir() + "/OUTPUT";
    const int f = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (f < 0) abort();
    return f;
  }();
  return fd;
}

std::string read_regular_file() {
  const int fd = regular_file();
  std::string bytes;
  char buffer[1 << 16];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return bytes;
}

class Program {
 public:
  Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool more() const { return pos_ < size_; }
  int byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int number() {
    const int high = byte();
    return static_cast<int16_t>(high << 8 | byte());
  }
  std::string text(size_t length) {
    const size_t n = std::min(length, size_ - pos_);
    std::string t(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return t;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  install_silent_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  const bool utf8 = (mode & 1) != 0;
  const bool through = (mode & 2) != 0;
  const bool piped = (mode & 4) != 0;
  static SlowReader* reader = nullptr;
  if (piped && reader == nullptr) reader = new SlowReader;
  int fd = piped ? reader->write_end : regular_file();
  if (!piped && (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)) abort();

  std::string expected;  // the bytes written, before translation
  {
    Output out(fd, through, utf8);
    Program program(data + 1, size - 1);
    try {
      while (program.more()) {
        switch (program.byte()) {
          case 0: {
            const std::string t = program.text(static_cast<size_t>(program.byte()));
            out.write(t);
            expected += t;
            break;
          }
          case 1: {
            const char c = static_cast<char>(program.byte());
            out.put(c);
            expected += c;
            break;
          }
          case 2: {
            const int n = program.number();
            out.blanks(n);
            if (n > 0) expected.append(static_cast<size_t>(n), ' ');
            break;
          }
          case 3: {
            const char c = static_cast<char>(program.byte());
            const int n = program.number();
            out.repeat(c, n);
            if (n > 0) expected.append(static_cast<size_t>(n), c);
            break;
          }
          case 4: {
            const int width = 4 * (program.byte() - 128);
            const std::string t = program.text(static_cast<size_t>(program.byte()));
            out.printf("%*.*s", width, static_cast<int>(t.size()), t.data());
            // The text up to a NUL, padded to the width (left-aligned when
            // the width is negative).
            const std::string shown = t.substr(0, t.find('\0'));
            const size_t pad = static_cast<size_t>(std::abs(width)) > shown.size()
                                   ? static_cast<size_t>(std::abs(width)) - shown.size()
                                   : 0;
            expected += width < 0 ? shown + std::string(pad, ' ') : std::string(pad, ' ') + shown;
            break;
          }
          case 5:
            out.flush();
            break;
          case 6: {
            const char c = static_cast<char>(program.byte());
            const int n = program.number();
            if (n > 0) {
              const std::string t(static_cast<size_t>(n) * 16, c);
              out.write(t);
              expected += t;
            }
            break;
          }
          default:
            break;
        }
      }
      out.flush();
    } catch (const ExitRequest&) {
      abort();  // no write to these descriptors fails
    }
  }

  std::string wanted;
  if (utf8) {
    append_cp437_as_utf8(wanted, expected);
  } else {
    wanted = expected;
  }
  const std::string got = piped ? reader->take(wanted.size()) : read_regular_file();
  if (got != wanted) {
    fprintf(stderr, "output differs: %zu bytes arrived, %zu written\n", got.size(),
            wanted.size());
    abort();
  }
  return 0;
}
