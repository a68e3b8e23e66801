// Checks of the runner itself, with small shell scripts in place of rondax:
// a runner that saw a screen wrongly, missed a stray key or lost an exit
// status would let the real tests pass for the wrong reason.

#include "pty_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Only the program and its arguments are set here, so standard input is /dev/null, output a
// temporary file and errors the pty until a test changes the returned options.
RunOptions shell(const std::string& script) {
  RunOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  return o;
}

TEST(PtyRunner, ScreenIsTheRawBytesAndOutputProcessingIsAnOption) {
  PtyRun raw(shell("printf 'a\\nb\\r' >&2; printf out"));
  EXPECT_EQ(raw.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(raw.screen(), "a\nb\r");
  EXPECT_EQ(raw.output(), "out");

  RunOptions o = shell("printf 'a\\nb' >&2");
  // The three bytes written, "a\nb", reach the screen as four because the terminal puts "\r"
  // before "\n".
  o.output_processing = true;
  PtyRun cooked(o);
  EXPECT_EQ(cooked.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(cooked.screen(), "a\r\nb");
}

TEST(PtyRunner, StandardStreamsGoWhereAsked) {
  // With standard error in a file, only the two writes to /dev/tty reach the screen; stty prints
  // rows before columns.
  RunOptions o = shell("cat; echo err >&2; echo tty >/dev/tty; stty size </dev/tty >/dev/tty");
  o.input_from = InputFrom::text;
  o.input = "typed";
  o.output_to = OutputTo::pipe;
  o.errors_to = ErrorsTo::file;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.output(), "typed");
  EXPECT_EQ(run.errors(), "err\n");
  EXPECT_EQ(run.screen(), "tty\n25 80\n");

  RunOptions sized = shell("stty size </dev/tty >&2");
  sized.rows = 40;
  sized.columns = 100;
  PtyRun resized(sized);
  EXPECT_EQ(resized.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(resized.screen(), "40 100\n");

  RunOptions full = shell("echo x || echo failed >&2");
  full.output_to = OutputTo::full_device;
  PtyRun to_full(full);
  to_full.wait_exit();
  // The shell may print its own write error on the same screen, so the test searches for the word
  // instead of comparing the whole text.
  EXPECT_NE(to_full.screen().find("failed"), std::string::npos) << visible(to_full.screen());
}

TEST(PtyRunner, RunWithoutControllingTerminalCannotOpenDevTty) {
  // A failed redirection on the special builtin ":" can end the shell itself; the parentheses
  // confine that to a subshell, so the else branch still runs.
  RunOptions o = shell("if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi >&2");
  o.controlling_terminal = false;
  o.errors_to = ErrorsTo::file;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  EXPECT_EQ(run.errors(), "none\n");
}

TEST(PtyRunner, SeesRawModeUnreadKeysAndTheFinalMode) {
  // Reads one byte raw and restores the mode: the rest of F1 stays unread.
  PtyRun polite(shell("stty -icanon -echo </dev/tty; printf '?' >&2; head -c 1 </dev/tty >/dev/null;"
                      " stty icanon echo </dev/tty"));
  // Three bytes are typed and head takes the first, Escape, which leaves "OP" queued.
  ASSERT_TRUE(polite.press("?", "\x1bOP")) << visible(polite.screen());
  EXPECT_EQ(polite.wait_exit(), ExitStatus::code(0));
  EXPECT_TRUE(polite.mode_restored());
  EXPECT_EQ(polite.unread_input(), "OP");
  EXPECT_EQ(polite.unread_input(), "");

  PtyRun careless(shell("stty -icanon -echo </dev/tty"));
  careless.wait_exit();
  EXPECT_FALSE(careless.mode_restored());
}

TEST(PtyRunner, ExitStatusSignalAndTimeout) {
  PtyRun three(shell("exit 3"));
  EXPECT_EQ(three.wait_exit(), ExitStatus::code(3));

  // $$ is the shell's own pid, so the process being waited for dies by the signal instead of
  // exiting with a code such as 143.
  PtyRun killed(shell("kill -TERM $$"));
  EXPECT_EQ(killed.wait_exit(), ExitStatus::killed_by(SIGTERM));

  RunOptions o = shell("sleep 10");
  o.timeout = std::chrono::milliseconds(200);
  PtyRun stuck(o);
  // The 200 ms bound passes long before the 10-second sleep ends; this wait kills the program, and
  // the later wait_exit() must still report the timeout.
  EXPECT_FALSE(stuck.wait_for("never"));
  EXPECT_TRUE(stuck.wait_exit().timed_out);
}

}  // namespace
