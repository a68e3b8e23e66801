// The prompt and its keys (through the fake console), and the real terminal
// console on a pseudo-terminal.

#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_console.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/terminal.h"

namespace {

std::string erased(size_t n) { return "\r" + std::string(n, ' ') + "\r"; }

TEST(PromptAndWait, KeyValues) {
  using namespace std::string_literals;
  struct Case {
    const char* label;
    std::string keys;
    int value;
  };
  const Case cases[] = {
      {"letter", "x", 'x'},
      {"Enter", "\r", 13},
      {"F1", "\0;"s, 59 * 256},
      {"extended key with a high second byte", "\0\x85"s, -123 * 256},
      {"byte of 128 or more is negative", "\xe9", -23},
      {"0 then 3 is no Control-C", "\0\x03"s, 768},
      {"NUL typed", "\0\0"s, 0},
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    fake.type(c.keys);
    EXPECT_EQ(prompt_and_wait("Press any key to continue"), c.value) << c.label;
    EXPECT_EQ(fake.text(), "Press any key to continue" + erased(25)) << c.label;
    EXPECT_EQ(fake.prompts(), 1) << c.label;
  }
}

TEST(PromptAndWait, ControlCEndsTheRun) {
  FakeConsole fake;
  fake.type("\x03x");
  try {
    prompt_and_wait("Press any key to continue");
    FAIL() << "returned";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(fake.text(), "Press any key to continue\nControl-C pressed, aborting\n");
}

TEST(ConsolePrintf, FormatsLongText) {
  FakeConsole fake;
  std::string name(1000, 'N');
  console_printf("Invalid database: %s, aborting\n\n", name.c_str());
  EXPECT_EQ(fake.text(), "Invalid database: " + name + ", aborting\n\n");
}

// Descriptor 2 moved onto the slave side of a pseudo-terminal for the
// lifetime of the object; a thread plays the person at the master side.
class PtyConsole {
 public:
  PtyConsole() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    saved_stderr_ = dup(2);
    dup2(slave_, 2);
  }
  ~PtyConsole() {
    restore();
    if (typist_.joinable()) typist_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  void restore() {
    if (saved_stderr_ >= 0) {
      dup2(saved_stderr_, 2);
      close(saved_stderr_);
      saved_stderr_ = -1;
    }
  }

  // Types each group of keys as a person would: after the n-th prompt has
  // appeared and the terminal is in raw mode for its read (keys typed in line
  // mode would be echoed and cooked by the terminal first).
  void type_at_prompts(std::vector<std::string> groups, std::string prompt) {
    typist_ = std::thread([this, groups, prompt] {
      for (size_t i = 0; i < groups.size(); ++i) {
        if (!wait_for([&] { return count(prompt) > i && raw(); })) return;
        ssize_t n = write(master_, groups[i].data(), groups[i].size());
        (void)n;
      }
    });
  }

  // Everything the terminal showed.
  std::string screen() {
    if (typist_.joinable()) typist_.join();
    drain(100);
    return screen_;
  }

 private:
  bool raw() const {
    struct termios t;
    return tcgetattr(slave_, &t) == 0 && !(t.c_lflag & ICANON);
  }
  size_t count(const std::string& prompt) const {
    size_t n = 0;
    for (size_t at = screen_.find(prompt); at != std::string::npos;
         at = screen_.find(prompt, at + prompt.size())) {
      ++n;
    }
    return n;
  }
  template <typename F>
  bool wait_for(F ready) {
    for (int tries = 0; tries < 5000; ++tries) {
      drain(0);
      if (ready()) return true;
      usleep(1000);
    }
    return false;
  }
  void drain(int timeout_ms) {
    char buf[4096];
    struct pollfd p = {master_, POLLIN, 0};
    while (poll(&p, 1, timeout_ms) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      screen_.append(buf, static_cast<size_t>(n));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int saved_stderr_ = -1;
  std::thread typist_;
  std::string screen_;
};

TEST(TerminalConsole, RawKeysOnAPseudoTerminal) {
  PtyConsole pty;
  ASSERT_TRUE(pty.ok());
  struct termios before;
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);

  TerminalInfo info;
  info.stderr_is_terminal = true;
  info.utf8 = true;
  Output report;  // collecting: its flush is a no-op
  install_terminal_console(info, &report);
  // A key with no Enter after it (no line mode), an F1 sequence, Enter
  // (no CR to LF) and an arrow key.
  pty.type_at_prompts({"k", "\x1bOP", "\r", "\x1b[D"}, "Go");
  int k = prompt_and_wait("Go");
  int f1 = prompt_and_wait("Go");
  int enter = prompt_and_wait("Go");
  int left = prompt_and_wait("Go");
  console().write("\xB3");
  struct termios after;
  tcgetattr(pty.slave(), &after);
  set_console(nullptr);
  pty.restore();

  EXPECT_EQ(k, 'k');
  EXPECT_EQ(f1, 15104);
  EXPECT_EQ(enter, 13);
  EXPECT_EQ(left, 75 * 256);
  // No echo of the keys; the prompts erased; the vertical line as UTF-8.
  EXPECT_EQ(pty.screen(), "Go\r  \rGo\r  \rGo\r  \rGo\r  \r\xE2\x94\x82");
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(TerminalConsole, ControlCOnAPseudoTerminal) {
  PtyConsole pty;
  ASSERT_TRUE(pty.ok());
  TerminalInfo info;
  info.stderr_is_terminal = true;
  install_terminal_console(info, nullptr);
  pty.type_at_prompts({"\x03"}, "P");
  int status = -1;
  try {
    prompt_and_wait("P");
  } catch (const ExitRequest& e) {
    status = e.status;
  }
  set_console(nullptr);
  pty.restore();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(pty.screen(), "P\r\nControl-C pressed, aborting\r\n");
}

TEST(TerminalConsole, NoTerminalGivesEnter) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int saved = dup(2);
  dup2(fds[1], 2);
  TerminalInfo info;  // not a terminal, not UTF-8
  install_terminal_console(info, nullptr);
  int key = prompt_and_wait("Q");
  console().write("\xB3");
  set_console(nullptr);
  dup2(saved, 2);
  close(saved);
  close(fds[1]);
  char buf[64];
  ssize_t n = read(fds[0], buf, sizeof buf);
  close(fds[0]);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "Q\r \r\xB3");
}

}  // namespace
