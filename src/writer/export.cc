// The export writer (see export.h).

#include "writer/export.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/output.h"
#include "writer/export_format.h"
#include "writer/values.h"

void append_export_text(std::string& out, std::string_view text, const CodePage* page) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  text = text.substr(begin, end - begin);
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
    append_export_text(names_.back(), header, page_);
  }
  const Database& related = report.related;
  for (const RelatedField& field : report.related_fields) {
    names_.emplace_back();
    if (field.field_index >= 0 && field.field_index < related.field_count()) {
      append_export_text(names_.back(), related.fields[static_cast<size_t>(field.field_index)].name,
                         page_);
    }
  }
  values_.resize(names_.size());
}

void ExportWriter::write_header(Output& out) const {
  if (json_) return;
  std::string line;
  append_csv_row(line, names_);
  out.write(line);
}

void ExportWriter::append_value(std::string& text, std::string_view value, const Database& db,
                                int field_index) {
  if (const std::string* description = translated_value(db, field_index, value)) {
    append_export_text(text, *description, page_);
    return;
  }
  format_value(formatted_, value, report_.settings.tilde_inversion, false);
  append_export_text(text, formatted_, page_);
}

void ExportWriter::write_row(Output& out, const std::vector<FieldValues>& values,
                             const std::string* related_record) {
  size_t column = 0;
  for (size_t f = 0; f < report_.fields.size() && f < values.size(); ++f) {
    std::string& text = values_[column++];
    text.clear();
    append_value(text, value_text(values[f].current), report_.primary,
                 report_.fields[f].field_index);
  }
  const Database& related = report_.related;
  for (const RelatedField& field : report_.related_fields) {
    std::string& text = values_[column++];
    text.clear();
    if (related_record == nullptr || field.field_index < 0 ||
        field.field_index >= related.field_count()) {
      continue;
    }
    // The field's bytes that the record holds, up to the first NUL.
    const FieldDef& def = related.fields[static_cast<size_t>(field.field_index)];
    const auto size = static_cast<int64_t>(related_record->size());
    const int64_t from = std::clamp<int64_t>(def.start, 0, size);
    const int64_t to = std::clamp<int64_t>(def.start + std::max(0, def.length), 0, size);
    std::string_view bytes(related_record->data() + from, static_cast<size_t>(to - from));
    related_value_.assign(bytes.substr(0, bytes.find('\0')));
    append_value(text, related_value_, related, field.field_index);
  }
  finish_row(out);
}

void ExportWriter::finish_row(Output& out) {
  line_.clear();
  if (json_) {
    append_json_row(line_, names_, values_);
  } else {
    append_csv_row(line_, values_);
  }
  out.write(line_);
}
