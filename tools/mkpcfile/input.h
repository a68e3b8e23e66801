#pragma once

// What mkpcfile's readers share: the error value they return (file, line and
// a message; printed once, by the command), and the splitting of a text file
// into numbered lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mkpcfile {

struct InputError {
  std::string file;
  int line = 0;  // 1-based; 0 when the error belongs to the whole file
  std::string message;
};

// "FILE:LINE: message", or "FILE: message" when there is no line.
std::string describe(const InputError& error);

struct TextLine {
  int number = 0;  // 1-based
  std::string_view text;  // without its line end (LF or CR LF)
};

// Splits text into lines. A leading UTF-8 byte-order mark is skipped; a last
// line without a line end is still a line.
std::vector<TextLine> split_lines(std::string_view text);

// Bytes 0-31 and 127: nothing that mkpcfile writes may hold them (the DOS
// program reads its files in text mode, where Control-Z ends a file and a
// NUL ends a line).
bool is_control(unsigned char c);

// Letters a-z folded to A-Z, nothing else: the DOS program's rule.
char fold_case(char c);
bool equal_folded(std::string_view a, std::string_view b);

}  // namespace mkpcfile
