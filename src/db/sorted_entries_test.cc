// The order of a sorted report: the comparison of two values and the stable
// ordering of entries by several fields.

#include "db/sorted_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(SortedEntriesTest, CompareFieldValues) {
  struct Case {
    const char* label;
    std::string a, b;
    bool case_sensitive;
    int expected;  // sign of the result
  };
  const Case cases[] = {
      {"equal", "Smith", "Smith", false, 0},
      {"case folded", "smith", "SMITH", false, 0},
      {"case kept", "smith", "SMITH", true, 1},
      {"bracket after letters when folded", "[", "z", false, 1},
      {"underscore after letters when folded", "_", "Z", false, 1},
      {"underscore before lower case when case kept", "_", "a", true, -1},
      {"bytes are unsigned", "\xE9", "z", false, 1},
      {"shorter prefix first", "AB", "ABC", false, -1},
      {"value ends at its first NUL", std::string("AB\0X", 4), std::string("AB\0Y", 4), false, 0},
      {"NUL before blank", std::string("AB\0", 3), "AB ", false, -1},
      {"trailing blank counts", "AB ", "AB", false, 1},
      {"digits before letters", "9", "A", false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compare_field_values(c.a, c.b, c.case_sensitive)), c.expected) << c.label;
    EXPECT_EQ(sign(compare_field_values(c.b, c.a, c.case_sensitive)), -c.expected) << c.label;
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
