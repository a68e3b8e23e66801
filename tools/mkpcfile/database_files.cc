// Writing NAME.HDR, NAME.INX and NAME.DTA, and the sort of the index.

#include "database_files.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace mkpcfile {

namespace {

constexpr size_t k_half_width = 38;  // one category column, "| 29 - " + 30 + ";"

// Always returns exactly length bytes, cutting or filling as needed; the fixed-size entries and
// records below depend on it.
std::string padded(const std::string& value, size_t length) {
  std::string v = value.substr(0, length);
  v.resize(length, ' ');
  return v;
}

// The code is right-aligned in two columns, so 1 and 12 line up: with lead "| ", code 1 and "Red"
// give "|  1 - Red;".
std::string category_text(const char* lead, const PcCategory& c) {
  char code[8];
  snprintf(code, sizeof code, "%2d", c.code);
  return lead + std::string(code) + " - " + c.description + ";";
}

// Compares as if both values were padded with blanks to length, so "Bo" sorts before "bob": the
// blank is less than B. The casts to unsigned char keep bytes above 127 after ASCII where char is
// signed.
int compare_folded(const std::string& a, const std::string& b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char x = static_cast<unsigned char>(fold_case(i < a.size() ? a[i] : ' '));
    unsigned char y = static_cast<unsigned char>(fold_case(i < b.size() ? b[i] : ' '));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

std::string definition_file_bytes(const PcDefinition& definition) {
  std::string text;
  for (const PcField& f : definition.fields) text += f.name + "\r\n" + std::to_string(f.length) + "\r\n";
  for (const std::string& line : definition.screen) text += line + "\r\n";
  if (definition.categories.empty()) return text;
  text += "|";
  // 38 pairs of " *" make 76 columns; with the bars this gives 79, the same width as a description
  // line: 38 + 1 + 38 + 2.
  for (size_t i = 0; i < k_half_width; ++i) text += " *";
  text += " |\r\n";
  const auto& cats = definition.categories;
  for (size_t i = 0; i < cats.size(); i += 2) {
    std::string line = padded(category_text("| ", cats[i]), k_half_width);
    line += '\xB3';
    // With an odd number of categories the last right half is all blanks, which keeps the line at
    // full width.
    line += padded(i + 1 < cats.size() ? category_text(" ", cats[i + 1]) : "", k_half_width);
    text += line + " |\r\n";
  }
  return text;
}

std::string index_file_bytes(const PcDefinition& definition, const std::vector<PcRecord>& records,
                             const std::vector<int>& order, int sort_field) {
  const size_t entry_size = 2 * definition.fields.size() + 2;
  std::string bytes;
  bytes.reserve(entry_size * (order.size() + 1));
  // order holds 0-based positions in records, as sort_order returns them. The stored number is one
  // higher and refers to the record's place in the data file, which stays in CSV order.
  for (int r : order) {
    const PcRecord& record = records[static_cast<size_t>(r)];
    for (size_t k = 0; k < definition.fields.size(); ++k) bytes += padded(record[k], 2);
    const unsigned number = static_cast<unsigned>(r) + 1;
    // Record number 258 is 0x0102 and is stored as 02 01.
    bytes += static_cast<char>(number & 0xFF);
    bytes += static_cast<char>((number >> 8) & 0xFF);
  }
  std::string trailer(entry_size, '\0');
  trailer[0] = '\\';
  trailer[2] = static_cast<char>(sort_field < 0 ? 0xFF : sort_field);
  return bytes + trailer;
}

std::string data_file_bytes(const PcDefinition& definition, const std::vector<PcRecord>& records) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(definition.record_length()) * records.size());
  for (const PcRecord& record : records) {
    for (size_t k = 0; k < definition.fields.size(); ++k)
      bytes += padded(record[k], static_cast<size_t>(definition.fields[k].length));
    bytes += '\r';
  }
  return bytes;
}

std::vector<int> sort_order(const PcDefinition& definition, const std::vector<PcRecord>& records,
                            const std::vector<int>& sort_fields) {
  std::vector<int> order(records.size());
  std::iota(order.begin(), order.end(), 0);
  // Later sort fields matter only while the earlier ones tie. If all tie, false for both
  // directions marks the records as equal, and the stable sort leaves them in CSV order: "A"
  // before a later "a".
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (int k : sort_fields) {
      const size_t field = static_cast<size_t>(k);
      int c = compare_folded(records[static_cast<size_t>(a)][field], records[static_cast<size_t>(b)][field],
                             static_cast<size_t>(definition.fields[field].length));
      if (c != 0) return c < 0;
    }
    return false;
  });
  return order;
}

}  // namespace mkpcfile
