// Decoding a file's bytes into the text the readers take: the byte-order
// mark, Control-Z, UTF-8 to the code page, and --raw.

#include "input.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace mkpcfile {
namespace {

// Runs decode_text over tables of byte strings, with a code page or with none for --raw. The first
// test expects exact converted text; the second expects a message with the right line and
// character, and an empty result.
TEST(Input, DecodesUtf8IntoTheCodePage) {
  std::optional<CodePage> cp437 = CodePage::open(437), cp866 = CodePage::open(866);
  ASSERT_TRUE(cp437 && cp866);
  struct Case {
    const char* label;
    const CodePage* page;  // null: --raw
    std::string bytes;
    std::string text;
  };
  // In "Control-Z ends" the byte 0xFF is not valid UTF-8, yet decoding succeeds because it lies
  // after the end mark. "\x1A" and "a" are separate literals since a is a hex digit.
  const Case cases[] = {
      {"ASCII", &*cp437, "a,b\r\nc\n", "a,b\r\nc\n"},
      {"letters", &*cp437, "Bront\xC3\xAB \xE2\x94\x82", "Bront\x89 \xB3"},
      {"Cyrillic in 866", &*cp866, "\xD0\x90\xD0\xB1", "\x80\xA1"},
      {"byte-order mark", &*cp437, "\xEF\xBB\xBFN\n", "N\n"},
      {"Control-Z ends", &*cp437, "a\nb\x1A\xFF junk", "a\nb"},
      {"Control-Z first", &*cp437, "\x1A" "a", ""},
      {"raw keeps the bytes", nullptr, "Bront\x89\xFF\r\n", "Bront\x89\xFF\r\n"},
      {"raw skips the mark", nullptr, "\xEF\xBB\xBF\x89", "\x89"},
      {"raw ends at Control-Z", nullptr, "\x89\x1A\x89", "\x89"},
  };
  for (const Case& c : cases) {
    // Starts non-empty to show that decode_text replaces the old contents instead of appending to
    // them.
    std::string text = "old";
    std::optional<InputError> error = decode_text(c.bytes, "f.csv", c.page, text);
    ASSERT_FALSE(error) << c.label << ": " << describe(*error);
    EXPECT_EQ(text, c.text) << c.label;
  }
}

TEST(Input, WrongBytesNameTheLineAndTheCharacter) {
  std::optional<CodePage> cp437 = CodePage::open(437), cp850 = CodePage::open(850);
  ASSERT_TRUE(cp437 && cp850);
  struct Case {
    const CodePage* page;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {&*cp437, "N\nok\nthe \xE2\x82\xAC sign\n",
       "f.csv:3: the character \xE2\x82\xAC (U+20AC) is not in code page 437"},
      // A byte-order mark after the start is U+FEFF, a character like others.
      {&*cp437, "N\xEF\xBB\xBF", "f.csv:1: the character \xEF\xBB\xBF (U+FEFF) is not in code page 437"},
      {&*cp850, "\xEF\xBB\xBF\xD0\x96\n", "f.csv:1: the character \xD0\x96 (U+0416) is not in code page 850"},
      {&*cp437, "N\r\nBront\x89\r\n",
       "f.csv:2: the byte 0x89 is not UTF-8 text (--raw reads the bytes as they are)"},
      {&*cp437, "a\n\n\nx\xC3", "f.csv:4: the byte 0xC3 is not UTF-8 text (--raw reads the bytes as they are)"},
      {&*cp437, "\xED\xA0\x80", "f.csv:1: the byte 0xED is not UTF-8 text (--raw reads the bytes as they are)"},
  };
  for (const Case& c : cases) {
    std::string text;
    std::optional<InputError> error = decode_text(c.bytes, "f.csv", c.page, text);
    ASSERT_TRUE(error) << c.message;
    EXPECT_EQ(describe(*error), c.message);
    // The text before the bad character, such as "N\nok\nthe ", must not be left behind.
    EXPECT_EQ(text, "");
  }
}

}  // namespace
}  // namespace mkpcfile
