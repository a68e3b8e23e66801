// The record scan: the primary index walked in stored order, each live entry
// tested on its key characters, its record read and tested, the report
// fields' values compared with the open groups' LAST values to find the
// breaks, and the writers called in the order the report needs: pending
// detail lines, subtotals innermost first, headings, the detail line; at the
// end the last subtotals and the grand total.

#include "run/scan.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "db/index_cursor.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/signals.h"
#include "run/record_input.h"
#include "run/record_values.h"
#include "select/evaluate.h"
#include "writer/detail.h"
#include "writer/page_heading.h"
#include "writer/related_lookup.h"
#include "writer/secondary_heading.h"
#include "writer/subtotal.h"

namespace {

class Scan {
 public:
  Scan(const ReportDefinition& report, ScanState& state, Output& out);

  void run() {
    while (next_selected_entry()) {
      const char* record = input_.record(cursor_.record_number());
      bool matched = record_selected(record);
      int first_changed = values_.take(record);
      // The data file shrank while the record was used: it is taken again
      // from the file as it now is.
      while (!input_.record_held()) {
        record = input_.record(cursor_.record_number());
        matched = record_selected(record);
        first_changed = values_.retake(record);
      }
      if (first_changed < compared_) flush_pending_lines();
      close_groups(first_changed, matched);
      // Most records change nothing: first_changed is then compared_.
      const bool primary_changed = first_changed == 0 && compared_ > 0;
      const bool secondary_changed = first_changed <= 1 && compared_ > 1;
      if (matched) {
        open_headings(primary_changed, secondary_changed);
        take_selected_record();
      } else {
        // Kept for the next selected record, so that it opens the heading
        // the change called for.
        pending_primary_ = pending_primary_ || primary_changed;
        pending_secondary_ = pending_secondary_ || secondary_changed;
      }
    }
    finish();
  }

 private:
  static int count_digits(const Database& db);
  bool next_selected_entry();
  bool record_selected(const char* record) const {
    return select_all_ ||
           record_matches(report_.primary.fields, std::string_view(record, input_.size()),
                          report_.selection, settings_.case_sensitive, cursor_.position());
  }
  void flush_pending_lines();
  void close_groups(int first_changed, bool matched);
  void open_headings(bool primary_changed, bool secondary_changed);
  void take_selected_record();
  void finish();

  const ReportDefinition& report_;
  const ReportSettings& settings_;
  ScanState& state_;
  Output& out_;
  const bool detail_;
  // The levels: the report fields whose changes close groups.
  const int compared_;
  // An empty list selects every entry and record; the tests are then not called.
  const bool select_all_;
  IndexCursor cursor_;
  RecordValues values_;
  RecordInput input_;
  // A key change seen on a record that is not selected.
  bool pending_primary_ = false;
  bool pending_secondary_ = false;
  int64_t total_matched_ = 0;
};

// Preparation: the entry count gives the width of every record count.
int Scan::count_digits(const Database& db) {
  struct stat st;
  const int64_t index_length = fstat(db.index_fd, &st) == 0 ? st.st_size : 0;
  char digits[24];
  return snprintf(digits, sizeof digits, "%lld",
                  static_cast<long long>(index_entry_count(index_length, db.field_count())));
}

Scan::Scan(const ReportDefinition& report, ScanState& state, Output& out)
    : report_(report),
      settings_(report.settings),
      state_(state),
      out_(out),
      detail_(settings_.detail_mode),
      compared_(detail_ ? settings_.key_count : report.report_field_count()),
      select_all_(report.selection.alternatives.empty()),
      cursor_(report.primary.index_fd, report.primary.field_count(),
              state.primary_buffers.index_entry),
      values_(report, state.values, compared_, state.primary_buffers.data_record.size()),
      input_(report.primary, state.primary_buffers, values_.fields_inside()) {
  state.count_digits = count_digits(report.primary);
  state.current_slot = 0;
  if (report.related_field_count > 0) prepare_related_lookup(report, state.related);
}

// Reads entries until one that is live and whose key characters pass the
// selection, and reads its record number. False at the end of the index:
// the trailer, or a key read that yields nothing.
bool Scan::next_selected_entry() {
  for (;;) {
    check_signals();
    const long got = cursor_.read_key();
    if (got < 0) fatal_system_error("Error reading index file");
    if (got == 0 || IndexCursor::is_trailer(cursor_.key())) return false;
    if (IndexCursor::is_deleted(cursor_.key()) ||
        (!select_all_ &&
         !index_entry_matches(std::string_view(cursor_.key(), cursor_.key_size()),
                              report_.selection, settings_.case_sensitive, cursor_.position()))) {
      cursor_.read_record_number();
      continue;
    }
    if (cursor_.read_record_number() < 1) fatal_system_error("Error reading index file");
    return true;
  }
}

// A change of a level ends the set of records across: its lines are written
// before the subtotals.
void Scan::flush_pending_lines() {
  if (state_.current_slot != 0) flush_detail_lines(report_, state_, out_);
  state_.current_slot = 0;
}

// Levels, innermost first: a changed level's group closes with its subtotal.
// Each LAST is replaced right after its own subtotal, so a subtotal sees the
// finished group's values outside it. A selected record counts in every
// level's open group.
void Scan::close_groups(int first_changed, bool matched) {
  for (int level = compared_ - 1; level >= 0; --level) {
    FieldValues& field = state_.values[static_cast<size_t>(level)];
    if (level >= first_changed && field.break_count > 0) {
      if (!detail_ || settings_.subtotal_flags[level]) {
        print_subtotal(report_, state_, out_, level, field.break_count);
      }
      field.break_count = 0;
    }
    if (values_.last_differs(level)) field.last = field.current;
    field.break_count += matched ? 1 : 0;
  }
}

// The headings a selected record needs before its line: a new page or
// group heading, the secondary key heading. None while a set of records
// across is being filled.
void Scan::open_headings(bool primary_changed, bool secondary_changed) {
  if (state_.current_slot != 0) return;
  const PageState& page = state_.page;
  const int lines_per_page = report_.page.lines_per_page;
  const bool primary_key = settings_.key_flags[0];
  const bool secondary_key = settings_.key_flags[1];
  const bool new_page_needed =
      page.lines_used == 0 || (primary_key && (primary_changed || pending_primary_)) ||
      (lines_per_page > 0 &&
       (secondary_key ? 1 : 0) + page.lines_used + settings_.line_group_count > lines_per_page);
  if (new_page_needed) print_page_heading(report_, state_, out_, settings_.field_headings);
  if (secondary_key && (secondary_changed || pending_secondary_ || new_page_needed)) {
    print_secondary_heading(report_, state_, out_);
  }
  pending_primary_ = false;
  pending_secondary_ = false;
}

// A selected record: its detail line, and its count in the grand total.
void Scan::take_selected_record() {
  if (detail_) build_detail_line(report_, state_, out_);
  ++total_matched_;
}

// The end of the report: the lines still waiting, the last group of every
// level, the grand total.
void Scan::finish() {
  flush_pending_lines();
  for (int level = compared_ - 1; level >= 0; --level) {
    const FieldValues& field = state_.values[static_cast<size_t>(level)];
    if (field.break_count > 0 && (!detail_ || settings_.subtotal_flags[level])) {
      print_subtotal(report_, state_, out_, level, field.break_count);
    }
  }
  print_grand_total(report_, state_, out_, total_matched_);
}

}  // namespace

void run_scan(const ReportDefinition& report, ScanState& state, Output& out) {
  Scan scan(report, state, out);
  scan.run();
}
