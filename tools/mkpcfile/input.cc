// Line splitting and the small text rules shared by mkpcfile's readers.

#include "input.h"

#include <cstdio>

#include "platform/code_page.h"

namespace mkpcfile {

namespace {

// Turns a file's raw bytes into code page text, cuts that text into numbered lines, and supplies
// the character rules and error format that go with them. A reader calls decode_text first and
// split_lines on its result; the lines are views, so the decoded string must outlive them
// unchanged.
constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";
constexpr char k_control_z = '\x1A';

// Counts from 1; the offset must not exceed the text's size.
int line_of(std::string_view text, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') ++line;
  return line;
}

}  // namespace

std::optional<InputError> decode_text(std::string_view bytes, const std::string& file,
                                      const CodePage* page, std::string& text) {
  text.clear();
  if (bytes.substr(0, k_byte_order_mark.size()) == k_byte_order_mark)
    bytes.remove_prefix(k_byte_order_mark.size());
  // Cut before decoding, so bytes after Control-Z cannot cause an error even if they are not
  // UTF-8. Without a Control-Z, find gives npos and everything is kept.
  bytes = bytes.substr(0, bytes.find(k_control_z));
  if (page == nullptr) {
    text.assign(bytes);
    return std::nullopt;
  }
  std::optional<CodePage::Failure> failure = page->append_from_utf8(text, bytes);
  if (!failure) return std::nullopt;
  text.clear();
  // The failure's offset counts input bytes, so the line is counted in those, not in the converted
  // text.
  const int line = line_of(bytes, failure->offset);
  char detail[160];
  if (failure->kind == CodePage::Failure::Kind::invalid_utf8) {
    std::snprintf(detail, sizeof detail,
                  "the byte 0x%02X is not UTF-8 text (--raw reads the bytes as they are)",
                  static_cast<unsigned char>(bytes[failure->offset]));
    return InputError{file, line, detail};
  }
  std::snprintf(detail, sizeof detail, " (U+%04X) is not in code page %d",
                static_cast<unsigned>(failure->code_point), page->number());
  // The character is appended by length because a string_view has no terminating NUL for snprintf
  // to stop at.
  std::string message = "the character ";
  message += bytes.substr(failure->offset, failure->length);
  message += detail;
  return InputError{file, line, message};
}

std::string describe(const InputError& error) {
  std::string text = error.file;
  if (error.line > 0) {
    text += ':';
    text += std::to_string(error.line);
  }
  text += ": ";
  text += error.message;
  return text;
}

std::vector<TextLine> split_lines(std::string_view text) {
  std::vector<TextLine> lines;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Drops one CR at most, also on a last line that has no LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({++number, line});
  }
  return lines;
}

bool is_control(unsigned char c) { return c < 32 || c == 127; }

// Bytes above 127 stay as they are, so accented letters differ by case.
char fold_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold_case(a[i]) != fold_case(b[i])) return false;
  return true;
}

}  // namespace mkpcfile
