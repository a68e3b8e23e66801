// Tests of the value rules: trailing blanks, tilde inversion and the
// CATEGORY# code reading.

#include "writer/values.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/output.h"

namespace {

struct FormatCase {
  const char* label;
  std::string value;
  bool tilde_inversion;
  bool trailing_blanks;
  std::string expected;
};

TEST(ValuesTest, FormatTable) {
  const FormatCase cases[] = {
      {"empty", "", true, true, ""},
      {"empty /B", "", true, false, ""},
      {"all blanks", "   ", true, true, "   "},
      {"all blanks /B", "   ", true, false, ""},
      {"plain", "abc  ", true, true, "abc  "},
      {"plain /B", "abc  ", true, false, "abc"},
      {"inverted", "Smith~John    ", true, true, "John Smith    "},
      {"inverted /B", "Smith~John    ", true, false, "John Smith"},
      {"/~ keeps tilde", "Smith~John    ", false, true, "Smith~John    "},
      {"/~ /B", "Smith~John    ", false, false, "Smith~John"},
      {"leading tilde", "~abc", true, true, "abc "},
      {"trailing tilde", "abc~", true, true, " abc"},
      // A tilde among the trailing blanks is inside the trimmed text.
      {"tilde then blanks", "abc~  ", true, true, " abc  "},
      {"two tildes", "a~b~c", true, true, "b~c a"},
      {"lone tilde", "~", true, true, " "},
      {"inner blanks kept", "a b  ", true, false, "a b"},
      {"tab is not a blank", "a\t ", true, false, "a\t"},
  };
  for (const auto& c : cases) {
    Output out;
    print_value(out, c.value, c.tilde_inversion, c.trailing_blanks);
    EXPECT_EQ(out.text(), c.expected) << c.label << " (print_value)";

    std::string appended = "x";
    append_formatted_value(appended, c.value, c.tilde_inversion, c.trailing_blanks);
    EXPECT_EQ(appended, "x" + c.expected) << c.label << " (append)";
  }
}

TEST(ValuesTest, CallersValueUnchanged) {
  for (bool tilde : {false, true}) {
    for (bool blanks : {false, true}) {
      const std::string original = "Smith~John~X   ";
      std::string value = original;
      std::string buffer;
      append_formatted_value(buffer, value, tilde, blanks);
      Output out;
      print_value(out, value, tilde, blanks);
      EXPECT_EQ(value, original);
    }
  }
}

TEST(ValuesTest, TrimmedLength) {
  EXPECT_EQ(trimmed_length(""), 0);
  EXPECT_EQ(trimmed_length("    "), 0);
  EXPECT_EQ(trimmed_length(" a b  "), 4);
  EXPECT_EQ(trimmed_length("ab\t"), 3);
  std::string title = "Sales report   ";
  EXPECT_EQ(trim_trailing_blanks(title), 12);
  EXPECT_EQ(title, "Sales report");
}

TEST(ValuesTest, CategoryCodes) {
  CategoryTable table;
  table.descriptions[0] = "None";
  table.descriptions[7] = "Seven";
  table.descriptions[29] = "Last";
  struct Case {
    const char* value;
    const char* expected;  // null: not translated
  } cases[] = {
      {"7", "Seven"},    {"07", "Seven"},   {"   7", "Seven"},  {"\t\n7", "Seven"},
      {"7A", "Seven"},   {"+7", "Seven"},   {"7 ", "Seven"},    {"65543", "Seven"},
      {"   ", "None"},   {"", "None"},      {"X", "None"},      {"29", "Last"},
      {"-1", nullptr},   {"30", nullptr},   {"99", nullptr},    {"3", nullptr},
      {"- 7", "None"},   {"-65529", "Seven"},  // -65529 + 65536 = 7
      {"32768", nullptr},  // reads as -32768
      {"99999999999999999999", nullptr},
  };
  for (const auto& c : cases) {
    const std::string* found = lookup_category(table, c.value);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr) << c.value;
    } else {
      ASSERT_NE(found, nullptr) << c.value;
      EXPECT_EQ(*found, c.expected) << c.value;
    }
  }
}


// plain_bytes decides which values skip the general rules, so a NUL or a
// '~' must be seen wherever it stands: in the byte loop of short values, in
// either four-byte half, in any word and in the last, overlapping one. Any
// other byte, those with the high bit set included, is plain.
TEST(ValuesTest, PlainBytesSeesEveryNulAndTilde) {
  for (size_t length = 0; length <= 27; ++length) {
    for (int fill = 1; fill < 256; ++fill) {
      if (fill == '~') continue;
      const std::string plain(length, static_cast<char>(fill));
      ASSERT_TRUE(plain_bytes(plain.data(), plain.size())) << length << " bytes of " << fill;
    }
    for (size_t at = 0; at < length; ++at) {
      for (const char odd : {'\0', '~'}) {
        std::string value(length, 'x');
        value[at] = odd;
        EXPECT_FALSE(plain_bytes(value.data(), value.size()))
            << (odd == '~' ? "'~'" : "NUL") << " at " << at << " of " << length;
      }
    }
  }
}

// copy_plain copies exactly its bytes, by bytes, halves, words or sixteen at
// a time with overlapping last pieces, and says whether they were plain:
// every length through three sixteens, every position of a NUL or a '~'.
TEST(ValuesTest, CopyPlainCopiesExactlyAndSeesEveryNulAndTilde) {
  for (size_t length = 0; length <= 48; ++length) {
    std::string from(length, ' ');
    // High bytes are plain.
    for (size_t i = 0; i < length; ++i) from[i] = static_cast<char>(0x80 + i);
    for (size_t at = 0; at <= length; ++at) {
      for (const char odd : {'\0', '~'}) {
        std::string value = from;
        if (at < length) value[at] = odd;
        std::string to(length + 2, '#');
        const bool plain = copy_plain(to.data() + 1, value.data(), length);
        EXPECT_EQ(plain, at == length) << length << " bytes, odd byte at " << at;
        EXPECT_EQ(to, "#" + value + "#") << length << " bytes";
      }
    }
  }
}
}  // namespace
