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
// with the scan's cursor (db/index_cursor.h). The result, the data
// records left in the buffer and every message are those of the plain
// scan: the walk stops where the plain scan stops (the trailer, an entry cut
// short by the end of the file, a failed read); a record that cannot be read
// whole sends the lookup back to reading the group entry by entry from
// there; and a failure is reported only by a lookup that meets it before a
// match, as the plain scan would.

#include "writer/related_lookup.h"

#include <sys/stat.h>

#include <algorithm>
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

namespace {
constexpr size_t k_pair_count = 1 << 16;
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

// Whether the key field of `record` holds `key` (a terminated text as
// terminated_text makes it, of the key field's length), compared as
// terminated texts; bytes outside the record read as its terminator.
bool holds_key(std::string_view record, const FieldDef& key_field, std::string_view key) {
  for (size_t i = 0; i < key.size(); ++i) {
    const int64_t at = key_field.start + static_cast<int64_t>(i);
    const char c = at >= 0 && at < static_cast<int64_t>(record.size())
                       ? record[static_cast<size_t>(at)]
                       : '\0';
    if (c != key[i]) return false;
    if (c == '\0') return true;  // the key is NUL-filled from here too
  }
  return true;
}

[[noreturn]] void related_fatal(const Database& db, std::string_view message, int error) {
  console().write(db.name);
  console().write(":");
  fatal_system_error(message, error);
}

// A failed read of a record that came from the positioning (an offset out of
// range, a descriptor that cannot be positioned) rather than from the read.
bool is_seek_error(int error) {
  return error == EOVERFLOW || error == EINVAL || error == ESPIPE;
}

bool key_field_valid(const ReportDefinition& report) {
  return report.related_key_field >= 0 &&
         report.related_key_field < report.related.field_count();
}

size_t key_length(const ReportDefinition& report) {
  if (!key_field_valid(report)) return 0;
  const FieldDef& key_field = report.related.fields[static_cast<size_t>(report.related_key_field)];
  return static_cast<size_t>(std::max(0, key_field.length));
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
  for (;;) {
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
  const std::vector<std::pair<uint16_t, uint16_t>> live = live_entries(report, lookup);

  // An index of 2^31 live entries or more (a file of 8 GiB or more) ends the
  // run as exhausted memory does: positions are 32 bits.
  lookup.first_with_key = KeyTable(key_length(report), live.size());

  // Grouped by a counting sort on the pair, which keeps index order within
  // each group: group_of_pair first counts the entries of each pair.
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

namespace {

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

// The plain scan over candidates [from, to): reads each record, ends the run
// on a failure, and gives true at the first record whose key field holds `key`.
bool walk_candidates(RelatedData& data, const FieldDef& key_field, std::string_view key,
                     const uint16_t* from, const uint16_t* to) {
  for (const uint16_t* c = from; c != to; ++c) {
    read_candidate(data, *c);
    if (holds_key(data.buffers.data_record, key_field, key)) return true;
  }
  return false;
}

// Headings usually come in the order of the key (the primary database
// sorted by the field the related index is sorted by), so the next lookup
// most often wants the group's next record: asking the memory for it now
// lets its fetch overlap the writing of this heading. Only a hint; nothing
// is read.
void prefetch_next(const RelatedData& data, const RelatedLookup& lookup,
                   const RelatedLookup::Group& group) {
  if (group.all_read()) return;
  const char* next = data.in_map(lookup.candidates[group.first + group.read]);
  if (next == nullptr) return;
  for (size_t offset = 0; offset < data.size; offset += 64) {  // a cache line at a time
    __builtin_prefetch(next + offset);
  }
  __builtin_prefetch(next + data.size - 1);
}

// Reads record `number` into `own`, leaving the record buffer as it was;
// true when the record was read whole.
bool read_whole(RelatedData& data, uint16_t number, std::string& own) {
  own.resize(static_cast<size_t>(std::max<int64_t>(0, data.db.record_length)), '\0');
  // read_data_record reads into the record buffer: lend it our buffer.
  struct Lend {
    std::string& a;
    std::string& b;
    ~Lend() { std::swap(a, b); }
  } lend{data.buffers.data_record, own};
  std::swap(data.buffers.data_record, own);
  const long got = read_data_record(data.db, data.buffers, number);
  return got > 0 && got == data.db.record_length;
}

// Reads on through the group's records (from the map of the data file where
// they lie whole in it, else into a buffer of the lookup's own, so that the
// data record buffer keeps what the plain scan would have left in it),
// noting the key of each, until one holds `key`: gives that candidate, or
// k_none once the group is read to its end or to a record that cannot be
// read whole.
uint32_t read_on(RelatedData& data, const FieldDef& key_field, RelatedLookup& lookup,
                 RelatedLookup::Group& group, std::string_view key) {
  std::string& text = lookup.text;
  if (group.read == 0) lookup.first_with_key.open_group(group.first, group.last);
  while (!group.all_read()) {
    const uint32_t c = group.first + group.read;
    const uint16_t number = lookup.candidates[c];
    const char* in_map = data.in_map(number);
    if (in_map != nullptr && data.still_held(in_map)) {
      terminated_text(text, std::string_view(in_map, data.size), key_field.start,
                      key_field.length);
      // The data file may shrink while the key is taken.
      if (!data.still_held(in_map)) in_map = nullptr;
    } else {
      in_map = nullptr;
    }
    if (in_map == nullptr) {
      if (!read_whole(data, number, lookup.record)) {
        group.first_unsure = group.read;
        break;
      }
      terminated_text(text, lookup.record, key_field.start, key_field.length);
    }
    lookup.first_with_key.note(group.first, group.last, c, text);
    ++group.read;
    // Not noted before, so this is the first candidate that holds it.
    if (text == key) return c;
  }
  return KeyTable::k_none;
}

// The lookup in the group of `value`'s two key characters: true when a
// record holds it.
bool find_in_group(const ReportDefinition& report, RelatedLookup& lookup,
                   const std::string& value) {
  const Database& db = report.related;
  const FieldDef& key_field = db.fields[static_cast<size_t>(report.related_key_field)];
  const int32_t g = lookup.group_of_pair[pair_key(value.c_str())];
  if (g < 0) return false;
  RelatedLookup::Group& group = lookup.groups[static_cast<size_t>(g)];
  std::string& key = lookup.key;
  terminated_text(key, value, 0, key_field.length);
  RelatedData data{db, lookup.buffers, mapped_data_file(db, lookup.buffers),
                   data_record_size(db, lookup.buffers.data_record)};
  // Where the plain scan's walk through the group becomes observable: the
  // first record that holds the key; else the record before the first
  // unsure one, so that the buffer holds what it held then; else the last
  // record, the one the plain scan read last.
  uint32_t match = group.read > 0 ? lookup.first_with_key.find(group.first, group.last, key)
                                  : KeyTable::k_none;
  if (match == KeyTable::k_none) match = read_on(data, key_field, lookup, group, key);
  if (match != KeyTable::k_none) {
    // Read whole before and found to hold the key: read it again.
    read_candidate(data, lookup.candidates[match]);
    prefetch_next(data, lookup, group);
    return true;
  }
  const size_t count = group.last - group.first;
  size_t from = count - 1;
  if (group.first_unsure != SIZE_MAX) {
    from = group.first_unsure > 0 ? group.first_unsure - 1 : 0;
  }
  const uint16_t* first = lookup.candidates.data() + group.first;
  return walk_candidates(data, key_field, key, first + from, first + count);
}

}  // namespace

bool find_related_record(const ReportDefinition& report, RelatedLookup& lookup,
                         const std::string& key_value) {
  if (!lookup.prepared) prepare_related_lookup(report, lookup);
  const Database& db = report.related;
  std::string& record = lookup.buffers.data_record;
  const size_t record_length = static_cast<size_t>(std::max<int64_t>(0, db.record_length));
  if (record.size() < record_length) record.resize(record_length, '\0');

  if (lookup.stop == RelatedLookup::Stop::seek_error) {
    related_fatal(db, "Error on seek of relational database index file, aborting: ", lookup.error);
  }
  if (key_field_valid(report)) {
    const bool mapped = !mapped_data_file(db, lookup.buffers).empty();
    bool found = find_in_group(report, lookup, key_value);
    if (mapped && mapped_data_file(db, lookup.buffers).empty()) {
      // The data file shrank under its map during this lookup: what the
      // lookups learnt from its records may no longer hold, so they are read
      // again from the file as it now is, and this lookup is made again.
      for (RelatedLookup::Group& group : lookup.groups) {
        group.read = 0;
        group.first_unsure = SIZE_MAX;
      }
      found = find_in_group(report, lookup, key_value);
    }
    if (found) return true;
  }
  if (lookup.stop == RelatedLookup::Stop::read_error) {
    related_fatal(db, "Error reading relational database index file", lookup.error);
  }
  return false;
}
