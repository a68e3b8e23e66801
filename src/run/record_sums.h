#pragma once

// RecordSums: the --sum fields of each selected record added up, for every
// level of subtotals and for the whole report, in the scan state.
//
// A selected record adds its values to the innermost level's open group
// only (to the report's sums when there are no levels); a group that
// closes adds its sums to the level around it, level 0 to the report's.
// Each value is thus read and added once.

#include <cstddef>
#include <string_view>
#include <vector>

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

class RecordSums {
 public:
  // `levels`: the report fields whose changes close groups; `record_size`:
  // the bytes of every record handed to add(). Sizes the sums of `state`.
  // Nothing is summed when `active` is false (an export).
  RecordSums(const ReportDefinition& report, ScanState& state, int levels, size_t record_size,
             bool active);

  // Adds the summed fields of a selected record.
  void add(const char* record) {
    if (!sources_.empty()) add_fields(record);
  }

  // The one summed field of a report that sums one, for a loop over many
  // records that adds them in a row: the sum's 64-bit form and the count of
  // values that are no numbers are held in copies (which the loop keeps in
  // registers) until finish() puts them back.
  bool single() const { return sources_.size() == 1; }
  // Whether that field is read through its window (NumberWindow).
  bool single_windowed() const { return single() && sources_[0].windowed.usable(); }
  template <bool windowed>
  class SingleOf {
   public:
    explicit SingleOf(RecordSums& sums)
        : state_(sums.state_),
          start_(sums.sources_[0].start),
          readable_(sums.sources_[0].readable),
          window_(sums.sources_[0].windowed),
          run_((sums.innermost_ ? *sums.innermost_ : sums.state_.report_sums)[0]) {}
    [[gnu::always_inline]] void add(const char* record) {
      SumValue kind;
      if constexpr (windowed) {
        kind = run_.add_through(record + start_, readable_, window_);
      } else {
        kind = run_.add(std::string_view(record + start_, readable_));
      }
      if (kind == SumValue::not_a_number) ++not_numbers_;
    }
    void finish() {
      run_.finish();
      state_.not_numbers[0] += not_numbers_;
    }

   private:
    ScanState& state_;
    size_t start_;
    size_t readable_;
    const NumberWindow window_;  // a copy, for the loop's registers
    ExactSum::Run run_;
    int64_t not_numbers_ = 0;
  };
  using Single = SingleOf<false>;

  // Whether any field is summed.
  bool active() const { return !sources_.empty(); }

  // After the group of `level` closed: its sums go to the level around it.
  void close(int level);

  // A sorted scan keeps the summed fields' bytes of each entry: copy_row
  // appends row_size() bytes of `record` to `rows`, and after take_rows()
  // add() is handed those rows instead of records.
  size_t row_size() const { return row_size_; }
  void copy_row(const char* record, std::vector<char>& rows) const;
  void take_rows();

 private:
  void add_fields(const char* record);

  struct Source {
    size_t start = 0;     // of the field in a record
    size_t readable = 0;  // bytes of the field that a record holds
    // Where the field's place lets its value be read from the sixteen bytes
    // that end with it (see NumberWindow::fits).
    NumberWindow windowed;
    const NumberWindow* window() const { return windowed.usable() ? &windowed : nullptr; }
    void place(size_t at) {
      start = at;
      windowed = NumberWindow::fits(start, readable) ? NumberWindow(readable) : NumberWindow();
    }
  };
  ScanState& state_;
  std::vector<Source> sources_;  // per summed field
  size_t row_size_ = 0;
  std::vector<ExactSum>* innermost_ = nullptr;
};
