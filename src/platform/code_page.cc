// Code page tables from iconv, and strict UTF-8 decoding.

#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// Builds the byte tables of one of eight DOS code pages through iconv, converts text with them in
// both directions, and decodes UTF-8 strictly. CodePage::open fills the tables before it hands out
// a page: iconv gives the character of each byte from 128 up, decode_utf8 checks that answer, and
// encode_utf8 makes the stored glyph. Later, append_utf8 copies glyphs by byte, while
// append_from_utf8 decodes a character and has byte_of search the list sorted by code point.
constexpr std::array<int, 8> k_numbers = {437, 850, 852, 860, 861, 863, 865, 866};

// The UTF-8 form of `cp` in `out` (at least 4 bytes); returns its length.
unsigned char encode_utf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  // Three bytes carry 4, 6 and 6 bits: U+2502 gives 0xE0|2, 0x80|0x14, 0x80|0x02, which is E2 94
  // 82.
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Closes an iconv descriptor on every path.
class IconvHandle {
 public:
  explicit IconvHandle(iconv_t cd) : cd_(cd) {}
  ~IconvHandle() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // iconv_open reports failure as (iconv_t)-1, not as a null pointer.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// The one character that iconv gives for `byte`, or nullopt.
std::optional<char32_t> convert_byte(iconv_t cd, unsigned char byte) {
  char in = static_cast<char>(byte);
  char out[16];
  char* in_ptr = &in;
  size_t in_left = 1;
  char* out_ptr = out;
  size_t out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial shift state
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
      in_left != 0) {
    return std::nullopt;
  }
  // iconv has moved out_ptr past what it wrote, so the difference is the length.
  std::string_view text(out, static_cast<size_t>(out_ptr - out));
  std::optional<Utf8Char> ch = decode_utf8(text);
  // Text left over after the first character means that the byte gave more than one; empty output
  // fails in decode_utf8.
  if (!ch || ch->length != text.size()) return std::nullopt;
  return ch->code_point;
}

}  // namespace

std::span<const int> code_page_numbers() { return k_numbers; }

// Comparing with the printed digits, instead of parsing a number, rejects signs, blanks and
// leading zeros without separate checks.
std::optional<int> parse_code_page(std::string_view typed) {
  for (int number : k_numbers) {
    char digits[8];
    int n = std::snprintf(digits, sizeof digits, "%d", number);
    if (typed == std::string_view(digits, static_cast<size_t>(n))) return number;
  }
  return std::nullopt;
}

std::optional<NamedCodePage> named_code_page(const std::optional<std::string>& option) {
  // An option that is present wins even when its text is empty. The text is not checked here
  // against the list.
  if (option) return NamedCodePage{*option, "--codepage"};
  const char* variable = getenv("RONDAX_CODEPAGE");
  if (variable != nullptr && *variable != '\0') return NamedCodePage{variable, "RONDAX_CODEPAGE"};
  return std::nullopt;
}

std::optional<Utf8Char> decode_utf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Plain char may be signed; without the cast 0xC3 could be negative and fail the range tests
  // below.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return Utf8Char{lead, 1};
  size_t length;
  char32_t cp;
  // The smallest code point that needs this many bytes; a smaller result is an overlong form.
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte, an overlong lead, or above U+10FFFF
  }
  if (text.size() < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 AB starts as 3, then (3 << 6) | 0x2B = 0xEB.
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 9F BF comes to 0x7FF, below 0x800, and F4 90 80
  // 80 to 0x110000.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Utf8Char{cp, length};
}

std::optional<CodePage> CodePage::open(int number) {
  if (std::find(k_numbers.begin(), k_numbers.end(), number) == k_numbers.end()) {
    errno = EINVAL;
    return std::nullopt;
  }
  char name[16];
  std::snprintf(name, sizeof name, "CP%d", number);
  IconvHandle cd(iconv_open("UTF-8", name));
  if (!cd.ok()) return std::nullopt;

  CodePage page;
  page.number_ = number;
  for (int b = 0; b < 256; ++b) {
    char32_t cp = static_cast<char32_t>(b);
    // The lower half is not asked of iconv, so control codes and ASCII stay themselves.
    if (b >= 128) {
      std::optional<char32_t> converted = convert_byte(cd.get(), static_cast<unsigned char>(b));
      if (!converted) {
        errno = EILSEQ;
        return std::nullopt;
      }
      cp = *converted;
      // Filled in byte order, which the stable sort below relies on to keep the lower of two equal
      // entries first.
      page.reverse_[b - 128] = Reverse{cp, static_cast<unsigned char>(b)};
    }
    page.code_points_[b] = cp;
    page.glyphs_[b].length = encode_utf8(cp, page.glyphs_[b].text);
  }
  // Stable, so that of two bytes with one glyph the lower comes first.
  std::stable_sort(std::begin(page.reverse_), std::end(page.reverse_),
                   [](const Reverse& a, const Reverse& b) { return a.code_point < b.code_point; });
  return page;
}

void CodePage::append_utf8(std::string& out, std::string_view text) const {
  for (char ch : text) {
    const Glyph& glyph = glyphs_[static_cast<unsigned char>(ch)];
    if (glyph.length == 1) {
      out += glyph.text[0];
    } else {
      out.append(glyph.text, glyph.length);
    }
  }
}

std::optional<unsigned char> CodePage::byte_of(char32_t code_point) const {
  if (code_point < 128) return static_cast<unsigned char>(code_point);
  const Reverse* end = std::end(reverse_);
  const Reverse* it = std::lower_bound(
      std::begin(reverse_), end, code_point,
      [](const Reverse& r, char32_t cp) { return r.code_point < cp; });
  // lower_bound stops at the first entry not below the code point, so a missing character lands on
  // a neighbour or the end; the end must be ruled out before the entry is read.
  if (it == end || it->code_point != code_point) return std::nullopt;
  return it->byte;
}

std::optional<unsigned char> CodePage::byte_of_utf8(std::string_view utf8_char) const {
  std::optional<Utf8Char> ch = decode_utf8(utf8_char);
  if (!ch || ch->length != utf8_char.size()) return std::nullopt;
  return byte_of(ch->code_point);
}

std::optional<CodePage::Failure> CodePage::append_from_utf8(std::string& out,
                                                            std::string_view text) const {
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++pos;
      continue;
    }
    std::optional<Utf8Char> ch = decode_utf8(text.substr(pos));
    if (!ch) return Failure{Failure::Kind::invalid_utf8, pos, 1, 0};
    std::optional<unsigned char> byte = byte_of(ch->code_point);
    // Nothing is appended for this character before both checks pass, so `out` ends with the
    // character before the failure.
    if (!byte) return Failure{Failure::Kind::not_in_code_page, pos, ch->length, ch->code_point};
    out += static_cast<char>(*byte);
    pos += ch->length;
  }
  return std::nullopt;
}
