#pragma once

// The DOS code page of the databases' text, and its glyphs as Unicode.
//
// A code page maps each byte to one character: bytes 0-127 are always
// themselves (ASCII), bytes 128-255 are what the C library's iconv gives for
// "CPnnn". The tables are built once when the code page is opened; after that
// no call reaches iconv, allocates (except to grow a caller's string) or fails.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The code pages that may be named, in ascending order.
std::span<const int> code_page_numbers();

// The code page that `typed` names: exactly one of the numbers' digit strings
// ("850"; not "0850", " 850" or "850 "). nullopt for anything else.
std::optional<int> parse_code_page(std::string_view typed);

// The code page that a run names, as typed, and where: the last --codepage=N
// (`option`), else the environment variable RONDAX_CODEPAGE when it is set
// and not empty. nullopt when neither names one: the databases are then in
// code page 437.
struct NamedCodePage {
  std::string typed;
  const char* source;  // "--codepage" or "RONDAX_CODEPAGE"
};
std::optional<NamedCodePage> named_code_page(const std::optional<std::string>& option);

// One character decoded from UTF-8.
struct Utf8Char {
  char32_t code_point = 0;
  size_t length = 0;  // bytes taken from the text, 1-4
};

// Decodes the UTF-8 character at the start of `text` (strictly: no overlong
// forms, surrogates or values above U+10FFFF). nullopt when `text` is empty or
// does not begin with a whole, valid sequence.
std::optional<Utf8Char> decode_utf8(std::string_view text);

class CodePage {
 public:
  // Opens code page `number` (one of code_page_numbers()) through iconv.
  // nullopt with errno set when the number is not one of them (EINVAL) or
  // iconv cannot open it or map each of its bytes to one character.
  static std::optional<CodePage> open(int number);

  int number() const { return number_; }

  // The UTF-8 text of byte `byte`'s glyph (the byte itself below 128).
  std::string_view utf8(unsigned char byte) const {
    return std::string_view(glyphs_[byte].text, glyphs_[byte].length);
  }

  // The Unicode character of byte `byte`.
  char32_t code_point(unsigned char byte) const { return code_points_[byte]; }

  // Appends `text` to `out`, each byte as its glyph's UTF-8 text.
  void append_utf8(std::string& out, std::string_view text) const;

  // The byte whose glyph is `code_point`; nullopt when the code page has none.
  // When two bytes show the same character, the lower one.
  std::optional<unsigned char> byte_of(char32_t code_point) const;

  // The byte of the one UTF-8 character that `utf8_char` holds; nullopt when
  // it is not exactly one valid character or the code page lacks it.
  std::optional<unsigned char> byte_of_utf8(std::string_view utf8_char) const;

  // Where a conversion from UTF-8 stopped.
  struct Failure {
    enum class Kind { invalid_utf8, not_in_code_page };
    Kind kind;
    size_t offset;          // of the offending bytes in the text
    size_t length;          // how many bytes: the whole character, or 1 when invalid
    char32_t code_point;    // the character (not_in_code_page only)
  };

  // Appends the code page bytes of UTF-8 `text` to `out`. On failure returns
  // where and why; `out` then holds the bytes of the characters before it.
  std::optional<Failure> append_from_utf8(std::string& out, std::string_view text) const;

 private:
  CodePage() = default;

  struct Glyph {
    char text[4];
    unsigned char length;
  };
  struct Reverse {
    char32_t code_point;
    unsigned char byte;
  };

  int number_ = 0;
  Glyph glyphs_[256] = {};
  char32_t code_points_[256] = {};
  Reverse reverse_[128] = {};  // bytes 128-255 ordered by code point
};
