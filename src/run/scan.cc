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
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/index_cursor.h"
#include "db/sorted_entries.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "platform/signals.h"
#include "run/record_input.h"
#include "run/record_sums.h"
#include "run/record_values.h"
#include "select/evaluate.h"
#include "writer/detail.h"
#include "writer/export.h"
#include "writer/page_heading.h"
#include "writer/related_lookup.h"
#include "writer/secondary_heading.h"
#include "writer/subtotal.h"

namespace {

// The records asked for ahead of their reads: the hardware fetches ahead of a
// sequential walk only within a page, and not at all through a data file in
// an order unrelated to the index's.
constexpr size_t k_prefetch_ahead = 16;

class Scan {
 public:
  Scan(const ReportDefinition& report, ScanState& state, Output& out);

  void run() {
    if (sorted_) {
      run_sorted();
    } else {
      begin_rows();
      while (next_selected_entry()) {
        const char* record = read_record();
        if (counts_only_ && values_.as_before(record) && !heading_needed(false) &&
            !pending_secondary_) {
          if (input_.record_held()) {
            record = count_unchanged_run(record);
            if (record == nullptr) break;
          } else {
            record = input_.record(cursor_.record_number());
          }
        }
        bool matched = record_selected(record);
        int first_changed = values_.take(record);
        // The data file shrank while the record was used: it is taken again
        // from the file as it now is.
        while (!input_.record_held()) {
          record = input_.record(cursor_.record_number());
          matched = record_selected(record);
          first_changed = values_.retake(record);
        }
        take_taken_record(first_changed, matched, record);
      }
    }
    finish();
  }

 private:
  static int count_digits(const Database& db);
  static int level_count(const ReportDefinition& report);
  void run_sorted();
  bool next_selected_entry();
  // The current entry's record, a later entry's asked for on the way.
  const char* read_record() {
    uint16_t ahead = 0;
    if (cursor_.peek_record_number(k_prefetch_ahead, ahead)) input_.prefetch(ahead);
    return input_.record(cursor_.record_number());
  }
  bool heading_needed(bool primary_changed) const;
  const char* count_unchanged_run(const char* first);
  int64_t count_in_block() {
    if (!sums_.active()) return count_in_block_without_sums();
    return sums_.single() ? count_in_block_with_one_sum()
                          : count_block<true>(input_, values_, sums_);
  }
  [[gnu::noinline]] int64_t count_in_block_without_sums();
  [[gnu::noinline]] int64_t count_in_block_with_one_sum();
  template <bool summed, class InPlace, class Unchanged, class Sums = RecordSums>
  [[gnu::always_inline]] inline int64_t count_block(const InPlace& in_place,
                                                    const Unchanged& unchanged, Sums& sums);
  const char* end_unchanged_run(int64_t run, const char* next);
  bool record_selected(const char* record);
  void take_record(const char* bytes, bool matched, const char* summed) {
    take_taken_record(values_.take(bytes), matched, summed);
  }
  void take_taken_record(int first_changed, bool matched, const char* summed);
  void begin_rows();
  void write_row();
  void flush_pending_lines();
  void close_groups(int first_changed, bool matched);
  void open_headings(bool primary_changed, bool secondary_changed);
  void take_selected_record(const char* summed);
  void finish();

  const ReportDefinition& report_;
  const ReportSettings& settings_;
  ScanState& state_;
  Output& out_;
  // An export writes a row per selected record in place of the report.
  std::optional<ExportWriter> export_;
  const bool sorted_;
  const bool detail_;
  // The levels: the report fields whose changes close groups.
  const int compared_;
  // An empty list selects every entry and record; the tests are then not called.
  const bool select_all_;
  // A summary report without criteria: most records only count and add
  // their sums (see count_unchanged_run).
  const bool counts_only_;
  IndexCursor cursor_;
  RecordValues values_;
  RecordInput input_;
  RecordSums sums_;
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

// The levels: the key fields in detail mode, else every report field; none
// in an export, which closes no groups.
int Scan::level_count(const ReportDefinition& report) {
  if (report.long_options.export_format != ExportFormat::none) return 0;
  return report.settings.detail_mode ? report.settings.key_count : report.report_field_count();
}

Scan::Scan(const ReportDefinition& report, ScanState& state, Output& out)
    : report_(report),
      settings_(report.settings),
      state_(state),
      out_(out),
      sorted_(report.long_options.sort),
      detail_(settings_.detail_mode),
      compared_(level_count(report)),
      select_all_(report.selection.alternatives.empty()),
      counts_only_(!detail_ && select_all_ &&
                   report.long_options.export_format == ExportFormat::none),
      cursor_(report.primary.index_fd, report.primary.field_count(),
              state.primary_buffers.index_entry),
      values_(report, state.values, compared_, state.primary_buffers.data_record.size()),
      input_(report.primary, state.primary_buffers, values_.fields_inside()),
      sums_(report, state, compared_, state.primary_buffers.data_record.size(),
            report.long_options.export_format == ExportFormat::none) {
  state.count_digits = count_digits(report.primary);
  state.current_slot = 0;
  if (report.related_field_count > 0) prepare_related_lookup(report, state.related);
  if (report.long_options.export_format != ExportFormat::none) export_.emplace(report);
}

// A sorted scan reads the record of every entry that passes the key test
// first, in index order (so that the reads, their failures and the rest of
// a record cut short are those of the plain scan) and keeps its values and
// its record test; then it takes the entries in the order of their values.
void Scan::run_sorted() {
  SortedEntries entries(values_.row_size());
  // The summed fields' bytes of each entry, in index order.
  std::vector<char> summed;
  struct stat st;
  const size_t entry_size = 2 * static_cast<size_t>(report_.primary.field_count()) + 2;
  if (fstat(report_.primary.index_fd, &st) == 0 && st.st_size > 0) {
    entries.reserve(static_cast<size_t>(st.st_size) / entry_size);
  }
  // One entry's row and summed bytes, kept until the record is known to be
  // the data file's (it may shrink while they are copied).
  std::string row(values_.row_size(), '\0');
  std::vector<char> summed_row;
  while (next_selected_entry()) {
    const char* record = read_record();
    bool matched = false;
    do {
      matched = record_selected(record);
      values_.copy_row(record, row.data());
      summed_row.clear();
      sums_.copy_row(record, summed_row);
    } while (!input_.record_held() && (record = input_.record(cursor_.record_number())));
    memcpy(entries.add(matched), row.data(), row.size());
    summed.insert(summed.end(), summed_row.begin(), summed_row.end());
  }
  entries.sort(settings_.case_sensitive);
  values_.take_rows();
  sums_.take_rows();
  begin_rows();
  for (size_t i = 0; i < entries.size(); ++i) {
    check_signals();
    take_record(entries.row(i), entries.matched(i),
                summed.data() + entries.index_position(i) * sums_.row_size());
  }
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

// The record test, at the entry the cursor is on.
bool Scan::record_selected(const char* record) {
  return select_all_ ||
         record_matches(report_.primary.fields, std::string_view(record, input_.size()),
                        report_.selection, settings_.case_sensitive, cursor_.position());
}

// One record in scan order (`bytes`: the record, or its row in a sorted
// scan; `summed`: the record, or its summed fields' row): its values are
// taken and compared, the groups that its changes end are closed, and a
// selected record gets its headings, its line and its place in the sums. In
// an export a selected record gets its row and nothing else is written.
void Scan::take_taken_record(int first_changed, bool matched, const char* summed) {
  if (export_) {
    if (matched) write_row();
    return;
  }
  if (first_changed < compared_) flush_pending_lines();
  close_groups(first_changed, matched);
  // Most records change nothing: first_changed is then compared_.
  const bool primary_changed = first_changed == 0 && compared_ > 0;
  const bool secondary_changed = first_changed <= 1 && compared_ > 1;
  if (matched) {
    open_headings(primary_changed, secondary_changed);
    take_selected_record(summed);
  } else {
    // Kept for the next selected record, so that it opens the heading
    // the change called for.
    pending_primary_ = pending_primary_ || primary_changed;
    pending_secondary_ = pending_secondary_ || secondary_changed;
  }
}

// What comes before the first record: an export's header row.
void Scan::begin_rows() {
  if (export_) export_->write_header(out_);
}

// The related record of an export row: that of its own value of the first
// report field, found as for a heading; null when none is found. Out of
// line, so that the lookup's inline steps stay out of the rows of an export
// without related columns.
[[gnu::noinline]] const std::string* related_record_of_row(const ReportDefinition& report,
                                                           ScanState& state) {
  if (state.values.empty() ||
      !find_related_record(report, state.related, state.values[0].current)) {
    return nullptr;
  }
  return &state.related.buffers.data_record;
}

// An export row.
void Scan::write_row() {
  const std::string* related =
      report_.related_field_count > 0 ? related_record_of_row(report_, state_) : nullptr;
  export_->write_row(out_, state_.values, related);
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
      sums_.close(level);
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
  const bool secondary_key = settings_.key_flags[1];
  const bool new_page_needed = heading_needed(primary_changed);
  if (new_page_needed) print_page_heading(report_, state_, out_, settings_.field_headings);
  if (secondary_key && (secondary_changed || pending_secondary_ || new_page_needed)) {
    print_secondary_heading(report_, state_, out_);
  }
  pending_primary_ = false;
  pending_secondary_ = false;
}

// Whether a selected record in slot 0 needs a new page or group heading:
// nothing is on the page yet, the primary key changed, or the record's
// lines would not fit.
bool Scan::heading_needed(bool primary_changed) const {
  const PageState& page = state_.page;
  const int lines_per_page = report_.page.lines_per_page;
  const bool primary_key = settings_.key_flags[0];
  const bool secondary_key = settings_.key_flags[1];
  return page.lines_used == 0 || (primary_key && (primary_changed || pending_primary_)) ||
         (lines_per_page > 0 &&
          (secondary_key ? 1 : 0) + page.lines_used + settings_.line_group_count > lines_per_page);
}

// A run of records that print nothing. In a summary report without
// criteria, a record whose report fields hold the bytes of the record before
// changes no value and closes no group; on a page that needs no heading for
// it, all the general steps would do is count it in every open group and in
// the total and add its sums, and the page stays as it is for the records
// after it. Most records of a summary report are such records: the run that
// starts with `first` is counted here, and the first record after it that
// is not such a record is returned (null at the end of the index). Entries
// that lie whole in the index block are taken in one step here
// (counts_only_ means that no criteria test them); the others, and the end,
// take next_selected_entry's reads.
const char* Scan::count_unchanged_run(const char* first) {
  int64_t run = 1;
  sums_.add(first);
  const char* record = nullptr;
  for (;;) {
    run += count_in_block();
    check_signals();
    if (const char* entry = cursor_.take_whole_entry()) {
      if (IndexCursor::is_trailer(entry)) return end_unchanged_run(run, nullptr);
      if (IndexCursor::is_deleted(entry)) continue;
    } else if (!next_selected_entry()) {
      return end_unchanged_run(run, nullptr);
    }
    record = read_record();
    if (!values_.as_before(record)) return end_unchanged_run(run, record);
    // Shrunk under the test: the record read again takes the general steps.
    if (!input_.record_held()) return end_unchanged_run(run, input_.record(cursor_.record_number()));
    sums_.add(record);
    ++run;
  }
}

// The common steps of count_unchanged_run without their checks of what the
// block and the map already tell: the entries from the next one on that lie
// whole in the index block, as long as each is deleted or has its record
// whole in the map, holding the report fields' bytes of the record before
// and surely still held by the file, are taken, and their records counted
// and summed. The first entry that is none of these (the trailer among
// them) is left to count_unchanged_run's own steps. Returns the records
// counted.
//
// Without sums, and with one summed field, the steps take copies of what
// they use (InPlace, Unchanged; the one sum's copy, RecordSums::SingleOf,
// with the field's window when it has one), which stay in registers for the
// whole block: in the members, they would be read again after every check
// that the file still holds a record (a fence).
// With more summed fields the steps use the members, in the scan's loop:
// their sums leave no registers to keep the copies in.
int64_t Scan::count_in_block_without_sums() {
  return count_block<false>(RecordInput::InPlace(input_), RecordValues::Unchanged(values_), sums_);
}
int64_t Scan::count_in_block_with_one_sum() {
  if (sums_.single_windowed()) {
    RecordSums::SingleOf<true> one(sums_);
    const int64_t counted =
        count_block<true>(RecordInput::InPlace(input_), RecordValues::Unchanged(values_), one);
    one.finish();
    return counted;
  }
  RecordSums::Single one(sums_);
  const int64_t counted =
      count_block<true>(RecordInput::InPlace(input_), RecordValues::Unchanged(values_), one);
  one.finish();
  return counted;
}

template <bool summed, class InPlace, class Unchanged, class Sums>
int64_t Scan::count_block(const InPlace& in_place, const Unchanged& unchanged, Sums& sums) {
  size_t count = 0;
  const char* entry = cursor_.whole_entries(count);
  if (entry == nullptr) return 0;
  const size_t entry_size = cursor_.entry_size();
  const size_t key_size = cursor_.key_size();
  const char* const first = entry;
  const char* const end = entry + count * entry_size;
  // The entries whose eighth entry after them is in the block too.
  const char* const ahead_end =
      count > k_prefetch_ahead ? end - k_prefetch_ahead * entry_size : first;
  int64_t counted = 0;
  const char* last = nullptr;
  // (An ending signal is acted on after the block, by count_unchanged_run:
  // a block of the index is read in some microseconds.)
  for (; entry != end; entry += entry_size) {
    if (IndexCursor::is_deleted(entry)) continue;
    if (IndexCursor::is_trailer(entry)) break;
    if (entry < ahead_end) {
      in_place.prefetch(IndexCursor::number_of(entry + k_prefetch_ahead * entry_size, key_size));
    }
    const char* record = in_place.find_in_place(IndexCursor::number_of(entry, key_size));
    if (record == nullptr || !unchanged.as_before(record) || !in_place.surely_held(record)) break;
    if constexpr (summed) sums.add(record);
    last = record;
    ++counted;
  }
  if (entry != first) cursor_.take_whole_entries(static_cast<size_t>(entry - first) / entry_size);
  if (last != nullptr) input_.take_in_place(last);
  return counted;
}

// Counts a run of `run` unchanged records in every open group and in the
// total; returns `next`, the record after the run (null at the end).
const char* Scan::end_unchanged_run(int64_t run, const char* next) {
  for (int level = 0; level < compared_; ++level) {
    state_.values[static_cast<size_t>(level)].break_count += run;
  }
  total_matched_ += run;
  return next;
}

// A selected record: its detail line, its count in the grand total and its
// values in the sums.
void Scan::take_selected_record(const char* summed) {
  if (detail_) build_detail_line(report_, state_, out_);
  sums_.add(summed);
  ++total_matched_;
}

// The end of the report: the lines still waiting, the last group of every
// level, the grand total. An export ends with its last row.
void Scan::finish() {
  if (export_) return;
  flush_pending_lines();
  for (int level = compared_ - 1; level >= 0; --level) {
    const FieldValues& field = state_.values[static_cast<size_t>(level)];
    if (field.break_count > 0 && (!detail_ || settings_.subtotal_flags[level])) {
      print_subtotal(report_, state_, out_, level, field.break_count);
    }
    sums_.close(level);
  }
  print_grand_total(report_, state_, out_, total_matched_);
}

}  // namespace

void run_scan(const ReportDefinition& report, ScanState& state, Output& out) {
  Scan scan(report, state, out);
  scan.run();
}
