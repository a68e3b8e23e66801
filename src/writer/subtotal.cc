// Subtotal blocks and the grand total. A subtotal line says how many
// selected records a closing group held and which values they shared; the
// enclosing levels get a rule of dashes above and a blank line below, and
// every kind of level its own indentation. Counts are 64-bit, so a group of
// more than 32,767 records gets its true number.

#include "writer/subtotal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/output.h"
#include "writer/page.h"
#include "writer/page_heading.h"
#include "writer/secondary_heading.h"
#include "writer/values.h"

namespace {

constexpr const char* k_continue_prompt = "Press any key to continue";

// The count text "%*u records have " is the count plus these characters.
constexpr long k_count_text_extra = 14;

int last_report_field(const ReportDefinition& report) { return report.report_field_count() - 1; }

bool is_key_level(const ReportDefinition& report, int level) {
  return level < report.settings.key_count;
}

bool is_secondary_key_level(const ReportDefinition& report, int level) {
  return level == 1 && report.settings.key_count == 2;
}

// A key level shows its own value; a plain level shows its own and those of
// every plain level before it (the headings already show the keys).
int lowest_shown_level(const ReportDefinition& report, int level) {
  return level < report.settings.key_count ? level : report.settings.key_count;
}

// Blanks before the count: two for the secondary key, two per level outwards
// from the last field for plain levels, none for the primary key.
long indentation(const ReportDefinition& report, int level) {
  if (is_secondary_key_level(report, level)) return 2;
  if (is_key_level(report, level)) return 0;
  return 2L * (last_report_field(report) - level);
}

long database_length(const ReportDefinition& report, const ReportField& field) {
  if (field.field_index < 0 || field.field_index >= report.primary.field_count()) return 0;
  return report.primary.fields[static_cast<size_t>(field.field_index)].length;
}

// The "NAME=TOTAL, ..." list of --sum, NAME as in the definition.
template <typename Sink>
void lay_out_sums(const ReportDefinition& report, const std::vector<ExactSum>& sums, Sink& sink) {
  for (size_t i = 0; i < sums.size() && i < report.sum_fields.size(); ++i) {
    if (i > 0) sink.text(", ");
    sink.text(report.primary.fields[static_cast<size_t>(report.sum_fields[i])].name);
    sink.text("=");
    sink.sum(sums[i]);
  }
}

// With --sum, "; sum " and the group's totals, after the shown values.
template <typename Sink>
void lay_out_sum_text(const ReportDefinition& report, const ScanState& state, int level,
                      Sink& sink) {
  const std::vector<ExactSum>& sums = state.values[static_cast<size_t>(level)].sums;
  if (!report.sum_fields.empty() && !sums.empty()) {
    sink.text("; sum ");
    lay_out_sums(report, sums, sink);
  }
}

// The shown values of the subtotal line of `level`, laid out once for both
// the measuring and the printing: "LABEL=value" for each shown level,
// outermost last, parted by " & "; then, with --sum, "; sum " and the
// group's totals. `sink` has text(string_view), value(field, value) and
// sum(ExactSum).
template <typename Sink>
void lay_out_values(const ReportDefinition& report, const ScanState& state, int level, Sink& sink) {
  const int lowest = lowest_shown_level(report, level);
  for (int i = level; i >= lowest; --i) {
    const ReportField& field = report.fields[static_cast<size_t>(i)];
    sink.text(field.label);
    sink.text("=");
    sink.value(field, value_text(state.values[static_cast<size_t>(i)].last));
    if (i != lowest) sink.text(" & ");
  }
  lay_out_sum_text(report, state, level, sink);
}

// Counts the columns. The blanks written after a short description are not
// counted, as the DOS program counted them: its rule stops short of them.
struct MeasuringSink {
  const ReportDefinition& report;
  long width = 0;
  void text(std::string_view t) { width += static_cast<long>(t.size()); }
  void value(const ReportField& field, std::string_view value) {
    width += field_value_width(report.primary, field.field_index, value,
                               report.settings.trailing_blanks);
  }
  void sum(const ExactSum& total) { width += total.text_length(); }
};

struct PrintingSink {
  const ReportDefinition& report;
  Output& out;
  void text(std::string_view t) { out.write(t); }
  void value(const ReportField& field, std::string_view value) {
    const ReportSettings& s = report.settings;
    print_field_value(out, report.primary, field.field_index, value, s.tilde_inversion,
                      s.trailing_blanks, s.trailing_blanks ? database_length(report, field) : 0);
  }
  void sum(const ExactSum& total) {
    char small[ExactSum::k_small_text_room];
    if (const size_t n = total.write_small_text(small)) {
      out.write(std::string_view(small, n));
      return;
    }
    text_.clear();
    total.append_text(text_);
    out.write(text_);
  }
  std::string text_;
};

// The shown values of the subtotal line of `level` as most lines have them:
// trailing blanks kept, no value a translated category, no NUL and no '~' in
// any of them. Each is then its whole buffer, written as stored, so the
// line is measured and written without the general value rules.
bool plain_shown_values(const ReportDefinition& report, const ScanState& state, int level) {
  if (!report.settings.trailing_blanks) return false;
  const int category_field = report.primary.category_field;
  for (int i = level, lowest = lowest_shown_level(report, level); i >= lowest; --i) {
    const std::string& last = state.values[static_cast<size_t>(i)].last;
    if ((category_field >= 0 && report.fields[static_cast<size_t>(i)].field_index == category_field) ||
        !plain_bytes(last.data(), last.size())) {
      return false;
    }
  }
  return true;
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

// Begins a new page (with the headings of the group being closed) when
// `lines` more do not fit on this one.
void ensure_room(const ReportDefinition& report, ScanState& state, Output& out, int level,
                 long lines) {
  const PageState& page = state.page;
  const int lines_per_page = report.page.lines_per_page;
  if (lines_per_page <= 0 || page.lines_used + lines <= lines_per_page) return;
  print_page_heading(report, state, out, false);
  // The continuation shows the keys of the group still being closed: their
  // LAST values have not been replaced yet.
  if (level > 0 && report.settings.key_flags[1]) print_secondary_heading(report, state, out);
}

}  // namespace

namespace {

// The line's width and its text after the indentation, for `plain` as
// plain_shown_values gives it: asked once per line.
long line_width(const ReportDefinition& report, const ScanState& state, int level, bool plain) {
  long width = state.count_digits + k_count_text_extra + indentation(report, level);
  MeasuringSink sink{report};
  if (plain) {
    const int lowest = lowest_shown_level(report, level);
    for (int i = level; i >= lowest; --i) {
      width += static_cast<long>(report.fields[static_cast<size_t>(i)].label.size() + 1 +
                                 state.values[static_cast<size_t>(i)].last.size());
    }
    width += 3L * (level - lowest);
    lay_out_sum_text(report, state, level, sink);
  } else {
    lay_out_values(report, state, level, sink);
  }
  return width + sink.width;
}

// Most subtotal lines in one piece, laid out right in the output's buffer:
// `lead` blanks (margin and indentation), the count, the words and the shown
// values of a plain line (see plain_shown_values), and the line end when no
// sums follow. False, with nothing written, when the output gives no room
// for it or the count's width is not the usual one; the pieces are then
// written one by one.
bool write_plain_line(const ReportDefinition& report, const ScanState& state, Output& out,
                      int level, int64_t count, long lead) {
  const int width = state.count_digits;
  char digits[24];
  const auto count_end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  const auto count_length = static_cast<size_t>(count_end - digits);
  if (width <= 0 || lead < 0 || count_length > static_cast<size_t>(width)) return false;
  constexpr std::string_view k_one = " record  has  ";
  constexpr std::string_view k_more = " records have ";
  const int lowest = lowest_shown_level(report, level);
  const bool line_end = report.sum_fields.empty();
  size_t length = static_cast<size_t>(lead) + static_cast<size_t>(width) + k_more.size() +
                  3 * static_cast<size_t>(level - lowest) + (line_end ? 1 : 0);
  for (int i = level; i >= lowest; --i) {
    length += report.fields[static_cast<size_t>(i)].label.size() + 1 +
              state.values[static_cast<size_t>(i)].last.size();
  }
  char* const begin = out.room(length);
  if (begin == nullptr) return false;
  char* at = begin;
  const size_t blanks = static_cast<size_t>(lead) + static_cast<size_t>(width) - count_length;
  memset(at, ' ', blanks);
  at += blanks;
  at = std::copy(digits, count_end, at);
  at = std::copy_n((count == 1 ? k_one : k_more).data(), k_more.size(), at);
  for (int i = level; i >= lowest; --i) {
    const std::string& label = report.fields[static_cast<size_t>(i)].label;
    const std::string& value = state.values[static_cast<size_t>(i)].last;
    copy_plain(at, label.data(), label.size());
    at += label.size();
    *at++ = '=';
    copy_plain(at, value.data(), value.size());
    at += value.size();
    if (i != lowest) at = std::copy_n(" & ", 3, at);
  }
  if (line_end) *at++ = '\n';
  out.commit(static_cast<size_t>(at - begin));
  return true;
}

void print_line_text(const ReportDefinition& report, const ScanState& state, Output& out,
                     int level, int64_t count, bool plain) {
  write_count(out, count, state.count_digits);
  out.write(count == 1 ? " record  has  " : " records have ");
  PrintingSink sink{report, out, {}};
  if (plain) {
    const int lowest = lowest_shown_level(report, level);
    for (int i = level; i >= lowest; --i) {
      out.write(report.fields[static_cast<size_t>(i)].label);
      out.put('=');
      out.write(state.values[static_cast<size_t>(i)].last);
      if (i != lowest) out.write(" & ");
    }
    lay_out_sum_text(report, state, level, sink);
  } else {
    lay_out_values(report, state, level, sink);
  }
  out.put('\n');
}

}  // namespace

long subtotal_line_width(const ReportDefinition& report, const ScanState& state, int level) {
  if (level < 0 || level >= report.report_field_count()) return 0;
  return line_width(report, state, level, plain_shown_values(report, state, level));
}

void print_subtotal_values(const ReportDefinition& report, const ScanState& state, Output& out,
                           int level, int64_t count) {
  print_line_text(report, state, out, level, count, plain_shown_values(report, state, level));
}

void print_subtotal(const ReportDefinition& report, ScanState& state, Output& out, int level,
                    int64_t count) {
  if (level < 0 || level >= report.report_field_count()) return;
  const bool plain = plain_shown_values(report, state, level);
  const long width = line_width(report, state, level, plain);
  // Lines the subtotal line takes once wrapped at the page width; a width
  // below 1 counts as 1, so nothing divides by zero.
  const long page_width = report.settings.page_width < 1 ? 1 : report.settings.page_width;
  const long lines = (width + page_width - 1) / page_width;
  const bool last_field = level == last_report_field(report);
  const bool has_rule = is_key_level(report, level) || !last_field;
  PageState& page = state.page;

  bool exact = false;
  if (has_rule) {
    const int lines_per_page = report.page.lines_per_page;
    // A block that ends on the page's last line gets no blank line after it.
    exact = lines_per_page > 0 && page.lines_used + 2 * lines == lines_per_page;
    ensure_room(report, state, out, level, 2 * lines + (exact ? 0 : 1));
    out.blanks(current_margin(report, page));
    out.write(report.settings.key_count == 0 || level == 0 ? "--" : "  ");
    out.repeat('-', width - 2);
    out.put('\n');
    page.lines_used += lines;
  } else {
    ensure_room(report, state, out, level, lines);
  }

  const long lead = current_margin(report, page) + indentation(report, level);
  if (!plain || !write_plain_line(report, state, out, level, count, lead)) {
    out.blanks(lead);
    print_line_text(report, state, out, level, count, plain);
  } else if (!report.sum_fields.empty()) {
    PrintingSink sink{report, out, {}};
    lay_out_sum_text(report, state, level, sink);
    out.put('\n');
  }
  page.lines_used += lines;

  if (!last_field && !exact) {
    out.put('\n');
    page.lines_used += 1;
  }
}

void print_grand_total(const ReportDefinition& report, ScanState& state, Output& out,
                       int64_t total_matched) {
  if (report.settings.grand_total) {
    if (report.page.pause_at_page_end) {
      out.flush();
      prompt_and_wait(k_continue_prompt);
    }
    out.blanks(current_margin(report, state.page));
    out.repeat('=', state.count_digits);
    out.write("======================================================\n\n");
    out.blanks(current_margin(report, state.page));
    out.printf("There are a total of %lld matching records in the database\n",
               static_cast<long long>(total_matched));
    if (!report.sum_fields.empty()) {
      out.blanks(current_margin(report, state.page));
      out.write("Sums: ");
      PrintingSink sink{report, out, {}};
      lay_out_sums(report, state.report_sums, sink);
      out.put('\n');
    }
  }
  if (report.page.use_form_feeds) out.put('\f');
  report_values_not_numbers(report, state, out);
}

void report_values_not_numbers(const ReportDefinition& report, const ScanState& state,
                               Output& out) {
  bool flushed = false;
  for (size_t i = 0; i < state.not_numbers.size() && i < report.sum_fields.size(); ++i) {
    if (state.not_numbers[i] == 0) continue;
    // The lines follow the end of the report on the screen too.
    if (!flushed) out.flush();
    flushed = true;
    const FieldDef& field = report.primary.fields[static_cast<size_t>(report.sum_fields[i])];
    console_printf("%s: %lld values are not numbers and were left out\n", field.name.c_str(),
                   static_cast<long long>(state.not_numbers[i]));
  }
}
