/*
 * Replaces the current console while alive, so nested instances must be destroyed in reverse
 * order.
 */
#include "fake_console.h"

FakeConsole::FakeConsole() { previous_ = set_console(this); }

FakeConsole::~FakeConsole() { set_console(previous_); }

unsigned char FakeConsole::read_raw_key() {
  if (keys_.empty()) return 13;
  unsigned char c = static_cast<unsigned char>(keys_.front());
  keys_.pop_front();
  return c;
}
