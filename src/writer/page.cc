// Page control and the page or group heading: the margin rule, the end of a
// page, centred title lines with the page number on the outer edge, and the
// heading that opens each page or primary-key group. The field headings are
// in field_headings.cc.

#include "writer/page.h"

#include <string>

#include "platform/console.h"
#include "platform/output.h"
#include "writer/related_lookup.h"
#include "writer/values.h"

namespace {
constexpr const char* k_continue_prompt = "Press any key to continue";
}

int current_margin(const Report& report) {
  if (report.settings.galley_proof && report.page.page_number % 2 == 0) return 0;
  return report.settings.left_margin;
}

unsigned new_page(Report& report, Output& out) {
  PageState& page = report.page;
  if (page.lines_used == 0) return ++page.page_number;

  if (page.lines_per_page <= 0) {
    // One endless page: groups are parted by two blank lines.
    out.write("\n\n");
    page.lines_used += 2;
    return 0;
  }

  const ReportSettings& s = report.settings;
  if (s.run_keys_together &&
      page.lines_used + s.title_line_count + s.heading_line_count + s.line_group_count + 2 <=
          page.lines_per_page) {
    out.write("\n\n");
    page.lines_used += 2;
    return 0;
  }

  if (page.use_form_feeds) {
    out.put('\f');
  } else {
    for (int64_t line = page.lines_used; line < page.lines_per_page; ++line) out.put('\n');
  }
  if (page.pause_at_page_end) {
    out.flush();
    prompt_and_wait(k_continue_prompt);
  }
  page.lines_used = 0;
  return ++page.page_number;
}

void print_title_line(Report& report, Output& out, std::string_view text, unsigned show_page) {
  const long width = report.settings.page_width;
  const long length = static_cast<long>(text.size());
  const long pad = (width - length) / 2;  // toward zero; negative when too wide
  const bool margin_side = !report.settings.galley_proof || report.page.page_number % 2 == 1;

  std::string page_text;
  if (show_page != 0 && report.settings.page_numbers)
    page_text = "page " + std::to_string(report.page.page_number);
  const long page_length = static_cast<long>(page_text.size());

  if (margin_side) {
    out.blanks(current_margin(report) + pad);
  } else {
    // Even galley page: the number at the left edge, no margin.
    out.write(page_text);
    out.blanks(pad - page_length);
  }
  out.write(text);
  if (margin_side && !page_text.empty()) {
    // The number ends at column W after the margin, or follows the text at once.
    out.blanks(width - page_length - (length + pad));
    out.write(page_text);
  }
  out.write("\n\n");
  report.page.lines_used += 2;
}

void print_page_heading(Report& report, Output& out, bool with_field_headings) {
  const ReportSettings& s = report.settings;
  const bool primary_key = s.key_flags[0] && !report.fields.empty();
  unsigned np = new_page(report, out);

  // Any length: a long title and key value are written whole.
  std::string text;
  if (report.page.lines_used == 0) {
    const std::string title = s.title.value_or(std::string());
    if (!title.empty()) {
      if (s.title_own_line || !primary_key) {
        print_title_line(report, out, title, np);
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
    std::string_view value = value_text(key.last_value);
    if (const std::string* description =
            translated_value(report.primary, key.field_index, value)) {
      text += *description;
    } else {
      append_formatted_value(text, value, s.tilde_inversion, s.trailing_blanks);
    }
  }

  trim_trailing_blanks(text);
  if (!text.empty()) print_title_line(report, out, text, np);

  if (report.related_field_count > 0) print_related_fields(report, out);
  if (with_field_headings) print_field_headings(report, out);
}
