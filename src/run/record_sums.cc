// The sums of the summed fields, record by record and group by group.

#include "run/record_sums.h"

#include <algorithm>
#include <cstdint>

RecordSums::RecordSums(const ReportDefinition& report, ScanState& state, int levels,
                       size_t record_size, bool active)
    : state_(state) {
  // On this early return sources_ stays empty, which is what add() and close() test before they
  // touch any sum.
  const size_t count = report.sum_fields.size();
  if (count == 0 || !active) return;
  const int64_t record_bytes = static_cast<int64_t>(record_size);
  for (int index : report.sum_fields) {
    const FieldDef& def = report.primary.fields[static_cast<size_t>(index)];
    Source source;
    // A field that a damaged definition puts past the record reads as empty.
    if (def.start >= 0 && def.start <= record_bytes) {
      // With records of 100 bytes, a field of length 10 at 95 gets 5 readable bytes; one at 100,
      // or of negative length, gets 0.
      source.readable = static_cast<size_t>(
          std::min<int64_t>(std::max<int64_t>(def.length, 0), record_bytes - def.start));
      source.place(static_cast<size_t>(def.start));
    }
    // Added even when nothing is readable, so that index i means the same field in sources_, the
    // sums and not_numbers.
    sources_.push_back(source);
    row_size_ += source.readable;
  }
  state.report_sums.assign(count, ExactSum());
  state.not_numbers.assign(count, 0);
  const size_t level_count =
      std::min(static_cast<size_t>(std::max(levels, 0)), state.values.size());
  for (size_t level = 0; level < level_count; ++level) {
    state.values[level].sums.assign(count, ExactSum());
  }
  // Points into state.values, so that vector must not be reallocated while records are added.
  if (level_count > 0) innermost_ = &state.values[level_count - 1].sums;
}

void RecordSums::add_fields(const char* record) {
  // Taken into locals once: the sums' stores could otherwise be the
  // vectors' own, which the loop would read again after each.
  const size_t count = sources_.size();
  const Source* const sources = sources_.data();
  ExactSum* const sums = (innermost_ ? *innermost_ : state_.report_sums).data();
  for (size_t i = 0; i < count; ++i) {
    if (sums[i].add_value(std::string_view(record + sources[i].start, sources[i].readable),
                          sources[i].window()) == SumValue::not_a_number) {
      ++state_.not_numbers[i];
    }
  }
}

// When several levels close together, the innermost must go first: closing level 0 before level 1
// would leave level 1's sums to land in level 0's next group.
void RecordSums::close(int level) {
  if (sources_.empty() || level < 0 || static_cast<size_t>(level) >= state_.values.size()) return;
  std::vector<ExactSum>& closed = state_.values[static_cast<size_t>(level)].sums;
  std::vector<ExactSum>& outer =
      level == 0 ? state_.report_sums : state_.values[static_cast<size_t>(level) - 1].sums;
  for (size_t i = 0; i < closed.size() && i < outer.size(); ++i) {
    outer[i].add(closed[i]);
    // Cleared so that the next group starts from nothing and these values are not carried outward
    // twice.
    closed[i].clear();
  }
}

void RecordSums::copy_row(const char* record, std::vector<char>& rows) const {
  for (const Source& source : sources_) {
    rows.insert(rows.end(), record + source.start, record + source.start + source.readable);
  }
}

// Call only after the last copy_row, which needs the record offsets replaced here. Readable sizes
// 8 and 5 give starts 0 and 8; place() also decides the window anew, since that depends on the
// start.
void RecordSums::take_rows() {
  size_t start = 0;
  for (Source& source : sources_) {
    source.place(start);
    start += source.readable;
  }
}
