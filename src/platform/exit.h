#pragma once

// The ways a run ends early. Every path that ends the process (a fatal
// message, Control-C at a prompt, the break, the help menu) throws ExitRequest;
// only main catches it, writes what the report output still holds and returns
// the status. Unit tests catch it to check a fatal path without a process dying.

#include <cerrno>
#include <string_view>

struct ExitRequest {
  int status;
};

// Ends the run with `status` (throws ExitRequest).
[[noreturn]] void exit_run(int status);

// Writes `message` and a line end to the console, ends the run with status 1.
[[noreturn]] void fatal(std::string_view message);

// Writes `message`, ": ", the system's text for `error` ("Unknown error" when
// `error` is 0 or has no text) and a line end to the console; ends the run
// with status 1.
[[noreturn]] void fatal_system_error(std::string_view message, int error = errno);

// The system's text for an error number, "Unknown error" for 0.
std::string_view system_error_text(int error);
