// The related record under each page heading: the first record, in the
// related index's order, whose key field equals the heading's primary key,
// and the related fields taken from it.
//
// The DOS program scanned the related index from its first entry at every
// heading, reading a data record for each live entry whose two key
// characters matched, until one held the key. Here the index is read once,
// and its live entries are kept grouped by those two characters, in index
// order. The records of a group are read once, as far as the lookups need
// them, and for each key the first entry that holds it is noted (a hash
// table of the whole key, writer/key_table.h); a key seen before goes
// straight to that entry and reads only its record. The result, the data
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
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database_files.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "writer/key_table.h"
#include "writer/page.h"
#include "writer/values.h"

namespace {
constexpr size_t k_pair_count = 1 << 16;
}

struct RelatedLookup {
  // What the lookups into a group learnt from its records; positions count
  // from the group's first candidate.
  struct Group {
    uint32_t first = 0;      // the group's candidates: [first, last)
    uint32_t last = 0;
    // Candidates [first, first + read) have had their records read and their
    // keys noted in first_with_key.
    uint32_t read = 0;
    // The first candidate whose record could not be read whole: what follows
    // it depends on that read, so lookups that get there read entry by entry.
    size_t first_unsure = SIZE_MAX;

    bool all_read() const { return read == last - first || first_unsure != SIZE_MAX; }
  };
  enum class Stop { end, seek_error, read_error };

  // The live entries' record numbers grouped by their two key characters
  // (see pair_key), in index order within a group.
  std::vector<uint16_t> candidates;
  std::vector<Group> groups;
  // Index into groups by the two key characters; -1 for none.
  std::vector<int32_t> group_of_pair;
  // Key field text (cut at its first NUL, NUL-filled) in a group -> the
  // group's first candidate that holds it.
  KeyTable first_with_key{0, 0};
  std::string key;           // the key looked up, reused
  std::string text;          // the key of a record being read, reused
  std::string record;        // records not in the map are read into this
  Stop stop = Stop::end;
  int error = 0;             // errno of a seek or read error
};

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

bool key_field_valid(const Report& report) {
  return report.related_key_field >= 0 &&
         report.related_key_field < report.related.field_count();
}

size_t key_length(const Report& report) {
  if (!key_field_valid(report)) return 0;
  const FieldDef& key_field = report.related.fields[static_cast<size_t>(report.related_key_field)];
  return static_cast<size_t>(std::max(0, key_field.length));
}

}  // namespace

void prepare_related_lookup(Report& report) {
  auto lookup = std::make_shared<RelatedLookup>();
  const Database& db = report.related;
  const size_t key_size = 2 * static_cast<size_t>(db.field_count());
  const size_t key_at = 2 * static_cast<size_t>(std::max(0, report.related_key_field));

  // The live entries before the end of the walk, as (pair, record number).
  std::vector<std::pair<uint16_t, uint16_t>> live;
  // Room for the entries of the file, up to the 65,535 records a data file
  // can number (what follows a trailer is never read).
  struct stat st;
  if (key_size > 0 && fstat(db.index_fd, &st) == 0 && st.st_size > 0) {
    live.reserve(std::min<size_t>(static_cast<size_t>(st.st_size) / (key_size + 2), 65536));
  }
  IndexReader reader(db.index_fd);
  if (!reader.rewind()) {
    lookup->stop = RelatedLookup::Stop::seek_error;
    lookup->error = errno;
  } else if (key_size > 0) {
    // The entry buffer persists from one entry to the next, so a key part
    // read short keeps the rest of the entry before, as the plain scan's did.
    std::string entry(key_size, '\0');
    const char* last_in_block = nullptr;  // the entry before, not copied
    for (;;) {
      // Entries whole in the reader's block are taken where they are.
      if (const char* in_block = reader.take(key_size + 2)) {
        last_in_block = in_block;
        if (in_block[0] == '\\') break;
        if (in_block[0] == '/' || !key_field_valid(report)) continue;
        const auto* number = reinterpret_cast<const unsigned char*>(in_block + key_size);
        live.emplace_back(pair_key(in_block + key_at),
                          static_cast<uint16_t>(number[0] | number[1] << 8));
        continue;
      }
      if (last_in_block != nullptr) {
        memcpy(entry.data(), last_in_block, key_size);
        last_in_block = nullptr;
      }
      long got = reader.read(entry.data(), key_size);
      if (got < 0) {
        lookup->stop = RelatedLookup::Stop::read_error;
        lookup->error = errno;
        break;
      }
      if (got == 0) break;
      unsigned char number[2];
      got = reader.read(reinterpret_cast<char*>(number), 2);
      if (got < 0) {
        lookup->stop = RelatedLookup::Stop::read_error;
        lookup->error = errno;
        break;
      }
      if (got < 2) break;
      if (entry[0] == '\\') break;
      if (entry[0] == '/' || !key_field_valid(report)) continue;
      live.emplace_back(pair_key(entry.data() + key_at),
                        static_cast<uint16_t>(number[0] | number[1] << 8));
    }
  }

  // An index of 2^31 live entries or more (a file of 8 GiB or more) ends the
  // run as exhausted memory does: positions are 32 bits.
  lookup->first_with_key = KeyTable(key_length(report), live.size());

  // Grouped by a counting sort on the pair, which keeps index order within
  // each group: group_of_pair first counts the entries of each pair.
  std::vector<int32_t>& group_of_pair = lookup->group_of_pair;
  group_of_pair.assign(k_pair_count, 0);
  for (const auto& [pair, number] : live) ++group_of_pair[pair];
  uint32_t next = 0;
  for (int32_t& slot : group_of_pair) {
    const auto count = static_cast<uint32_t>(slot);
    if (count == 0) {
      slot = -1;
      continue;
    }
    slot = static_cast<int32_t>(lookup->groups.size());
    RelatedLookup::Group group;
    group.first = group.last = next;
    lookup->groups.push_back(group);
    next += count;
  }
  lookup->candidates.resize(live.size());
  for (const auto& [pair, number] : live) {
    RelatedLookup::Group& group = lookup->groups[static_cast<size_t>(group_of_pair[pair])];
    lookup->candidates[group.last++] = number;
  }
  report.related_lookup = std::move(lookup);
}

namespace {

// Reads a candidate's record into db.data_record as the plain scan does
// (copied from `map`, the data file's map, when it lies whole in it),
// ending the run on a failure.
void read_candidate(Database& db, std::string_view map, uint16_t record_number) {
  const char* in_map = record_in_map(map, db, record_number);
  if (in_map != nullptr && map_still_holds(db, in_map)) {
    memcpy(db.data_record.data(), in_map, data_record_size(db));
    if (map_still_holds(db, in_map)) return;
  }
  errno = 0;
  const long got = read_data_record(db, record_number);
  if (got < 0 && is_seek_error(errno)) {
    related_fatal(db, "Error on seek of relational database data file: ", errno);
  }
  if (got <= 0) {
    related_fatal(db, "Error reading relational database data file", got < 0 ? errno : 0);
  }
}

// The plain scan over candidates [from, to): reads each record, ends the run
// on a failure, and gives 1 at the first record whose key field holds `key`.
int walk_candidates(Database& db, std::string_view map, const FieldDef& key_field,
                    std::string_view key, const uint16_t* from, const uint16_t* to) {
  for (const uint16_t* c = from; c != to; ++c) {
    read_candidate(db, map, *c);
    if (holds_key(db.data_record, key_field, key)) return 1;
  }
  return 0;
}

// Headings usually come in the order of the key (the primary database
// sorted by the field the related index is sorted by), so the next lookup
// most often wants the group's next record: asking the memory for it now
// lets its fetch overlap the writing of this heading. Only a hint; nothing
// is read.
void prefetch_next(const Database& db, std::string_view map, const RelatedLookup& lookup,
                   const RelatedLookup::Group& group) {
  if (group.all_read()) return;
  const char* next = record_in_map(map, db, lookup.candidates[group.first + group.read]);
  if (next == nullptr) return;
  const size_t size = data_record_size(db);
  for (size_t offset = 0; offset < size; offset += 64) {  // a cache line at a time
    __builtin_prefetch(next + offset);
  }
  __builtin_prefetch(next + size - 1);
}

// Reads record `number` into `own`, leaving db.data_record as it was; true
// when the record was read whole.
bool read_whole(Database& db, uint16_t number, std::string& own) {
  own.resize(static_cast<size_t>(std::max<int64_t>(0, db.record_length)), '\0');
  // read_data_record reads into db.data_record: lend it our buffer.
  struct Lend {
    std::string& a;
    std::string& b;
    ~Lend() { std::swap(a, b); }
  } lend{db.data_record, own};
  std::swap(db.data_record, own);
  const long got = read_data_record(db, number);
  return got > 0 && got == db.record_length;
}

// Reads on through the group's records (from the map of the data file where
// they lie whole in it, else into a buffer of the lookup's own, so that the
// data record buffer keeps what the plain scan would have left in it),
// noting the key of each, until one holds `key`: gives that candidate, or
// k_none once the group is read to its end or to a record that cannot be
// read whole.
uint32_t read_on(Database& db, std::string_view map, const FieldDef& key_field,
                 RelatedLookup& lookup, RelatedLookup::Group& group, std::string_view key) {
  std::string& text = lookup.text;
  if (group.read == 0) lookup.first_with_key.open_group(group.first, group.last);
  while (!group.all_read()) {
    const uint32_t c = group.first + group.read;
    const uint16_t number = lookup.candidates[c];
    const char* in_map = record_in_map(map, db, number);
    if (in_map != nullptr && map_still_holds(db, in_map)) {
      terminated_text(text, std::string_view(in_map, data_record_size(db)), key_field.start,
                      key_field.length);
      // The data file may shrink while the key is taken.
      if (!map_still_holds(db, in_map)) in_map = nullptr;
    } else {
      in_map = nullptr;
    }
    if (in_map == nullptr) {
      if (!read_whole(db, number, lookup.record)) {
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

}  // namespace

namespace {

// One lookup with what the lookups before learnt.
int look_up(Report& report, RelatedLookup& lookup) {
  Database& db = report.related;

  if (lookup.stop == RelatedLookup::Stop::seek_error) {
    related_fatal(db, "Error on seek of relational database index file, aborting: ", lookup.error);
  }
  // The heading shows report field 0's LAST value; its related record is
  // looked up with the same value.
  static const std::string no_value;
  const std::string& value = report.fields.empty() ? no_value : report.fields[0].last_value;
  if (key_field_valid(report)) {
    const FieldDef& key_field = db.fields[static_cast<size_t>(report.related_key_field)];
    const uint16_t pair = pair_key(value.c_str());
    const int32_t g = lookup.group_of_pair[pair];
    if (g >= 0) {
      RelatedLookup::Group& group = lookup.groups[static_cast<size_t>(g)];
      std::string& key = lookup.key;
      terminated_text(key, value, 0, key_field.length);
      // Where the plain scan's walk through the group becomes observable:
      // the first record that holds the key; else the record before the
      // first unsure one, so that the buffer holds what it held then; else
      // the last record, the one the plain scan read last.
      uint32_t match = group.read > 0 ? lookup.first_with_key.find(group.first, group.last, key)
                                      : KeyTable::k_none;
      const std::string_view map = mapped_data_file(db);
      if (match == KeyTable::k_none) match = read_on(db, map, key_field, lookup, group, key);
      if (match != KeyTable::k_none) {
        // Read whole before and found to hold the key: read it again.
        read_candidate(db, map, lookup.candidates[match]);
        prefetch_next(db, map, lookup, group);
        return 1;
      }
      const size_t count = group.last - group.first;
      size_t from = count - 1;
      if (group.first_unsure != SIZE_MAX) {
        from = group.first_unsure > 0 ? group.first_unsure - 1 : 0;
      }
      const uint16_t* first = lookup.candidates.data() + group.first;
      if (walk_candidates(db, map, key_field, key, first + from, first + count)) return 1;
    }
  }
  if (lookup.stop == RelatedLookup::Stop::read_error) {
    related_fatal(db, "Error reading relational database index file", lookup.error);
  }
  return 0;
}

}  // namespace

int find_related_record(Report& report) {
  if (!report.related_lookup) prepare_related_lookup(report);
  RelatedLookup& lookup = *report.related_lookup;
  Database& db = report.related;
  const size_t record_length = static_cast<size_t>(std::max<int64_t>(0, db.record_length));
  if (db.data_record.size() < record_length) db.data_record.resize(record_length, '\0');
  const bool mapped = !mapped_data_file(db).empty();
  const int found = look_up(report, lookup);
  if (!mapped || !mapped_data_file(db).empty()) return found;
  // The data file shrank under its map during this lookup: what the lookups
  // learnt from its records may no longer hold, so they are read again from
  // the file as it now is, and this lookup is made again.
  for (RelatedLookup::Group& group : lookup.groups) {
    group.read = 0;
    group.first_unsure = SIZE_MAX;
  }
  return look_up(report, lookup);
}

void print_related_fields(Report& report, Output& out) {
  Database& db = report.related;
  const ReportSettings& s = report.settings;
  const bool found = find_related_record(report) == 1;
  const size_t record_length = static_cast<size_t>(std::max<int64_t>(0, db.record_length));
  if (db.data_record.size() < record_length) db.data_record.resize(record_length, '\0');
  // No record: every field shows one question mark per byte.
  if (!found) std::fill_n(db.data_record.begin(), record_length, '?');

  // The block is on one page: its margin is the same for every field.
  const int margin = current_margin(report);
  for (RelatedField& rf : report.related_fields) {
    if (rf.field_index < 0 || rf.field_index >= db.field_count()) continue;
    const FieldDef& def = db.fields[static_cast<size_t>(rf.field_index)];
    const size_t length = static_cast<size_t>(std::max(0, def.length));
    // The field's bytes that the record holds; the rest is NUL.
    const auto record_size = static_cast<int64_t>(db.data_record.size());
    const int64_t from = std::clamp<int64_t>(def.start, 0, record_size);
    const int64_t to =
        std::clamp<int64_t>(def.start + static_cast<int64_t>(length), 0, record_size);
    if (rf.value_buffer.size() != length || to - from != static_cast<int64_t>(length)) {
      rf.value_buffer.assign(length, '\0');
    }
    if (to > from) {
      memcpy(rf.value_buffer.data() + (from - def.start), db.data_record.data() + from,
             static_cast<size_t>(to - from));
    }
    const std::string_view value = value_text(rf.value_buffer);

    // The margin opens every field, also one that continues a line.
    out.blanks(margin);
    out.blanks(rf.indent);
    // The question marks of a missing record are not a category code.
    const std::string* description =
        found ? translated_value(db, rf.field_index, value) : nullptr;
    if (description != nullptr) {
      out.write(*description);
      if (s.trailing_blanks) out.blanks(def.length - static_cast<long>(description->size()));
    } else {
      print_value(out, value, s.tilde_inversion, s.trailing_blanks);
    }
    if (rf.separator == k_separator_newline) {
      out.put('\n');
      ++report.page.lines_used;
    } else if (rf.separator != k_separator_none) {
      out.put(static_cast<char>(rf.separator));
    }
  }
  out.put('\n');
  ++report.page.lines_used;
}
