// The page or group heading: on a new page the title (on its own line or
// sharing the key's), the primary key's label and LAST value, then the
// related record's fields and the field headings.

#include "writer/page_heading.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/output.h"
#include "writer/field_headings.h"
#include "writer/page.h"
#include "writer/related_lookup.h"
#include "writer/values.h"

namespace {

// The text of the field `def` of `record`: its bytes that the record holds,
// up to the first NUL (bytes outside the record read as NUL).
std::string_view field_text(const std::string& record, const FieldDef& def) {
  const auto record_size = static_cast<int64_t>(record.size());
  if (def.start < 0 || def.start >= record_size) return {};
  const int64_t end = std::min(def.start + std::max<int64_t>(0, def.length), record_size);
  const std::string_view bytes(record.data() + def.start, static_cast<size_t>(end - def.start));
  return bytes.substr(0, std::min(bytes.size(), strnlen(bytes.data(), bytes.size())));
}

}  // namespace

void print_page_heading(const ReportDefinition& report, ScanState& state, Output& out,
                        bool with_field_headings) {
  const ReportSettings& s = report.settings;
  const bool primary_key = s.key_flags[0] && !report.fields.empty();
  unsigned np = new_page(report, state.page, out);

  // Any length: a long title and key value are written whole.
  std::string text;
  if (state.page.lines_used == 0) {
    const std::string title = s.title.value_or(std::string());
    if (!title.empty()) {
      if (s.title_own_line || !primary_key) {
        print_title_line(report, state.page, out, title, np);
        np = 0;
      } else {
        text = title + ", ";
      }
    }
  }

  if (primary_key) {
    const ReportField& key = report.fields[0];
    if (s.show_key_name) {
      text += key.label;
      text += " = ";
    }
    append_field_value(text, report.primary, key.field_index, value_text(state.values[0].last),
                       s.tilde_inversion, s.trailing_blanks, 0);
  }

  trim_trailing_blanks(text);
  if (!text.empty()) print_title_line(report, state.page, out, text, np);

  if (report.related_field_count > 0) print_related_fields(report, state, out);
  if (with_field_headings) print_field_headings(report, state.page, out);
}

void print_related_fields(const ReportDefinition& report, ScanState& state, Output& out) {
  const Database& db = report.related;
  const ReportSettings& s = report.settings;
  static const std::string no_value;
  const bool found = find_related_record(report, state.related,
                                         state.values.empty() ? no_value : state.values[0].last);
  std::string& record = state.related.buffers.data_record;
  const size_t record_length = static_cast<size_t>(std::max<int64_t>(0, db.record_length));
  if (record.size() < record_length) record.resize(record_length, '\0');
  // No record: every field shows one question mark per byte, and the
  // buffer keeps them for the reads after.
  if (!found) std::fill_n(record.begin(), record_length, '?');

  // The block is on one page: its margin is the same for every field.
  const int margin = current_margin(report, state.page);
  for (const RelatedField& rf : report.related_fields) {
    if (rf.field_index < 0 || rf.field_index >= db.field_count()) continue;
    const FieldDef& def = db.fields[static_cast<size_t>(rf.field_index)];
    // The margin opens every field, also one that continues a line.
    out.blanks(margin);
    out.blanks(rf.indent);
    // The question marks of a missing record are not a category code.
    print_field_value(out, db, found ? rf.field_index : -1, field_text(record, def),
                      s.tilde_inversion, s.trailing_blanks, s.trailing_blanks ? def.length : 0);
    if (rf.separator == k_separator_newline) {
      out.put('\n');
      ++state.page.lines_used;
    } else if (rf.separator != k_separator_none) {
      out.put(static_cast<char>(rf.separator));
    }
  }
  out.put('\n');
  ++state.page.lines_used;
}
