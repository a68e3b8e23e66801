// The order of a sorted report: the comparison of two values and the stable
// ordering of entries by several fields.

#include "db/sorted_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two values of one field, NUL-filled to its length as the scan copies them,
// added in both orders: which one the order puts first. Equal values keep
// their index order.
TEST(SortedEntriesTest, OrderOfTwoValues) {
  struct Case {
    const char* label;
    std::string a, b;
    bool case_sensitive;
    int order;  // -1: a first, 1: b first, 0: equal
  };
  const Case cases[] = {
      {"equal", "Smith", "Smith", false, 0},
      {"equal when folded", "smith", "SMITH", false, 0},
      {"upper case first when case kept", "smith", "SMITH", true, 1},
      {"bracket after letters when folded", "[", "z", false, 1},
      {"underscore after letters when folded", "_", "Z", false, 1},
      {"underscore before lower case when case kept", "_", "a", true, -1},
      {"bytes are unsigned", "\xE9", "z", false, 1},
      {"shorter prefix first", "ABC", "AB", false, 1},
      {"end of value before blank", "AB ", "AB", false, 1},
      {"digits before letters", "A", "9", false, 1},
      {"decided after eight bytes", "12345678b", "12345678a", false, 1},
      {"folded after eight bytes", "12345678a", "12345678A", false, 0},
  };
  for (const Case& c : cases) {
    for (bool a_added_first : {true, false}) {
      SortedEntries entries(10);
      for (const std::string* value : a_added_first ? std::vector{&c.a, &c.b}
                                                     : std::vector{&c.b, &c.a}) {
        std::string bytes = *value;
        bytes.resize(10, '\0');
        bytes.copy(entries.add(value == &c.a), 10);  // matched marks a
      }
      entries.sort(c.case_sensitive);
      const bool a_first = c.order == 0 ? a_added_first : c.order < 0;
      EXPECT_EQ(entries.matched(0), a_first)
          << c.label << (a_added_first ? "" : ", b added first");
    }
  }
}

// Rows of two fields of 3 and 9 bytes (the second longer than the 8 bytes
// that most comparisons look at), NUL-filled as the scan copies them.
std::string row(std::string a, std::string b) {
  a.resize(3, '\0');
  b.resize(9, '\0');
  return a + b;
}

std::vector<std::string> sorted(const std::vector<std::string>& rows, bool case_sensitive,
                                std::vector<bool>* matched = nullptr) {
  SortedEntries entries(12);
  for (size_t i = 0; i < rows.size(); ++i) {
    char* bytes = entries.add(i % 2 == 0);
    rows[i].copy(bytes, 12);
  }
  entries.sort(case_sensitive);
  std::vector<std::string> out;
  for (size_t i = 0; i < entries.size(); ++i) {
    out.emplace_back(entries.row(i), 12);
    if (matched) matched->push_back(entries.matched(i));
  }
  return out;
}

TEST(SortedEntriesTest, OrdersByFieldsInTurnAndKeepsIndexOrderOfEqualEntries) {
  const std::vector<std::string> rows = {
      row("B", "tail-zzz2"),  // 0
      row("a", "tail-zzz1"),  // 1
      row("A", "tail-zzz1"),  // 2: equal to 1 when folded
      row("B", "tail-zzz1"),  // 3
      row("AB", ""),           // 4: after A, before B
      row("b", "tail-zzz2"),  // 5: equal to 0 when folded
  };
  std::vector<bool> matched;
  EXPECT_EQ(sorted(rows, false, &matched),
            (std::vector<std::string>{rows[1], rows[2], rows[4], rows[3], rows[0], rows[5]}));
  // Each entry keeps its own record-test result.
  EXPECT_EQ(matched, (std::vector<bool>{false, true, true, false, true, false}));
  EXPECT_EQ(sorted(rows, true),
            (std::vector<std::string>{rows[2], rows[4], rows[3], rows[0], rows[1], rows[5]}));
}

TEST(SortedEntriesTest, ManyEqualPrefixesStayInIndexOrder) {
  std::vector<std::string> rows;
  for (int i = 0; i < 300; ++i) rows.push_back(row("K", std::string("tail-zzz") + char('a' + i % 3)));
  const std::vector<std::string> out = sorted(rows, false);
  ASSERT_EQ(out.size(), rows.size());
  for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i - 1], out[i]) << i;
  // The entries of one value come in index order: mark them to see it.
  SortedEntries entries(1);
  for (int i = 0; i < 200; ++i) *entries.add(false) = static_cast<char>(i % 2);
  entries.sort(false);
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries.row(i)[0] == entries.row(i - 1)[0]) {
      EXPECT_LT(entries.row(i - 1), entries.row(i)) << i;  // rows lie in index order
    }
  }
}

TEST(SortedEntriesTest, NoBytesKeepsIndexOrder) {
  SortedEntries entries(0);
  for (int i = 0; i < 5; ++i) entries.add(i == 3);
  entries.sort(false);
  ASSERT_EQ(entries.size(), 5u);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries.matched(i), i == 3);
}

}  // namespace
