#pragma once

// ScanState: what changes while the report is written, owned by the run and
// changed by the scan and the writers; the report definition they read
// beside it stays as the set-up left it.

#include <cstdint>
#include <string>
#include <vector>

#include "db/database_files.h"
#include "writer/related_lookup.h"
#include "writer/sums.h"

// One report field's values. Each buffer holds the field's length in bytes,
// NUL-filled after the value; the text is up to the first NUL (value_text,
// writer/values.h).
struct FieldValues {
  std::string current;      // the record being looked at
  std::string last;         // LAST: the group that is open
  int64_t break_count = 0;  // selected records of the open group
  // --sum: per summed field, the sum over the open group (levels only).
  std::vector<ExactSum> sums;
};

// Lines on the page and the page number.
struct PageState {
  int64_t lines_used = 0;
  uint32_t page_number = 0;
};

struct ScanState {
  std::vector<FieldValues> values;  // one per report field
  PageState page;
  int current_slot = 0;  // the across-slot the next detail record fills
  // One buffer per line group; each starts empty with room for a line of
  // page_width characters, and grows when a line runs past that.
  std::vector<std::string> detail_lines;
  int count_digits = 0;  // width of every record count
  FileBuffers primary_buffers;
  RelatedLookup related;
  // --sum: per summed field, the sum over the whole report and the count of
  // the values that were not numbers.
  std::vector<ExactSum> report_sums;
  std::vector<int64_t> not_numbers;
};
