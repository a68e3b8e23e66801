// The entries of a sorted report and their order (see sorted_entries.h).
//
// The order is made by sorting small keys: the first 8 bytes of each row,
// folded, read as one big-endian number, and the entry's place in index
// order. Most comparisons are decided by the number; equal numbers compare
// the rest of the rows, then the places, which makes the order stable.

#include "db/sorted_entries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

using FoldTable = std::array<unsigned char, 256>;

FoldTable make_fold_table(bool case_sensitive) {
  FoldTable table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] = static_cast<unsigned char>(
        !case_sensitive && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return table;
}

// Compares `n` bytes of two rows, folded; equal 8-byte pieces are passed
// over whole.
int compare_rows(const unsigned char* a, const unsigned char* b, size_t n,
                 const FoldTable& fold) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    memcpy(&x, a + i, 8);
    memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const int d = fold[a[i]] - fold[b[i]];
    if (d != 0) return d;
  }
  return 0;
}

struct SortKey {
  uint64_t prefix;
  uint32_t entry;
};

}  // namespace

int compare_field_values(std::string_view a, std::string_view b, bool case_sensitive) {
  const FoldTable fold = make_fold_table(case_sensitive);
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? fold[static_cast<unsigned char>(a[i])] : 0;
    const unsigned char y = i < b.size() ? fold[static_cast<unsigned char>(b[i])] : 0;
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

void SortedEntries::reserve(size_t count) {
  try {
    if (row_size_ > 0 && count > rows_.max_size() / row_size_) return;
    rows_.reserve(count * row_size_);
    matched_.reserve(count);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
}

char* SortedEntries::add(bool matched) {
  if (matched_.size() >= std::numeric_limits<uint32_t>::max() ||
      row_size_ > rows_.max_size() - rows_.size()) {
    throw std::bad_alloc();
  }
  matched_.push_back(matched ? 1 : 0);
  rows_.resize(rows_.size() + row_size_);
  return rows_.data() + rows_.size() - row_size_;
}

void SortedEntries::sort(bool case_sensitive) {
  const FoldTable fold = make_fold_table(case_sensitive);
  const size_t count = size();
  const size_t head = std::min<size_t>(row_size_, 8);
  const auto* rows = reinterpret_cast<const unsigned char*>(rows_.data());
  std::vector<SortKey> keys(count);
  for (size_t e = 0; e < count; ++e) {
    const unsigned char* row = rows + e * row_size_;
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < head ? fold[row[i]] : 0);
    keys[e] = SortKey{prefix, static_cast<uint32_t>(e)};
  }
  const size_t rest = row_size_ - head;
  const size_t size = row_size_;
  std::sort(keys.begin(), keys.end(), [&](const SortKey& x, const SortKey& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    if (rest > 0) {
      const int d = compare_rows(rows + x.entry * size + head, rows + y.entry * size + head,
                                 rest, fold);
      if (d != 0) return d < 0;
    }
    return x.entry < y.entry;
  });
  order_.resize(count);
  for (size_t i = 0; i < count; ++i) order_[i] = keys[i].entry;
}
