// The related record under each page heading: the first record, in the
// related index's order, whose key field equals the heading's primary key,
// and the related fields taken from it.
//
// The DOS program scanned the related index from its first entry at every
// heading, reading a data record for each live entry whose two key
// characters matched, until one held the key. Here the index is read once,
// and its live entries are kept grouped by those two characters, in index
// order. The first lookup into a group reads the group's records once and
// notes, for each key, the first entry that holds it; later lookups go
// straight to that entry. The result, the data records left in the buffer
// and every message are those of the plain scan: the walk stops where the
// plain scan stops (the trailer, an entry cut short by the end of the file,
// a failed read); a record that cannot be read whole sends the lookup back
// to reading the group entry by entry from there; and a failure is reported
// only by a lookup that meets it before a match, as the plain scan would.

#include "writer/related_lookup.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/database_files.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "writer/page.h"
#include "writer/values.h"

struct RelatedLookup {
  struct Candidate {
    uint16_t key;            // the two key characters, see pair_key
    uint16_t record_number;
  };
  // What the first lookup into a group learnt from its records; positions
  // count from the group's first candidate.
  struct Group {
    bool loaded = false;
    // The first candidate whose record could not be read whole: what follows
    // it depends on that read, so lookups that get there read entry by entry.
    size_t first_unsure = SIZE_MAX;
    // Key field text (cut at its first NUL, NUL-filled) -> first candidate.
    std::unordered_map<std::string, size_t> first_with_key;
  };
  enum class Stop { end, seek_error, read_error };

  // Sorted by key; within a key in index order.
  std::vector<Candidate> candidates;
  std::unordered_map<uint16_t, Group> groups;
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

bool by_key(const RelatedLookup::Candidate& a, const RelatedLookup::Candidate& b) {
  return a.key < b.key;
}

// The text of `length` bytes of `bytes` from `start` as a terminated text of
// at most that length: cut at its first NUL and NUL-filled. Two such texts
// are equal exactly when the texts compare equal. Bytes outside `bytes` read
// as its terminator.
std::string terminated_text(std::string_view bytes, int64_t start, int64_t length) {
  std::string text(static_cast<size_t>(std::max<int64_t>(0, length)), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t at = start + static_cast<int64_t>(i);
    if (at < 0 || at >= static_cast<int64_t>(bytes.size()) || bytes[static_cast<size_t>(at)] == '\0')
      break;
    text[i] = bytes[static_cast<size_t>(at)];
  }
  return text;
}

std::string key_field_text(const Database& db, const FieldDef& key_field) {
  return terminated_text(db.data_record, key_field.start, key_field.length);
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

}  // namespace

void prepare_related_lookup(Report& report) {
  auto lookup = std::make_shared<RelatedLookup>();
  const Database& db = report.related;
  const size_t key_size = 2 * static_cast<size_t>(db.field_count());
  const size_t key_at = 2 * static_cast<size_t>(std::max(0, report.related_key_field));

  IndexReader reader(db.index_fd);
  if (!reader.rewind()) {
    lookup->stop = RelatedLookup::Stop::seek_error;
    lookup->error = errno;
  } else if (key_size > 0) {
    // The entry buffer persists from one entry to the next, so a key part
    // read short keeps the rest of the entry before, as the plain scan's did.
    std::string entry(key_size, '\0');
    for (;;) {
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
      lookup->candidates.push_back(
          {pair_key(entry.data() + key_at), static_cast<uint16_t>(number[0] | number[1] << 8)});
    }
  }
  std::stable_sort(lookup->candidates.begin(), lookup->candidates.end(), by_key);
  report.related_lookup = std::move(lookup);
}

namespace {

using CandidateIterator = std::vector<RelatedLookup::Candidate>::const_iterator;

// The plain scan over candidates [from, to): reads each record, ends the run
// on a failure, and gives 1 at the first record whose key field holds `key`.
int walk_candidates(Database& db, const FieldDef& key_field, const std::string& key,
                    CandidateIterator from, CandidateIterator to) {
  for (auto c = from; c != to; ++c) {
    errno = 0;
    const long got = read_data_record(db, c->record_number);
    if (got < 0 && is_seek_error(errno)) {
      related_fatal(db, "Error on seek of relational database data file: ", errno);
    }
    if (got <= 0) {
      related_fatal(db, "Error reading relational database data file", got < 0 ? errno : 0);
    }
    if (key_field_text(db, key_field) == key) return 1;
  }
  return 0;
}

// Reads the records of a group once, into a buffer of its own so that the
// data record buffer keeps what the plain scan would have left in it.
void load_group(Database& db, const FieldDef& key_field, CandidateIterator first,
                CandidateIterator last, RelatedLookup::Group& group) {
  const int64_t record_length = db.record_length;
  std::string own(static_cast<size_t>(std::max<int64_t>(0, record_length)), '\0');
  // read_data_record reads into db.data_record: lend it our buffer.
  struct Lend {
    std::string& a;
    std::string& b;
    ~Lend() { std::swap(a, b); }
  } lend{db.data_record, own};
  std::swap(db.data_record, own);
  for (auto c = first; c != last; ++c) {
    const size_t position = static_cast<size_t>(c - first);
    const long got = read_data_record(db, c->record_number);
    if (got <= 0 || got != record_length) {
      group.first_unsure = position;
      break;
    }
    group.first_with_key.emplace(key_field_text(db, key_field), position);
  }
  group.loaded = true;
}

}  // namespace

int find_related_record(Report& report) {
  if (!report.related_lookup) prepare_related_lookup(report);
  RelatedLookup& lookup = *report.related_lookup;
  Database& db = report.related;
  const size_t record_length = static_cast<size_t>(std::max<int64_t>(0, db.record_length));
  if (db.data_record.size() < record_length) db.data_record.resize(record_length, '\0');

  if (lookup.stop == RelatedLookup::Stop::seek_error) {
    related_fatal(db, "Error on seek of relational database index file, aborting: ", lookup.error);
  }
  // The heading shows report field 0's LAST value; its related record is
  // looked up with the same value.
  static const std::string no_value;
  const std::string& value = report.fields.empty() ? no_value : report.fields[0].last_value;
  if (key_field_valid(report)) {
    const FieldDef& key_field = db.fields[static_cast<size_t>(report.related_key_field)];
    const RelatedLookup::Candidate wanted{pair_key(value.c_str()), 0};
    const auto [first, last] =
        std::equal_range(lookup.candidates.cbegin(), lookup.candidates.cend(), wanted, by_key);
    if (first != last) {
      RelatedLookup::Group& group = lookup.groups[wanted.key];
      if (!group.loaded) load_group(db, key_field, first, last, group);
      const std::string key = terminated_text(value, 0, key_field.length);
      // Where the plain scan's walk through the group becomes observable:
      // the first record that holds the key; else the record before the
      // first unsure one, so that the buffer holds what it held then; else
      // the last record, the one the plain scan read last.
      const auto match = group.first_with_key.find(key);
      const size_t count = static_cast<size_t>(last - first);
      size_t from = count - 1;
      if (match != group.first_with_key.end()) {
        from = match->second;
      } else if (group.first_unsure != SIZE_MAX) {
        from = group.first_unsure > 0 ? group.first_unsure - 1 : 0;
      }
      if (walk_candidates(db, key_field, key, first + static_cast<std::ptrdiff_t>(from), last)) {
        return 1;
      }
    }
  }
  if (lookup.stop == RelatedLookup::Stop::read_error) {
    related_fatal(db, "Error reading relational database index file", lookup.error);
  }
  return 0;
}

void print_related_fields(Report& report, Output& out) {
  Database& db = report.related;
  const ReportSettings& s = report.settings;
  const bool found = find_related_record(report) == 1;
  const size_t record_length = static_cast<size_t>(std::max<int64_t>(0, db.record_length));
  if (db.data_record.size() < record_length) db.data_record.resize(record_length, '\0');
  // No record: every field shows one question mark per byte.
  if (!found) std::fill_n(db.data_record.begin(), record_length, '?');

  for (RelatedField& rf : report.related_fields) {
    if (rf.field_index < 0 || rf.field_index >= db.field_count()) continue;
    const FieldDef& def = db.fields[static_cast<size_t>(rf.field_index)];
    const size_t length = static_cast<size_t>(std::max(0, def.length));
    rf.value_buffer.assign(length, '\0');
    for (size_t i = 0; i < length; ++i) {
      const int64_t at = def.start + static_cast<int64_t>(i);
      if (at >= 0 && at < static_cast<int64_t>(db.data_record.size()))
        rf.value_buffer[i] = db.data_record[static_cast<size_t>(at)];
    }
    const std::string_view value = value_text(rf.value_buffer);

    // The margin opens every field, also one that continues a line.
    out.blanks(current_margin(report));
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
