// The key table of the related lookup: the first entry noted for a text
// stays, groups keep their texts apart, and every key of a full group is
// found again.

#include "writer/key_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeyTableTest, FirstNotedEntryOfItsGroup) {
  KeyTable table(3, 10);
  EXPECT_EQ(table.find(0, 4, "abc"), KeyTable::k_none);  // nothing opened yet
  table.open_group(0, 4);
  table.open_group(4, 10);
  table.note(0, 4, 1, "abc");
  table.note(0, 4, 2, "abc");                // a later entry of the same key
  table.note(4, 10, 7, "abc");               // the same text in another group
  table.note(0, 4, 3, std::string("a\0\0", 3));
  EXPECT_EQ(table.find(0, 4, "abc"), 1u);
  EXPECT_EQ(table.find(4, 10, "abc"), 7u);
  EXPECT_EQ(table.find(0, 4, std::string("a\0\0", 3)), 3u);
  EXPECT_EQ(table.find(0, 4, "abd"), KeyTable::k_none);
  EXPECT_EQ(table.find(4, 10, "ab"), KeyTable::k_none);  // not of the table's length
}

// A group noted full (half its slots in use), so that probes run past the
// slots of other keys.
TEST(KeyTableTest, FullGroupFindsEveryKey) {
  const uint32_t count = 500;
  KeyTable table(4, count);
  table.open_group(0, count);
  auto text = [](uint32_t i) {
    return std::string{static_cast<char>(i & 0xFF), static_cast<char>(i >> 8), 'x', '\0'};
  };
  for (uint32_t i = 0; i < count; ++i) table.note(0, count, i, text(i));
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(table.find(0, count, text(i)), i) << i;
  EXPECT_EQ(table.find(0, count, text(count)), KeyTable::k_none);
}

}  // namespace
