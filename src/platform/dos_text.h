#pragma once

// The character rules of the DOS program's C library, in one place: the
// letter case fold (only a-z and A-Z; bytes 128-255 are never letters), white
// space as isspace knows it in the C locale, and the reading of a decimal
// number as atoi into a 16-bit int did.

#include <cstdint>
#include <string>
#include <string_view>

// Upper-cases the letters a to z, nothing else.
constexpr char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string upper_ascii(std::string_view text);

// Whether `a` and `b` are equal once their letters a-z are upper-cased.
bool equal_folded(std::string_view a, std::string_view b);

// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_dos_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal number read as the DOS program's atoi into a 16-bit int did:
// leading white space, one sign, digits; none give 0; the low 16 bits, signed.
// Used for the numbers after option letters and for category codes.
int16_t decimal_low16(std::string_view text);
