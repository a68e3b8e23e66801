// The export writer (see export.h).

#include "writer/export.h"

#include <algorithm>
#include <array>

#include "platform/code_page.h"
#include "platform/output.h"
#include "writer/export_format.h"
#include "writer/values.h"

namespace {

// What a byte asks for in a column: a glyph in UTF-8, quotes around a CSV
// field, an escape in a JSON string.
constexpr unsigned char k_high = 1;
constexpr unsigned char k_csv_quoted = 2;
constexpr unsigned char k_json_escaped = 4;

constexpr std::array<unsigned char, 256> k_byte_kinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    unsigned char k = 0;
    if (c >= 128) k |= k_high;
    if (c == ',' || c == '"' || c == '\r' || c == '\n') k |= k_csv_quoted;
    if (c < 32 || c == '"' || c == '\\') k |= k_json_escaped;
    kinds[static_cast<size_t>(c)] = k;
  }
  return kinds;
}();

}  // namespace

void append_utf8_text(std::string& out, std::string_view text, const CodePage* page) {
  if (page == nullptr) {
    out.append(text);
    return;
  }
  // Most text is ASCII, which is the same in UTF-8: whole runs of it are
  // appended at once.
  size_t plain = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 128) continue;
    out.append(text.substr(plain, i - plain));
    out.append(page->utf8(c));
    plain = i + 1;
  }
  out.append(text.substr(plain));
}

std::string_view cut_blanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.substr(begin, end - begin);
}

ExportWriter::ExportWriter(const ReportDefinition& report)
    : report_(report),
      page_(report.code_page ? &*report.code_page : nullptr),
      json_(report.long_options.export_format == ExportFormat::json) {
  const Database& db = report.primary;
  for (const ReportField& field : report.fields) {
    std::string_view header = field.label;
    if (!field.has_label && field.field_index >= 0 && field.field_index < db.field_count()) {
      header = db.fields[static_cast<size_t>(field.field_index)].name;
    }
    names_.emplace_back();
    append_utf8_text(names_.back(), header, page_);
  }
  const Database& related = report.related;
  for (const RelatedField& field : report.related_fields) {
    names_.emplace_back();
    if (field.field_index >= 0 && field.field_index < related.field_count()) {
      append_utf8_text(names_.back(), related.fields[static_cast<size_t>(field.field_index)].name,
                       page_);
    }
  }
  for (const std::string& name : names_) {
    json_keys_.emplace_back();
    append_json_string(json_keys_.back(), name);
    json_keys_.back().push_back(':');
  }
}

void ExportWriter::write_header(Output& out) const {
  if (json_) return;
  std::string line;
  for (size_t column = 0; column < names_.size(); ++column) {
    if (column > 0) line.push_back(',');
    append_csv_field(line, names_[column]);
  }
  end_csv_row(line, names_.size());
  out.write(line);
}

std::string_view ExportWriter::column_text(std::string_view value, const Database& db,
                                           int field_index) {
  if (const std::string* description = translated_value(db, field_index, value)) {
    return *description;
  }
  // Blanks at the end are cut first, as under /B; what tilde inversion
  // makes of the rest is cut at both ends when the column is appended.
  value = value.substr(0, static_cast<size_t>(trimmed_length(value)));
  if (report_.settings.tilde_inversion && value.find('~') != std::string_view::npos) {
    formatted_.clear();
    append_formatted_value(formatted_, value, true, false);
    return formatted_;
  }
  return value;
}

void ExportWriter::append_column(size_t column, std::string_view text) {
  text = cut_blanks(text);
  // Most values are ASCII with nothing to quote or escape: they are
  // appended as they are. The bytes that quoting or escaping looks for are
  // ASCII, so they are found in the code page bytes already.
  unsigned char kinds = 0;
  for (char c : text) kinds |= k_byte_kinds[static_cast<unsigned char>(c)];
  const bool special = (kinds & (json_ ? k_json_escaped : k_csv_quoted)) != 0;
  if (kinds & k_high) {
    utf8_.clear();
    append_utf8_text(utf8_, text, page_);
    text = utf8_;
  }
  if (json_) {
    line_.push_back(column == 0 ? '{' : ',');
    line_.append(json_keys_[column]);
    if (special) {
      append_json_string(line_, text);
    } else {
      line_.push_back('"');
      line_.append(text);
      line_.push_back('"');
    }
    return;
  }
  if (column > 0) line_.push_back(',');
  if (special) {
    append_csv_field(line_, text);
  } else {
    line_.append(text);
  }
}

void ExportWriter::write_row(Output& out, const std::vector<FieldValues>& values,
                             const std::string* related_record) {
  line_.clear();
  size_t column = 0;
  const int category_field = report_.primary.category_field;
  for (size_t f = 0; f < report_.fields.size() && f < values.size(); ++f) {
    const int field_index = report_.fields[f].field_index;
    const std::string& value = values[f].current;
    // Most values hold no NUL and no '~' and are no translated category:
    // the text is the buffer, its trailing blanks cut, without the rules.
    if ((category_field < 0 || field_index != category_field) &&
        plain_bytes(value.data(), value.size())) {
      append_column(column++, std::string_view(value).substr(
                                  0, static_cast<size_t>(trimmed_length(value))));
      continue;
    }
    append_column(column++, column_text(value_text(value), report_.primary, field_index));
  }
  const Database& related = report_.related;
  for (const RelatedField& field : report_.related_fields) {
    if (related_record == nullptr || field.field_index < 0 ||
        field.field_index >= related.field_count()) {
      append_column(column++, std::string_view());
      continue;
    }
    // The field's bytes that the record holds, up to the first NUL.
    const FieldDef& def = related.fields[static_cast<size_t>(field.field_index)];
    const auto size = static_cast<int64_t>(related_record->size());
    const int64_t from = std::clamp<int64_t>(def.start, 0, size);
    const int64_t to = std::clamp<int64_t>(def.start + std::max(0, def.length), 0, size);
    std::string_view bytes(related_record->data() + from, static_cast<size_t>(to - from));
    append_column(column++,
                  column_text(bytes.substr(0, bytes.find('\0')), related, field.field_index));
  }
  if (json_) {
    line_.append(column == 0 ? "{}\n" : "}\n");
  } else {
    end_csv_row(line_, column);
  }
  out.write(line_);
}
