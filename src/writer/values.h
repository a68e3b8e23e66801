#pragma once

// The value rules that every field value passes on its way to the report:
// trailing blanks, tilde inversion (last~first printed as first last) and
// the CATEGORY# translation of a code to its description.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "db/database.h"
#include "platform/output.h"

// The text of a value buffer: up to its first NUL.
inline std::string_view value_text(const std::string& buffer) {
  size_t n = buffer.find('\0');
  return std::string_view(buffer).substr(0, n == std::string::npos ? buffer.size() : n);
}

// Whether `n` bytes hold neither a NUL nor a '~'. A value buffer that does
// is its own text, and no tilde inversion changes it: with the trailing
// blanks kept it is written as stored. Eight bytes at a time, the last eight
// overlapping the words before them (a word has a zero byte exactly when
// (x - 0x01...) & ~x & 0x80... is not zero).
inline bool plain_bytes(const char* bytes, size_t n) {
  if (n < 8) {
    if (n < 4) {
      for (size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\0' || bytes[i] == '~') return false;
      }
      return true;
    }
    // Two words of four, overlapping.
    constexpr uint32_t k_ones = 0x01010101;
    constexpr uint32_t k_tildes = k_ones * '~';
    uint32_t x, y;
    memcpy(&x, bytes, 4);
    memcpy(&y, bytes + n - 4, 4);
    const uint32_t tx = x ^ k_tildes;
    const uint32_t ty = y ^ k_tildes;
    const uint32_t found = ((x - k_ones) & ~x) | ((y - k_ones) & ~y) | ((tx - k_ones) & ~tx) |
                           ((ty - k_ones) & ~ty);
    return (found & 0x80808080) == 0;
  }
  constexpr uint64_t k_ones = 0x0101010101010101;
  constexpr uint64_t k_highs = 0x8080808080808080;
  constexpr uint64_t k_tildes = k_ones * '~';
  const auto nul_or_tilde = [](const char* p) {
    uint64_t x;
    memcpy(&x, p, 8);
    const uint64_t y = x ^ k_tildes;
    return ((x - k_ones) & ~x) | ((y - k_ones) & ~y);
  };
  uint64_t found = nul_or_tilde(bytes + n - 8);
  for (size_t i = 0; i + 8 < n; i += 8) found |= nul_or_tilde(bytes + i);
  return (found & k_highs) == 0;
}

// Copies the `n` bytes of `from` to `to` and says whether they held neither
// a NUL nor a '~'. Eight bytes at a time, the last eight overlapping the
// words before them (see plain_bytes).
inline bool copy_plain(char* to, const char* from, size_t n) {
#if defined(__SSE2__)
  // Sixteen bytes at a time where the processor has the registers for it.
  if (n >= 16) {
    const __m128i nul = _mm_setzero_si128();
    const __m128i tilde = _mm_set1_epi8('~');
    if (n <= 32) {
      // Two of sixteen, overlapping: most fields, without a loop.
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), x);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), y);
      const __m128i found =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, nul), _mm_cmpeq_epi8(x, tilde)),
                       _mm_or_si128(_mm_cmpeq_epi8(y, nul), _mm_cmpeq_epi8(y, tilde)));
      return _mm_movemask_epi8(found) == 0;
    }
    __m128i found = _mm_setzero_si128();
    for (size_t i = 0;; i += 16) {
      const size_t at = i + 16 < n ? i : n - 16;
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), x);
      found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi8(x, nul), _mm_cmpeq_epi8(x, tilde)));
      if (at == n - 16) break;
    }
    return _mm_movemask_epi8(found) == 0;
  }
  if (n >= 8) {
    // Two halves of eight, overlapping (the registers' upper halves are
    // zero, and left out of the test).
    const __m128i nul = _mm_setzero_si128();
    const __m128i tilde = _mm_set1_epi8('~');
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + n - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), x);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n - 8), y);
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, nul), _mm_cmpeq_epi8(x, tilde)),
                     _mm_or_si128(_mm_cmpeq_epi8(y, nul), _mm_cmpeq_epi8(y, tilde)));
    return (_mm_movemask_epi8(found) & 0xFF) == 0;
  }
#endif
  if (n < 8) {
    if (n < 4) {
      bool plain = true;
      for (size_t i = 0; i < n; ++i) {
        to[i] = from[i];
        plain = plain && from[i] != '\0' && from[i] != '~';
      }
      return plain;
    }
    // Two words of four, overlapping.
    uint32_t x, y;
    memcpy(&x, from, 4);
    memcpy(&y, from + n - 4, 4);
    memcpy(to, &x, 4);
    memcpy(to + n - 4, &y, 4);
    return plain_bytes(from, n);
  }
  constexpr uint64_t k_ones = 0x0101010101010101;
  constexpr uint64_t k_highs = 0x8080808080808080;
  constexpr uint64_t k_tildes = k_ones * '~';
  uint64_t found = 0;
  for (size_t i = 0;; i += 8) {
    const size_t at = i + 8 < n ? i : n - 8;
    uint64_t x;
    memcpy(&x, from + at, 8);
    memcpy(to + at, &x, 8);
    const uint64_t y = x ^ k_tildes;
    found |= ((x - k_ones) & ~x) | ((y - k_ones) & ~y);
    if (at == n - 8) break;
  }
  return (found & k_highs) == 0;
}

// Length without trailing blanks (only the blank, code 32, counts).
int trimmed_length(std::string_view text);

// Cuts the trailing blanks of `text`; returns the new length.
int trim_trailing_blanks(std::string& text);

// Writes `value` formatted: trailing blanks cut, tilde inversion when
// `tilde_inversion`, the trailing blanks written again when `trailing_blanks`.
void print_value(Output& out, std::string_view value, bool tilde_inversion,
                 bool trailing_blanks);

// Appends the same text as print_value to `buffer`.
void append_formatted_value(std::string& buffer, std::string_view value,
                            bool tilde_inversion, bool trailing_blanks);

// The description that replaces `value` (a category code), or null when the
// value reads as no code 0-29 with a description.
const std::string* lookup_category(const CategoryTable& table, std::string_view value);

// The category rule for a value of field `field_index` of `db`: the
// description when that field is db's translated CATEGORY# field
// (db.category_field, -1 when translation is off) and the code has one;
// otherwise null, and the value is formatted as usual.
const std::string* translated_value(const Database& db, int field_index,
                                    std::string_view value);

// The value of field `field_index` of `db` as the report shows it: the
// description of its category code (translated_value) followed by blanks up
// to `description_width`, or else the value formatted (print_value). Inline,
// as every heading and subtotal line writes it.
inline void print_field_value(Output& out, const Database& db, int field_index,
                              std::string_view value, bool tilde_inversion, bool trailing_blanks,
                              long description_width) {
  if (const std::string* description = translated_value(db, field_index, value)) {
    out.write(*description);
    out.blanks(description_width - static_cast<long>(description->size()));
  } else {
    print_value(out, value, tilde_inversion, trailing_blanks);
  }
}

// The same text, appended to `buffer`.
inline void append_field_value(std::string& buffer, const Database& db, int field_index,
                               std::string_view value, bool tilde_inversion, bool trailing_blanks,
                               long description_width) {
  if (const std::string* description = translated_value(db, field_index, value)) {
    buffer += *description;
    const long pad = description_width - static_cast<long>(description->size());
    if (pad > 0) buffer.append(static_cast<size_t>(pad), ' ');
  } else {
    append_formatted_value(buffer, value, tilde_inversion, trailing_blanks);
  }
}

// The columns print_field_value takes for the value, the blanks after a
// description not counted.
inline long field_value_width(const Database& db, int field_index, std::string_view value,
                              bool trailing_blanks) {
  if (const std::string* description = translated_value(db, field_index, value)) {
    return static_cast<long>(description->size());
  }
  // Tilde inversion keeps the length: only the trailing blanks count.
  return trailing_blanks ? static_cast<long>(value.size()) : trimmed_length(value);
}
