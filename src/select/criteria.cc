// The criteria parser. A line is a chain of criteria separated by "&", in one
// of two forms:
//
//   field form:     NAME<op>"VALUE"     name of any characters but = ! < > and
//                                       the blank, an operator of one or two
//                                       of = ! < >, a quoted value of one or
//                                       more characters
//   position form:  #<op>NUMBER         "#" and whatever follows it up to the
//                                       operator, a decimal number
//
// The DOS program read each criterion with sscanf; the scanning below does
// the same steps by hand so that names and values of any length are taken
// whole. The next criterion always begins after the first "&" that follows
// the beginning of the current one, even inside a quoted value.

#include "select/criteria.h"

#include <string>

#include "platform/console.h"
#include "platform/dos_text.h"
#include "platform/exit.h"
#include "platform/text_reader.h"

namespace {


bool is_operator_char(char c) { return c == '=' || c == '!' || c == '<' || c == '>'; }

// A character that may stand in a typed field name.
bool is_name_char(char c) { return !is_operator_char(c) && c != ' '; }

// One criterion scanned from `text` starting at `pos`: what the DOS program's
// sscanf gave. `end` is the position just after the criterion when it was
// scanned completely.
struct Scanned {
  bool complete = false;
  std::string_view name;
  std::string_view op;
  std::string_view value;  // field form
  int32_t number = 0;      // position form
  size_t end = 0;
};

// Skips white space, then takes the name and the operator (one or two
// characters). False when either is missing.
bool scan_name_and_operator(std::string_view text, size_t& pos, Scanned& s) {
  while (pos < text.size() && is_dos_space(text[pos])) ++pos;
  size_t begin = pos;
  while (pos < text.size() && is_name_char(text[pos])) ++pos;
  if (pos == begin) return false;
  s.name = text.substr(begin, pos - begin);
  begin = pos;
  while (pos < text.size() && pos - begin < 2 && is_operator_char(text[pos])) ++pos;
  if (pos == begin) return false;
  s.op = text.substr(begin, pos - begin);
  return true;
}

// Field form: the value runs from the opening quote to the next quote; an
// empty value or a missing closing quote leaves the criterion incomplete.
Scanned scan_field_form(std::string_view text, size_t pos) {
  Scanned s;
  if (!scan_name_and_operator(text, pos, s)) return s;
  if (pos >= text.size() || text[pos] != '"') return s;
  ++pos;
  size_t close = text.find('"', pos);
  if (close == std::string_view::npos || close == pos) return s;
  s.value = text.substr(pos, close - pos);
  s.end = close + 1;
  s.complete = true;
  return s;
}

// Position form: the number is read like %ld (white space, a sign, one or
// more digits). Digits beyond 32 bits wrap: the number keeps its low 32 bits.
Scanned scan_position_form(std::string_view text, size_t pos) {
  Scanned s;
  if (!scan_name_and_operator(text, pos, s)) return s;
  while (pos < text.size() && is_dos_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  size_t digits = pos;
  uint32_t magnitude = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    magnitude = magnitude * 10u + static_cast<uint32_t>(text[pos] - '0');
    ++pos;
  }
  if (pos == digits) return s;
  if (negative) magnitude = 0u - magnitude;
  s.number = static_cast<int32_t>(magnitude);
  s.end = pos;
  s.complete = true;
  return s;
}

bool blanks_only(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

int operator_mask(std::string_view op) {
  if (op.empty() || op.size() > 2) return -1;
  int base;
  switch (op[0]) {
    case '<': base = k_less; break;
    case '=': base = k_equal; break;
    case '>': base = k_greater; break;
    case '!': base = k_less | k_equal; break;  // so that "!=" comes out as 5
    default: return -1;
  }
  if (op.size() == 1) return op[0] == '!' ? -1 : base;  // a lone "!" means nothing sure
  if (op[0] == '=' || op[1] != '=') return -1;
  return base + k_equal;
}

bool parse_criteria_line(std::string_view line, const std::vector<FieldDef>& fields,
                         Alternative& out) {
  out.criteria.clear();
  // The line is a C string to the grammar: a NUL ends it.
  if (size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);

  size_t start = 0;        // beginning of the current criterion
  size_t last_end = 0;     // just after the last criterion scanned
  for (;;) {
    size_t pos = start;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;

    Scanned s = line[pos] == '#' ? scan_position_form(line, pos) : scan_field_form(line, pos);
    if (!s.complete) return false;

    Criterion c;
    if (line[pos] == '#') {
      c.field = -1;
      c.number = s.number;
    } else {
      c.field = find_field_by_abbreviation(fields, s.name);
      if (c.field < 0) {
        std::string message(s.name);
        message += " does not match a field's name in the database\n";
        console().write(message);
        return false;
      }
      int32_t length = fields[static_cast<size_t>(c.field)].length;
      size_t keep = length > 0 ? static_cast<size_t>(length) : 0;
      c.value.assign(s.value.substr(0, keep));
    }
    c.mask = operator_mask(s.op);
    if (c.mask < 0) return false;
    out.criteria.push_back(std::move(c));
    last_end = s.end;

    size_t amp = line.find('&', pos);
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  // Whatever stands after the last criterion must be blanks; this also
  // rejects a final "&" and a line that held no criterion at all.
  return !out.criteria.empty() && blanks_only(line.substr(last_end));
}

void read_selection_criteria(TextReader& in, const std::vector<FieldDef>& fields,
                            SelectionList& list) {
  console().write("Reading in record selection criteria, a blank line ends console input:\n");
  std::string line;
  for (;;) {
    TextReader::Status status = in.read_line(line);
    if (status == TextReader::Status::error)
      fatal_system_error("Error reading selection criteria", in.error());
    if (status == TextReader::Status::end || line.empty() || line == "END") break;
    within_memory_or_fatal("Out of memory while allocating selection--aborting", [&] {
      Alternative alternative;
      if (parse_criteria_line(line, fields, alternative)) {
        list.alternatives.push_back(std::move(alternative));
      } else {
        std::string message = "Invalid criterion: ";
        message += line;
        message += '\n';
        console().write(message);
      }
    });
  }
}
