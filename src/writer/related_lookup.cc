// The related record under each page heading: the first record, in the
// related index's order, whose key field equals the heading's primary key
// (the related fields are printed from it with the heading, page_heading.cc).
//
// The DOS program scanned the related index from its first entry at every
// heading, reading a data record for each live entry whose two key
// characters matched, until one held the key. Here the index is read once,
// and its live entries are kept grouped by those two characters, in index
// order. The records of a group are read once, as far as the lookups need
// them, and for each key the first entry that holds it is noted (a hash
// table of the whole key, writer/key_table.h); a key seen before goes
// straight to that entry and reads only its record. The index is walked
// with the scan's cursor (db/index_cursor.h), and refused as too large past
// the most entries an index can hold. The result, the data records left in
// the buffer and every message are those of the plain scan: the walk stops
// where the plain scan stops (the trailer, an entry cut short by the end of
// the file, a failed read); a record cut short by the end of the data file
// leaves the key that the plain scan's buffer would show, worked out from
// the record before it, so that no lookup reads more than a few records
// whatever a group holds; and a failure is reported only by a lookup that
// meets it before a match, as the plain scan would.

#include "writer/related_lookup.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database_files.h"
#include "db/index_cursor.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/signals.h"

namespace {
using related_steps::k_prefetch_ahead;
using related_steps::key_word;

constexpr size_t k_pair_count = 1 << 16;
// No index of the format holds more entries before its trailer; an index
// that goes on past them (a device, a FIFO that never ends, a damaged file)
// is refused as too large rather than read for ever.
constexpr int64_t k_max_index_entries = int64_t{1} << 20;
// The page sizes of the address cache's reckoning (see find_related_record),
// and the largest data file asked for large pages: making them copies the
// file's pages once (some 0.2 ms a MiB), which beyond it outweighs what the
// lookups of a run can save.
constexpr int64_t k_small_page_bytes = 4096;
constexpr int64_t k_large_page_bytes = int64_t{2} << 20;
constexpr int64_t k_most_for_large_pages = int64_t{32} << 20;
}

namespace {

// Two key characters compared as terminated texts of at most two characters
// are equal exactly when their bytes up to the first NUL are: a NUL ends the
// text, so what follows it is read as NUL too. `text` must hold a terminator
// within its first two bytes or have two readable bytes.
uint16_t pair_key(const char* text) {
  const auto first = static_cast<unsigned char>(text[0]);
  const auto second = first == 0 ? 0 : static_cast<unsigned char>(text[1]);
  return static_cast<uint16_t>(first << 8 | second);
}

// Puts into `text` the `length` bytes of `bytes` from `start` as a
// terminated text of at most that length: cut at its first NUL and
// NUL-filled. Two such texts are equal exactly when the texts compare equal.
// Bytes outside `bytes` read as its terminator.
void terminated_text(std::string& text, std::string_view bytes, int64_t start, int64_t length) {
  const size_t size = static_cast<size_t>(std::max<int64_t>(0, length));
  if (text.size() != size) text.resize(size);
  // A key is a few bytes: a plain loop costs less than the calls.
  size_t readable = 0;
  if (start >= 0 && start < static_cast<int64_t>(bytes.size()))
    readable = std::min(size, bytes.size() - static_cast<size_t>(start));
  const char* from = bytes.data() + (readable > 0 ? start : 0);
  char* to = text.data();
  size_t i = 0;
  for (; i < readable && from[i] != '\0'; ++i) to[i] = from[i];
  for (; i < size; ++i) to[i] = '\0';
}

// The order of the `key.size()` bytes of `bytes` from `start`, read as a
// terminated text (bytes outside `bytes` and after its first NUL read as
// NUL), and `key`, a terminated text as terminated_text makes it: below 0,
// 0 or above 0, byte by byte as unsigned. Equal exactly when holds_key.
int compare_key(std::string_view bytes, int64_t start, std::string_view key) {
  if (start >= 0 && start <= static_cast<int64_t>(bytes.size()) &&
      key.size() <= bytes.size() - static_cast<size_t>(start)) {
    // The field lies whole in `bytes`. Where both hold a NUL at the same
    // place, both texts end there (the key is NUL-filled after its end).
    const char* text = bytes.data() + start;
    for (size_t i = 0; i < key.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      const auto k = static_cast<unsigned char>(key[i]);
      if (c != k) return c < k ? -1 : 1;
      if (c == 0) return 0;
    }
    return 0;
  }
  bool ended = false;
  for (size_t i = 0; i < key.size(); ++i) {
    const int64_t at = start + static_cast<int64_t>(i);
    if (!ended && (at < 0 || at >= static_cast<int64_t>(bytes.size()) ||
                   bytes[static_cast<size_t>(at)] == '\0')) {
      ended = true;
    }
    const auto c = ended ? 0 : static_cast<unsigned char>(bytes[static_cast<size_t>(at)]);
    const auto k = static_cast<unsigned char>(key[i]);
    if (c != k) return c < k ? -1 : 1;
  }
  return 0;
}

[[noreturn]] void related_fatal(const Database& db, std::string_view message, int error) {
  console().write(db.name);
  console().write(":");
  fatal_system_error(message, error);
}

// A failed read of a record that came from the positioning (an offset out of
// range, a descriptor that cannot be positioned) rather than from the read.
bool is_seek_error(int error) { return error == EOVERFLOW || error == EINVAL || error == ESPIPE; }

bool key_field_valid(const ReportDefinition& report) {
  return report.related_key_field >= 0 && report.related_key_field < report.related.field_count();
}

// The key field's bytes that a record buffer of `record_size` bytes holds.
size_t key_size(const ReportDefinition& report, size_t record_size) {
  if (!key_field_valid(report)) return 0;
  const FieldDef& key_field = report.related.fields[static_cast<size_t>(report.related_key_field)];
  return static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(record_size) - key_field.start,
                                                 0, std::max(0, key_field.length)));
}

// The live entries of the related index before the end of the walk, as
// (pair, record number), in index order; where the walk ended goes to
// lookup.stop.
std::vector<std::pair<uint16_t, uint16_t>> live_entries(const ReportDefinition& report,
                                                        RelatedLookup& lookup) {
  const Database& db = report.related;
  const size_t key_at = 2 * static_cast<size_t>(std::max(0, report.related_key_field));
  std::vector<std::pair<uint16_t, uint16_t>> live;
  // Room for the entries of the file, up to the 65,535 records a data file
  // can number (what follows a trailer is never read).
  const size_t entry_size = 2 * static_cast<size_t>(db.field_count()) + 2;
  struct stat st;
  if (entry_size > 2 && fstat(db.index_fd, &st) == 0 && st.st_size > 0) {
    live.reserve(std::min<size_t>(static_cast<size_t>(st.st_size) / entry_size, 65536));
  }
  IndexCursor cursor(db.index_fd, db.field_count(), lookup.buffers.index_entry);
  if (!cursor.rewind()) {
    lookup.stop = RelatedLookup::Stop::seek_error;
    lookup.error = errno;
    return live;
  }
  if (cursor.key_size() == 0) return live;
  const bool valid = key_field_valid(report);
  for (;;) {
    check_signals();
    // The entries that lie whole in the block, without a read each: what
    // the steps below make of them.
    size_t count = 0;
    if (const char* entry = cursor.whole_entries(count)) {
      const size_t key_size = cursor.key_size();
      // The entries are written through a pointer into room made for all of
      // them (the loop's values then stay in registers), the rest cut off.
      const size_t kept = live.size();
      live.resize(kept + count);
      auto* to = live.data() + kept;
      size_t taken = 0;
      bool ended = false;
      // The entries of this block up to the most an index holds.
      const size_t allowed = static_cast<size_t>(
          std::clamp<int64_t>(k_max_index_entries - cursor.position(), 0, INT64_MAX));
      const size_t limit = std::min(count, allowed);
      const size_t step = cursor.entry_size();
      for (; taken < limit; ++taken, entry += step) {
        if (IndexCursor::is_trailer(entry)) {
          ended = true;
          break;
        }
        if (IndexCursor::is_deleted(entry) || !valid) continue;
        *to++ = {pair_key(entry + key_at), IndexCursor::number_of(entry, key_size)};
      }
      if (!ended && taken < count) {
        // One entry past the most an index holds: the end when it is the
        // trailer, else the index is too large.
        if (!IndexCursor::is_trailer(entry)) {
          lookup.stop = RelatedLookup::Stop::read_error;
          lookup.error = EFBIG;
        }
        ended = true;
      }
      live.resize(static_cast<size_t>(to - live.data()));
      if (ended) break;
      cursor.take_whole_entries(taken);
      continue;
    }
    long got = cursor.read_key();
    if (got == 0) break;
    if (got > 0) got = cursor.read_record_number();
    if (got < 0) {
      lookup.stop = RelatedLookup::Stop::read_error;
      lookup.error = errno;
      break;
    }
    if (got < 2) break;
    const char* key = cursor.key();
    if (IndexCursor::is_trailer(key)) break;
    if (cursor.position() > k_max_index_entries) {
      lookup.stop = RelatedLookup::Stop::read_error;
      lookup.error = EFBIG;
      break;
    }
    if (IndexCursor::is_deleted(key) || !key_field_valid(report)) continue;
    live.emplace_back(pair_key(key + key_at), cursor.record_number());
  }
  return live;
}

}  // namespace

void prepare_related_lookup(const ReportDefinition& report, RelatedLookup& lookup) {
  // Made afresh; only the buffers are kept.
  FileBuffers buffers = std::move(lookup.buffers);
  lookup = RelatedLookup();
  lookup.buffers = std::move(buffers);
  lookup.prepared = true;
  lookup.entries = live_entries(report, lookup);

  lookup.key_size = key_size(report, lookup.buffers.data_record.size());
  lookup.first_with_key = KeyTable(lookup.key_size, lookup.entries.size());
  if (key_field_valid(report)) {
    const FieldDef& key_field =
        report.related.fields[static_cast<size_t>(report.related_key_field)];
    lookup.key_start = key_field.start;
    // A key field of at most eight bytes that the record buffer holds
    // whole: the cursor compares keys as numbers, and every key is
    // matchable (see find_by_text).
    lookup.by_words = lookup.key_size == static_cast<size_t>(std::max(0, key_field.length)) &&
                      lookup.key_size <= 8;
    lookup.record_size = data_record_size(report.related, lookup.buffers.data_record);
    lookup.key_in_word =
        key_field.start >= 0 && key_field.start + 8 <= static_cast<int64_t>(lookup.record_size);
  }
  // A data file in small pages that large ones could serve, once it has
  // been read by lookups as many as its small pages: see find_related_record.
  struct stat st;
  if (!lookup.entries.empty() && fstat(report.related.data_fd, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size >= k_large_page_bytes && st.st_size <= k_most_for_large_pages &&
      data_file_in_small_pages(report.related, lookup.buffers)) {
    lookup.lookups_before_large_pages = static_cast<uint32_t>(st.st_size / k_small_page_bytes);
  }
  // Below 2^47 bytes a record's offset (its slot has 16 bits) fits 63 bits.
  if (report.related.record_length > 0 && report.related.record_length < (int64_t{1} << 47)) {
    lookup.stride = static_cast<uint64_t>(report.related.record_length);
  }
  lookup.at_cursor = lookup.by_words && lookup.key_in_word && lookup.key_size >= 2 &&
                     lookup.stride != 0 && lookup.record_size != 0;
  lookup.key_mask =
      lookup.key_size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * lookup.key_size)) - 1;
}

namespace {

// Groups the entries by a counting sort on the pair, which keeps index
// order within each group: group_of_pair first counts the entries of each
// pair. Done once, when the cursor first cannot answer: the tables are not
// made (nor their pages touched) while it can.
void group_entries(RelatedLookup& lookup) {
  lookup.grouped = true;
  const std::vector<std::pair<uint16_t, uint16_t>>& live = lookup.entries;
  std::vector<int32_t>& group_of_pair = lookup.group_of_pair;
  group_of_pair.assign(k_pair_count, 0);
  for (const auto& [pair, number] : live) ++group_of_pair[pair];
  uint32_t next = 0;
  for (int32_t& slot : group_of_pair) {
    const auto count = static_cast<uint32_t>(slot);
    if (count == 0) {
      slot = -1;
      continue;
    }
    slot = static_cast<int32_t>(lookup.groups.size());
    RelatedLookup::Group group;
    group.first = group.last = next;
    lookup.groups.push_back(group);
    next += count;
  }
  lookup.candidates.resize(live.size());
  for (const auto& [pair, number] : live) {
    RelatedLookup::Group& group = lookup.groups[static_cast<size_t>(group_of_pair[pair])];
    lookup.candidates[group.last++] = number;
  }
}

// The related data file as the lookups read it: records go to
// buffers.data_record, or are used in `map` where they lie whole in it.
struct RelatedData {
  const Database& db;
  FileBuffers& buffers;
  std::string_view map;
  size_t size;  // the bytes of a record read

  const char* in_map(uint16_t number) const { return record_in_map(map, db, size, number); }
  // Whether a record in the map is still the data file's (it may shrink).
  bool still_held(const char* record) { return map_still_holds(db, buffers, record, size); }
};

// Reads a candidate's record into the record buffer as the plain scan does
// (copied from the map when it lies whole in it), ending the run on a failure.
void read_candidate(RelatedData& data, uint16_t record_number) {
  const char* in_map = data.in_map(record_number);
  if (in_map != nullptr && data.still_held(in_map)) {
    memcpy(data.buffers.data_record.data(), in_map, data.size);
    if (data.still_held(in_map)) return;
  }
  errno = 0;
  const long got = read_data_record(data.db, data.buffers, record_number);
  if (got < 0 && is_seek_error(errno)) {
    related_fatal(data.db, "Error on seek of relational database data file: ", errno);
  }
  if (got <= 0) {
    related_fatal(data.db, "Error reading relational database data file", got < 0 ? errno : 0);
  }
}

// Headings usually come in the order of the key (the primary database
// sorted by the field the related index is sorted by), so the next lookup
// most often wants the group's next record: asking the memory for it now
// lets its fetch overlap the writing of this heading. Only a hint; nothing
// is read. Inlined by force: GCC takes a function that only prefetches for
// one without effect and drops the calls to it.
[[gnu::always_inline]] inline void prefetch_next(const RelatedData& data, const RelatedLookup& lookup,
                   const RelatedLookup::Group& group) {
  if (group.all_read()) return;
  const char* next = data.in_map(lookup.candidates[group.first + group.read]);
  if (next == nullptr) return;
  for (size_t offset = 0; offset < data.size; offset += 64) {  // a cache line at a time
    __builtin_prefetch(next + offset);
  }
  __builtin_prefetch(next + data.size - 1);
}

// Reads record `number` into lookup.record, leaving the record buffer as it
// was. Returns the bytes read; 0 or -1 (errno set) when nothing could be.
long read_own(RelatedData& data, RelatedLookup& lookup, uint16_t number) {
  std::string& own = lookup.record;
  own.resize(data.buffers.data_record.size(), '\0');
  lookup.record_holds = RelatedLookup::Group::k_none;
  // read_data_record reads into the record buffer: lend it our buffer.
  struct Lend {
    std::string& a;
    std::string& b;
    ~Lend() { std::swap(a, b); }
  } lend{data.buffers.data_record, own};
  std::swap(data.buffers.data_record, own);
  errno = 0;
  return read_data_record(data.db, data.buffers, number);
}

// The key field's text in a record that a short read of `front` left over
// `base`, as terminated_text makes it, of `size` bytes.
void text_over(std::string& text, std::string_view front, std::string_view base,
               const FieldDef& key_field, size_t size) {
  text.assign(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    const int64_t at = key_field.start + static_cast<int64_t>(i);
    if (at < 0) break;
    const auto p = static_cast<size_t>(at);
    const char c = p < front.size() ? front[p] : p < base.size() ? base[p] : '\0';
    if (c == '\0') break;
    text[i] = c;
  }
}

// The bytes of candidate `c`, read whole before: in the map, else read again
// into lookup.record.
std::string_view whole_record(RelatedData& data, RelatedLookup& lookup, uint32_t c) {
  const uint16_t number = lookup.candidates[c];
  const char* in_map = data.in_map(number);
  if (in_map != nullptr && data.still_held(in_map)) return std::string_view(in_map, data.size);
  if (lookup.record_holds != c) {
    read_own(data, lookup, number);
    lookup.record_holds = c;
  }
  return lookup.record;
}

// Reads on through the group's records (from the map of the data file where
// they lie whole in it, else into a buffer of the lookup's own, so that the
// data record buffer keeps what the plain scan would have left in it),
// noting the key that each leaves in the plain scan's buffer, until one
// holds `key`: gives that candidate, or k_none once the group is read to its
// end or to a record whose read fails. Each record is read once, whatever
// the group holds.
uint32_t read_on(RelatedData& data, const FieldDef& key_field, RelatedLookup& lookup,
                 RelatedLookup::Group& group, std::string_view key, bool matchable,
                 uint32_t up_to = RelatedLookup::Group::k_none) {
  using Group = RelatedLookup::Group;
  std::string& text = lookup.text;
  if (group.read == 0) lookup.first_with_key.open_group(group.first, group.last);
  while (!group.all_read() && group.read < up_to) {
    const uint32_t c = group.first + group.read;
    const uint16_t number = lookup.candidates[c];
    bool whole = false;
    if (!lookup.short_known || number != lookup.short_number) {
      const char* in_map = data.in_map(number);
      if (in_map != nullptr && data.still_held(in_map)) {
        terminated_text(text, std::string_view(in_map, data.size), key_field.start,
                        static_cast<int64_t>(lookup.key_size));
        // The data file may shrink while the key is taken.
        whole = data.still_held(in_map);
      }
      if (!whole) {
        const long got = read_own(data, lookup, number);
        if (got <= 0) {
          group.failing = group.read;
          break;
        }
        if (got == data.db.record_length) {
          whole = true;
          lookup.record_holds = c;
          terminated_text(text, lookup.record, key_field.start,
                          static_cast<int64_t>(lookup.key_size));
        } else {
          lookup.short_known = true;
          lookup.short_number = number;
          lookup.short_front.assign(lookup.record, 0, static_cast<size_t>(got));
        }
      }
    }
    if (whole) {
      group.last_whole = group.read;
    } else if (group.last_whole == Group::k_none) {
      // Its key depends on the buffer each lookup finds: not noted.
      ++group.prefix;
      ++group.read;
      continue;
    } else {
      text_over(text, lookup.short_front, whole_record(data, lookup, group.first + group.last_whole),
                key_field, lookup.key_size);
    }
    lookup.first_with_key.note(group.first, group.last, c, text);
    ++group.read;
    // Not noted before, so this is the first candidate that holds it.
    if (matchable && text == key) return c;
  }
  return KeyTable::k_none;
}

// Leaves in the record buffer what the plain scan's walk leaves when it
// stops at candidate `c` of the group (read before): a whole record is read
// again; a short read over the whole record before it, or over the buffer
// as it is in the prefix.
void read_as_the_walk(RelatedData& data, RelatedLookup& lookup,
                      const RelatedLookup::Group& group, uint32_t c) {
  const uint32_t at = c - group.first;
  const bool is_short = lookup.short_known && lookup.candidates[c] == lookup.short_number;
  if (is_short && at >= group.prefix) {
    // The last whole record before it: none but short reads lie between.
    uint32_t whole = group.last_whole;
    if (whole == RelatedLookup::Group::k_none || whole > at) whole = at - 1;
    read_candidate(data, lookup.candidates[group.first + whole]);
  }
  read_candidate(data, lookup.candidates[c]);
}

// Asks the memory for the record of `entry` ahead of its read (only a hint;
// nothing is read). Inlined by force: GCC takes a function that only
// prefetches for one without effect and drops the calls to it.
[[gnu::always_inline]] inline void prefetch_record(std::string_view map, const Database& db,
                                                   size_t size, const RelatedLookup& lookup,
                                                   size_t entry) {
  if (entry >= lookup.entries.size()) return;
  const char* next = record_in_map(map, db, size, lookup.entries[entry].second);
  if (next == nullptr) return;
  for (size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(next + offset);
  __builtin_prefetch(next + size - 1);
}

// The keys the cursor compares, in one of two forms chosen for the run: the
// terminated texts themselves (any length), or, for a key field of at most
// eight bytes that the record buffer holds whole, their numbers (key_word).
// Each form keeps the key of the entry before the cursor in its own place.
struct TextKeys {
  using Key = std::string;
  RelatedLookup& lookup;

  // Below 0, 0 or above 0: the key against the last key passed.
  int against_last(const std::string& key) const {
    return compare_key(lookup.cursor.last_key, 0, key);
  }
  // The same for the key field of `record` from `start`.
  static int against_record(std::string_view record, int64_t start, const std::string& key) {
    return compare_key(record, start, key);
  }
  void set_last(const std::string& key) { lookup.cursor.last_key = key; }
  // Passes the key field of `record`: false, nothing changed, when it is
  // not above the last key (`after_one`: there is one).
  bool pass(std::string_view record, int64_t start, bool after_one) {
    std::string& text = lookup.text;
    terminated_text(text, record, start, static_cast<int64_t>(lookup.key_size));
    if (after_one && compare_key(lookup.cursor.last_key, 0, text) >= 0) return false;
    lookup.cursor.last_key.swap(text);
    return true;
  }
};

struct WordKeys {
  using Key = uint64_t;
  RelatedLookup::Cursor& cursor;
  size_t size;

  static int order(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
  int against_last(uint64_t key) const { return order(cursor.last_word, key); }
  int against_record(std::string_view record, int64_t start, uint64_t key) const {
    return order(key_word(record, start, size), key);
  }
  void set_last(uint64_t key) { cursor.last_word = key; }
  bool pass(std::string_view record, int64_t start, bool after_one) {
    const uint64_t word = key_word(record, start, size);
    if (after_one && cursor.last_word >= word) return false;
    cursor.last_word = word;
    return true;
  }
};

// The lookup while the headings come in the order of the key, as they do
// when the primary database is sorted by the field that the related index
// is sorted by: the cursor walks the live entries in index order, and each
// heading's record is the next one. It answers only when it is sure to give
// what the plain scan gives. Every entry before the cursor has been passed:
// its record lay whole in the map, and the keys of those records ascend
// strictly, so none of them holds a key above the last one; the plain scan
// for such a key reads them (the ones of the key's two characters) without
// a failure and without a match. So the first entry from the cursor on that
// holds the key, if its two key characters are the key's, is the plain
// scan's match. Entries whose keys are below the key are passed on the way.
// A key not above the last one, an entry past it, a record not whole in the
// map: no answer, and the lookup goes on by the groups (find_in_group);
// the latter two leave the cursor unsure for good, as the keys it passes
// would no longer be known to ascend. Asked again for the same key after
// no answer, it gives none again.
template <class Keys>
bool find_by_cursor(RelatedLookup& lookup, RelatedData& data, const FieldDef& key_field,
                    const std::string& value, const typename Keys::Key& key, Keys keys) {
  RelatedLookup::Cursor& cursor = lookup.cursor;
  if (!cursor.sure || (cursor.next > 0 && keys.against_last(key) >= 0)) return false;
  while (cursor.next < lookup.entries.size()) {
    const auto [pair, number] = lookup.entries[cursor.next];
    const char* in_map = data.in_map(number);
    if (in_map == nullptr || !data.still_held(in_map)) {
      cursor.sure = false;
      return false;
    }
    const std::string_view record(in_map, data.size);
    const int order = keys.against_record(record, key_field.start, key);
    // The data file may shrink while the key is compared.
    if (!data.still_held(in_map)) {
      cursor.sure = false;
      return false;
    }
    if (order > 0) return false;  // the key is not here; the entry waits for its own
    if (order == 0) {
      // Above the last key, as the key is.
      ++cursor.next;
      keys.set_last(key);
      // Not in the key's group: the plain scan never reads it.
      if (pair != pair_key(value.c_str())) return false;
      memcpy(data.buffers.data_record.data(), in_map, data.size);
      if (!data.still_held(in_map)) {
        cursor.sure = false;
        return false;
      }
      prefetch_record(data.map, data.db, data.size, lookup, cursor.next + k_prefetch_ahead);
      return true;
    }
    // Below the key: passed, if above the last one.
    if (!keys.pass(record, key_field.start, cursor.next > 0)) {
      cursor.sure = false;
      return false;
    }
    ++cursor.next;
  }
  return false;
}

// The lookup in the group of `value`'s two key characters: true when a
// record holds it.
bool find_in_group(const ReportDefinition& report, RelatedLookup& lookup, RelatedData& data,
                   const std::string& value, std::string_view key, bool matchable) {
  using Group = RelatedLookup::Group;
  const Database& db = report.related;
  const FieldDef& key_field = db.fields[static_cast<size_t>(report.related_key_field)];
  if (!lookup.grouped) group_entries(lookup);
  const int32_t g = lookup.group_of_pair[pair_key(value.c_str())];
  if (g < 0) return false;
  Group& group = lookup.groups[static_cast<size_t>(g)];
  // Where the plain scan's walk through the group becomes observable: the
  // first record that holds the key, or the record whose read fails; else
  // the last record, the one the plain scan read last.
  uint32_t match = KeyTable::k_none;
  // The first record tells whether the group opens with a prefix.
  if (group.read == 0) match = read_on(data, key_field, lookup, group, key, matchable, 1);
  if (match == KeyTable::k_none && group.prefix > 0 && matchable) {
    // The prefix's short reads over the buffer as this lookup finds it all
    // leave the same key: only its first candidate can hold the key.
    text_over(lookup.text, lookup.short_front, lookup.buffers.data_record, key_field,
              lookup.key_size);
    if (lookup.text == key) match = group.first;
  }
  if (match == KeyTable::k_none && group.read > group.prefix && matchable) {
    match = lookup.first_with_key.find(group.first, group.last, key);
  }
  if (match == KeyTable::k_none) match = read_on(data, key_field, lookup, group, key, matchable);
  if (match != KeyTable::k_none) {
    read_as_the_walk(data, lookup, group, match);
    prefetch_next(data, lookup, group);
    return true;
  }
  if (group.failing != Group::k_none) {
    // Ends the run as the plain scan's read of it did.
    read_candidate(data, lookup.candidates[group.first + group.failing]);
  } else {
    read_as_the_walk(data, lookup, group, group.last - 1);
  }
  return false;
}

RelatedData related_data(const Database& db, RelatedLookup& lookup) {
  return RelatedData{db, lookup.buffers, mapped_data_file(db, lookup.buffers),
                     data_record_size(db, lookup.buffers.data_record)};
}

// The lookup of `key_value` by its text: the cursor when `ask_cursor` (it
// compares the texts in the record buffer only), else or then the groups.
// Out of line: the lookups that the cursor answers by numbers never come
// here.
[[gnu::noinline]] bool find_by_text(const ReportDefinition& report, RelatedLookup& lookup,
                                    const std::string& key_value, bool ask_cursor) {
  const Database& db = report.related;
  const FieldDef& key_field = db.fields[static_cast<size_t>(report.related_key_field)];
  const size_t size = lookup.key_size;
  const auto length = static_cast<size_t>(std::max(0, key_field.length));
  // The key's text as far as the record buffer holds the key field. A
  // record's text that fills those bytes goes on in the buffer's tail (NUL
  // or question marks): when the key's text does not go on alike, no
  // record can hold it.
  std::string& key = lookup.key;
  terminated_text(key, key_value, 0, static_cast<int64_t>(size));
  const char tail = lookup.buffers.tail;
  bool matchable = true;
  if (size < length && strnlen(key.data(), size) == size) {
    for (size_t i = size; matchable && i < (tail == '\0' ? size + 1 : length); ++i) {
      matchable = (i < key_value.size() ? key_value[i] : '\0') == tail;
    }
  }
  RelatedData data = related_data(db, lookup);
  return (ask_cursor && matchable && (tail == '\0' || size == length) &&
          find_by_cursor(lookup, data, key_field, key_value, key, TextKeys{lookup})) ||
         find_in_group(report, lookup, data, key_value, key, matchable);
}

// After the data file shrank under its map during a lookup: what the
// lookups learnt from its records may no longer hold, so they are read
// again from the file as it now is, and the lookup is made again.
[[gnu::noinline]] bool find_after_shrinking(const ReportDefinition& report, RelatedLookup& lookup,
                                            const std::string& key_value) {
  for (RelatedLookup::Group& group : lookup.groups) {
    group.read = 0;
    group.prefix = 0;
    group.last_whole = RelatedLookup::Group::k_none;
    group.failing = RelatedLookup::Group::k_none;
  }
  lookup.cursor.sure = false;
  lookup.record_holds = RelatedLookup::Group::k_none;
  lookup.short_known = false;
  return find_by_text(report, lookup, key_value, false);
}

// Every lookup that the cursor's inline steps do not answer.
bool find_by_the_general_steps(const ReportDefinition& report, RelatedLookup& lookup,
                               const std::string& key_value) {
  if (!lookup.prepared) prepare_related_lookup(report, lookup);
  const Database& db = report.related;
  if (lookup.stop == RelatedLookup::Stop::seek_error) {
    related_fatal(db, "Error on seek of relational database index file, aborting: ", lookup.error);
  }
  if (key_field_valid(report)) {
    const FieldDef& key_field = db.fields[static_cast<size_t>(report.related_key_field)];
    const size_t size = lookup.key_size;
    const bool mapped = !mapped_data_file(db, lookup.buffers).empty();
    const bool by_words = lookup.by_words;
    bool found = false;
    if (by_words) {
      RelatedData data = related_data(db, lookup);
      found = find_by_cursor(lookup, data, key_field, key_value, key_word(key_value, 0, size),
                             WordKeys{lookup.cursor, size});
    }
    if (!found) found = find_by_text(report, lookup, key_value, !by_words);
    if (mapped && mapped_data_file(db, lookup.buffers).empty()) {
      found = find_after_shrinking(report, lookup, key_value);
    }
    if (found) return true;
  }
  if (lookup.stop == RelatedLookup::Stop::read_error) {
    related_fatal(db, "Error reading relational database index file", lookup.error);
  }
  return false;
}

}  // namespace

// Every lookup but those that the inline steps answer (see
// find_related_record in the header).
bool related_steps::find_otherwise(const ReportDefinition& report, RelatedLookup& lookup,
                                   const std::string& key_value) {
  // A related data file is mostly in the order its records were entered,
  // its index in the order of the key, so the lookups read its records
  // here and there whatever order the headings come in. Once they have
  // been as many as the file has small pages, the file is being read all
  // over: its map is asked for large pages (ask_for_large_pages), which
  // spares the address misses of the lookups after, and of every later run
  // over the same file. A run of few headings never pays for the request.
  if (lookup.lookups_before_large_pages != 0) {
    if (--lookup.lookups_before_large_pages == 0) {
      ask_for_large_pages(report.related, lookup.buffers);
    }
    if (lookup.by_words && find_at_cursor(report, lookup, key_value)) return true;
  }
  return find_by_the_general_steps(report, lookup, key_value);
}
