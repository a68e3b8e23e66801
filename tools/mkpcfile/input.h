#pragma once

// What mkpcfile's readers share: the error value they return (file, line and
// a message; printed once, by the command), the decoding of a file's bytes
// into code page text, and the splitting of that text into numbered lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CodePage;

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

// The text of a definition or CSV file as the readers take it, from the
// file's bytes: a leading UTF-8 byte-order mark is skipped, a Control-Z ends
// the text (as DOS editors ended files; text before it on its line is still a
// line), and the rest is read as UTF-8 and converted to code page `page`.
// With no page (--raw) the bytes are kept as they are. On failure nothing is
// left in `text`; the error names the line and the character (or the byte
// that is not UTF-8).
std::optional<InputError> decode_text(std::string_view bytes, const std::string& file,
                                      const CodePage* page, std::string& text);

// Splits text into lines; a last line without a line end is still a line.
std::vector<TextLine> split_lines(std::string_view text);

// Bytes 0-31 and 127: nothing that mkpcfile writes may hold them (the DOS
// program reads its files in text mode, where Control-Z ends a file and a
// NUL ends a line).
bool is_control(unsigned char c);

// Letters a-z folded to A-Z, nothing else: the DOS program's rule.
char fold_case(char c);
bool equal_folded(std::string_view a, std::string_view b);

}  // namespace mkpcfile
