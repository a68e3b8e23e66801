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

// The related fields' block under a heading as most found records fill it,
// each field written as stored (page_heading.cc): what lies between the
// values is the same at every heading but for the margin. Made at the first
// heading that shows related fields.
struct RelatedBlockLayout {
  struct Piece {
    int64_t start = 0;  // the field's bytes in the record
    size_t length = 0;
    size_t indent = 0;  // blanks after the margin, before the value
    char end = '\0';    // the byte after the value; NUL for none
    size_t at = 0;      // where the value goes in `text`
  };
  bool made = false;
  // False when some field is never written as stored (the trailing blanks
  // cut, the translated category, a field not whole in the record).
  bool usable = false;
  size_t record_size = 0;  // the record buffer's size it was made for
  std::vector<Piece> pieces;
  int64_t lines = 0;  // the line ends it writes
  // The block with blanks in place of the values, for a margin of
  // `text_margin` blanks (-1: not made yet).
  std::string text;
  int text_margin = -1;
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
  RelatedBlockLayout related_block;
  // --sum: per summed field, the sum over the whole report and the count of
  // the values that were not numbers.
  std::vector<ExactSum> report_sums;
  std::vector<int64_t> not_numbers;
};
