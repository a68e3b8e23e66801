// CSV fields and rows, JSON strings and objects (see export_format.h).

#include "writer/export_format.h"

namespace {

// The same four bytes as k_csv_quoted in export.cc, where append_column appends a text without any
// of them directly; a byte added here alone would stay unquoted in rows.
bool needs_quotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// The two-character escapes of JSON for the bytes below 32 that have one.
char short_escape(unsigned char c) {
  switch (c) {
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
  if (!needs_quotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void end_csv_row(std::string& row, size_t columns) {
  // Two empty fields already give ",", so only a one-column row can come out empty.
  if (columns == 1 && row.empty()) row.append("\"\"");
  row.push_back('\n');
}

void append_json_string(std::string& out, std::string_view text) {
  static const char k_hex[] = "0123456789abcdef";
  out.push_back('"');
  size_t plain = 0;  // start of the run not yet appended
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // For a"b the quote at index 1 flushes "a" and moves plain to 2; the last append below adds
    // "b".
    if (c >= 32 && c != '"' && c != '\\') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    out.push_back('\\');
    if (c == '"' || c == '\\') {
      out.push_back(static_cast<char>(c));
    } else if (char e = short_escape(c)) {
      out.push_back(e);
    } else {
      // Only bytes below 32 get here, so two hex digits are enough: 27 gives 1 and b.
      out.append("u00");
      out.push_back(k_hex[c >> 4]);
      out.push_back(k_hex[c & 15]);
    }
  }
  out.append(text.substr(plain));
  out.push_back('"');
}
