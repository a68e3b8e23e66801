// The ends of a run: exit_run, fatal and fatal_system_error, and the message
// of a system error.

#include "platform/exit.h"

#include <cstring>
#include <string>

#include "platform/console.h"

void exit_run(int status) { throw ExitRequest{status}; }

void fatal(std::string_view message) {
  std::string text(message);
  text += '\n';
  console().write(text);
  exit_run(1);
}

std::string_view system_error_text(int error) {
  if (error == 0) return "Unknown error";
  const char* text = strerror(error);
  if (text == nullptr || *text == '\0') return "Unknown error";
  return text;
}

void report_system_error(std::string_view message, int error) {
  std::string text(message);
  text += ": ";
  text += system_error_text(error);
  text += '\n';
  console().write(text);
}

void fatal_system_error(std::string_view message, int error) {
  report_system_error(message, error);
  exit_run(1);
}
