// The value extraction of the record scan and its byte comparisons.

#include "run/record_values.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_text.h"

namespace {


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
// Copies the `n` bytes (8 or more) of `from` to `to` eight at a time, the
// last eight overlapping the words before them, and says whether they held
// no NUL (a word has a zero byte exactly when (x - 0x01...) & ~x & 0x80...
// is not zero).
bool copy_without_nul(char* to, const char* from, size_t n) {
  constexpr uint64_t k_ones = 0x0101010101010101;
  constexpr uint64_t k_highs = 0x8080808080808080;
  uint64_t found = 0;
  const auto copy_word = [&](size_t at) {
    uint64_t x;
    memcpy(&x, from + at, 8);
    memcpy(to + at, &x, 8);
    found |= (x - k_ones) & ~x;
  };
  for (size_t i = 0; i + 8 < n; i += 8) copy_word(i);
  copy_word(n - 8);
  return (found & k_highs) == 0;
}

// The copy itself: most fields lie whole in the record and hold no NUL, and
// then all of their bytes are the value.
void copy_field(std::string& value, const char* source, size_t readable) {
  if (readable == value.size() && readable >= 8 &&
      copy_without_nul(value.data(), source, readable)) {
    return;
  }
  if (readable == value.size() && readable >= 4 && readable < 8) {
    // Two words of four, overlapping, when neither holds a NUL.
    uint32_t x, y;
    memcpy(&x, source, 4);
    memcpy(&y, source + readable - 4, 4);
    if (((((x - 0x01010101u) & ~x) | ((y - 0x01010101u) & ~y)) & 0x80808080u) == 0) {
      memcpy(value.data(), &x, 4);
      memcpy(value.data() + readable - 4, &y, 4);
      return;
    }
  }
  if (readable < 8) {
    // A few bytes: a plain loop costs less than the calls.
    char* to = value.data();
    size_t i = 0;
    for (; i < readable && source[i] != '\0'; ++i) to[i] = source[i];
    for (; i < value.size(); ++i) to[i] = '\0';
    return;
  }
  size_t n = strnlen(source, readable);
  memcpy(value.data(), source, n);
  memset(value.data() + n, 0, value.size() - n);
}

[[gnu::always_inline]] inline bool copy_value(std::string& value, const char* source,
                                              size_t readable) {
  if (readable == value.size() && equal_bytes(value.data(), source, readable)) return false;
  copy_field(value, source, readable);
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
    row_size_ += static_cast<size_t>(length);
  }
  fields_inside_ = span_begin >= 0 && span_end <= size;
  span_begin = std::max<int64_t>(span_begin, 0);
  span_end = std::min(span_end, size);
  span_begin_ = static_cast<size_t>(span_begin);
  previous_span_.assign(span_end > span_begin ? static_cast<size_t>(span_end - span_begin) : 0,
                        '\0');
}

void RecordValues::copy_row(const char* record, char* row) const {
  for (size_t f = 0; f < values_.size(); ++f) {
    const size_t length = values_[f].current.size();
    const size_t n = strnlen(record + starts_[f], readable_[f]);
    memcpy(row, record + starts_[f], n);
    memset(row + n, 0, length - n);
    row += length;
  }
}

void RecordValues::take_rows() {
  size_t start = 0;
  for (size_t f = 0; f < values_.size(); ++f) {
    starts_[f] = static_cast<int64_t>(start);
    readable_[f] = values_[f].current.size();
    start += readable_[f];
  }
  span_begin_ = 0;
  previous_span_.assign(row_size_, '\0');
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
