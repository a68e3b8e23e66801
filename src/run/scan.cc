// The record scan: the primary index walked in stored order, each live entry
// tested on its key characters, its record read and tested, the report
// fields' values compared with the previous record's to find the breaks, and
// the writers called in the order the report needs: pending detail lines,
// subtotals innermost first, headings, the detail line; at the end the last
// subtotals and the grand total.

#include "run/scan.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "db/database_files.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/signals.h"
#include "select/evaluate.h"
#include "writer/detail.h"
#include "writer/page.h"
#include "writer/related_lookup.h"
#include "writer/subtotal.h"

namespace {

char fold(char c, bool case_sensitive) {
  return (!case_sensitive && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares two value buffers of one field over their whole length. Both are
// NUL-filled after their text, so this is a comparison of the texts.
bool values_differ(const std::string& a, const std::string& b, bool case_sensitive) {
  if (case_sensitive) return a != b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i], false) != fold(b[i], false)) return true;
  }
  return false;
}

// Copies a field out of the record: at most its length, stopping at a NUL.
void copy_value(std::string& value, const char* source) {
  size_t n = strnlen(source, value.size());
  memcpy(value.data(), source, n);
  memset(value.data() + n, 0, value.size() - n);
}

// Reads the two-byte record number into `number` as a read into the same
// 16-bit variable does: one byte replaces only the low byte. Returns the
// bytes read.
long read_record_number(IndexReader& index, uint16_t& number) {
  unsigned char bytes[2];
  errno = 0;
  long got = index.read(reinterpret_cast<char*>(bytes), 2);
  if (got == 2) {
    number = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  } else if (got == 1) {
    number = static_cast<uint16_t>((number & 0xFF00) | bytes[0]);
  }
  return got;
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
  // A key change seen on a record that is not selected, kept for the next
  // selected record so that it opens the heading the change called for.
  bool pending_primary = false;
  bool pending_secondary = false;

  IndexReader index(db.index_fd);
  int32_t entry_position = 0;
  uint16_t record_number = 0;
  int64_t total_matched = 0;
  const std::string_view keys(db.index_entry.data(), key_size);
  const std::string_view record(db.data_record.data(), db.data_record.size());

  for (;;) {
    check_signals();
    errno = 0;
    long got = index.read(db.index_entry.data(), key_size);
    if (got < 0) fatal_system_error("Error reading index file");
    if (got == 0 || db.index_entry[0] == '\\') break;
    ++entry_position;

    if (db.index_entry[0] == '/' ||
        !index_entry_matches(keys, report.selection, case_sensitive, entry_position)) {
      read_record_number(index, record_number);
      continue;
    }
    if (read_record_number(index, record_number) < 1) {
      fatal_system_error("Error reading index file");
    }
    errno = 0;
    long got_record = read_data_record(db, record_number);
    if (got_record < 0 && (errno == EOVERFLOW || errno == EINVAL || errno == ESPIPE)) {
      fatal_system_error("Error on seek of database data file: ");
    }
    if (got_record <= 0) fatal_system_error("Error reading database data file");
    const bool matched =
        record_matches(db.fields, record, report.selection, case_sensitive, entry_position);

    // Extraction and comparison: once a field differs, every later compared
    // field counts as changed too.
    bool running = false;
    for (int i = 0; i < field_count; ++i) {
      ReportField& field = report.fields[static_cast<size_t>(i)];
      const FieldDef& def = db.fields[static_cast<size_t>(field.field_index)];
      copy_value(field.current_value, db.data_record.data() + def.start);
      if (i < compared) {
        if (values_differ(field.current_value, field.last_value, case_sensitive)) running = true;
        changed[static_cast<size_t>(i)] = running;
      } else {
        changed[static_cast<size_t>(i)] = 0;
      }
    }
    if (running) {
      if (report.current_slot != 0) flush_detail_lines(report, out);
      report.current_slot = 0;
    }

    // Levels, innermost first; each LAST is replaced right after its own
    // subtotal, so a subtotal sees the finished group's values outside it.
    for (int level = top; level >= 0; --level) {
      ReportField& field = report.fields[static_cast<size_t>(level)];
      if (changed[static_cast<size_t>(level)] && field.break_count > 0) {
        if (!detail || settings.subtotal_flags[level]) {
          print_subtotal(report, out, level, field.break_count);
        }
        field.break_count = 0;
      }
      field.last_value = field.current_value;
      field.break_count += matched ? 1 : 0;
    }

    const bool primary_changed = compared > 0 && changed[0];
    const bool secondary_changed = compared > 1 && changed[1];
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
