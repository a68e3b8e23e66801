// The definition reader: FIELD, SCREEN and CATEGORY directives, checked so
// that what mkpcfile writes reads back the same in the DOS program's reader.

#include "definition.h"

#include <algorithm>
#include <charconv>

namespace mkpcfile {

namespace {

// Turns definition text into a PcDefinition and back again. parse_definition clears the output,
// splits the text into lines and hands each directive to a Reader method, which either adds to the
// definition or returns an InputError; the first error ends the read. Checks that need the whole
// text, such as whether SORTED names a known field, wait until the loop is done, so directives may
// come in any order. The Reader works directly on the caller's definition, so a failed read leaves
// it partly filled. definition_text is the way back and checks nothing itself.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Cuts the first blank-separated word off `rest`.
std::string_view next_word(std::string_view& rest) {
  // Trimming before the cut and again after it means "A  1 " yields "A" and leaves "1". An empty
  // word tells the caller that nothing was left, and an empty `rest` afterwards that there are no
  // extra words.
  rest = trim(rest);
  size_t end = 0;
  while (end < rest.size() && !is_blank(rest[end])) ++end;
  std::string_view word = rest.substr(0, end);
  rest = trim(rest.substr(end));
  return word;
}

// A whole word of decimal digits, within [low, high].
std::optional<int> parse_number(std::string_view word, int low, int high) {
  int value = 0;
  // from_chars stops at the first character that is not a digit, so the end pointer is what
  // catches "12x". It also takes a minus sign; "-0" would parse as 0 and pass a range starting at
  // 0, hence the separate test for '-'.
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || word[0] == '-' ||
      value < low || value > high)
    return std::nullopt;
  return value;
}

struct Reader {
  const std::string& file;
  PcDefinition& definition;
  // Line numbers start at 1, so 0 stands for "none seen" here and in sorted_line.
  int first_category_line = 0;
  // Kept as text and looked up after the last line, because the field may be defined further down
  // than the SORTED line.
  std::string sorted_name;
  int sorted_line = 0;

  InputError error(int line, std::string message) { return {file, line, std::move(message)}; }

  std::optional<InputError> field(int line, std::string_view rest) {
    std::string_view name = next_word(rest);
    std::string_view length_word = next_word(rest);
    if (name.empty() || length_word.empty() || !rest.empty())
      return error(line, "FIELD needs a name and a length");
    if (name.size() > k_max_name_length)
      return error(line, "field name " + std::string(name) + " is longer than 12 characters");
    if (name[0] == '|')
      return error(line, "field name " + std::string(name) + " begins with '|'");
    // find_field folds case, so Name and NAME clash. Without this a SORTED line could not tell
    // which of the two it means.
    if (find_field(definition, name) >= 0)
      return error(line, "field " + std::string(name) + " is defined twice");
    // record_length counts one byte beyond the fields, so the first field has room for 65534.
    // After "FIELD A 65000" the length is 65001 and the room 534, so a second field of 535 is
    // refused.
    int room = k_max_record_length - definition.record_length();
    std::optional<int> length = parse_number(length_word, 1, k_max_record_length - 1);
    if (!length)
      return error(line, "field length " + std::string(length_word) +
                             " is not a number from 1 to 65534");
    if (*length > room)
      return error(line, "the record would be longer than 65535 bytes");
    definition.fields.push_back({std::string(name), *length});
    return std::nullopt;
  }

  std::optional<InputError> screen(int line, std::string_view rest) {
    if (rest.empty() || rest[0] != '|') return error(line, "a SCREEN line must begin with '|'");
    // substr stops at the end of a shorter line, so a lone "|" passes this test.
    if (rest.substr(0, 7) == "| * * *")
      return error(line, "a SCREEN line may not begin with \"| * * *\": mkpcfile writes that "
                         "marker line itself, before the CATEGORY lines");
    // Blanks inside the line are kept; the ones before the bar and at the end of the line were
    // already trimmed away.
    definition.screen.emplace_back(rest);
    return std::nullopt;
  }

  std::optional<InputError> sorted(int line, std::string_view rest) {
    std::string_view name = next_word(rest);
    if (name.empty() || !rest.empty()) return error(line, "SORTED needs one field name");
    if (sorted_line != 0) return error(line, "a second SORTED line");
    sorted_name = std::string(name);
    sorted_line = line;
    return std::nullopt;
  }

  std::optional<InputError> category(int line, std::string_view rest) {
    std::string_view code_word = next_word(rest);
    // A CATEGORY line with nothing after it gives an empty word, which parse_number refuses, so it
    // gets the message about the code.
    std::optional<int> code = parse_number(code_word, 0, k_category_codes - 1);
    if (!code) return error(line, "a CATEGORY code must be a number from 0 to 29");
    // Everything after the code is the description, inner blanks included, so it is not cut into
    // words.
    if (rest.empty()) return error(line, "CATEGORY " + std::to_string(*code) + " has no description");
    if (rest.size() > k_max_description_length)
      return error(line, "the description of category " + std::to_string(*code) +
                             " is longer than 30 characters");
    if (rest.find_first_of(";|\xB3") != std::string_view::npos)
      return error(line, "a description may not hold ';', '|' or the byte 179");
    for (const PcCategory& c : definition.categories)
      if (c.code == *code) return error(line, "category " + std::to_string(*code) + " is described twice");
    definition.categories.push_back({*code, std::string(rest)});
    // Remembered for the error about a missing CATEGORY# field, which can only be decided at the
    // end of the text.
    if (first_category_line == 0) first_category_line = line;
    return std::nullopt;
  }
};

}  // namespace

int PcDefinition::record_length() const {
  // Starts at 1 for the carriage return that closes the record, so a definition without fields has
  // length 1.
  int length = 1;
  for (const PcField& f : fields) length += f.length;
  return length;
}

int find_field(const PcDefinition& definition, std::string_view name) {
  // The result is the position in record order, the same numbering that sorted_field uses.
  for (size_t k = 0; k < definition.fields.size(); ++k)
    if (equal_folded(definition.fields[k].name, name)) return static_cast<int>(k);
  return -1;
}

std::optional<InputError> parse_definition(std::string_view text, const std::string& file,
                                           PcDefinition& definition) {
  // A definition used for an earlier read must not pass its fields or its sort field on to this
  // one.
  definition = PcDefinition();
  Reader reader{file, definition, 0, {}, 0};
  for (const TextLine& line : split_lines(text)) {
    // This runs before the test for '#', so a control character is refused even inside a comment.
    // Tabs pass because they separate words.
    for (char c : line.text)
      if (c != '\t' && is_control(static_cast<unsigned char>(c)))
        return reader.error(line.number, "control character in the line");
    std::string_view rest = trim(line.text);
    if (rest.empty() || rest[0] == '#') continue;
    std::string_view keyword = next_word(rest);
    std::optional<InputError> failure;
    if (equal_folded(keyword, "FIELD"))
      failure = reader.field(line.number, rest);
    else if (equal_folded(keyword, "SCREEN"))
      failure = reader.screen(line.number, rest);
    else if (equal_folded(keyword, "CATEGORY"))
      failure = reader.category(line.number, rest);
    else if (equal_folded(keyword, "SORTED"))
      failure = reader.sorted(line.number, rest);
    else
      failure = reader.error(line.number, "unknown keyword " + std::string(keyword) +
                                              " (expected FIELD, SCREEN, CATEGORY or SORTED)");
    if (failure) return failure;
  }
  if (definition.fields.empty()) return InputError{file, 0, "no FIELD line"};
  // The DOS reader takes descriptions only for a field named exactly CATEGORY#.
  bool has_category_field = std::any_of(definition.fields.begin(), definition.fields.end(),
                                        [](const PcField& f) { return f.name == "CATEGORY#"; });
  if (!definition.categories.empty() && !has_category_field)
    return reader.error(reader.first_category_line,
                        "CATEGORY lines need a field named CATEGORY# (in capitals)");
  if (reader.sorted_line != 0) {
    // The lookup folds case, so "sorted city" finds the field CITY.
    definition.sorted_field = find_field(definition, reader.sorted_name);
    if (definition.sorted_field < 0)
      return reader.error(reader.sorted_line, "SORTED names " + reader.sorted_name +
                                                  ", which is not a field of the definition");
    // The index's closing entry holds the sort field in one byte; 0xFF means unsorted.
    if (definition.sorted_field > 254)
      return reader.error(reader.sorted_line, "the sort field must be one of the first 255 fields");
  }
  // CATEGORY lines may come in any order; codes 12 and 0 end up as 0, 12. Codes are unique by now,
  // so there are no ties.
  std::stable_sort(definition.categories.begin(), definition.categories.end(),
                   [](const PcCategory& a, const PcCategory& b) { return a.code < b.code; });
  return std::nullopt;
}

std::string definition_text(const PcDefinition& definition, const std::vector<std::string>& comment) {
  std::string text;
  for (const std::string& line : comment) text += "# " + line + "\n";
  if (!comment.empty()) text += "\n";
  size_t width = 0;
  // The lengths line up in one column: with NAME and CATEGORY# the width is 9, so NAME is followed
  // by 6 blanks and CATEGORY# by 1.
  for (const PcField& f : definition.fields) width = std::max(width, f.name.size());
  for (const PcField& f : definition.fields)
    text += "FIELD " + f.name + std::string(width - f.name.size() + 1, ' ') +
            std::to_string(f.length) + "\n";
  // sorted_field must be -1 or a valid index into fields, since it is used here without a check of
  // its upper end.
  if (definition.sorted_field >= 0)
    text += "SORTED " + definition.fields[static_cast<size_t>(definition.sorted_field)].name + "\n";
  if (!definition.screen.empty()) text += "\n";
  for (const std::string& line : definition.screen) text += "SCREEN " + line + "\n";
  if (!definition.categories.empty()) text += "\n";
  for (const PcCategory& c : definition.categories)
    text += "CATEGORY " + std::to_string(c.code) + " " + c.description + "\n";
  return text;
}

}  // namespace mkpcfile
