#pragma once

// RecordValues: the report fields' values taken out of each record the scan
// reads, and compared with the open groups' LAST values to find the breaks.
//
// It is fast because most records change little. The bytes from the first
// report field's start to the last one's end are kept from the record
// before: when a record holds them too, every value and LAST is as it was
// and nothing is copied or compared. Otherwise each value is copied only
// when its bytes differ, compared with its LAST byte for byte first and case
// folded only when the bytes differ, and its LAST is replaced only when the
// bytes differ.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reportdef/report_definition.h"
#include "writer/scan_state.h"

// Byte-for-byte equality, written out for the few bytes of a field or a
// span of fields: a call to memcmp costs more than the comparison itself.
// Sixteen bytes at a time (up to 32 in four words, without a loop); the last
// sixteen (or eight) overlap the bytes before them when the length is not a
// multiple of that.
inline bool equal_bytes(const char* a, const char* b, size_t n) {
  const auto differ = [a, b](size_t at) {
    uint64_t x, y;
    memcpy(&x, a + at, 8);
    memcpy(&y, b + at, 8);
    return x ^ y;
  };
  if (n > 16 && n <= 32) return (differ(0) | differ(8) | differ(n - 16) | differ(n - 8)) == 0;
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) {
      if ((differ(i) | differ(i + 8)) != 0) return false;
    }
    return (differ(n - 16) | differ(n - 8)) == 0;
  }
  if (n >= 8) return (differ(0) | differ(n - 8)) == 0;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

class RecordValues {
 public:
  // `compared`: the report fields whose changes close groups (the levels);
  // `record_size`: the bytes of every record handed to take().
  RecordValues(const ReportDefinition& report, std::vector<FieldValues>& values, int compared,
               size_t record_size);

  // Every report field lies inside the record: the record can be read in
  // place (the record buffer's terminator bounds the rest otherwise).
  bool fields_inside() const { return fields_inside_; }

  // Takes the values of `record` into the current values. Returns the first
  // level whose value differs from its LAST (letter case ignored unless /U),
  // or `compared` when none does: that level and every one after it close.
  // Before the next take the caller replaces each LAST for which
  // last_differs() holds.
  int take(const char* record) {
    // The common case inline: the record holds the span as the record
    // before did, so nothing changed and no LAST needs replacing.
    as_before_ = as_before(record);
    return as_before_ ? compared_ : take_changed(record);
  }

  // take() once more for the same record, read again: every value is
  // copied and compared afresh.
  int retake(const char* record) {
    in_step_ = false;
    as_before_ = false;
    return take_changed(record);
  }

  // The report fields' values of a record one after the other, each as
  // take() copies it (its bytes up to the first NUL, NUL-filled to the
  // field's length): row_size() bytes. A sorted scan keeps these rows.
  size_t row_size() const { return row_size_; }
  void copy_row(const char* record, char* row) const;

  // From here on take() is handed rows made by copy_row, not records.
  void take_rows();

  // After take(): the bytes of the level's value differ from its LAST.
  bool last_differs(int level) const {
    return !as_before_ && !same_bytes_[static_cast<size_t>(level)];
  }

  // `record` holds the report fields' bytes as the record before did, so a
  // take() of it would change nothing: no value, no LAST, no level.
  bool as_before(const char* record) const { return Unchanged(*this).as_before(record); }

  // as_before on a copy of what it uses, for a loop that keeps it in
  // registers: valid while the loop takes no record.
  class Unchanged {
   public:
    explicit Unchanged(const RecordValues& values)
        : previous_(values.previous_span_.data()),
          size_(values.previous_span_.size()),
          begin_(values.span_begin_),
          in_step_(values.in_step_) {}
    bool as_before(const char* record) const {
      return in_step_ && equal_bytes(record + begin_, previous_, size_);
    }

   private:
    const char* previous_;
    size_t size_;
    size_t begin_;
    bool in_step_;
  };

 private:
  int take_changed(const char* record);

  std::vector<FieldValues>& values_;
  const int compared_;
  const bool case_sensitive_;
  // Per report field: where its bytes start in a record, and how many of
  // them the record holds (all of them for the fields of a definition).
  std::vector<int64_t> starts_;
  std::vector<size_t> readable_;
  size_t row_size_ = 0;
  // The span from the first field's start to the last one's end, and its
  // bytes in the record before.
  size_t span_begin_ = 0;
  std::string previous_span_;
  bool fields_inside_ = false;
  // After the first record every compared field's LAST equals its value, so
  // a value that the copy left as it was still equals its LAST.
  bool in_step_ = false;
  // The record held the span as the record before did.
  bool as_before_ = false;
  // Per compared field: the value is byte for byte its LAST.
  std::vector<char> same_bytes_;
};
