#pragma once

// The related record under each page heading: the first record, in the
// related index's order, whose key field equals the heading's primary key
// (see related_lookup.cc for how it is found).

#include <cstddef>
#include <cstdint>
#include <string>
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
    // lookup compares keys as numbers (related_lookup.cc, key_word).
    std::string last_key;
    uint64_t last_word = 0;
    // Every record it passed lay whole in the map of the data file, and
    // their keys ascended strictly.
    bool sure = true;
  };

  bool prepared = false;
  // Keys compared as numbers (related_lookup.cc, key_word), and where the
  // key field starts in a record.
  bool by_words = false;
  int64_t key_start = 0;
  // For the lookup at the cursor (related_lookup.cc, find_at_cursor): the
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

// Looks up `key_value` (report field 0's LAST buffer): true when a record
// holds it; it is then in lookup.buffers.data_record. Prepares the lookup
// first when that was not done.
bool find_related_record(const ReportDefinition& report, RelatedLookup& lookup,
                         const std::string& key_value);
