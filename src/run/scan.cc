// The record scan: the primary index walked in stored order, each live entry
// tested on its key characters, its record read and tested, the report
// fields' values compared with the previous record's to find the breaks, and
// the writers called in the order the report needs: pending detail lines,
// subtotals innermost first, headings, the detail line; at the end the last
// subtotals and the grand total.

#include "run/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "db/database_files.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/signals.h"
#include "run/scan_input.h"
#include "select/evaluate.h"
#include "writer/detail.h"
#include "writer/page.h"
#include "writer/related_lookup.h"
#include "writer/subtotal.h"

namespace {

// Byte-for-byte equality, written out for the few bytes of a field: a call
// to memcmp costs more than the comparison itself.
inline bool equal_bytes(const char* a, const char* b, size_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    uint64_t x, y;
    memcpy(&x, a, 8);
    memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; --n, ++a, ++b) {
    if (*a != *b) return false;
  }
  return true;
}

char fold(char c, bool case_sensitive) {
  return (!case_sensitive && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares two value buffers of one field over their whole length. Both are
// NUL-filled after their text, so this is a comparison of the texts. Sets
// `same_bytes` when they are byte for byte equal (then they never differ).
bool values_differ(const std::string& a, const std::string& b, bool case_sensitive,
                   bool& same_bytes) {
  // Most values are byte for byte those of the record before.
  same_bytes = a.size() == b.size() && equal_bytes(a.data(), b.data(), a.size());
  if (same_bytes) return false;
  if (case_sensitive) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i], false) != fold(b[i], false)) return true;
  }
  return false;
}

// Copies a field out of the record: at most its length, stopping at a NUL
// or after the `readable` bytes that the record holds from its start, the
// rest NUL-filled. The value always holds what such a copy left (the set-up
// fills it with NULs), so bytes equal to the record's mean there is nothing
// to copy. Returns false when the value is sure to be as it was.
bool copy_value(std::string& value, const char* source, size_t readable) {
  if (readable == value.size() && equal_bytes(value.data(), source, readable)) return false;
  size_t n = strnlen(source, readable);
  memcpy(value.data(), source, n);
  memset(value.data() + n, 0, value.size() - n);
  return true;
}

}  // namespace

void run_scan(Report& report, Output& out) {
  Database& db = report.primary;
  const ReportSettings& settings = report.settings;
  const size_t key_size = 2 * static_cast<size_t>(db.field_count());
  const bool case_sensitive = settings.case_sensitive;
  const bool detail = settings.detail_mode;

  // Preparation: the entry count gives the width of every record count.
  struct stat st;
  int64_t index_length = fstat(db.index_fd, &st) == 0 ? st.st_size : 0;
  const int32_t entry_count = index_entry_count(index_length, db.field_count());
  char digits[16];
  report.count_digits = snprintf(digits, sizeof digits, "%d", entry_count);
  db.index_entry.assign(key_size, '\0');
  report.current_slot = 0;
  if (report.related_field_count > 0) prepare_related_lookup(report);

  const int field_count = report.report_field_count();
  const int compared = detail ? settings.key_count : field_count;
  const int top = compared - 1;
  std::vector<char> changed(static_cast<size_t>(field_count), 0);
  // Per compared field: the value is byte for byte its LAST, so replacing
  // LAST would change nothing.
  std::vector<char> same_bytes(static_cast<size_t>(field_count), 0);
  // After the first record the level loop has left every compared field's
  // LAST equal to its value, so a value that the copy left as it was still
  // equals its LAST: most records are only compared with the one before.
  bool in_step = false;
  // Where each report field's bytes start in a record, and the bytes from
  // the first field's start to the last one's end: when a record holds them
  // as the record before did, every value is as it was.
  const int64_t record_size = static_cast<int64_t>(db.data_record.size());
  // `readable`: the bytes of the field that the record holds (all of them
  // for the fields of a definition).
  std::vector<int64_t> starts(static_cast<size_t>(field_count));
  std::vector<size_t> readable(static_cast<size_t>(field_count));
  int64_t span_begin = record_size;
  int64_t span_end = 0;
  for (int i = 0; i < field_count; ++i) {
    const ReportField& field = report.fields[static_cast<size_t>(i)];
    const FieldDef& def = db.fields[static_cast<size_t>(field.field_index)];
    const auto length = static_cast<int64_t>(field.current_value.size());
    const bool inside = def.start >= 0 && def.start <= record_size;
    starts[static_cast<size_t>(i)] = inside ? def.start : 0;
    readable[static_cast<size_t>(i)] =
        inside ? static_cast<size_t>(std::min(length, record_size - def.start)) : 0;
    span_begin = std::min(span_begin, def.start);
    span_end = std::max(span_end, def.start + length);
  }
  // The fields of a definition lie inside its records; only then is a
  // record read in place (the record buffer's terminator bounds the rest).
  const bool fields_inside = span_begin >= 0 && span_end <= record_size;
  span_begin = std::max<int64_t>(span_begin, 0);
  span_end = std::min(span_end, record_size);
  const size_t span_length = span_end > span_begin ? static_cast<size_t>(span_end - span_begin) : 0;
  std::string previous_span(span_length, '\0');
  // An empty list selects every entry and record; the tests are then not called.
  const bool select_all = report.selection.alternatives.empty();
  // A key change seen on a record that is not selected, kept for the next
  // selected record so that it opens the heading the change called for.
  bool pending_primary = false;
  bool pending_secondary = false;

  ScanInput input(db, fields_inside);
  int32_t entry_position = 0;
  uint16_t record_number = 0;
  int64_t total_matched = 0;

  for (;;) {
    check_signals();
    const char* entry = input.next_entry();
    if (entry == nullptr) break;
    ++entry_position;

    if (entry[0] == '/' ||
        (!select_all && !index_entry_matches(std::string_view(entry, key_size), report.selection,
                                             case_sensitive, entry_position))) {
      input.read_record_number(record_number);
      continue;
    }
    if (input.read_record_number(record_number) < 1) {
      fatal_system_error("Error reading index file");
    }
    // The record's bytes are used up to the levels below. When the data
    // file shrank while they were used, the record is taken again from the
    // file as it now is, and its values are compared afresh.
    bool matched = false;
    bool as_before = false;
    bool running = false;
    for (bool again = false;; again = true) {
      const char* record = input.record(record_number);
      matched = select_all ||
                record_matches(db.fields, std::string_view(record, db.data_record.size()),
                               report.selection, case_sensitive, entry_position);

      // Extraction and comparison: once a field differs, every later compared
      // field counts as changed too.
      // `as_before`: the values and their LAST are as the record before left
      // them, so nothing changed and no LAST needs replacing.
      const bool fresh = in_step && !again;
      const char* const span = record + span_begin;
      as_before = fresh && memcmp(span, previous_span.data(), span_length) == 0;
      running = false;
      if (!as_before) {
        memcpy(previous_span.data(), span, span_length);
        for (int i = 0; i < field_count; ++i) {
          const size_t f = static_cast<size_t>(i);
          ReportField& field = report.fields[f];
          const bool copied = copy_value(field.current_value, record + starts[f], readable[f]);
          if (i < compared) {
            bool same = fresh && !copied;
            if (!same &&
                values_differ(field.current_value, field.last_value, case_sensitive, same)) {
              running = true;
            }
            changed[f] = running;
            same_bytes[f] = same;
          } else {
            changed[f] = 0;
          }
        }
      }
      if (input.record_held()) break;
    }
    if (running) {
      if (report.current_slot != 0) flush_detail_lines(report, out);
      report.current_slot = 0;
    }

    // Levels, innermost first; each LAST is replaced right after its own
    // subtotal, so a subtotal sees the finished group's values outside it.
    for (int level = top; level >= 0; --level) {
      ReportField& field = report.fields[static_cast<size_t>(level)];
      if (!as_before) {
        if (changed[static_cast<size_t>(level)] && field.break_count > 0) {
          if (!detail || settings.subtotal_flags[level]) {
            print_subtotal(report, out, level, field.break_count);
          }
          field.break_count = 0;
        }
        if (!same_bytes[static_cast<size_t>(level)]) field.last_value = field.current_value;
      }
      field.break_count += matched ? 1 : 0;
    }
    in_step = true;

    const bool primary_changed = !as_before && compared > 0 && changed[0];
    const bool secondary_changed = !as_before && compared > 1 && changed[1];
    if (matched) {
      if (report.current_slot == 0) {
        const PageState& page = report.page;
        const bool primary_key = settings.key_flags[0];
        const bool secondary_key = settings.key_flags[1];
        const bool new_page_needed =
            page.lines_used == 0 || (primary_key && (primary_changed || pending_primary)) ||
            (page.lines_per_page > 0 &&
             (secondary_key ? 1 : 0) + page.lines_used + settings.line_group_count >
                 page.lines_per_page);
        if (new_page_needed) print_page_heading(report, out, settings.field_headings);
        if (secondary_key && (secondary_changed || pending_secondary || new_page_needed)) {
          print_secondary_heading(report, out);
        }
        pending_primary = false;
        pending_secondary = false;
      }
      if (detail) build_detail_line(report, out);
      ++total_matched;
    } else {
      pending_primary = pending_primary || primary_changed;
      pending_secondary = pending_secondary || secondary_changed;
    }
  }

  // The end of the report.
  if (report.current_slot != 0) flush_detail_lines(report, out);
  report.current_slot = 0;
  for (int level = top; level >= 0; --level) {
    ReportField& field = report.fields[static_cast<size_t>(level)];
    if (field.break_count > 0 && (!detail || settings.subtotal_flags[level])) {
      print_subtotal(report, out, level, field.break_count);
    }
  }
  print_grand_total(report, out, total_matched);
}
