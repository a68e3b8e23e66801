// The key table of the related lookup: per group, open addressing with
// linear probing over twice as many slots as the group has entries.

#include "writer/key_table.h"

#include <algorithm>
#include <cstring>
#include <new>

KeyTable::KeyTable(size_t text_length, size_t entry_count)
    : text_length_(text_length), entry_count_(entry_count) {
  if (entry_count >= k_none / 2) throw std::bad_alloc();
}

uint32_t KeyTable::hash(std::string_view text) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

KeyTable::Slot& KeyTable::slot_of(uint32_t first, uint32_t last, std::string_view text,
                                  uint32_t h) const {
  Slot* const slots = slots_.get() + 2 * static_cast<size_t>(first);
  const size_t count = 2 * static_cast<size_t>(last - first);
  // h scaled to [0, count) by a multiplication rather than a division.
  size_t i = static_cast<size_t>((uint64_t{h} * count) >> 32);
  for (;; i = i + 1 == count ? 0 : i + 1) {
    Slot& slot = slots[i];
    if (slot.entry_plus_1 == 0) return slot;
    if (slot.hash == h &&
        memcmp(texts_.get() + (slot.entry_plus_1 - 1) * text_length_, text.data(),
               text_length_) == 0) {
      return slot;
    }
  }
}

void KeyTable::open_group(uint32_t first, uint32_t last) {
  if (first >= last || last > entry_count_) return;
  if (!slots_) {
    if (text_length_ != 0 && entry_count_ > SIZE_MAX / text_length_) throw std::bad_alloc();
    slots_.reset(static_cast<Slot*>(std::calloc(2 * entry_count_, sizeof(Slot))));
    texts_.reset(static_cast<char*>(std::calloc(std::max<size_t>(1, entry_count_ * text_length_), 1)));
    if (!slots_ || !texts_) throw std::bad_alloc();
  }
  // Zeroed already; written first, so that each page is taken by one fault
  // rather than by a read and then a write.
  memset(slots_.get() + 2 * static_cast<size_t>(first), 0,
         2 * static_cast<size_t>(last - first) * sizeof(Slot));
}

void KeyTable::note(uint32_t first, uint32_t last, uint32_t entry, std::string_view text) {
  if (!slots_ || first > entry || entry >= last || last > entry_count_ ||
      text.size() != text_length_) {
    return;
  }
  const uint32_t h = hash(text);
  Slot& slot = slot_of(first, last, text, h);
  if (slot.entry_plus_1 != 0) return;
  memcpy(texts_.get() + static_cast<size_t>(entry) * text_length_, text.data(), text_length_);
  slot.entry_plus_1 = entry + 1;
  slot.hash = h;
}

uint32_t KeyTable::find(uint32_t first, uint32_t last, std::string_view text) const {
  if (!slots_ || first >= last || last > entry_count_ || text.size() != text_length_) {
    return k_none;
  }
  return slot_of(first, last, text, hash(text)).entry_plus_1 - 1;
}
