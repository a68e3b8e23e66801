#pragma once

// The related record under each page heading: the first record, in the
// related index's order, whose key field equals the heading's primary key
// (see related_lookup.cc for how it is found).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database_files.h"
#include "reportdef/report_definition.h"
#include "writer/key_table.h"

// The related index as the lookups keep it, and what they learnt from its
// records.
struct RelatedLookup {
  // What the lookups into a group learnt from its records; positions count
  // from the group's first candidate.
  //
  // A record is read whole, cut short (only the record across the end of
  // the data file can be: all short reads of a file read the same bytes), or
  // not at all (a failure, which ends every walk that gets there). What a
  // short read leaves in the buffer depends on the record read before it:
  // its key is that of the short record's bytes over the last whole record
  // of the group before it, or, before the group's first whole record (the
  // group's `prefix`), over the buffer as the lookup finds it.
  struct Group {
    static constexpr uint32_t k_none = UINT32_MAX;
    uint32_t first = 0;  // the group's candidates: [first, last)
    uint32_t last = 0;
    // Candidates [first, first + read) have had their records read and,
    // after the prefix, their keys noted in first_with_key.
    uint32_t read = 0;
    uint32_t prefix = 0;           // the short reads before the first whole record
    uint32_t last_whole = k_none;  // the last candidate read whole so far
    uint32_t failing = k_none;     // the candidate whose read fails

    bool all_read() const { return read == last - first || failing != k_none; }
  };
  enum class Stop { end, seek_error, read_error };

  // The walk of the live entries in index order while the headings' keys
  // ascend (related_lookup.cc, find_by_cursor).
  struct Cursor {
    size_t next = 0;       // the entry it looks at next
    // The key of the entry before it: its text, or its number when the
    // lookup compares keys as numbers (key_word below).
    std::string last_key;
    uint64_t last_word = 0;
    // Every record it passed lay whole in the map of the data file, and
    // their keys ascended strictly.
    bool sure = true;
  };

  bool prepared = false;
  // Keys compared as numbers (key_word below), and where the
  // key field starts in a record.
  bool by_words = false;
  int64_t key_start = 0;
  // For the lookup at the cursor (find_at_cursor below): the
  // record length when every record's offset fits 63 bits (else 0), the
  // bytes a record read gives, and whether the key field's first eight bytes
  // lie within them.
  uint64_t stride = 0;
  size_t record_size = 0;
  bool key_in_word = false;
  // All that find_at_cursor needs holds for the run (keys compared as
  // numbers, of at least two bytes, taken in one load from records that
  // have an offset and bytes); and the key's bytes in such a load.
  bool at_cursor = false;
  uint64_t key_mask = 0;
  // The related database's buffers: data_record holds the record the last
  // lookup read (the related fields are taken from it).
  FileBuffers buffers;
  // The live entries before the end of the walk, in index order, as (the
  // two key characters, see pair_key; the record number).
  std::vector<std::pair<uint16_t, uint16_t>> entries;
  Cursor cursor;
  // Made from the entries by the first lookup that the cursor cannot answer.
  bool grouped = false;
  // The live entries' record numbers grouped by their two key characters,
  // in index order within a group.
  std::vector<uint16_t> candidates;
  std::vector<Group> groups;
  // Index into groups by the two key characters; -1 for none.
  std::vector<int32_t> group_of_pair;
  // Key field text (cut at its first NUL, NUL-filled) in a group -> the
  // group's first candidate that holds it. The texts are of key_size bytes:
  // the key field's bytes that the record buffer holds (no record read
  // from the data file has more).
  KeyTable first_with_key{0, 0};
  size_t key_size = 0;
  std::string key;     // the key looked up, reused
  std::string text;    // the key of a record being read, reused
  std::string record;  // records not in the map are read into this
  // The candidate whose whole record `record` holds, or Group::k_none.
  uint32_t record_holds = Group::k_none;
  // The record that is cut short by the end of the data file, once a read
  // has met it: its number and the bytes that its reads give.
  bool short_known = false;
  uint16_t short_number = 0;
  std::string short_front;
  Stop stop = Stop::end;
  int error = 0;  // errno of a seek or read error
  // Lookups left until the data file is asked for large pages (see
  // find_related_record); 0 once asked, or when it never will be.
  uint32_t lookups_before_large_pages = 0;
};

// Builds the lookup (the related index grouped by its two key characters).
// Called once before the scan when related fields were named.
void prepare_related_lookup(const ReportDefinition& report, RelatedLookup& lookup);

// The steps of the lookup that its callers inline: those of most headings
// (find_at_cursor), and what they need. The names of steps not found here
// are those of related_lookup.cc.
namespace related_steps {

// The cursor asks for the record this many entries ahead of the one it
// matched: the fetches of a few records, in an order unrelated to the file's,
// overlap the writing of the headings before them.
constexpr size_t k_prefetch_ahead = 4;

// The number of a key whose bytes are those of `x`, the text's first the
// lowest: cut at its first NUL, its first byte made the highest. The
// lowest flagged byte of the zero-byte test is exact (a borrow runs only
// upward from a zero byte).
[[gnu::always_inline]] inline uint64_t key_number(uint64_t x) {
  constexpr uint64_t k_ones = 0x0101010101010101;
  constexpr uint64_t k_highs = 0x8080808080808080;
  const uint64_t zeros = (x - k_ones) & ~x & k_highs;
  if (zeros != 0) x &= (uint64_t{1} << (std::countr_zero(zeros) & ~7)) - 1;
  return __builtin_bswap64(x);
}

// The `n` bytes (at most 8) of `bytes` from `start` that key_word reads,
// the first the lowest, zeros where `bytes` ends.
[[gnu::always_inline]] inline uint64_t key_bytes(std::string_view bytes, int64_t start, size_t n) {
  constexpr bool k_little = std::endian::native == std::endian::little;
  uint64_t x = 0;  // the text's first byte lowest
  if (start >= 0 && start < static_cast<int64_t>(bytes.size())) {
    const char* from = bytes.data() + start;
    const size_t readable = bytes.size() - static_cast<size_t>(start);
    if (k_little && readable >= 8) {
      memcpy(&x, from, 8);
      if (n < 8) x &= (uint64_t{1} << (8 * n)) - 1;
    } else if (k_little && n >= 4 && readable >= 4) {
      // Two words of four, the second ending at the last byte wanted: the
      // bytes they share are the same in both.
      const size_t m = std::min(n, readable);
      uint32_t low, high;
      memcpy(&low, from, 4);
      memcpy(&high, from + m - 4, 4);
      x = low | uint64_t{high} << (8 * (m - 4));
    } else {
      for (size_t i = 0; i < std::min(n, readable); ++i) {
        x |= uint64_t{static_cast<unsigned char>(from[i])} << (8 * i);
      }
    }
  }
  return x;
}

// The key of `n` bytes (at most 8) of `bytes` from `start`, read as a
// terminated text as terminated_text makes it, as one number whose bytes
// are the text's, the first the highest: two such numbers are ordered as
// compare_key orders the texts, and equal exactly when they are.
[[gnu::always_inline]] inline uint64_t key_word(std::string_view bytes, int64_t start, size_t n) {
  return key_number(key_bytes(bytes, start, n));
}

// The lookup of most headings when they come in the order of the key and
// keys are compared as numbers: the entry at the cursor holds the key in
// the key's two characters, and its record lies whole in the map, which the
// inline checks vouch for. It commits what the cursor's walk
// (find_by_cursor) commits for such an entry; otherwise it gives false,
// having changed nothing but the record buffer, which the general steps
// then fill again from the same record. What holds for the whole run was
// settled by prepare_related_lookup (at_cursor); a failed index rewind
// leaves no entries.
[[gnu::always_inline]] inline bool find_at_cursor(const ReportDefinition& report,
                                                  RelatedLookup& lookup,
                                                  const std::string& key_value) {
  RelatedLookup::Cursor& cursor = lookup.cursor;
  if (!lookup.at_cursor || !cursor.sure || cursor.next >= lookup.entries.size()) return false;
  const uint64_t key_value_bytes = key_bytes(key_value, 0, lookup.key_size);
  const uint64_t key = key_number(key_value_bytes);
  if (cursor.next > 0 && cursor.last_word >= key) return false;
  const auto [pair, number] = lookup.entries[cursor.next];
  // The key's two characters, as pair_key reads them from its text: the
  // key has at least two bytes, cut at its first NUL.
  if (pair != static_cast<uint16_t>(key >> 48)) return false;
  // (A map not made yet is left to the general steps to make.)
  const std::string_view map = made_data_file_map(report.related, lookup.buffers);
  std::string& record = lookup.buffers.data_record;
  const size_t record_size = lookup.record_size;
  // Where the record lies whole in the map (record_in_map, with the offset
  // sure to fit: see prepare_related_lookup). The record buffer keeps the
  // size it was opened with, which record_size was taken from.
  const uint64_t at = static_cast<uint64_t>(static_cast<uint16_t>(number - 1)) * lookup.stride;
  if (record.size() < record_size || map.size() < record_size || at > map.size() - record_size) {
    return false;
  }
  // The data file may shrink at any moment: the one check after the last
  // read of the record vouches for all that was read of it (a shrinking
  // file loses its end first, and what the map no longer holds reads as
  // zeros). A key that does not match commits nothing.
  const char* in_map = map.data() + at;
  // The key field's eight bytes from its start lie in the record: one load,
  // cut to the key's bytes. The same bytes as the key's are the same key;
  // a key that is the same only up to a NUL is left to the general steps.
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t x;
    memcpy(&x, in_map + lookup.key_start, 8);
    if ((x & lookup.key_mask) != key_value_bytes) return false;
  } else {
    if (key_word(std::string_view(in_map, record_size), lookup.key_start, lookup.key_size) != key) {
      return false;
    }
  }
  memcpy(record.data(), in_map, record_size);
  if (!map_surely_holds(in_map, record_size)) return false;
  ++cursor.next;
  cursor.last_word = key;
  if (const size_t ahead = cursor.next + k_prefetch_ahead; ahead < lookup.entries.size()) {
    const uint64_t next_at =
        static_cast<uint64_t>(static_cast<uint16_t>(lookup.entries[ahead].second - 1)) *
        lookup.stride;
    if (next_at <= map.size() - record_size) {
      const char* next = map.data() + next_at;
      for (size_t offset = 0; offset < record_size; offset += 64) __builtin_prefetch(next + offset);
      __builtin_prefetch(next + record_size - 1);
    }
  }
  return true;
}

// Every lookup that find_at_cursor does not answer, and every lookup while
// they are counted toward the request for large pages (related_lookup.cc).
bool find_otherwise(const ReportDefinition& report, RelatedLookup& lookup,
                    const std::string& key_value);

}  // namespace related_steps

// Looks up `key_value` (report field 0's LAST buffer): true when a record
// holds it; it is then in lookup.buffers.data_record. Prepares the lookup
// first when that was not done. The lookup of most headings is inline in the
// caller (find_at_cursor): made in a call of its own, it saved and restored
// six registers and kept its values in memory across the record's copy.
[[gnu::always_inline]] inline bool find_related_record(const ReportDefinition& report,
                                                       RelatedLookup& lookup,
                                                       const std::string& key_value) {
  if (lookup.lookups_before_large_pages == 0 && lookup.by_words &&
      related_steps::find_at_cursor(report, lookup, key_value)) {
    return true;
  }
  return related_steps::find_otherwise(report, lookup, key_value);
}
