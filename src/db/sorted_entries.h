#pragma once

// The entries of a sorted report: for each index entry that passed the key
// test, whether its record passed the record test, and the bytes of the report's fields as the scan copies them from
// the record (each field's bytes up to its first NUL, NUL-filled to the
// field's length, one field after the other). sort() orders the entries by
// those values, field by field in report field order, each compared as the
// grouping compares two values: byte by byte as unsigned, the letters a-z
// as A-Z unless case-sensitive, so that "[" and "_" come after the letters;
// a value ends at its first NUL, so a value that is the start of a longer
// one comes first. Equal entries keep their index order.

#include <cstddef>
#include <cstdint>
#include <vector>

class SortedEntries {
 public:
  // `row_size`: the bytes kept per entry (the report fields' lengths added).
  explicit SortedEntries(size_t row_size) : row_size_(row_size) {}

  // Room for `count` entries, when memory allows it at once (adding grows
  // the storage anyway).
  void reserve(size_t count);

  // Adds an entry in index order; returns its row_size bytes to be filled.
  // More entries than the order can count are memory exhausted.
  char* add(bool matched);

  // Orders the entries (stable).
  void sort(bool case_sensitive);

  size_t size() const { return matched_.size(); }
  size_t row_size() const { return row_size_; }

  // The i-th entry in the order (index order before sort()).
  const char* row(size_t i) const {
    return row_size_ == 0 ? &no_bytes_ : rows_.data() + entry(i) * row_size_;
  }
  bool matched(size_t i) const { return matched_[entry(i)] != 0; }
  // The place in index order of the i-th entry in the order.
  size_t index_position(size_t i) const { return entry(i); }

 private:
  size_t entry(size_t i) const { return order_.empty() ? i : order_[i]; }

  size_t row_size_;
  std::vector<char> rows_;
  std::vector<char> matched_;
  std::vector<uint32_t> order_;  // entries in sorted order; empty before sort()
  char no_bytes_ = 0;            // where the rows of no bytes are
};
