// The related record lookup and the related fields under a heading, over
// related databases written by the fixture builder.

#include "writer/related_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake_console.h"
#include "fixture.h"
#include "platform/exit.h"
#include "platform/output.h"
#include "writer/page_heading.h"
#include "writer/writer_test_util.h"

namespace {

// CUSTOMER: CUSTNO (6), CITY (10), CATEGORY# (6); records of 23 bytes.
FixtureDatabase customers(std::vector<std::vector<std::string>> records,
                          std::vector<FixtureEntry> entries = {}) {
  FixtureDatabase db;
  db.name = "CUSTOMER";
  db.fields = {{"CUSTNO", 6}, {"CITY", 10}, {"CATEGORY#", 6}};
  db.records = std::move(records);
  db.entries = std::move(entries);
  return db;
}

// The same with a REGION (2) field first, so that the key field is not the
// field whose first key character marks a deleted entry.
FixtureDatabase regional_customers(std::vector<std::vector<std::string>> records,
                                   std::vector<FixtureEntry> entries = {}) {
  FixtureDatabase db = customers(std::move(records), std::move(entries));
  db.fields.insert(db.fields.begin(), {"REGION", 2});
  return db;
}

int field_named(const Database& db, const std::string& name) {
  for (size_t i = 0; i < db.fields.size(); ++i)
    if (db.fields[i].name == name) return static_cast<int>(i);
  return -1;
}

class RelatedLookupTest : public ::testing::Test {
 protected:
  ~RelatedLookupTest() override { close_files(); }

  void close_files() {
    if (report.def.related.index_fd >= 0) close(report.def.related.index_fd);
    if (report.def.related.data_fd >= 0) close(report.def.related.data_fd);
  }

  // Writes the related database and sets the report up as the set-up does:
  // report field 0 is CUSTNO of length 6, the related key field is CUSTNO,
  // and the related fields shown are CITY and CATEGORY# (the last ending its
  // line).
  void open(const FixtureDatabase& fx) {
    write_database(dir.path(), fx);
    Database& db = report.def.related;
    db.name = fx.name;
    int64_t start = 0;
    for (const FixtureField& f : fx.fields) {
      db.fields.push_back({f.name, start, f.length});
      start += f.length;
    }
    db.record_length = start + 1;
    db.category_field = field_named(db, "CATEGORY#");
    db.categories.descriptions[0] = "None";
    db.categories.descriptions[3] = "Red";
    db.index_fd = ::open(dir.file(fx.name + ".INX").c_str(), O_RDONLY);
    db.data_fd = ::open(dir.file(fx.name + ".DTA").c_str(), O_RDONLY);
    ASSERT_GE(db.index_fd, 0);
    ASSERT_GE(db.data_fd, 0);
    report.state.related.buffers.index_entry.assign(2 * fx.fields.size(), '\0');
    report.state.related.buffers.data_record.assign(static_cast<size_t>(db.record_length), '\0');

    report.def.primary.fields = {{"CUSTNO", 0, 6}};
    ReportField key;
    key.field_index = 0;
    report.def.fields = {key};
    report.state.values.resize(1);
    report.def.related_key_field = field_named(db, "CUSTNO");
    RelatedField city;
    city.field_index = field_named(db, "CITY");
    RelatedField category;
    category.field_index = db.category_field;
    category.separator = k_separator_newline;
    report.def.related_fields = {city, category};
    report.def.related_field_count = 2;
    report.def.page.lines_per_page = 0;
  }

  // Opens `fx` as a new run would: the files open before are closed and
  // the report made afresh.
  void reopen(const FixtureDatabase& fx) {
    close_files();
    report = TestReport();
    open(fx);
  }

  // The heading's key: report field 0's LAST value, as stored.
  void set_key(std::string value) {
    value.resize(6, ' ');
    report.state.values[0].last = value;
    report.state.values[0].current = value;
  }

  void prepare() { prepare_related_lookup(report.def, report.state.related); }
  bool find() {
    return find_related_record(report.def, report.state.related, report.state.values[0].last);
  }
  const std::string& related_record() const { return report.state.related.buffers.data_record; }

  // The CITY of the record found, or "" when none.
  std::string found_city() {
    if (!find()) return "";
    const FieldDef& city = report.def.related.fields[static_cast<size_t>(field_named(report.def.related, "CITY"))];
    return related_record().substr(static_cast<size_t>(city.start), 10);
  }

  TempDir dir;
  TestReport report;
};

std::string blanks(size_t n) { return std::string(n, ' '); }

// A live index entry of record `number`, its keys taken from the record.
FixtureEntry live(int number) {
  FixtureEntry e;
  e.record_number = number;
  return e;
}

TEST_F(RelatedLookupTest, FieldsOnOneLineEachOpenedByTheMargin) {
  open(customers({{"100001", "Boston", "3"}}));
  report.def.settings.left_margin = 3;
  report.def.settings.category_translation = false;  // /C is for the primary database only
  report.def.related_fields[0].indent = 2;
  report.def.related_fields[1].indent = 1;
  report.state.page.lines_used = 2;
  set_key("100001");
  Output out;
  print_related_fields(report.def, report.state, out);
  EXPECT_EQ(out.text(), "     Boston    " "    Red   \n\n");
  EXPECT_EQ(report.state.page.lines_used, 4);

  // /B: values trimmed, the description unpadded.
  report.def.settings.trailing_blanks = false;
  out.clear_text();
  print_related_fields(report.def, report.state, out);
  EXPECT_EQ(out.text(), "     Boston    Red\n\n");
}

TEST_F(RelatedLookupTest, SeparatorsAndTildeFollowTheSwitches) {
  open(customers({{"100001", "Salem~Old", "12"}}));
  report.def.related_fields[0].separator = k_separator_newline;
  set_key("100001");
  struct Case {
    const char* label;
    bool tilde_inversion;
    bool trailing_blanks;
    std::string expected;
  } cases[] = {
      {"default", true, true, "Old Salem \n12    \n\n"},
      {"/B", true, false, "Old Salem\n12\n\n"},
      {"/~", false, true, "Salem~Old \n12    \n\n"},
  };
  for (const Case& c : cases) {
    report.def.settings.tilde_inversion = c.tilde_inversion;
    report.def.settings.trailing_blanks = c.trailing_blanks;
    report.state.page.lines_used = 0;
    Output out;
    print_related_fields(report.def, report.state, out);
    EXPECT_EQ(out.text(), c.expected) << c.label;
    EXPECT_EQ(report.state.page.lines_used, 3) << c.label;
  }
}

TEST_F(RelatedLookupTest, MissingRecordShowsQuestionMarksUntranslated) {
  open(customers({{"100001", "Boston", "3"}}));
  report.def.settings.left_margin = 1;
  set_key("999999");
  Output out;
  print_related_fields(report.def, report.state, out);
  // "??????" reads as category 0, which has a description; it is not used.
  EXPECT_EQ(out.text(), " ??????????" " ??????\n\n");
  EXPECT_EQ(report.state.page.lines_used, 2);

  // The next heading finds its record again.
  set_key("100001");
  out.clear_text();
  print_related_fields(report.def, report.state, out);
  EXPECT_EQ(out.text(), " Boston    " " Red   \n\n");
}

TEST_F(RelatedLookupTest, WhichEntryIsTaken) {
  FixtureEntry deleted;
  deleted.record_number = 1;
  deleted.deleted = true;
  struct Case {
    const char* label;
    FixtureDatabase db;
    std::string key;
    std::string city;
  } cases[] = {
      {"deleted matching entry skipped",
       regional_customers({{"N", "100001", "Deleted"}, {"S", "100001", "Live"}}, {deleted, live(2)}),
       "100001", "Live      "},
      {"first in index order wins",
       customers({{"100001", "Second"}, {"100001", "First"}}, {live(2), live(1)}), "100001",
       "First     "},
      {"same two characters, differing later",
       customers({{"100002", "Other"}, {"100001", "Mine"}}), "100001", "Mine      "},
      {"letter case differs", customers({{"ab0001", "Lower"}}), "AB0001", ""},
      {"letter case differs after two characters", customers({{"10abcd", "Lower"}}), "10ABCD", ""},
      {"blank after a one-character key", customers({{"1", "Blank"}, {std::string("1\0\0\0\0\0", 6), "Nul"}}),
       std::string("1\0\0\0\0\0", 6), "Nul       "},
      {"key of one character", customers({{"1", "Blank"}}), std::string("1\0\0\0\0\0", 6), ""},
      {"empty key, stored key beginning with NUL",
       customers({{"100001", "Boston"}, {std::string("\0Z0001", 6), "Nul"}}), std::string(6, '\0'),
       "Nul       "},
      {"record number past the data file never read: key characters differ",
       customers({{"100001", "Boston"}}, {FixtureEntry{9, false, "20" + blanks(4)}, live(1)}),
       "100001", "Boston    "},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    reopen(c.db);
    report.state.values[0].last = c.key;
    if (c.key.size() < 6) report.state.values[0].last.resize(6, ' ');
    EXPECT_EQ(found_city(), c.city);
  }
}

TEST_F(RelatedLookupTest, LooksUpTheLastValueNotTheCurrentOne) {
  open(customers({{"100001", "Boston"}, {"100002", "Dallas"}}));
  report.state.values[0].last = "100001";
  report.state.values[0].current = "100002";
  EXPECT_EQ(found_city(), "Boston    ");
}

TEST_F(RelatedLookupTest, IndexIsReadOnce) {
  open(customers({{"100001", "Boston"}, {"100002", "Dallas"}}));
  prepare();
  write_file(dir.file("CUSTOMER.INX"), "");  // the open file is now empty
  set_key("100002");
  EXPECT_EQ(found_city(), "Dallas    ");
  set_key("100001");
  EXPECT_EQ(found_city(), "Boston    ");
}

// The plain scan of the DOS program over the index bytes of a database of
// the customers() layout: the first live entry before the trailer or the end
// of the whole entries whose key matches.
std::string plain_scan_city(const FixtureDatabase& fx, const std::string& index,
                            const std::string& key) {
  const size_t entry_size = 2 * fx.fields.size() + 2;
  for (size_t at = 0; at + entry_size <= index.size(); at += entry_size) {
    if (index[at] == '\\') break;
    if (index[at] == '/') continue;
    if (strncmp(index.data() + at, key.c_str(), 2) != 0) continue;
    const int number = static_cast<unsigned char>(index[at + entry_size - 2]) |
                       static_cast<unsigned char>(index[at + entry_size - 1]) << 8;
    std::string custno = fx.records[static_cast<size_t>(number - 1)][0];
    custno.resize(6, ' ');
    if (strncmp(custno.c_str(), key.c_str(), 6) == 0) {
      std::string city = fx.records[static_cast<size_t>(number - 1)][1];
      city.resize(10, ' ');
      return city;
    }
  }
  return "";
}

TEST_F(RelatedLookupTest, ManyEntriesGiveThePlainScansResult) {
  // 300 records over 12 keys, most sharing their first two characters,
  // indexed in a scrambled order with every seventh entry deleted.
  std::vector<std::vector<std::string>> records;
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int n = 1; n <= 300; ++n) {
    const std::string prefix = next() % 4 == 0 ? "20" : "10";
    records.push_back({prefix + "000" + std::to_string(next() % 6), "C" + std::to_string(n)});
  }
  std::vector<FixtureEntry> entries;
  for (int n = 1; n <= 300; ++n) entries.push_back(live(n));
  for (size_t i = entries.size() - 1; i > 0; --i) std::swap(entries[i], entries[next() % (i + 1)]);
  for (size_t i = 0; i < entries.size(); i += 7) entries[i].deleted = true;
  const FixtureDatabase fx = customers(records, entries);
  open(fx);
  const std::string index = index_bytes(fx);
  for (const char* prefix : {"10", "20", "30"}) {
    for (int d = 0; d < 7; ++d) {
      const std::string key = std::string(prefix) + "000" + std::to_string(d);
      set_key(key);
      EXPECT_EQ(found_city(), plain_scan_city(fx, index, key)) << key;
    }
  }
}

// The record buffer after each lookup, found or not, is the one the plain
// scan leaves: the last record it read (a later short read keeps the rest of
// it), and as it was when the scan read none.
TEST_F(RelatedLookupTest, BufferAfterEachLookupIsThePlainScans) {
  std::vector<std::vector<std::string>> records;
  std::vector<FixtureEntry> entries;
  for (int n = 1; n <= 40; ++n) {
    records.push_back({(n % 3 == 0 ? "20" : "10") + std::string("000") + std::to_string(n % 7),
                       "C" + std::to_string(n)});
    entries.push_back(live(41 - n));
  }
  const FixtureDatabase fx = customers(records, entries);
  open(fx);
  const std::string index = index_bytes(fx);
  const std::string data = data_bytes(fx);
  const size_t entry_size = 2 * fx.fields.size() + 2;
  const size_t record_length = static_cast<size_t>(report.def.related.record_length);
  std::string plain(record_length, '\0');
  for (const char* key : {"100003", "100006", "100003", "200001", "100009", "300000", "200006",
                          "100001", "10000x", "200003"}) {
    set_key(key);
    find();
    for (size_t at = 0; at + entry_size <= index.size() && index[at] != '\\'; at += entry_size) {
      if (strncmp(index.data() + at, key, 2) != 0) continue;
      const int number = static_cast<unsigned char>(index[at + entry_size - 2]) |
                         static_cast<unsigned char>(index[at + entry_size - 1]) << 8;
      plain = data.substr(static_cast<size_t>(number - 1) * record_length, record_length);
      if (plain.compare(0, 6, key) == 0) break;
    }
    EXPECT_EQ(related_record(), plain) << key;
  }
}

// Headings mostly come in the order of the key, and the lookup then walks
// the index in its order. Whatever the index holds, each lookup must still
// give the plain scan's record and leave its buffer as the plain scan leaves
// it: the first holder in index order, keys that are absent, entries whose
// key characters are not their record's, an index out of key order.
TEST_F(RelatedLookupTest, HeadingsInKeyOrderGiveThePlainScansResult) {
  FixtureEntry deleted;
  deleted.record_number = 2;
  deleted.deleted = true;
  const std::vector<std::vector<std::string>> sorted = {
      {"100001", "A"}, {"100002", "B"}, {"100003", "C"}, {"100004", "D"}};
  struct Case {
    const char* label;
    FixtureDatabase db;
    std::vector<std::string> keys;
  } cases[] = {
      {"sorted index, every key once", customers(sorted),
       {"100001", "100002", "100003", "100004"}},
      {"the same key twice: the first in index order",
       customers({{"100001", "A"}, {"100002", "B1"}, {"100002", "B2"}, {"100003", "C"}},
                 {live(1), live(3), live(2), live(4)}),
       {"100001", "100002", "100003"}},
      {"keys without records, records without headings",
       customers({{"100001", "A"}, {"100003", "C"}, {"100004", "D"}, {"100006", "F"}}),
       {"100001", "100002", "100004", "100005", "100006"}},
      {"an entry whose key characters are not its record's",
       customers(sorted, {live(1), FixtureEntry{2, false, "20" + blanks(4)}, live(3), live(4)}),
       {"100001", "100002", "100003", "100004"}},
      {"a deleted entry between", customers(sorted, {live(1), deleted, live(3), live(4)}),
       {"100001", "100002", "100003"}},
      {"index out of key order",
       customers({{"100003", "C"}, {"100001", "A"}, {"100004", "D"}, {"100002", "B"}}),
       {"100001", "100002", "100003", "100004"}},
      {"headings repeat a key and go back", customers(sorted),
       {"100002", "100002", "100001", "100003", "100004"}},
      {"keys of other pairs between",
       customers({{"100001", "A"}, {"200001", "X"}, {"100002", "B"}, {"300001", "Y"}}),
       {"100001", "100002", "200001", "300001"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    reopen(c.db);
    const std::string index = index_bytes(c.db);
    const std::string data = data_bytes(c.db);
    const size_t entry_size = 2 * c.db.fields.size() + 2;
    const size_t record_length = static_cast<size_t>(report.def.related.record_length);
    std::string plain(record_length, '\0');
    for (const std::string& key : c.keys) {
      set_key(key);
      EXPECT_EQ(found_city(), plain_scan_city(c.db, index, key)) << key;
      // The plain scan's buffer: the last record it read.
      for (size_t at = 0; at + entry_size <= index.size() && index[at] != '\\'; at += entry_size) {
        if (index[at] == '/' || index.compare(at, 2, key, 0, 2) != 0) continue;
        const int number = static_cast<unsigned char>(index[at + entry_size - 2]) |
                           static_cast<unsigned char>(index[at + entry_size - 1]) << 8;
        plain = data.substr(static_cast<size_t>(number - 1) * record_length, record_length);
        if (plain.compare(0, 6, key) == 0) break;
      }
      EXPECT_EQ(related_record(), plain) << key;
    }
  }
}

// The cursor compares keys of up to eight bytes as numbers and longer ones
// as texts; either way a key is its bytes up to the first NUL, and bytes
// compare as unsigned. For key fields of several lengths: headings in
// ascending order are all answered by the cursor (the groups are never
// made; a key of two bytes or more), and any order of headings, absent keys
// and repeats included, gives the plain scan's record.
TEST_F(RelatedLookupTest, KeysOfEveryLengthGiveThePlainScansResult) {
  const std::vector<std::string> values = {
      "0001", "A", std::string("AB\0Q", 4), "AB", "AZ", "Z", "a", "\x80x", "\xC8\x01", "\xFF\xFF"};
  // The key's text in a field of `length` bytes: blank-padded, cut at a NUL.
  const auto text_of = [](std::string v, size_t length) {
    v.resize(length, ' ');
    return v.substr(0, v.find('\0'));
  };
  for (const size_t length : {1, 2, 5, 8, 9, 12}) {
    SCOPED_TRACE("key field of " + std::to_string(length) + " bytes");
    // One record per distinct text, in ascending order, indexed in that order.
    std::vector<std::string> keys;
    for (const std::string& v : values) {
      const std::string text = text_of(v, length);
      bool seen = false;
      for (const std::string& k : keys) seen = seen || text_of(k, length) == text;
      if (!seen) keys.push_back(v);
    }
    std::sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
      return text_of(a, length) < text_of(b, length);
    });
    FixtureDatabase fx = customers({});
    fx.fields[0].length = static_cast<int>(length);
    for (size_t i = 0; i < keys.size(); ++i) {
      fx.records.push_back({keys[i], "C" + std::to_string(i)});
    }
    reopen(fx);
    report.def.primary.fields = {{"CUSTNO", 0, static_cast<int>(length)}};
    const std::string index = index_bytes(fx);
    // The heading's LAST value: the key blank-padded, its bytes after a NUL
    // changed (they are not part of the key).
    const auto heading = [&](std::string key) {
      key.resize(length, ' ');
      for (size_t i = key.find('\0'); i != std::string::npos && i + 1 < key.size(); ++i)
        key[i + 1] = 'R';
      return key;
    };
    const auto expected_city = [&](const std::string& key) {
      const size_t entry_size = 2 * fx.fields.size() + 2;
      for (size_t at = 0; at + entry_size <= index.size() && index[at] != '\\'; at += entry_size) {
        if (strncmp(index.data() + at, key.c_str(), 2) != 0) continue;
        const int number = static_cast<unsigned char>(index[at + entry_size - 2]);
        std::string stored = fx.records[static_cast<size_t>(number - 1)][0];
        stored.resize(length, ' ');
        if (strncmp(stored.c_str(), key.c_str(), length) == 0) {
          std::string city = fx.records[static_cast<size_t>(number - 1)][1];
          city.resize(10, ' ');
          return city;
        }
      }
      return std::string();
    };
    for (const std::string& key : keys) {
      report.state.values[0].last = heading(key);
      EXPECT_EQ(found_city(), expected_city(report.state.values[0].last)) << key;
    }
    // (A key of one byte is looked up with its NUL as the second key
    // character, which no entry of these holds: the groups answer.)
    if (length > 1) {
      EXPECT_FALSE(report.state.related.grouped);
    }
    for (const std::string& key : {keys[1], std::string("AA"), keys.back(), keys[0], keys[1],
                                   std::string("\x7F"), std::string("zz"), keys[2]}) {
      report.state.values[0].last = heading(key);
      EXPECT_EQ(found_city(), expected_city(report.state.values[0].last)) << key;
    }
  }
}

// The related fields of most records are laid out in one piece; every
// other block is written field by field. Both must give the same text and
// line count: the block is written once into a collecting output (which
// takes the one-piece layout where it can) and once through to a file
// (which never does), for values with a '~' or a NUL, with and without /B,
// /~, the category translation and a margin.
TEST_F(RelatedLookupTest, BlockInOnePieceEqualsTheFieldByFieldText) {
  const std::string cities[] = {"Boston", "Salem~Old", std::string("Bos\0ton", 7)};
  for (const std::string& city : cities) {
    for (int mask = 0; mask < 16; ++mask) {
      const bool trailing_blanks = mask & 1, tilde_inversion = mask & 2, categories = mask & 4;
      const int margin = mask & 8 ? 3 : 0;
      SCOPED_TRACE(testing::PrintToString(city) + " switches " + std::to_string(mask));
      reopen(customers({{"100001", city, "3"}}));
      if (!categories) report.def.related.category_field = -1;
      report.def.settings.trailing_blanks = trailing_blanks;
      report.def.settings.tilde_inversion = tilde_inversion;
      report.def.settings.left_margin = margin;
      RelatedField custno;
      custno.field_index = 0;
      custno.separator = ',';
      report.def.related_fields[0].indent = 2;
      report.def.related_fields[0].separator = k_separator_newline;
      report.def.related_fields[1].indent = 1;
      report.def.related_fields.insert(report.def.related_fields.begin(), custno);
      report.def.related_field_count = 3;
      set_key("100001");

      Output collected;
      print_related_fields(report.def, report.state, collected);
      const int64_t collected_lines = report.state.page.lines_used;

      report.state.page.lines_used = 0;
      const std::string path = dir.file("through.txt");
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      {
        Output through(fd, /*write_through=*/true, /*utf8_terminal=*/false);
        print_related_fields(report.def, report.state, through);
        through.flush();
      }
      close(fd);
      EXPECT_EQ(collected.text(), read_file(path));
      EXPECT_EQ(collected_lines, report.state.page.lines_used);
    }
  }
}

TEST_F(RelatedLookupTest, CutIndexGivesThePlainScansResult) {
  FixtureEntry deleted;
  deleted.record_number = 3;
  deleted.deleted = true;
  FixtureDatabase fx = customers({{"100001", "First"}, {"100002", "Second"}, {"100003", "Third"},
                                  {"100003", "Fourth"}, {"100004", "Fifth"}},
                                 {live(1), deleted, live(2), live(4)});
  // An entry after the trailer, the only one of "100004", never counts.
  std::string after_trailer = index_bytes(fx);
  after_trailer += index_bytes(customers(fx.records, {live(5)})).substr(0, 8);
  const std::vector<std::string> keys = {"100001", "100002", "100003", "100004"};
  for (size_t length = 0; length <= after_trailer.size(); ++length) {
    const std::string bytes = after_trailer.substr(0, length);
    reopen(fx);
    write_file(dir.file("CUSTOMER.INX"), bytes);
    prepare();
    for (const std::string& key : keys) {
      set_key(key);
      EXPECT_EQ(found_city(), plain_scan_city(fx, bytes, key))
          << "index cut to " << length << " bytes, key " << key;
    }
  }
  // Uncut: the deleted entry of "100003" is passed over for the live one.
  set_key("100003");
  EXPECT_EQ(found_city(), "Fourth    ");
}

TEST_F(RelatedLookupTest, FatalErrorsNameTheRelatedDatabase) {
  FakeConsole console;
  FixtureEntry missing;
  missing.record_number = 9;
  missing.keys = "10" + blanks(4);
  open(customers({{"100001", "Boston"}}, {missing, live(1)}));
  set_key("100001");
  try {
    find();
    FAIL() << "no fatal error";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(console.text(), "CUSTOMER:Error reading relational database data file: Unknown error\n");
}

TEST_F(RelatedLookupTest, UnreadableRecordCountsOnlyBeforeAMatch) {
  // The second entry of the group points past the end of the data file.
  FixtureEntry missing;
  missing.record_number = 9;
  missing.keys = "10" + blanks(4);
  open(customers({{"100001", "Boston"}}, {live(1), missing}));
  set_key("100001");
  EXPECT_EQ(found_city(), "Boston    ");
  EXPECT_EQ(found_city(), "Boston    ");
  FakeConsole console;
  set_key("100002");
  EXPECT_THROW(find(), ExitRequest);
  EXPECT_EQ(console.text(), "CUSTOMER:Error reading relational database data file: Unknown error\n");
}

TEST_F(RelatedLookupTest, IndexErrorsComeAtTheLookup) {
  open(customers({{"100001", "Boston"}}));
  set_key("100001");
  struct Case {
    const char* label;
    int fd;
    std::string message;
  };
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  const Case cases[] = {
      {"not seekable", pipe_fds[0],
       "CUSTOMER:Error on seek of relational database index file, aborting: : Illegal seek\n"},
      {"not readable", directory,
       "CUSTOMER:Error reading relational database index file: Is a directory\n"},
  };
  const int index_fd = report.def.related.index_fd;
  for (const Case& c : cases) {
    FakeConsole console;
    report.def.related.index_fd = c.fd;
    prepare();  // reports nothing by itself
    EXPECT_EQ(console.text(), "") << c.label;
    try {
      find();
      ADD_FAILURE() << c.label << ": no fatal error";
    } catch (const ExitRequest& e) {
      EXPECT_EQ(e.status, 1) << c.label;
    }
    EXPECT_EQ(console.text(), c.message) << c.label;
  }
  report.def.related.index_fd = index_fd;
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  close(directory);
}

}  // namespace
