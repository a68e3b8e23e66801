#pragma once

// The ways a run ends early. Every path that ends the process (a fatal
// message, Control-C at a prompt, the break, the help menu) throws ExitRequest;
// only main catches it, writes what the report output still holds and returns
// the status. Unit tests catch it to check a fatal path without a process dying.

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string_view>

struct ExitRequest {
  int status;
};

// Ends the run with `status` (throws ExitRequest).
[[noreturn]] void exit_run(int status);

// Writes `message` and a line end to the console, ends the run with status 1.
[[noreturn]] void fatal(std::string_view message);

// Writes `message`, ": ", the system's text for `error` ("Unknown error" when
// `error` is 0 or has no text) and a line end to the console. A message that
// names a system error ends in ": " itself, hence the ": : " of the texts.
void report_system_error(std::string_view message, int error = errno);

// report_system_error, then ends the run with status 1.
[[noreturn]] void fatal_system_error(std::string_view message, int error = errno);

// The system's text for an error number, "Unknown error" for 0.
std::string_view system_error_text(int error);

// Runs `step`, in which memory may run out: std::bad_alloc, or
// std::length_error for a size no string or vector can hold. False when it did.
template <typename Step>
bool within_memory(Step&& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Runs `step`; ends the run with `message` (as fatal) when memory ran out.
template <typename Step>
void within_memory_or_fatal(std::string_view message, Step&& step) {
  if (!within_memory(step)) fatal(message);
}
