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
    as_before_ = in_step_ && memcmp(record + span_begin_, previous_span_.data(),
                                    previous_span_.size()) == 0;
    return as_before_ ? compared_ : take_changed(record);
  }

  // take() once more for the same record, read again: every value is
  // copied and compared afresh.
  int retake(const char* record) {
    in_step_ = false;
    as_before_ = false;
    return take_changed(record);
  }

  // After take(): the bytes of the level's value differ from its LAST.
  bool last_differs(int level) const {
    return !as_before_ && !same_bytes_[static_cast<size_t>(level)];
  }

 private:
  int take_changed(const char* record);

  std::vector<FieldValues>& values_;
  const int compared_;
  const bool case_sensitive_;
  // Per report field: where its bytes start in a record, and how many of
  // them the record holds (all of them for the fields of a definition).
  std::vector<int64_t> starts_;
  std::vector<size_t> readable_;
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
