// The pseudo-terminal runner of the end-to-end tests (see pty_runner.h).
//
// The child is started with fork and exec. Before exec it makes a session of
// its own and, unless the run has no controlling terminal, takes the pty's
// slave side as its controlling terminal; then it puts its three standard
// descriptors where the options say. The parent keeps the master side (the
// screen and the keyboard) and a descriptor of the slave side (the terminal's
// mode and its input queue), and drains every pipe while it waits so that the
// child never blocks on a full buffer.

#include "pty_runner.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is available on a non-blocking descriptor. False at its end.
bool drain(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // 0 (end of a pipe) or EIO (no slave left)
  }
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

[[noreturn]] void child_fail(const char* what) {
  // Only async-signal-safe calls between fork and exec.
  ssize_t ignored = write(2, what, strlen(what));
  (void)ignored;
  _exit(127);
}

int open_or_fail(const char* path, int flags) {
  int fd = open(path, flags | O_CLOEXEC, 0600);
  if (fd < 0) child_fail("pty_runner: cannot open a standard stream\n");
  return fd;
}

void put_on(int fd, int target) {
  if (fd == target) {
    fcntl(fd, F_SETFD, 0);
  } else if (dup2(fd, target) < 0) {
    child_fail("pty_runner: dup2 failed\n");
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const ExitStatus& s) {
  if (s.timed_out) return os << "killed after a timeout";
  if (s.exited) return os << "exit status " << s.status;
  if (s.signal) return os << "killed by signal " << s.signal << " (" << strsignal(s.signal) << ")";
  return os << "still running";
}

PtyRun::PtyRun(RunOptions options) : options_(std::move(options)) { start(); }

PtyRun::~PtyRun() {
  if (running()) kill_now();
  close_fd(master_);
  close_fd(slave_);
  close_fd(out_pipe_);
  close_fd(err_pipe_);
}

void PtyRun::start() {
  const std::string in_path = temp_.file("stdin");
  const std::string out_path = temp_.file("stdout");
  const std::string err_path = temp_.file("stderr");
  write_file(out_path, "");
  write_file(err_path, "");
  std::string input_path = "/dev/null";
  if (options_.input_from == InputFrom::file) input_path = options_.input;
  if (options_.input_from == InputFrom::text) {
    write_file(in_path, options_.input);
    input_path = in_path;
  }
  if (!options_.controlling_terminal &&
      (options_.input_from == InputFrom::terminal || options_.output_to == OutputTo::terminal ||
       options_.errors_to == ErrorsTo::terminal))
    throw std::invalid_argument("a run without a controlling terminal cannot use the terminal");

  if (options_.controlling_terminal) {
    winsize size{};
    size.ws_row = options_.rows;
    size.ws_col = options_.columns;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
      throw std::runtime_error(std::string("openpty: ") + strerror(errno));
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    termios mode{};
    tcgetattr(slave_, &mode);
    if (options_.output_processing)
      mode.c_oflag |= OPOST;
    else
      mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave_, TCSANOW, &mode);
    tcgetattr(slave_, &before_);
    set_nonblocking(master_);
  }

  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int job_pipe[2] = {-1, -1};  // the job's pid, to the test
  int go_pipe[2] = {-1, -1};   // the job may start: it is in the foreground
  if (options_.job_control && (pipe2(job_pipe, O_CLOEXEC) != 0 || pipe2(go_pipe, O_CLOEXEC) != 0))
    throw std::runtime_error("pipe failed");
  if (options_.output_to == OutputTo::pipe && pipe2(out_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  if (options_.errors_to == ErrorsTo::pipe && pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  // Everything the child needs is made before fork: it only opens, dups and
  // execs.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    if (entry.starts_with("LANG=") || entry.starts_with("LC_") || entry.starts_with("LANGUAGE="))
      continue;
    env.emplace_back(entry);
  }
  env.push_back("LANG=" + options_.locale);
  env.push_back("LC_ALL=" + options_.locale);
  for (const std::string& e : options_.env) env.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options_.args;
  args.insert(args.begin(), options_.program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* cwd = options_.cwd.empty() ? nullptr : options_.cwd.c_str();

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    if (options_.controlling_terminal && ioctl(slave_, TIOCSCTTY, 0) != 0)
      child_fail("pty_runner: TIOCSCTTY failed\n");
    int in = options_.input_from == InputFrom::terminal ? slave_
                                                        : open_or_fail(input_path.c_str(), O_RDONLY);
    int out = slave_;
    switch (options_.output_to) {
      case OutputTo::file: out = open_or_fail(out_path.c_str(), O_WRONLY | O_TRUNC); break;
      case OutputTo::full_device: out = open_or_fail("/dev/full", O_WRONLY); break;
      case OutputTo::pipe: out = out_pipe[1]; break;
      case OutputTo::terminal: break;
    }
    int err = slave_;
    switch (options_.errors_to) {
      case ErrorsTo::file: err = open_or_fail(err_path.c_str(), O_WRONLY | O_TRUNC); break;
      case ErrorsTo::null_device: err = open_or_fail("/dev/null", O_WRONLY); break;
      case ErrorsTo::pipe: err = err_pipe[1]; break;
      case ErrorsTo::terminal: break;
    }
    // Descriptors 0-2 may be taken by the ones just opened when the test
    // process had them closed; move every source above 2 first.
    int sources[3] = {in, out, err};
    for (int& fd : sources) {
      if (fd >= 0 && fd <= 2) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (moved < 0) child_fail("pty_runner: F_DUPFD failed\n");
        fd = moved;
      }
    }
    for (int target = 0; target < 3; ++target) {
      if (sources[target] < 0) child_fail("pty_runner: no terminal for a standard stream\n");
      put_on(sources[target], target);
    }
    if (options_.nonblocking_output) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
    if (cwd && chdir(cwd) != 0) child_fail("pty_runner: chdir failed\n");
    // No core files from the signals that would write them.
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // The test runner's signal state is not the program's business.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTTOU, SIGTTIN})
      signal(sig, SIG_DFL);
    if (options_.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);
    if (options_.job_control) {
      const pid_t job = fork();
      if (job < 0) child_fail("pty_runner: fork of the job failed\n");
      if (job > 0) {
        // The stand-in for the shell.
        setpgid(job, job);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(slave_, job);
        ssize_t ignored = write(job_pipe[1], &job, sizeof job);
        ignored = write(go_pipe[1], "g", 1);
        (void)ignored;
        closefrom(3);
        int raw = 0;
        while (waitpid(job, &raw, 0) < 0 && errno == EINTR) {}
        if (WIFSIGNALED(raw)) {
          signal(WTERMSIG(raw), SIG_DFL);
          kill(getpid(), WTERMSIG(raw));
        }
        _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 127);
      }
      setpgid(0, 0);
      char go;
      while (read(go_pipe[0], &go, 1) < 0 && errno == EINTR) {}
      signal(SIGTTOU, SIG_DFL);
    }
    // Every other descriptor was made close-on-exec or is closed here.
    closefrom(3);
    execve(argv[0], argv.data(), envp.data());
    child_fail("pty_runner: exec of the program failed\n");
  }
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  if (options_.job_control) {
    close(job_pipe[1]);
    close(go_pipe[0]);
    close(go_pipe[1]);
    pid_t job = -1;
    while (read(job_pipe[0], &job, sizeof job) < 0 && errno == EINTR) {}
    close(job_pipe[0]);
    program_pid_ = job;
  }
  out_pipe_ = out_pipe[0];
  err_pipe_ = err_pipe[0];
  if (out_pipe_ >= 0) set_nonblocking(out_pipe_);
  if (err_pipe_ >= 0) set_nonblocking(err_pipe_);
}

// Reads whatever the program has written, waiting at most `max_wait` for
// something to arrive, and notes its end.
void PtyRun::pump(std::chrono::milliseconds max_wait) {
  pollfd fds[3];
  int n = 0;
  const int out_pipe = options_.drain_output ? out_pipe_ : -1;
  for (int fd : {master_, out_pipe, err_pipe_})
    if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
  if (n > 0) {
    poll(fds, static_cast<nfds_t>(n), static_cast<int>(max_wait.count()));
  } else if (max_wait.count() > 0) {
    std::this_thread::sleep_for(max_wait);
  }
  // The master never reaches its end while this process holds the slave;
  // a non-blocking read also pushes through what the kernel still queues.
  if (master_ >= 0) drain(master_, screen_);
  if (out_pipe >= 0 && !drain(out_pipe_, out_piped_)) close_fd(out_pipe_);
  if (err_pipe_ >= 0 && !drain(err_pipe_, err_piped_)) close_fd(err_pipe_);
  reap(false);
}

void PtyRun::reap(bool block) {
  if (pid_ <= 0 || status_) return;
  int raw = 0;
  pid_t r;
  rusage usage{};
  do {
    r = wait4(pid_, &raw, block ? 0 : WNOHANG, &usage);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return;
  peak_kib_ = usage.ru_maxrss;
  ExitStatus s;
  if (WIFEXITED(raw)) {
    s.exited = true;
    s.status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    s.signal = WTERMSIG(raw);
  }
  status_ = s;
  // The program is gone: whatever it wrote is in the kernel's buffers now.
  if (master_ >= 0) {
    drain(master_, screen_);
    tcgetattr(slave_, &after_);
  }
  if (out_pipe_ >= 0) {
    drain(out_pipe_, out_piped_);
    close_fd(out_pipe_);
  }
  if (err_pipe_ >= 0) {
    drain(err_pipe_, err_piped_);
    close_fd(err_pipe_);
  }
}

void PtyRun::kill_now() {
  kill(pid_, SIGKILL);
  reap(true);
  if (status_) status_->timed_out = true;
}

bool PtyRun::wait_with(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + options_.timeout;
  for (;;) {
    pump(std::chrono::milliseconds(0));
    if (done()) return true;
    if (status_) return false;  // ended without it
    if (Clock::now() >= deadline) {
      kill_now();
      return false;
    }
    pump(std::chrono::milliseconds(2));
    if (done()) return true;
  }
}

const std::string& PtyRun::screen() {
  pump(std::chrono::milliseconds(0));
  return screen_;
}

std::string PtyRun::screen_since_last_match() { return screen().substr(match_end_); }

bool PtyRun::wait_for(std::string_view text) {
  size_t found = std::string::npos;
  bool ok = wait_with([&] {
    found = screen_.find(text, match_end_);
    return found != std::string::npos;
  });
  if (ok) match_end_ = found + text.size();
  return ok;
}

bool PtyRun::wait_until(const std::function<bool(const std::string&)>& done) {
  return wait_with([&] { return done(screen_); });
}

bool PtyRun::wait_for_raw_mode() {
  if (slave_ < 0) return false;
  return wait_with([&] {
    termios mode{};
    return tcgetattr(slave_, &mode) == 0 && !(mode.c_lflag & ICANON);
  });
}

bool PtyRun::press(std::string_view prompt, std::string_view keys) {
  if (!wait_for(prompt) || !wait_for_raw_mode()) return false;
  type(keys);
  return true;
}

void PtyRun::type(std::string_view bytes) {
  if (master_ < 0) return;
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      pump(std::chrono::milliseconds(1));
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyRun::send_signal(int signal) {
  if (running()) kill(pid(), signal);
}

char PtyRun::process_state() const {
  std::ifstream in("/proc/" + std::to_string(pid()) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : 0;
}

bool PtyRun::wait_for_state(char state) {
  return wait_with([&] { return process_state() == state; });
}

bool PtyRun::wait_output_pipe_full() {
  if (out_pipe_ < 0) return false;
  const int capacity = fcntl(out_pipe_, F_GETPIPE_SZ);
  return wait_with([&] {
    int queued = 0;
    return ioctl(out_pipe_, FIONREAD, &queued) == 0 && queued >= capacity &&
           process_state() == 'S';
  });
}

void PtyRun::stop_terminal_output() {
  if (slave_ >= 0) tcflow(slave_, TCOOFF);
}

void PtyRun::restart_terminal_output() {
  if (slave_ >= 0) tcflow(slave_, TCOON);
}

termios PtyRun::mode_now() const {
  termios mode{};
  if (slave_ >= 0) tcgetattr(slave_, &mode);
  return mode;
}

bool PtyRun::same_as_before(const termios& mode) const {
  return before_.c_iflag == mode.c_iflag && before_.c_oflag == mode.c_oflag &&
         before_.c_lflag == mode.c_lflag &&
         memcmp(before_.c_cc, mode.c_cc, sizeof before_.c_cc) == 0;
}

ExitStatus PtyRun::wait_exit() {
  if (!status_) {
    const auto deadline = Clock::now() + options_.timeout;
    while (!status_) {
      if (Clock::now() >= deadline) {
        kill_now();
        break;
      }
      pump(std::chrono::milliseconds(2));
    }
  }
  return *status_;
}

std::string PtyRun::close_output_pipe() {
  if (out_pipe_ >= 0) {
    const auto deadline = Clock::now() + options_.timeout;
    pollfd readable = {out_pipe_, POLLIN, 0};
    while (poll(&readable, 1, 2) == 0 && Clock::now() < deadline)
      pump(std::chrono::milliseconds(0));
    drain(out_pipe_, out_piped_);
    close_fd(out_pipe_);
  }
  return out_piped_;
}

std::string PtyRun::output() {
  wait_exit();
  return options_.output_to == OutputTo::pipe ? out_piped_ : read_file(temp_.file("stdout"));
}

std::string PtyRun::errors() {
  wait_exit();
  return options_.errors_to == ErrorsTo::pipe ? err_piped_ : read_file(temp_.file("stderr"));
}

bool PtyRun::mode_restored() const {
  if (!status_ || slave_ < 0) return false;
  return same_as_before(after_);
}

std::string PtyRun::unread_input() {
  wait_exit();
  if (slave_ < 0) return {};
  // In canonical mode a partial line would not be readable; read the queue
  // in non-canonical mode without waiting, then put the mode back.
  termios mode = after_;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &mode);
  std::string left;
  char buf[256];
  ssize_t n;
  while ((n = read(slave_, buf, sizeof buf)) > 0) left.append(buf, static_cast<size_t>(n));
  tcsetattr(slave_, TCSANOW, &after_);
  return left;
}

bool locale_available(const std::string& name) {
  locale_t l = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return false;
  freelocale(l);
  return true;
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
