// The code page list, the tables from iconv and UTF-8 decoding.

#include "platform/code_page.h"

#include <errno.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

// Checks the list of code page numbers, the tables that CodePage::open builds, the conversions
// both ways and the strict UTF-8 decoder. The pages come from the real iconv, so the results
// depend on the C library the tests run with. Round trips show that the tables agree with each
// other, and glyphs written out by hand show that they hold the right characters. The tests share
// no state; each opens the pages it needs.
TEST(CodePage, NumbersAsTyped) {
  EXPECT_EQ(std::vector<int>(code_page_numbers().begin(), code_page_numbers().end()),
            (std::vector<int>{437, 850, 852, 860, 861, 863, 865, 866}));
  struct Case {
    const char* typed;
    std::optional<int> number;
  };
  // After the eight valid numbers come near misses: a leading zero, blanks, a sign, a digit too
  // many or too few, a prefix, and well-formed numbers that are not in the list.
  const Case cases[] = {
      {"437", 437}, {"850", 850}, {"852", 852}, {"860", 860}, {"861", 861},
      {"863", 863}, {"865", 865}, {"866", 866}, {"0437", {}}, {" 437", {}},
      {"437 ", {}}, {"+437", {}}, {"4370", {}}, {"43", {}},   {"", {}},
      {"CP437", {}}, {"1252", {}}, {"862", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_code_page(c.typed), c.number) << c.typed;
}

TEST(CodePage, OnlyTheListedNumbersOpen) {
  // -437 shows that the sign counts: open compares the whole number with the list.
  for (int number : {0, 1252, 862, -437}) {
    // Cleared each time, so that EINVAL left by the previous number cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(CodePage::open(number)) << number;
    EXPECT_EQ(errno, EINVAL) << number;
  }
}

// Every byte of every code page: ASCII is itself, each high byte one character
// that leads back to the byte, and no two bytes share a glyph.
TEST(CodePage, EveryByteRoundTrips) {
  for (int number : code_page_numbers()) {
    std::optional<CodePage> page = CodePage::open(number);
    // A page that does not open ends the whole test here, since the lines below use its contents.
    ASSERT_TRUE(page) << number;
    EXPECT_EQ(page->number(), number);
    for (int b = 0; b < 256; ++b) {
      unsigned char byte = static_cast<unsigned char>(b);
      std::string_view glyph = page->utf8(byte);
      if (b < 128) {
        EXPECT_EQ(glyph, std::string(1, static_cast<char>(b))) << number << " " << b;
      } else {
        // A high byte must not show an ASCII character: byte_of answers code points below 128 with
        // the same number and would never lead back to this byte.
        EXPECT_GE(page->code_point(byte), 0x80u) << number << " " << b;
      }
      std::optional<Utf8Char> ch = decode_utf8(glyph);
      ASSERT_TRUE(ch) << number << " " << b;
      // The decoder has to use up the whole glyph, so it is exactly one character.
      EXPECT_EQ(ch->length, glyph.size());
      EXPECT_EQ(ch->code_point, page->code_point(byte));
      // This also finds shared glyphs: byte_of gives the lower of two such bytes, so the check of
      // the higher one fails.
      EXPECT_EQ(page->byte_of(page->code_point(byte)), byte) << number << " " << b;
      EXPECT_EQ(page->byte_of_utf8(glyph), byte) << number << " " << b;
    }
  }
}

// The round trip would also pass with wrong but distinct characters, so at least one high byte of
// each code page is compared with its expected UTF-8 bytes.
TEST(CodePage, KnownGlyphs) {
  struct Case {
    int number;
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {437, 0xB3, "\xE2\x94\x82"},  // box drawing vertical
      {437, 0x89, "\xC3\xAB"},      // e diaeresis
      {437, 0xE6, "\xC2\xB5"},      // micro
      {437, 0xFF, "\xC2\xA0"},      // no-break space
      {850, 0x9B, "\xC3\xB8"},      // o slash
      {850, 0xD5, "\xC4\xB1"},      // dotless i
      {852, 0xA5, "\xC4\x85"},      // a ogonek
      {860, 0x84, "\xC3\xA3"},      // a tilde
      {861, 0x8C, "\xC3\xB0"},      // eth
      {863, 0x84, "\xC3\x82"},      // A circumflex
      {865, 0x9B, "\xC3\xB8"},      // o slash
      {866, 0x80, "\xD0\x90"},      // Cyrillic A
  };
  for (const Case& c : cases) {
    std::optional<CodePage> page = CodePage::open(c.number);
    ASSERT_TRUE(page) << c.number;
    // The cast prints the byte as a number; an unsigned char would be printed as a character.
    EXPECT_EQ(page->utf8(c.byte), c.utf8) << c.number << " " << int(c.byte);
  }
}

// The glyph table that the terminal used before the tables came from iconv;
// output on a UTF-8 terminal must stay the same.
TEST(CodePage, Cp437AsTheTerminalShowedIt) {
  // The index is the byte less 128: byte 0x89 is entry 9, U+00EB. Sixteen bits are enough, as each
  // value is below 0x10000.
  static const char16_t k_high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
      0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
      0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
      0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
      0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
      0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
      0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
      0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
      0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
      0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
      0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
      0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
  };
  std::optional<CodePage> page = CodePage::open(437);
  ASSERT_TRUE(page);
  for (int b = 128; b < 256; ++b) {
    EXPECT_EQ(page->code_point(static_cast<unsigned char>(b)), k_high[b - 128]) << b;
  }
  std::string all;
  // All 256 bytes in order, NUL included; std::string keeps its length, so the zero at the front
  // does not end it.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string via_page, via_terminal;
  page->append_utf8(via_page, all);
  append_cp437_as_utf8(via_terminal, all);
  // Compares the two converters over the lower half too, which k_high does not cover.
  EXPECT_EQ(via_terminal, via_page);
}

TEST(CodePage, AppendUtf8) {
  std::optional<CodePage> page = CodePage::open(437);
  ASSERT_TRUE(page);
  // Text already present shows that append_utf8 adds to the string and does not replace it.
  std::string out = "<";
  // The length is given because the text holds a NUL, where a plain literal would end. The 10
  // bytes become 13, as 0x89 grows to two and 0xB3 to three; with the "<" that makes 14.
  page->append_utf8(out, std::string_view("Bront\x89\0\x0C\n\xB3", 10));
  EXPECT_EQ(out, std::string("<Bront\xC3\xAB\0\x0C\n\xE2\x94\x82", 14));
}

TEST(Utf8, Decode) {
  struct Case {
    std::string text;
    char32_t code_point;  // 0 with length 0: not valid
    size_t length;
  };
  // The valid cases include a character with more text after it, of which only the first two bytes
  // are taken, and the highest code point, U+10FFFF. F4 90 80 80 is the value just above it.
  const Case cases[] = {
      {"A", 'A', 1},
      {"\xC3\xAB" "x", 0xEB, 2},
      {"\xE2\x94\x82", 0x2502, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xEF\xBB\xBF", 0xFEFF, 3},
      {"", 0, 0},
      {"\x80", 0, 0},                  // a continuation byte alone
      {"\xC0\x80", 0, 0},              // overlong NUL
      {"\xC1\xBF", 0, 0},              // overlong
      {"\xE0\x9F\xBF", 0, 0},          // overlong three bytes
      {"\xF0\x8F\xBF\xBF", 0, 0},      // overlong four bytes
      {"\xED\xA0\x80", 0, 0},          // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},      // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xE2\x94", 0, 0},              // cut short
      {"\xE2\x28\xA1", 0, 0},          // not a continuation
      {"\x89", 0, 0},                  // a code page 437 byte
  };
  for (const Case& c : cases) {
    std::optional<Utf8Char> ch = decode_utf8(c.text);
    // A decoded character takes at least one byte, so length 0 is free to mark the invalid cases.
    if (c.length == 0) {
      EXPECT_FALSE(ch) << testing::PrintToString(c.text);
    } else {
      ASSERT_TRUE(ch) << testing::PrintToString(c.text);
      EXPECT_EQ(ch->code_point, c.code_point) << testing::PrintToString(c.text);
      EXPECT_EQ(ch->length, c.length) << testing::PrintToString(c.text);
    }
  }
}

TEST(CodePage, FromUtf8) {
  using Kind = CodePage::Failure::Kind;
  struct Case {
    int number;
    std::string text;
    std::string out;  // what is appended, up to a failure
    // Empty when the whole text converts; the three fields after it are then not compared.
    std::optional<Kind> kind;
    size_t offset, length;
    char32_t code_point;
  };
  // In the euro case "a" is appended, then the three bytes at offset 1 decode to U+20AC, which 437
  // lacks, so "b" is not reached. Its literal is split because b is a hex digit and would join the
  // \xAC escape. In "ok\xC3" the lead byte wants a second byte that is not there, which gives
  // offset 2 and length 1.
  const Case cases[] = {
      {437, "Bront\xC3\xAB, \xE2\x94\x82", "Bront\x89, \xB3", {}, 0, 0, 0},
      {437, std::string("a\0b", 3), std::string("a\0b", 3), {}, 0, 0, 0},
      {866, "\xD0\x90\xD0\xB1", "\x80\xA1", {}, 0, 0, 0},
      {437, "a\xE2\x82\xAC" "b", "a", Kind::not_in_code_page, 1, 3, 0x20AC},  // euro sign
      {850, "x\xD0\x90", "x", Kind::not_in_code_page, 1, 2, 0x410},
      {437, "ab\xFF", "ab", Kind::invalid_utf8, 2, 1, 0},
      {437, "\x89", "", Kind::invalid_utf8, 0, 1, 0},
      {437, "ok\xC3", "ok", Kind::invalid_utf8, 2, 1, 0},
      {437, "\xED\xA0\x80", "", Kind::invalid_utf8, 0, 1, 0},
  };
  for (const Case& c : cases) {
    std::optional<CodePage> page = CodePage::open(c.number);
    ASSERT_TRUE(page);
    std::string out;
    std::optional<CodePage::Failure> failure = page->append_from_utf8(out, c.text);
    std::string label = std::to_string(c.number) + " " + testing::PrintToString(c.text);
    EXPECT_EQ(out, c.out) << label;
    // Must hold before the kinds are compared, because *c.kind may be read only when a failure is
    // expected.
    ASSERT_EQ(failure.has_value(), c.kind.has_value()) << label;
    if (!failure) continue;
    EXPECT_EQ(failure->kind, *c.kind) << label;
    EXPECT_EQ(failure->offset, c.offset) << label;
    EXPECT_EQ(failure->length, c.length) << label;
    EXPECT_EQ(failure->code_point, c.code_point) << label;
  }
  std::optional<CodePage> page = CodePage::open(437);
  EXPECT_EQ(page->byte_of_utf8("\xC3\xA9"), 0x82);
  EXPECT_EQ(page->byte_of_utf8("A"), 'A');
  EXPECT_FALSE(page->byte_of_utf8("\xC3\xA9x"));  // more than one character
  EXPECT_FALSE(page->byte_of_utf8(""));
  // The search for U+20AC stops at the next higher entry, U+2219, which must not be taken for a
  // match.
  EXPECT_FALSE(page->byte_of(0x20AC));
}

}  // namespace
