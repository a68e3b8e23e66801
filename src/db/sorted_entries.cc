// The entries of a sorted report and their order (see sorted_entries.h).
//
// The order is made by sorting small keys, eight bytes of the rows at a
// time: the entries are sorted by their first eight bytes, folded and read
// as one big-endian number, keeping index order among equal numbers; each
// run of entries whose eight bytes are equal is then sorted the same way by
// the next eight bytes, until the rows end.

#include "db/sorted_entries.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "platform/dos_text.h"
#include "platform/exit.h"

namespace {

using FoldTable = std::array<unsigned char, 256>;

FoldTable make_fold_table(bool case_sensitive) {
  FoldTable table{};
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    table[static_cast<size_t>(c)] =
        static_cast<unsigned char>(case_sensitive ? byte : upper_ascii(byte));
  }
  return table;
}

struct SortKey {
  uint64_t prefix;
  uint32_t entry;
};

// Sorts keys that are in index order by their prefixes, stably, so that
// equal prefixes stay in index order: a radix sort, a byte of the prefix at
// a time from the lowest, passing over the bytes that all keys share. Few
// keys are sorted by comparisons instead. `spare` has room for `n` keys.
void sort_by_prefix(SortKey* keys, SortKey* spare, size_t n) {
  if (n < 64) {
    std::sort(keys, keys + n, [](const SortKey& x, const SortKey& y) {
      return x.prefix != y.prefix ? x.prefix < y.prefix : x.entry < y.entry;
    });
    return;
  }
  size_t counts[8][256] = {};
  for (size_t i = 0; i < n; ++i) {
    for (int b = 0; b < 8; ++b) ++counts[b][(keys[i].prefix >> (8 * b)) & 0xFF];
  }
  SortKey* from = keys;
  SortKey* to = spare;
  for (int b = 0; b < 8; ++b) {
    size_t* count = counts[b];
    if (count[(from[0].prefix >> (8 * b)) & 0xFF] == n) continue;  // one value for all
    size_t place = 0;
    for (size_t& c : std::span<size_t>(count, 256)) {
      const size_t here = c;
      c = place;
      place += here;
    }
    for (size_t i = 0; i < n; ++i) to[count[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + n, keys);
}

}  // namespace

void SortedEntries::reserve(size_t count) {
  // Only room asked for ahead: without it the entries grow as they come.
  within_memory([&] {
    if (row_size_ > 0 && count > rows_.max_size() / row_size_) return;
    rows_.reserve(count * row_size_);
    matched_.reserve(count);
  });
}

char* SortedEntries::add(bool matched) {
  if (matched_.size() >= std::numeric_limits<uint32_t>::max() ||
      row_size_ > rows_.max_size() - rows_.size()) {
    throw std::bad_alloc();
  }
  matched_.push_back(matched ? 1 : 0);
  if (row_size_ == 0) return &no_bytes_;
  rows_.resize(rows_.size() + row_size_);
  return rows_.data() + rows_.size() - row_size_;
}

void SortedEntries::sort(bool case_sensitive) {
  const FoldTable fold = make_fold_table(case_sensitive);
  const size_t count = size();
  const auto* rows = reinterpret_cast<const unsigned char*>(rows_.data());
  std::vector<SortKey> keys(count);
  std::vector<SortKey> spare(count);
  for (size_t e = 0; e < count; ++e) keys[e].entry = static_cast<uint32_t>(e);

  // Ranges of keys still to be sorted from a byte offset of the rows on.
  struct Range {
    size_t begin, end, offset;
  };
  std::vector<Range> pending;
  if (count > 1 && row_size_ > 0) pending.push_back({0, count, 0});
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    const size_t head = std::min<size_t>(row_size_ - range.offset, 8);
    for (size_t k = range.begin; k < range.end; ++k) {
      const unsigned char* bytes = rows + keys[k].entry * row_size_ + range.offset;
      uint64_t prefix = 0;
      for (size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < head ? fold[bytes[i]] : 0);
      keys[k].prefix = prefix;
    }
    sort_by_prefix(keys.data() + range.begin, spare.data(), range.end - range.begin);
    const size_t next = range.offset + head;
    if (next >= row_size_) continue;
    for (size_t k = range.begin; k < range.end;) {
      size_t run = k + 1;
      while (run < range.end && keys[run].prefix == keys[k].prefix) ++run;
      if (run - k > 1) pending.push_back({k, run, next});
      k = run;
    }
  }
  order_.resize(count);
  for (size_t i = 0; i < count; ++i) order_[i] = keys[i].entry;
}
