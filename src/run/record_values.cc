// The value extraction of the record scan and its byte comparisons.

#include "run/record_values.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_text.h"

namespace {

// Byte-for-byte equality, written out for the few bytes of a field: a call
// to memcmp costs more than the comparison itself.
[[gnu::always_inline]] inline bool equal_bytes(const char* a, const char* b, size_t n) {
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
    if (upper_ascii(a[i]) != upper_ascii(b[i])) return true;
  }
  return false;
}

// Copies a field out of the record: at most its length, stopping at a NUL
// or after the `readable` bytes that the record holds from its start, the
// rest NUL-filled. The value always holds what such a copy left (the set-up
// fills it with NULs), so bytes equal to the record's mean there is nothing
// to copy. Returns false when the value is sure to be as it was.
[[gnu::always_inline]] inline bool copy_value(std::string& value, const char* source,
                                             size_t readable) {
  if (readable == value.size() && equal_bytes(value.data(), source, readable)) return false;
  size_t n = strnlen(source, readable);
  memcpy(value.data(), source, n);
  memset(value.data() + n, 0, value.size() - n);
  return true;
}

}  // namespace

RecordValues::RecordValues(const ReportDefinition& report, std::vector<FieldValues>& values,
                           int compared, size_t record_size)
    : values_(values),
      compared_(compared),
      case_sensitive_(report.settings.case_sensitive),
      starts_(values.size()),
      readable_(values.size()),
      same_bytes_(values.size(), 0) {
  const Database& db = report.primary;
  const auto size = static_cast<int64_t>(record_size);
  int64_t span_begin = size;
  int64_t span_end = 0;
  for (size_t f = 0; f < values.size(); ++f) {
    const FieldDef& def = db.fields[static_cast<size_t>(report.fields[f].field_index)];
    const auto length = static_cast<int64_t>(values[f].current.size());
    const bool inside = def.start >= 0 && def.start <= size;
    starts_[f] = inside ? def.start : 0;
    readable_[f] = inside ? static_cast<size_t>(std::min(length, size - def.start)) : 0;
    span_begin = std::min(span_begin, def.start);
    span_end = std::max(span_end, def.start + length);
  }
  fields_inside_ = span_begin >= 0 && span_end <= size;
  span_begin = std::max<int64_t>(span_begin, 0);
  span_end = std::min(span_end, size);
  span_begin_ = static_cast<size_t>(span_begin);
  previous_span_.assign(span_end > span_begin ? static_cast<size_t>(span_end - span_begin) : 0,
                        '\0');
}

int RecordValues::take_changed(const char* record) {
  memcpy(previous_span_.data(), record + span_begin_, previous_span_.size());
  FieldValues* const values = values_.data();
  const size_t count = values_.size();
  const size_t compared = static_cast<size_t>(compared_);
  size_t first_changed = compared;
  for (size_t f = 0; f < compared; ++f) {
    FieldValues& value = values[f];
    const bool copied = copy_value(value.current, record + starts_[f], readable_[f]);
    bool same = in_step_ && !copied;
    // Once a field differs, every later compared field counts as changed.
    if (!same && values_differ(value.current, value.last, case_sensitive_, same) &&
        first_changed == compared) {
      first_changed = f;
    }
    same_bytes_[f] = same;
  }
  for (size_t f = compared; f < count; ++f) {
    copy_value(values[f].current, record + starts_[f], readable_[f]);
  }
  in_step_ = true;
  return static_cast<int>(first_changed);
}
