// The terminal at start-up and during the run: the console check that puts
// standard error on the controlling terminal, the terminal mode saved for the
// break handlers, and the real console, which writes to descriptor 2 and
// reads single keys from its terminal in raw mode, one read at a time.

#include "platform/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/output.h"
#include "platform/signals.h"

namespace {

struct termios g_saved_mode;
bool g_saved_valid = false;
// Set while a key read has the terminal in raw mode. The handlers restore the
// mode only then: the mode is unchanged at every other moment, and a
// tcsetattr from a background job would stop it with SIGTTOU.
volatile sig_atomic_t g_raw_active = 0;
// The raw mode of the key read going on and its descriptor, for the handler
// of SIGCONT.
struct termios g_raw_mode;
volatile sig_atomic_t g_raw_fd = -1;

void write_fd(int fd, const char* p, size_t left) { write_all(fd, p, left); }

// A closed standard descriptor would be handed to the next file opened, and
// the report or the criteria would then go to or come from that file. A
// closed one gets /dev/null opened the other way round, so that using it
// still fails as on a closed descriptor.
void reserve_closed_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int r = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (r >= 0 && r != fd) {
      dup2(r, fd);
      ::close(r);
    }
  }
}

bool locale_is_utf8() {
  const char* previous = setlocale(LC_CTYPE, nullptr);
  std::string keep = previous ? previous : "C";
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  }
  // Character classes stay those of the C locale: the program's texts are
  // code page 437 bytes, not characters of the user's locale.
  setlocale(LC_CTYPE, keep.c_str());
  return utf8;
}

// The terminal's size; all zero when it is unknown.
struct winsize window_size(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) size = {};
  return size;
}

// Raw mode for one key read; the mode before it is put back at the end of the
// scope, also when the read ends the run.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    ok_ = tcgetattr(fd_, &before_) == 0;
    if (!ok_) return;
    struct termios raw = before_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_raw_mode = raw;
    g_raw_fd = fd_;
    g_raw_active = 1;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  ~RawMode() {
    if (!ok_) return;
    g_raw_active = 0;
    g_raw_fd = -1;
    tcsetattr(fd_, TCSANOW, &before_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
  struct termios before_;
};

class TerminalConsole : public Console {
 public:
  TerminalConsole(bool utf8, int columns, Output* report)
      : utf8_(utf8), columns_(columns), glyphs_(utf8 ? code_page_437() : nullptr),
        report_(report) {}

  int columns() const override { return columns_; }

  void write(std::string_view text) override {
    if (glyphs_ == nullptr) {
      write_fd(2, text.data(), text.size());
      return;
    }
    std::string shown;
    glyphs_->append_utf8(shown, text);
    write_fd(2, shown.data(), shown.size());
  }

  // Only a UTF-8 terminal shows glyphs.
  void set_glyphs(const CodePage* page) {
    if (utf8_) glyphs_ = page;
  }

  unsigned char read_raw_key() override {
    FdByteSource source(key_fd());
    if (keys_.pending()) return keys_.next(source);
    if (key_fd() < 0) return 13;
    RawMode raw(key_fd());
    if (!raw.ok()) return 13;
    return keys_.next(source);
  }

  void before_prompt() override {
    if (report_) report_->flush();
  }

 private:
  // The terminal that standard error is on, readable: descriptor 2 itself,
  // or that terminal opened for reading when 2 was opened for writing only.
  int key_fd() {
    if (key_fd_ != -2) return key_fd_;
    key_fd_ = -1;
    if (!isatty(2)) return key_fd_;
    int flags = fcntl(2, F_GETFL);
    if (flags != -1 && (flags & O_ACCMODE) != O_WRONLY) {
      key_fd_ = 2;
    } else if (const char* name = ttyname(2)) {
      key_fd_ = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    }
    return key_fd_;
  }

  bool utf8_;
  int columns_;
  const CodePage* glyphs_;
  Output* report_;
  KeyReader keys_;
  int key_fd_ = -2;  // not looked for yet
};

std::unique_ptr<TerminalConsole>& installed_console() {
  static std::unique_ptr<TerminalConsole> installed;
  return installed;
}

}  // namespace

TerminalInfo start_console() {
  reserve_closed_descriptors();
  bool reset = false;
  if (!isatty(2)) {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (fd >= 0) {
      if (fd != 2) {
        dup2(fd, 2);
        ::close(fd);
      }
      reset = true;
    }
  }
  if (reset) {
    static const char k_message[] = "The standard error file must be the console--reset to CON\n";
    write_fd(2, k_message, sizeof k_message - 1);
  }
  g_saved_valid = tcgetattr(2, &g_saved_mode) == 0;

  TerminalInfo info;
  info.stdout_is_terminal = isatty(1) != 0;
  info.stderr_is_terminal = isatty(2) != 0;
  info.utf8 = locale_is_utf8();
  if (info.stdout_is_terminal) info.stdout_rows = window_size(1).ws_row;
  if (info.stderr_is_terminal) info.console_columns = window_size(2).ws_col;
  return info;
}

void install_terminal_console(const TerminalInfo& info, Output* report) {
  auto next = std::make_unique<TerminalConsole>(info.utf8 && info.stderr_is_terminal,
                                                info.console_columns, report);
  set_console(next.get());
  installed_console() = std::move(next);
}

void set_console_glyphs(const CodePage* page) {
  if (installed_console()) installed_console()->set_glyphs(page);
}

void restore_terminal_mode() {
  if (g_saved_valid && g_raw_active) tcsetattr(2, TCSANOW, &g_saved_mode);
}

void reapply_raw_mode() {
  const int fd = g_raw_fd;
  if (g_raw_active && fd >= 0) tcsetattr(fd, TCSANOW, &g_raw_mode);
}
