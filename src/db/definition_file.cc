// The definition file NAME.HDR, read in text mode. Layout, one item a line:
//
//   NAME          field name: its first word, cut to 12 characters
//   LENGTH        field length: a leading decimal number (none gives 0)
//   ...           two lines for every field, in record order
//   | ...         the first line beginning with '|' ends the field list and
//                 starts the data-entry screen
//   | * * * ...   the marker line; every line after it may hold CATEGORY#
//                 descriptions, two per line split by the character 179:
//   |  3 - Blue;\xB3  4 - Green;   |
//
// After every line the DOS program skipped all whitespace, so blank lines
// never reach the parser and every line is seen without its leading
// whitespace; this reader does the same, before the first line too.

#include "db/definition_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/exit.h"
#include "platform/file_lookup.h"
#include "platform/text_reader.h"

namespace {

constexpr std::string_view k_category_name = "CATEGORY#";
constexpr std::string_view k_marker = "| * * *";
constexpr char k_split = '\xB3';  // the vertical line of code page 437

size_t skip_spaces(std::string_view text, size_t pos) {
  while (pos < text.size() && is_dos_space(text[pos])) ++pos;
  return pos;
}

// Lines of the definition file as the parser sees them: without leading
// whitespace, blank lines skipped.
class DefinitionLines {
 public:
  explicit DefinitionLines(int fd) : reader_(fd, true) {}

  TextReader::Status next(std::string& line) {
    for (;;) {
      TextReader::Status status = reader_.read_line(raw_);
      if (status != TextReader::Status::line) return status;
      size_t first = skip_spaces(raw_, 0);
      if (first == raw_.size()) continue;
      line.assign(raw_, first, std::string::npos);
      return status;
    }
  }

  int error() const { return reader_.error(); }

 private:
  TextReader reader_;
  std::string raw_;
};

// A decimal number as the C library reads one: optional sign, then digits.
// `pos` is left after the digits. Saturates instead of wrapping. False when
// no digit follows the sign.
bool parse_number(std::string_view text, size_t& pos, int64_t& value) {
  constexpr int64_t k_limit = std::numeric_limits<int32_t>::max();
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    if (value <= k_limit) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  if (value > k_limit) value = k_limit;
  if (negative) value = -value;
  return true;
}

// Reads " %d - %30[^;|]" from the text that follows a category half's '|':
// whitespace, a code, whitespace, '-', whitespace, then 1 to 30 characters up
// to the first ';' or '|'. What follows the description is not required.
bool parse_category(std::string_view text, int64_t& code, std::string& description) {
  size_t pos = skip_spaces(text, 0);
  if (!parse_number(text, pos, code)) return false;
  pos = skip_spaces(text, pos);
  if (pos >= text.size() || text[pos] != '-') return false;
  pos = skip_spaces(text, pos + 1);
  size_t end = pos;
  while (end < text.size() && end - pos < k_description_max && text[end] != ';' &&
         text[end] != '|')
    ++end;
  if (end == pos) return false;
  description.assign(text.substr(pos, end - pos));
  return true;
}

void store_category(std::string_view after_bar, Database& db) {
  int64_t code = 0;
  std::string description;
  if (!parse_category(after_bar, code, description)) return;
  if (code < 0 || code >= k_category_count) return;
  if (static_cast<int>(description.size()) > db.widest_description)
    db.widest_description = static_cast<int>(description.size());
  db.categories.descriptions[static_cast<size_t>(code)] = std::move(description);
}

// One line after the marker: up to two descriptions, split at the first 179,
// which then counts as the second half's '|'.
void examine_category_line(std::string_view line, Database& db) {
  size_t split = line.find(k_split);
  if (split != std::string_view::npos) {
    std::string_view first = line.substr(0, split);
    if (!first.empty() && first[0] == '|') store_category(first.substr(1), db);
    store_category(line.substr(split + 1), db);
  } else if (!line.empty() && line[0] == '|') {
    store_category(line.substr(1), db);
  }
}

void report_failure(int error) {
  report_system_error("Error on open of database definition file: ", error);
}

// A definition that is not usable: no field.
int invalid(Database& db) {
  db.fields.clear();
  db.category_field = -1;
  return 0;
}

// Ends a read that failed: the message of an open failure, and no database.
int read_failed(int error, Database& db) {
  report_failure(error);
  return invalid(db);
}

}  // namespace

int read_definition_file(std::string_view name, Database& db) {
  db.category_field = -1;
  for (std::string& d : db.categories.descriptions) d.clear();
  db.widest_description = 0;
  db.fields.clear();
  db.record_length = 0;

  std::string path(name);
  path += ".HDR";
  int fd = open_dos_file(path);
  if (fd < 0) {
    report_failure(errno);
    return 0;
  }
  DefinitionLines lines(fd);
  std::string line;
  std::string length_line;

  // The field list, two lines per field.
  TextReader::Status status;
  for (;;) {
    status = lines.next(line);
    if (status == TextReader::Status::error) return read_failed(lines.error(), db);
    if (status == TextReader::Status::end || line[0] == '|') break;
    size_t word_end = 0;
    while (word_end < line.size() && !is_dos_space(line[word_end])) ++word_end;
    std::string field_name = line.substr(0, std::min(word_end, k_field_name_max));

    status = lines.next(length_line);
    if (status == TextReader::Status::error) return read_failed(lines.error(), db);
    if (status == TextReader::Status::end) break;  // the last name is dropped
    int64_t length = 0;
    size_t pos = 0;
    parse_number(length_line, pos, length);
    if (length < 0) return invalid(db);
    if (field_name == k_category_name) db.category_field = db.field_count();
    db.fields.push_back(FieldDef{std::move(field_name), db.record_length,
                                 static_cast<int32_t>(length)});
    db.record_length += length;
  }
  db.record_length += 1;  // the byte after the fields, which belongs to none

  // The data-entry screen, only for a CATEGORY# field and a list ended by '|'.
  if (db.category_field >= 0 && status == TextReader::Status::line) {
    while (line.compare(0, k_marker.size(), k_marker) != 0) {
      status = lines.next(line);
      if (status == TextReader::Status::error) return read_failed(lines.error(), db);
      if (status == TextReader::Status::end) break;
    }
    while (status == TextReader::Status::line) {
      status = lines.next(line);
      if (status == TextReader::Status::error) return read_failed(lines.error(), db);
      if (status == TextReader::Status::line) examine_category_line(line, db);
    }
  }
  return db.field_count();
}
