// Detail lines: each selected record's detail fields placed into its
// across-slot of the line buffers (one buffer per line group), and the lines
// written when the last slot is filled or when a key change flushes them.
//
// The buffers grow as needed, so a record whose text runs past the page width
// is written whole. A slot's text is never overwritten or cut: when
// separators make it longer than its slot, the next record's text starts
// right after it, and the slot after that is back at its planned column.

#include "writer/detail.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/output.h"
#include "writer/page.h"
#include "writer/values.h"

namespace {

int slot_count(const ReportSettings& s) { return std::max(1, s.records_across); }

// The planned start column of `slot`.
size_t slot_start(const ReportSettings& s, int slot) {
  long column = static_cast<size_t>(slot) < s.slot_columns.size()
                    ? s.slot_columns[static_cast<size_t>(slot)]
                    : static_cast<long>(slot) * (s.slot_width + s.slot_gap);
  return static_cast<size_t>(std::max(0L, column));
}

bool has_non_blank(const std::string& line) {
  return line.find_first_not_of(' ') != std::string::npos;
}

// Writes a line that holds something besides blanks, opened by the margin,
// and empties the buffer for the next set of slots.
void write_line(const ReportDefinition& report, PageState& page, Output& out, std::string& line) {
  if (has_non_blank(line)) {
    out.blanks(current_margin(report, page));
    out.write(line);
    out.put('\n');
    ++page.lines_used;
  }
  line.clear();
}

// Appends the current value of `field` as a detail line shows it. The
// translated CATEGORY# field keeps its display width unless /B, whether its
// code has a description or not, so that the columns after it stay in place.
void append_detail_value(const ReportDefinition& report, const ReportField& field,
                         const std::string& value, std::string& line) {
  const ReportSettings& s = report.settings;
  const size_t begin = line.size();
  append_field_value(line, report.primary, field.field_index, value_text(value), s.tilde_inversion,
                     s.trailing_blanks, 0);
  const bool category =
      field.field_index >= 0 && field.field_index == report.primary.category_field;
  if (category && s.trailing_blanks) {
    const size_t width = static_cast<size_t>(std::max(0, field.display_width));
    if (line.size() - begin < width) line.resize(begin + width, ' ');
  }
}

// The line group of report fields [first, end) as most records fill it:
// the trailing blanks kept, no field the translated category, no value
// holding a NUL or a '~'. Each value is then written as stored, so the
// group's text is its indents, values and separators, copied in one go.
// False, with the line as it was, when the group is not such a group.
bool append_plain_group(const ReportDefinition& report, const ScanState& state, int first,
                        int end, std::string& line) {
  if (!report.settings.trailing_blanks) return false;
  const int category_field = report.primary.category_field;
  size_t length = 0;
  for (int i = first; i < end; ++i) {
    const ReportField& field = report.fields[static_cast<size_t>(i)];
    if (category_field >= 0 && field.field_index == category_field) return false;
    length += static_cast<size_t>(std::max(0, field.indent)) +
              state.values[static_cast<size_t>(i)].current.size() +
              (i + 1 < end && field.separator != k_separator_none ? 1 : 0);
  }
  // Blanks first: the indents are then in place.
  const size_t at = line.size();
  line.append(length, ' ');
  char* to = line.data() + at;
  for (int i = first; i < end; ++i) {
    const ReportField& field = report.fields[static_cast<size_t>(i)];
    to += static_cast<size_t>(std::max(0, field.indent));
    const std::string& value = state.values[static_cast<size_t>(i)].current;
    if (!copy_plain(to, value.data(), value.size())) {
      line.resize(at);
      return false;
    }
    to += value.size();
    if (i + 1 < end && field.separator != k_separator_none) *to++ = static_cast<char>(field.separator);
  }
  return true;
}

}  // namespace

void build_detail_line(const ReportDefinition& report, ScanState& state, Output& out) {
  const ReportSettings& s = report.settings;
  const int slots = slot_count(s);
  const int slot = state.current_slot >= 0 && state.current_slot < slots ? state.current_slot : 0;
  const bool last_slot = slot == slots - 1;
  const size_t start = slot_start(s, slot);
  const size_t next_start = last_slot ? 0 : slot_start(s, slot + 1);
  const int field_count = report.report_field_count();

  // Line group by line group; the last field always ends its group.
  size_t group = 0;
  for (int first = std::max(0, s.key_count); first < field_count; ++group) {
    int end = first;
    while (end < field_count - 1 &&
           report.fields[static_cast<size_t>(end)].separator != k_separator_newline) {
      ++end;
    }
    ++end;
    if (state.detail_lines.size() <= group) state.detail_lines.resize(group + 1);
    std::string& line = state.detail_lines[group];
    // Slot 0 begins a new set of lines; a later slot begins where the slot
    // before it ended, at its own column at the earliest.
    if (slot == 0) line.clear();
    if (line.size() < start) line.resize(start, ' ');
    if (!append_plain_group(report, state, first, end, line)) {
      for (int i = first; i < end; ++i) {
        const ReportField& field = report.fields[static_cast<size_t>(i)];
        line.append(static_cast<size_t>(std::max(0, field.indent)), ' ');
        append_detail_value(report, field, state.values[static_cast<size_t>(i)].current, line);
        if (i + 1 < end && field.separator != k_separator_none) {
          line += static_cast<char>(field.separator);
        }
      }
    }
    if (last_slot) {
      write_line(report, state.page, out, line);
    } else if (line.size() < next_start) {
      line.resize(next_start, ' ');
    }
    first = end;
  }
  state.current_slot = (slot + 1) % slots;
}

void flush_detail_lines(const ReportDefinition& report, ScanState& state, Output& out) {
  for (std::string& line : state.detail_lines) write_line(report, state.page, out, line);
}
