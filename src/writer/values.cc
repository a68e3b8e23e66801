// The value rules: trailing blanks, tilde inversion and the CATEGORY#
// translation. The DOS program cut and restored the caller's buffer in place;
// here the value is only read (a string_view), so it is never changed.

#include "writer/values.h"

#include <cstdint>
#include <cstring>

#include "platform/dos_text.h"
#include "platform/output.h"

int trimmed_length(std::string_view text) {
  size_t n = text.size();
  // Stored values are often mostly blanks: eight of them at a time first.
  constexpr uint64_t k_eight_blanks = 0x2020202020202020;
  while (n >= 8) {
    uint64_t piece;
    memcpy(&piece, text.data() + n - 8, 8);
    if (piece != k_eight_blanks) break;
    n -= 8;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return static_cast<int>(n);
}

int trim_trailing_blanks(std::string& text) {
  int n = trimmed_length(text);
  text.resize(static_cast<size_t>(n));
  return n;
}

namespace {

// The formatting steps, once, for both destinations: `Sink` has text(),
// put() and blanks(). Writing straight to the output costs no allocation.
template <typename Sink>
void emit_formatted_value(Sink& sink, std::string_view value, bool tilde_inversion,
                          bool trailing_blanks) {
  // No tilde to split at (the trailing blanks hold none) and the blanks
  // kept: the value as stored.
  if (trailing_blanks && (!tilde_inversion || value.find('~') == std::string_view::npos)) {
    sink.text(value);
    return;
  }
  size_t full = value.size();
  size_t trimmed = static_cast<size_t>(trimmed_length(value));
  std::string_view text = value.substr(0, trimmed);
  size_t tilde = tilde_inversion ? text.find('~') : std::string_view::npos;
  if (tilde == std::string_view::npos) {
    sink.text(text);
  } else {
    // last~first becomes "first last": the blank takes the tilde's place, so
    // the text keeps its length.
    sink.text(text.substr(tilde + 1));
    sink.put(' ');
    sink.text(text.substr(0, tilde));
  }
  if (trailing_blanks) sink.blanks(full - trimmed);
}

struct StringSink {
  std::string& buffer;
  void text(std::string_view t) { buffer.append(t); }
  void put(char c) { buffer.push_back(c); }
  void blanks(size_t n) { buffer.append(n, ' '); }
};

struct OutputSink {
  Output& out;
  void text(std::string_view t) { out.write(t); }
  void put(char c) { out.put(c); }
  void blanks(size_t n) { out.blanks(static_cast<long>(n)); }
};

}  // namespace

void append_formatted_value(std::string& buffer, std::string_view value,
                            bool tilde_inversion, bool trailing_blanks) {
  StringSink sink{buffer};
  emit_formatted_value(sink, value, tilde_inversion, trailing_blanks);
}

void print_value(Output& out, std::string_view value, bool tilde_inversion,
                 bool trailing_blanks) {
  OutputSink sink{out};
  emit_formatted_value(sink, value, tilde_inversion, trailing_blanks);
}

const std::string* lookup_category(const CategoryTable& table, std::string_view value) {
  int code = decimal_low16(value);
  if (code < 0 || code >= k_category_count) return nullptr;
  const std::string& description = table.descriptions[static_cast<size_t>(code)];
  return description.empty() ? nullptr : &description;
}

const std::string* translated_value(const Database& db, int field_index,
                                    std::string_view value) {
  if (db.category_field < 0 || field_index != db.category_field) return nullptr;
  return lookup_category(db.categories, value);
}
