// Exact decimal sums. Almost every sum of a report fits a 64-bit integer
// scaled by its decimals, so that is the form kept while it lasts: a value
// of a few digits adds as one multiply-add per digit and one checked
// addition. A value of more than 18 digits, or a sum or a rescaling that
// would overflow, moves the sum to a magnitude of base-10^9 limbs for good.

#include "writer/sums.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "platform/dos_text.h"

namespace {

constexpr uint32_t k_limb_base = 1000000000;
constexpr int k_limb_digits = 9;
constexpr size_t k_small_digits = ExactSum::k_small_digits;

// 10^0 to 10^19 (the last past what an int64_t holds).
constexpr uint64_t k_powers_of_ten[] = {
    1,
    10,
    100,
    1000,
    10000,
    100000,
    1000000,
    10000000,
    100000000,
    1000000000,
    10000000000,
    100000000000,
    1000000000000,
    10000000000000,
    100000000000000,
    1000000000000000,
    10000000000000000,
    100000000000000000,
    1000000000000000000,
    10000000000000000000u,
};

// Multiplies `x` by 10^k; false when that would overflow.
bool scale_small(int64_t& x, int k) {
  if (k == 0 || x == 0) return true;
  if (k > static_cast<int>(k_small_digits)) return false;
  return !__builtin_mul_overflow(x, static_cast<int64_t>(k_powers_of_ten[k]), &x);
}

// The decimal digits of `x` (one for 0): the bits it takes give the count
// or one less, which a power of ten tells apart.
long decimal_digits(uint64_t x) {
  if (x < 10) return 1;
  const auto t = static_cast<size_t>((std::bit_width(x) * 1233) >> 12);  // 1233 / 4096 ~ log10 2
  return static_cast<long>(t) + (x >= k_powers_of_ten[t] ? 1 : 0);
}

// "00" to "99".
constexpr char k_digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

uint64_t magnitude_of(int64_t x) {
  return x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
}

using Limbs = std::vector<uint32_t>;

void trim(Limbs& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

Limbs limbs_of(uint64_t x) {
  Limbs a;
  for (; x != 0; x /= k_limb_base) a.push_back(static_cast<uint32_t>(x % k_limb_base));
  return a;
}

// Multiplies `a` by 10^k.
void scale_limbs(Limbs& a, int k) {
  if (a.empty() || k <= 0) return;
  a.insert(a.begin(), static_cast<size_t>(k / k_limb_digits), 0);
  const uint64_t factor = k_powers_of_ten[k % k_limb_digits];
  if (factor == 1) return;
  uint64_t carry = 0;
  for (uint32_t& limb : a) {
    const uint64_t v = limb * factor + carry;
    limb = static_cast<uint32_t>(v % k_limb_base);
    carry = v / k_limb_base;
  }
  if (carry != 0) a.push_back(static_cast<uint32_t>(carry));
}

int compare(const Limbs& a, const Limbs& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a += b.
void add_to(Limbs& a, const Limbs& b) {
  if (a.size() < b.size()) a.resize(b.size(), 0);
  uint32_t carry = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    uint32_t v = a[i] + carry + (i < b.size() ? b[i] : 0);
    carry = v >= k_limb_base ? 1 : 0;
    a[i] = carry ? v - k_limb_base : v;
    if (!carry && i >= b.size()) break;
  }
  if (carry) a.push_back(1);
}

// a -= b, where a >= b.
void subtract_from(Limbs& a, const Limbs& b) {
  uint32_t borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint32_t d = (i < b.size() ? b[i] : 0) + borrow;
    if (d == 0 && i >= b.size()) break;
    borrow = a[i] < d ? 1 : 0;
    a[i] = borrow ? a[i] + k_limb_base - d : a[i] - d;
  }
  trim(a);
}

// The digits of `a` in decimal, "0" for zero.
std::string digits_of(const Limbs& a) {
  if (a.empty()) return "0";
  std::string digits = std::to_string(a.back());
  for (size_t i = a.size() - 1; i-- > 0;) {
    char limb[k_limb_digits + 1];
    const auto end = std::to_chars(limb, limb + sizeof limb, a[i]).ptr;
    digits.append(static_cast<size_t>(k_limb_digits - (end - limb)), '0');
    digits.append(limb, end);
  }
  return digits;
}

// A number's text from its sign, its digits (without leading zeros) and its
// decimals.
void append_number(std::string& out, bool negative, std::string_view digits, int decimals) {
  if (negative) out += '-';
  const auto d = static_cast<size_t>(decimals);
  if (d == 0) {
    out += digits;
  } else if (digits.size() <= d) {
    out += "0.";
    out.append(d - digits.size(), '0');
    out += digits;
  } else {
    out += digits.substr(0, digits.size() - d);
    out += '.';
    out += digits.substr(digits.size() - d);
  }
}

}  // namespace

SumValue ExactSum::add_long_number(std::string_view number, size_t point, bool negative) {
  // Limbs of nine digits from the last digit up; the point is skipped, and
  // leading zeros make zero limbs that add_big trims.
  Limbs magnitude;
  uint32_t limb = 0;
  uint32_t scale = 1;
  for (size_t i = number.size(); i-- > 0;) {
    if (number[i] == '.') continue;
    limb += static_cast<uint32_t>(number[i] - '0') * scale;
    scale *= 10;
    if (scale == k_limb_base) {
      magnitude.push_back(limb);
      limb = 0;
      scale = 1;
    }
  }
  if (scale != 1) magnitude.push_back(limb);
  const int decimals =
      point == std::string_view::npos ? 0 : static_cast<int>(number.size() - point - 1);
  make_big();
  add_big(negative, std::move(magnitude), decimals);
  return SumValue::number;
}

NumberWindow::NumberWindow(size_t width) : width_(width >= 1 && width <= 16 ? width : 0) {
#if defined(__SSE2__)
  if (width_ == 0) return;
  alignas(16) char inside[16] = {};
  for (size_t i = 16 - width; i < 16; ++i) inside[i] = static_cast<char>(0xFF);
  inside_ = _mm_load_si128(reinterpret_cast<const __m128i*>(inside));
  mask_ = 0xFFFFu & (0xFFFFu << (16 - width));
#endif
}

void ExactSum::add(const ExactSum& other) {
  if (!other.big_) {
    add_scaled(other.small_, other.decimals_);
    return;
  }
  make_big();
  add_big(other.negative_, other.magnitude_, other.decimals_);
}

void ExactSum::add_rescaled(int64_t scaled, int decimals) {
  if (!big_) {
    const int target = std::max(decimals_, decimals);
    int64_t a = small_;
    int64_t b = scaled;
    int64_t sum;
    if (scale_small(a, target - decimals_) && scale_small(b, target - decimals) &&
        !__builtin_add_overflow(a, b, &sum)) {
      small_ = sum;
      decimals_ = target;
      return;
    }
    make_big();
  }
  add_big(scaled < 0, limbs_of(magnitude_of(scaled)), decimals);
}

void ExactSum::make_big() {
  if (big_) return;
  big_ = true;
  negative_ = small_ < 0;
  magnitude_ = limbs_of(magnitude_of(small_));
  small_ = 0;
}

void ExactSum::scale_big_to(int decimals) {
  if (decimals <= decimals_) return;
  scale_limbs(magnitude_, decimals - decimals_);
  decimals_ = decimals;
}

void ExactSum::add_big(bool negative, Limbs magnitude, int decimals) {
  trim(magnitude);
  scale_big_to(decimals);
  scale_limbs(magnitude, decimals_ - decimals);
  if (negative == negative_ || magnitude_.empty()) {
    if (magnitude_.empty()) negative_ = negative;
    add_to(magnitude_, magnitude);
  } else if (compare(magnitude_, magnitude) >= 0) {
    subtract_from(magnitude_, magnitude);
  } else {
    subtract_from(magnitude, magnitude_);
    magnitude_ = std::move(magnitude);
    negative_ = negative;
  }
  if (magnitude_.empty()) negative_ = false;
}

void ExactSum::clear() {
  big_ = false;
  decimals_ = 0;
  small_ = 0;
  negative_ = false;
  magnitude_.clear();
}

void ExactSum::append_text(std::string& out) const {
  if (big_) {
    append_number(out, negative_, digits_of(magnitude_), decimals_);
    return;
  }
  char text[k_small_text_room];
  out.append(text, write_small_text(text));
}

size_t ExactSum::write_small_text(char* to) const {
  if (big_) return 0;
  // From the last digit back, two at a time: the decimals, the point, the
  // integer digits ("0" when there are none), the sign.
  uint64_t magnitude = magnitude_of(small_);
  const long length = text_length();
  char* at = to + length;
  const auto two = [&at, &magnitude] {
    at -= 2;
    memcpy(at, k_digit_pairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  };
  int decimals = decimals_;
  for (; decimals >= 2; decimals -= 2) two();
  if (decimals == 1) {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (decimals_ > 0) *--at = '.';
  while (magnitude >= 100) two();
  if (magnitude >= 10) {
    two();
  } else {
    *--at = static_cast<char>('0' + magnitude);
  }
  if (small_ < 0) *--at = '-';
  return static_cast<size_t>(length);
}

std::string ExactSum::text() const {
  std::string out;
  append_text(out);
  return out;
}

long ExactSum::text_length() const {
  if (big_) return static_cast<long>(text().size());
  const long digits = decimal_digits(magnitude_of(small_));
  const long sign = small_ < 0 ? 1 : 0;
  if (decimals_ == 0) return sign + digits;
  return sign + std::max<long>(digits, decimals_ + 1L) + 1;
}

SumFieldLookup look_up_sum_fields(const std::vector<FieldDef>& fields,
                                  const std::vector<std::string>& names) {
  SumFieldLookup lookup;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const std::string wanted = upper_ascii(std::string_view(name).substr(0, k_field_name_max));
    const int field = find_field_by_abbreviation(fields, wanted);
    if (field < 0) {
      lookup.unmatched.push_back(wanted);
    } else {
      lookup.fields.push_back(field);
    }
  }
  return lookup;
}
