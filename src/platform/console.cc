// The console of the run, the formatted console message and the prompt that
// waits for one key.

#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/exit.h"
#include "platform/signals.h"

namespace {

// Until the run installs its terminal console: plain writes to descriptor 2,
// and no keys (Enter).
class PlainConsole : public Console {
 public:
  void write(std::string_view text) override { write_all(2, text.data(), text.size()); }
  unsigned char read_raw_key() override { return 13; }
};

PlainConsole g_plain_console;
Console* g_console = &g_plain_console;

}  // namespace

Console& console() { return *g_console; }

Console* set_console(Console* c) {
  Console* previous = g_console;
  g_console = c ? c : &g_plain_console;
  return previous;
}

void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
  }
  va_end(args);
  console().write(text);
}

int prompt_and_wait(std::string_view prompt) {
  Console& c = console();
  c.before_prompt();
  c.write(prompt);
  int key = static_cast<signed char>(c.read_raw_key());
  if (key == 3) {
    c.write("\nControl-C pressed, aborting\n");
    exit_run(1);
  }
  if (key == 0) key = static_cast<signed char>(c.read_raw_key()) * 256;
  std::string erase = "\r";
  erase.append(prompt.size(), ' ');
  erase += '\r';
  c.write(erase);
  return key;
}
