// Layout planning: the report field list checked against the options, and
// what the writers need from it (key count, labels and their widths, default
// indents and separators, the title block, line groups and across-slots), and
// at the end of the set-up the files, the title and the detail line buffers.

#include "reportdef/layout.h"

#include <cstdint>
#include <string>

#include "db/database_files.h"
#include "platform/console.h"
#include "platform/exit.h"

namespace {

bool is_translated_category(const ReportDefinition& report, const ReportField& field) {
  return report.primary.category_field >= 0 && field.field_index == report.primary.category_field;
}

const std::string& field_name(const ReportDefinition& report, const ReportField& field) {
  return report.primary.fields[static_cast<size_t>(field.field_index)].name;
}

}  // namespace

void check_report_fields(ReportDefinition& report) {
  ReportSettings& s = report.settings;
  Database& db = report.primary;
  const int n = report.report_field_count();

  s.key_count = s.key_flags[1] ? 2 : s.key_flags[0] ? 1 : 0;
  if (s.key_count > n) fatal("ERROR: not enough fields specified, aborting");

  if (s.field_headings && (!s.detail_mode || s.key_count >= n)) {
    console().write("/H is invalid without /D or detail fields--ignored\n");
    s.field_headings = false;
  }

  if (!s.category_translation) db.widest_description = 0;
  disable_translation_without_descriptions(db);

  for (ReportField& field : report.fields) {
    const bool category = is_translated_category(report, field);
    if (category && field.display_width < db.widest_description)
      field.display_width = db.widest_description;
    // An empty label that was given stays empty.
    if (!field.has_label) field.label = category ? "CATEGORY" : field_name(report, field);
    const int64_t length = static_cast<int64_t>(field.label.size());
    field.label_width = static_cast<int>(length < field.display_width ? length : field.display_width);
  }

  if (n > 0) report.fields.back().separator = k_separator_newline;

  if (s.field_headings) {
    // Values keep their full width under the headings.
    s.trailing_blanks = true;
    bool removed = false;
    for (int i = 0; i < n; ++i) {
      ReportField& field = report.fields[static_cast<size_t>(i)];
      if (field.indent < 0) field.indent = i == s.key_count ? 0 : 1;
      if (field.separator != k_separator_none && field.separator != k_separator_newline) {
        field.separator = k_separator_none;
        removed = true;
      }
    }
    if (removed) console().write("/E cannot be specified with headings (/H)--ignored\n");
  } else {
    s.heading_line_count = 0;
    for (int i = s.key_count; i < n; ++i) {
      ReportField& field = report.fields[static_cast<size_t>(i)];
      if (field.indent < 0) field.indent = 2;
    }
  }

  // From /T and /N alone: the default title made later counts as none.
  s.title_line_count = 2 + (s.title_own_line ? 1 : 0) - (!s.title || s.title->empty() ? 1 : 0);
}

void plan_detail_layout(ReportDefinition& report) {
  ReportSettings& s = report.settings;
  const int n = report.report_field_count();

  // Widths are summed in 64 bits: field lengths are not cut to 16 bits, and
  // many of them side by side must not wrap round to a width that "fits".
  s.line_group_count = 0;
  s.line_group_starts.assign(1, s.key_count);
  int64_t group = 0;
  int64_t widest = 0;
  for (int i = s.key_count; i < n; ++i) {
    ReportField& field = report.fields[static_cast<size_t>(i)];
    group += static_cast<int64_t>(field.display_width) + field.indent;
    const int d = field.display_width - field.label_width;
    field.left_pad = d > 0 ? d / 2 : 0;
    field.right_pad = d > 0 ? d - field.left_pad : 0;
    if (field.separator == k_separator_newline) {
      if (group > widest) widest = group;
      group = 0;
      ++s.line_group_count;
      s.line_group_starts.push_back(i + 1);
    }
  }
  const int64_t slot_width = widest > group ? widest : group;

  const int64_t across = s.records_across;
  const int64_t rest = s.page_width - slot_width * across;
  if (rest < 0) {
    console_printf("Page is not wide enough, short by %lld chars, aborting\n",
                   static_cast<long long>(-rest));
    exit_run(1);
  }
  // From here on every width fits in the page width.
  s.slot_width = static_cast<int>(slot_width);
  s.slot_gap = static_cast<int>(across == 1 ? rest : rest / (across - 1));

  s.slot_columns.assign(static_cast<size_t>(across) + 1, 0);
  for (int64_t k = 1; k < across; ++k)
    s.slot_columns[static_cast<size_t>(k)] =
        s.slot_columns[static_cast<size_t>(k - 1)] + s.slot_width + s.slot_gap;
  s.slot_columns[static_cast<size_t>(across)] =
      s.slot_columns[static_cast<size_t>(across - 1)] + s.slot_width;

  if (s.field_headings) s.heading_line_count = 2 * s.line_group_count;
}

void prepare_title_and_buffers(ReportDefinition& report, FileBuffers& primary_buffers,
                               FileBuffers& related_buffers,
                               std::vector<std::string>& detail_lines) {
  ReportSettings& s = report.settings;
  open_database_files(report.primary, primary_buffers);
  if (report.related_field_count > 0) open_database_files(report.related, related_buffers);

  within_memory_or_fatal("Out of memory getting title space", [&] {
    if (!s.title) s.title = "Report for database " + report.primary.name;
  });
  std::string& title = *s.title;
  size_t kept = title.size();
  while (kept > 0 && title[kept - 1] == ' ') --kept;
  title.resize(kept);

  // The title shares its line with the primary key unless it is too wide.
  if (!s.title_own_line && s.key_flags[0] && !report.fields.empty()) {
    const ReportField& key = report.fields[0];
    int64_t needed = static_cast<int64_t>(title.size()) + key.display_width + 2;
    if (s.show_key_name) {
      needed += is_translated_category(report, key)
                    ? 8
                    : static_cast<int64_t>(field_name(report, key).size());
      if (s.page_numbers) needed += 18;
    }
    if (needed > s.page_width) {
      console().write("Title line too wide, breaking into pieces\n");
      s.title_own_line = true;
    }
  }

  if (!s.detail_mode) {
    // In summary mode the count only feeds the page-fit tests.
    s.line_group_count = s.subtotal_flags[1] ? 2 : 0;
  } else if (s.line_group_count > 0) {
    within_memory_or_fatal("Out of memory while allocating detail line--aborting", [&] {
      detail_lines.assign(static_cast<size_t>(s.line_group_count), std::string());
      for (std::string& line : detail_lines) line.reserve(static_cast<size_t>(s.page_width) + 1);
    });
  }
}
