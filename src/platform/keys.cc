// Terminal escape sequences and UTF-8 characters decoded into DOS console
// key bytes. Covers the xterm/VT forms (CSI and SS3, the vt220 "~" codes),
// the rxvt Home/End codes and the Linux console's F1-F5.

#include "platform/keys.h"

#include "platform/checked_read.h"

namespace {

// No sequence of ours is anywhere near this long; a longer run of parameter
// bytes is cut here so a flood of bytes cannot keep one key read going.
constexpr int k_max_sequence = 32;

bool is_utf8_lead(int b) { return b >= 0xC2 && b <= 0xF4; }
int utf8_continuations(int lead) { return lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1; }

int tilde_code(std::string_view params) {
  struct Entry {
    std::string_view params;
    int scan;
  };
  static const Entry k_table[] = {
      {"1", 71},  {"2", 82},  {"3", 83},  {"4", 79},  {"5", 73},   {"6", 81},
      {"7", 71},  {"8", 79},  {"11", 59}, {"12", 60}, {"13", 61},  {"14", 62},
      {"15", 63}, {"17", 64}, {"18", 65}, {"19", 66}, {"20", 67},  {"21", 68},
      {"23", 133}, {"24", 134},
  };
  for (const Entry& e : k_table) {
    if (e.params == params) return e.scan;
  }
  return 0;
}

int letter_code(char final) {
  switch (final) {
    case 'A': return 72;  // Up
    case 'B': return 80;  // Down
    case 'C': return 77;  // Right
    case 'D': return 75;  // Left
    case 'H': return 71;  // Home
    case 'F': return 79;  // End
    case 'P': return 59;  // F1-F4
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return 0;
  }
}

}  // namespace

int FdByteSource::read_byte(int timeout_ms) {
  unsigned char b;
  long n = read_checked(fd_, &b, 1, timeout_ms);
  return n == 1 ? b : -1;
}

int scan_code_of_sequence(char intro, std::string_view params, char final) {
  if (intro == '[' && final == '~') return tilde_code(params);
  // Keys with modifiers ("1;5A", Control-Up) have other PC codes, none of ours.
  if (params.empty() || (intro == '[' && params == "1")) return letter_code(final);
  return 0;
}

unsigned char KeyReader::next(ByteSource& source) {
  if (second_ >= 0) {
    unsigned char b = static_cast<unsigned char>(second_);
    second_ = -1;
    return b;
  }
  int b = lookahead_;
  lookahead_ = -1;
  if (b < 0) b = source.read_byte(-1);
  if (b < 0) return 13;
  if (b == 0) {
    second_ = 0;
    return 0;
  }
  if (b == 27) {
    int c = source.read_byte(k_escape_timeout_ms);
    if (c < 0) return 27;
    second_ = escape_scan_code(source, c);
    return 0;
  }
  if (is_utf8_lead(b)) finish_utf8(source, b);
  return static_cast<unsigned char>(b);
}

// Reads the rest of a sequence whose byte after ESC is `first`.
int KeyReader::escape_scan_code(ByteSource& source, int first) {
  if (first != '[' && first != 'O') {
    // Alt with a key (ESC and the key's character): read whole, no code.
    if (is_utf8_lead(first)) finish_utf8(source, first);
    return 0;
  }
  int d = source.read_byte(k_escape_timeout_ms);
  if (first == '[' && d == '[') {  // Linux console: ESC [ [ A .. E are F1-F5
    int e = source.read_byte(k_escape_timeout_ms);
    return e >= 'A' && e <= 'E' ? 59 + (e - 'A') : 0;
  }
  // CSI: parameter bytes 0x30-0x3F and intermediate bytes 0x20-0x2F, then a
  // final byte 0x40-0x7E. SS3 takes parameter bytes only (old forms of
  // modified keys) and one final byte.
  char params[k_max_sequence];
  int count = 0;
  const int low = first == '[' ? 0x20 : 0x30;
  while (d >= low && d <= 0x3F && count < k_max_sequence) {
    params[count++] = static_cast<char>(d);
    d = source.read_byte(k_escape_timeout_ms);
  }
  if (d < 0x40 || d > 0x7E) return 0;  // cut short or malformed
  return scan_code_of_sequence(static_cast<char>(first),
                               std::string_view(params, static_cast<size_t>(count)),
                               static_cast<char>(d));
}

// Reads the continuation bytes of a UTF-8 character. A byte that is not one
// is kept as the start of the next key.
void KeyReader::finish_utf8(ByteSource& source, int lead) {
  for (int i = utf8_continuations(lead); i > 0; --i) {
    int c = source.read_byte(k_escape_timeout_ms);
    if (c < 0) return;
    if ((c & 0xC0) != 0x80) {
      lookahead_ = c;
      return;
    }
  }
}
