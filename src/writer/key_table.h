#pragma once

// KeyTable: for the related lookup, the first entry of a group that holds a
// key text, found by hash. Entries are numbered 0 to `entry_count` - 1, a
// group is a range [first, last) of them, and every text has the table's
// text length. Each group has a hash table of its own, twice its size, and
// each entry a place for its text, both at fixed places in two arrays: the
// lookups of one group stay in a few cache lines, nothing is moved as keys
// are added, and the arrays are zeroed memory taken when the first group is
// opened, so that pages of groups never looked up are never touched.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

class KeyTable {
 public:
  static constexpr uint32_t k_none = UINT32_MAX;

  // Throws std::bad_alloc when `entry_count` is beyond what 32-bit entry
  // numbers hold.
  KeyTable(size_t text_length, size_t entry_count);

  // Readies the group [first, last) for its notes (once, before them).
  void open_group(uint32_t first, uint32_t last);
  // Notes `entry` of the group [first, last) for its text unless an entry of
  // the group was noted for the same text (the first one noted stays).
  void note(uint32_t first, uint32_t last, uint32_t entry, std::string_view text);
  // The entry of the group [first, last) noted for `text`, or k_none.
  uint32_t find(uint32_t first, uint32_t last, std::string_view text) const;

 private:
  struct Slot {  // all zero: an empty slot
    uint32_t entry_plus_1;
    uint32_t hash;
  };
  struct Free {
    void operator()(void* memory) const { std::free(memory); }
  };

  static uint32_t hash(std::string_view text);
  // In the group's slots, the one that holds the entry for the text, or the
  // empty one where it belongs.
  Slot& slot_of(uint32_t first, uint32_t last, std::string_view text, uint32_t hash) const;

  size_t text_length_;
  size_t entry_count_;
  // Group [first, last) has slots [2 x first, 2 x last); entry e has its
  // text at e x text_length_.
  std::unique_ptr<Slot[], Free> slots_;
  std::unique_ptr<char[], Free> texts_;
};
