// Subtotal blocks and the grand total. A subtotal line says how many
// selected records a closing group held and which values they shared; the
// enclosing levels get a rule of dashes above and a blank line below, and
// every kind of level its own indentation. Counts are 64-bit, so a group of
// more than 32,767 records gets its true number.

#include "writer/subtotal.h"

#include <charconv>
#include <string>

#include "platform/console.h"
#include "platform/output.h"
#include "writer/detail.h"
#include "writer/page.h"
#include "writer/sums.h"
#include "writer/values.h"

namespace {

constexpr const char* k_continue_prompt = "Press any key to continue";

// The count text "%*u records have " is the count plus these characters.
constexpr long k_count_text_extra = 14;

int last_report_field(const Report& report) { return report.report_field_count() - 1; }

bool is_key_level(const Report& report, int level) { return level < report.settings.key_count; }

bool is_secondary_key_level(const Report& report, int level) {
  return level == 1 && report.settings.key_count == 2;
}

// A key level shows its own value; a plain level shows its own and those of
// every plain level before it (the headings already show the keys).
int lowest_shown_level(const Report& report, int level) {
  return level < report.settings.key_count ? level : report.settings.key_count;
}

// Blanks before the count: two for the secondary key, two per level outwards
// from the last field for plain levels, none for the primary key.
long indentation(const Report& report, int level) {
  if (is_secondary_key_level(report, level)) return 2;
  if (is_key_level(report, level)) return 0;
  return 2L * (last_report_field(report) - level);
}

long database_length(const Report& report, const ReportField& field) {
  if (field.field_index < 0 || field.field_index >= report.primary.field_count()) return 0;
  return report.primary.fields[static_cast<size_t>(field.field_index)].length;
}

// Columns taken by a field's value on the subtotal line, as written by
// print_subtotal_values.
long value_width(const Report& report, const ReportField& field) {
  const bool trailing_blanks = report.settings.trailing_blanks;
  std::string_view value = value_text(field.last_value);
  if (const std::string* description =
          translated_value(report.primary, field.field_index, value)) {
    // The blanks written after a short description are not counted, as the
    // DOS program counted them: its rule stops short of them.
    return static_cast<long>(description->size());
  }
  return trailing_blanks ? static_cast<long>(value.size()) : trimmed_length(value);
}

// The count as printf's "%*lld" writes it with `width`: right-aligned, or
// left-aligned for a negative width. Done by hand, as it is written for
// every subtotal line.
void write_count(Output& out, int64_t count, int width) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, count);
  const long length = static_cast<long>(result.ptr - digits);
  if (width > 0) out.blanks(width - length);
  out.write(std::string_view(digits, static_cast<size_t>(length)));
  if (width < 0) out.blanks(-static_cast<long>(width) - length);
}

// The sums of a subtotal level, null when nothing is summed.
const std::vector<ExactSum>* level_sums(const Report& report, int level) {
  const SumTotals* totals = report.sum_totals.get();
  if (totals == nullptr || totals->sources.empty()) return nullptr;
  if (level < 0 || static_cast<size_t>(level) >= totals->levels.size()) return nullptr;
  return &totals->levels[static_cast<size_t>(level)];
}

const std::string& summed_name(const Report& report, size_t i) {
  return report.primary.fields[static_cast<size_t>(report.sum_fields[i])].name;
}

// Columns of the "NAME=TOTAL, ..." list of `sums`.
long sum_list_width(const Report& report, const std::vector<ExactSum>& sums) {
  long width = 0;
  for (size_t i = 0; i < sums.size(); ++i) {
    if (i > 0) width += 2;
    width += static_cast<long>(summed_name(report, i).size()) + 1 + sums[i].text_length();
  }
  return width;
}

void print_sum_list(const Report& report, Output& out, const std::vector<ExactSum>& sums) {
  std::string total;
  for (size_t i = 0; i < sums.size(); ++i) {
    if (i > 0) out.write(", ");
    out.write(summed_name(report, i));
    out.put('=');
    total.clear();
    sums[i].append_text(total);
    out.write(total);
  }
}

constexpr const char* k_sum_text = "; sum ";

}  // namespace

long subtotal_line_width(const Report& report, int level) {
  if (level < 0 || level >= report.report_field_count()) return 0;
  long width = report.count_digits + k_count_text_extra + indentation(report, level);
  for (int i = level; i >= lowest_shown_level(report, level); --i) {
    const ReportField& field = report.fields[static_cast<size_t>(i)];
    width += static_cast<long>(field.label.size()) + 1;
    if (i != level) width += 3;
    width += value_width(report, field);
  }
  if (const std::vector<ExactSum>* sums = level_sums(report, level)) {
    width += static_cast<long>(std::char_traits<char>::length(k_sum_text)) +
             sum_list_width(report, *sums);
  }
  return width;
}

void print_subtotal_values(Report& report, Output& out, int level, int64_t count) {
  const ReportSettings& s = report.settings;
  write_count(out, count, report.count_digits);
  out.write(count == 1 ? " record  has  " : " records have ");
  const int lowest = lowest_shown_level(report, level);
  for (int i = level; i >= lowest; --i) {
    const ReportField& field = report.fields[static_cast<size_t>(i)];
    out.write(field.label);
    out.put('=');
    std::string_view value = value_text(field.last_value);
    if (const std::string* description =
            translated_value(report.primary, field.field_index, value)) {
      out.write(*description);
      if (s.trailing_blanks)
        out.blanks(database_length(report, field) - static_cast<long>(description->size()));
    } else {
      print_value(out, value, s.tilde_inversion, s.trailing_blanks);
    }
    if (i != lowest) out.write(" & ");
  }
  if (const std::vector<ExactSum>* sums = level_sums(report, level)) {
    out.write(k_sum_text);
    print_sum_list(report, out, *sums);
  }
  out.put('\n');
}

void ensure_room(Report& report, Output& out, int level, long lines) {
  const PageState& page = report.page;
  if (page.lines_per_page <= 0 || page.lines_used + lines <= page.lines_per_page) return;
  print_page_heading(report, out, false);
  // The continuation shows the keys of the group still being closed: their
  // LAST values have not been replaced yet.
  if (level > 0 && report.settings.key_flags[1]) print_secondary_heading(report, out);
}

void print_subtotal(Report& report, Output& out, int level, int64_t count) {
  if (level < 0 || level >= report.report_field_count()) return;
  const long width = subtotal_line_width(report, level);
  // Lines the subtotal line takes once wrapped at the page width; a width
  // below 1 counts as 1, so nothing divides by zero.
  const long page_width = report.settings.page_width < 1 ? 1 : report.settings.page_width;
  const long lines = (width + page_width - 1) / page_width;
  const bool last_field = level == last_report_field(report);
  const bool has_rule = is_key_level(report, level) || !last_field;

  bool exact = false;
  if (has_rule) {
    const PageState& page = report.page;
    // A block that ends on the page's last line gets no blank line after it.
    exact = page.lines_per_page > 0 && page.lines_used + 2 * lines == page.lines_per_page;
    ensure_room(report, out, level, 2 * lines + (exact ? 0 : 1));
    out.blanks(current_margin(report));
    out.write(report.settings.key_count == 0 || level == 0 ? "--" : "  ");
    out.repeat('-', width - 2);
    out.put('\n');
    report.page.lines_used += lines;
  } else {
    ensure_room(report, out, level, lines);
  }

  out.blanks(current_margin(report));
  out.blanks(indentation(report, level));
  print_subtotal_values(report, out, level, count);
  report.page.lines_used += lines;

  if (!last_field && !exact) {
    out.put('\n');
    report.page.lines_used += 1;
  }
}

void report_values_not_numbers(const Report& report, Output& out) {
  const SumTotals* totals = report.sum_totals.get();
  if (totals == nullptr) return;
  bool flushed = false;
  for (size_t i = 0; i < totals->not_numbers.size(); ++i) {
    if (totals->not_numbers[i] == 0) continue;
    // The lines follow the report's end on the screen too.
    if (!flushed) out.flush();
    flushed = true;
    console_printf("%s: %lld values are not numbers and were left out\n",
                   summed_name(report, i).c_str(), static_cast<long long>(totals->not_numbers[i]));
  }
}

void print_grand_total(Report& report, Output& out, int64_t total_matched) {
  if (report.settings.grand_total) {
    if (report.page.pause_at_page_end) {
      out.flush();
      prompt_and_wait(k_continue_prompt);
    }
    out.blanks(current_margin(report));
    out.repeat('=', report.count_digits);
    out.write("======================================================\n\n");
    out.blanks(current_margin(report));
    out.printf("There are a total of %lld matching records in the database\n",
               static_cast<long long>(total_matched));
    if (report.sum_totals && !report.sum_totals->sources.empty()) {
      out.blanks(current_margin(report));
      out.write("Sums: ");
      print_sum_list(report, out, report.sum_totals->report);
      out.put('\n');
    }
  }
  if (report.page.use_form_feeds) out.put('\f');
  report_values_not_numbers(report, out);
}
