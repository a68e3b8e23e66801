// Reads that act on an ending signal however it falls (see checked_read.h).

#include "platform/checked_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace {

// A terminal throws away its unread input when Control-C raises SIGINT. If
// that happens between the wait that saw a line and the read of it, a plain
// read would block for good. So a terminal is read through a second, private
// descriptor of its own that does not block (private, so that the shell's
// descriptor is left as it is): the read then finds nothing, and the next
// wait sees the signal.
int nonblocking_twin(int fd) {
  // One cached twin; the descriptor number alone does not say which file it
  // is (it may have been closed and reused), so the file is compared too.
  static int cached_fd = -1;
  static dev_t cached_dev = 0;
  static ino_t cached_ino = 0;
  static int cached_twin = -1;
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  if (fd == cached_fd && st.st_dev == cached_dev && st.st_ino == cached_ino) return cached_twin;
  int twin = -1;
  if (isatty(fd)) {
    char path[256];
    if (ttyname_r(fd, path, sizeof path) == 0) {
      twin = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
  }
  if (cached_twin >= 0) close(cached_twin);
  cached_fd = fd;
  cached_dev = st.st_dev;
  cached_ino = st.st_ino;
  cached_twin = twin;
  return twin;
}

}  // namespace

long read_checked(int fd, void* buffer, size_t size, int timeout_ms) {
  const int twin = nonblocking_twin(fd);
  for (;;) {
    check_signals();
    struct pollfd waits[2] = {{fd, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    int r = poll(waits, 2, timeout_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      // A descriptor poll cannot watch: let read() give its own answer.
    } else if (r == 0) {
      errno = ETIMEDOUT;
      return -1;
    } else if (waits[0].revents == 0) {
      continue;  // only the self-pipe: check_signals ends the run
    }
    ssize_t n = ::read(twin >= 0 ? twin : fd, buffer, size);
    if (n < 0 && (errno == EINTR || (twin >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
      continue;
    }
    return n;
  }
}
