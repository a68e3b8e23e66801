// The CSV reader: the header line maps columns to fields, then each line is
// checked against the field it fills.

#include "csv.h"

namespace mkpcfile {

namespace {

// Blanks and tabs only; a line of tabs is a record of empty values when the
// tab is the delimiter.
bool is_blank_line(std::string_view line, char delimiter) {
  for (char c : line)
    if (c != ' ' && (c != '\t' || delimiter == '\t')) return false;
  return true;
}

}  // namespace

// Each pass of the outer loop reads one value, quoted or not, and stops at the delimiter or the
// end of the line. An empty line therefore gives one empty value, not none.
std::optional<std::vector<std::string>> split_csv_line(std::string_view line, std::string& message,
                                                       char delimiter) {
  std::vector<std::string> values;
  size_t i = 0;
  while (true) {
    std::string value;
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) {
          message = "a quoted value has no closing quote (values cannot span lines)";
          return std::nullopt;
        }
        // Inside quotes, two quotes in a row stand for one and reading goes on; a single one
        // closes the value. So "say ""hi""" in quotes reads as say "hi".
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += line[i++];
      }
      // After the closing quote only the delimiter or the end of the line may follow, so "a"b is
      // refused rather than joined into ab.
      if (i < line.size() && line[i] != delimiter) {
        message = "text after a closing quote, in value " + std::to_string(values.size() + 1);
        return std::nullopt;
      }
    } else {
      while (i < line.size() && line[i] != delimiter) {
        if (line[i] == '"') {
          message = "a double quote inside an unquoted value, in value " +
                    std::to_string(values.size() + 1) + " (enclose the value in quotes)";
          return std::nullopt;
        }
        value += line[i++];
      }
    }
    values.push_back(std::move(value));
    // The end is tested before the delimiter is stepped over, so a trailing delimiter leads to one
    // more pass and an empty last value: a,, gives three values.
    if (i >= line.size()) return values;
    ++i;  // the delimiter
  }
}

// Stops at the first error and returns it; records then holds the records accepted before that
// line. Success is nullopt.
std::optional<InputError> parse_records(std::string_view text, const std::string& file,
                                        const PcDefinition& definition,
                                        std::vector<PcRecord>& records, const CsvFormat& format) {
  records.clear();
  const size_t field_count = definition.fields.size();
  std::vector<int> column_field;  // column -> field index
  bool have_header = false;
  for (const TextLine& line : split_lines(text)) {
    if (is_blank_line(line.text, format.delimiter)) continue;
    auto error = [&](std::string message) { return InputError{file, line.number, std::move(message)}; };
    std::string message;
    std::optional<std::vector<std::string>> values =
        split_csv_line(line.text, message, format.delimiter);
    if (!values) return error(message);

    // The first line that is not blank is the header, even if blank lines come before it.
    if (!have_header) {
      have_header = true;
      std::vector<bool> seen(field_count, false);
      for (std::string& name : *values) {
        // Blanks around a column name are allowed here, unlike in values.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        int k = find_field(definition, name);
        if (k < 0) return error("the header names " + name + ", which is not a field of the definition");
        // Refusing duplicates here and missing fields below makes column_field a permutation of
        // the field indexes, so each record that passes the count check fills every field exactly
        // once.
        if (seen[static_cast<size_t>(k)]) return error("the header names " + name + " twice");
        seen[static_cast<size_t>(k)] = true;
        column_field.push_back(k);
      }
      for (size_t k = 0; k < field_count; ++k)
        if (!seen[k]) return error("the header does not name the field " + definition.fields[k].name);
      continue;
    }

    if (values->size() != column_field.size())
      return error("this record has " + std::to_string(values->size()) + " values, the header " +
                   std::to_string(column_field.size()));
    // Tested before the record is added, so record 65535 is accepted and the next one refused. The
    // index stores record numbers in 16 bits, and 65535 is the largest that fits.
    if (records.size() == k_max_records) return error("more than 65535 records");
    PcRecord record(field_count);
    for (size_t c = 0; c < values->size(); ++c) {
      const size_t k = static_cast<size_t>(column_field[c]);
      const PcField& field = definition.fields[k];
      std::string& value = (*values)[c];
      for (char ch : value)
        if (is_control(static_cast<unsigned char>(ch)))
          return error("the value of " + field.name + " holds a control character");
      // The length is counted in bytes of the text as passed in, and a value exactly as long as
      // its field is accepted.
      if (value.size() > static_cast<size_t>(field.length))
        return error("the value of " + field.name + " is " + std::to_string(value.size()) +
                     " bytes long" +
                     (format.code_page ? " in code page " + std::to_string(format.code_page) : "") +
                     ", more than the field's " + std::to_string(field.length));
      // k is the field's place in the definition, not the column, so the check holds wherever the
      // CSV puts the first field.
      if (k == 0 && !value.empty() && (value[0] == '/' || value[0] == '\\'))
        return error("the value of " + field.name + " begins with '" + value.substr(0, 1) +
                     "', which in the first field would mark the index entry as " +
                     (value[0] == '/' ? "deleted" : "the end of the index"));
      record[k] = std::move(value);
    }
    records.push_back(std::move(record));
  }
  if (!have_header) return InputError{file, 0, "no header line naming the fields"};
  return std::nullopt;
}

std::string csv_field(std::string_view value, char delimiter, bool only_field) {
  // A lone empty value needs quotes because its line would otherwise be blank and parse_records
  // would skip it. Beside other values, the delimiters already show that it is there.
  const bool quoted = value.find(delimiter) != std::string_view::npos ||
                      value.find('"') != std::string_view::npos ||
                      (!value.empty() && (value.front() == ' ' || value.back() == ' ')) ||
                      (value.empty() && only_field);
  if (!quoted) return std::string(value);
  std::string field = "\"";
  for (char c : value) {
    // Doubling each inner quote is what split_csv_line undoes when it reads the field back.
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

}  // namespace mkpcfile
