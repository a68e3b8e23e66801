#pragma once

// Sums of the numbers held in a field (--sum): the reading of a value as a
// number, an exact decimal sum of any length, its text, and the lookup of the
// names given with --sum among a definition's fields.
//
// A value (up to its first NUL, blanks cut at both ends) is a number when it
// is an optional "+" or "-", then digits with at most one ".", and at least
// one digit in all: "12", "-3.5", ".5", "7.". Its decimals are the digits
// after the ".". A sum shows as many decimals as the value with the most
// decimals that went into it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "db/database.h"

// What a value added to a sum turned out to be.
enum class SumValue { empty, number, not_a_number };

// A value of 1 to 16 bytes read from the sixteen bytes that end with it,
// which the caller can read (the bytes before the value belong to other
// fields and are not used). Numbers are stored right-aligned: one whose last
// byte is the value's last, without anything else after the blanks before
// it, is read here by compares and multiplications on the sixteen bytes at
// once, where the processor has SSE2. Any other value (blanks after the
// number, a NUL, more than one point, a "+", no number at all) is not read
// here, and the byte-by-byte reading reads it.
class NumberWindow {
 public:
  // Whether a value of `width` bytes that starts `start` bytes into the
  // bytes handed to the reading can be read so.
  static bool fits(size_t start, size_t width) {
#if defined(__SSE2__)
    return width >= 1 && width <= 16 && start + width >= 16;
#else
    (void)start;
    (void)width;
    return false;
#endif
  }
  // A window that reads nothing.
  NumberWindow() = default;
  // For values of `width` bytes, where fits() says so.
  explicit NumberWindow(size_t width);
  bool usable() const { return width_ != 0; }

  // The value of `width` bytes at `value`, read when it is such a number:
  // its digits as a signed integer and its decimals. False when it is not.
  [[gnu::always_inline]] bool read(const char* value, int64_t& scaled, int& decimals) const {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + width_ - 16));
    // A digit plus 0x50 is one of 0x80-0x89, the smallest signed bytes.
    const __m128i digit_bytes = _mm_and_si128(
        _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x50)), _mm_set1_epi8(-118)), inside_);
    const unsigned digits = bits(digit_bytes);
    const unsigned filled = mask_ & ~bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    const unsigned first = filled & (0u - filled);
    const unsigned minus = bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))) & first;
    const __m128i point_byte = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), inside_);
    const unsigned points = bits(point_byte);
    // Blanks, then up to the last byte a "-" or not, digits with one point
    // at most, at least one digit. (A "+" is left to the byte loop.)
    if (filled + first != 0x10000 || (filled & ~(digits | points | minus)) != 0 ||
        (points & (points - 1)) != 0 || digits == 0) {
      return false;
    }
    // The digits before the point moved up into its byte: the bytes up to
    // the point (none without one) spread from its byte downward in four
    // steps, without leaving the vector registers.
    __m128i up_to_point = _mm_or_si128(point_byte, _mm_srli_si128(point_byte, 1));
    up_to_point = _mm_or_si128(up_to_point, _mm_srli_si128(up_to_point, 2));
    up_to_point = _mm_or_si128(up_to_point, _mm_srli_si128(up_to_point, 4));
    up_to_point = _mm_or_si128(up_to_point, _mm_srli_si128(up_to_point, 8));
    const __m128i digits_only = _mm_and_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), digit_bytes);
    const __m128i d = _mm_or_si128(_mm_and_si128(up_to_point, _mm_slli_si128(digits_only, 1)),
                                   _mm_andnot_si128(up_to_point, digits_only));
    decimals = points != 0 ? 15 - __builtin_ctz(points) : 0;
    // Sixteen digits, the first the most significant, zeros before the
    // number: joined in twos, fours and eights, then the two eights. A pair
    // a + 256 b (a the first digit) times 2561 is 256 (10 a + b) + a in 16
    // bits, whose high byte is the pair's value.
    const __m128i twos = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(2561)), 8);
    const __m128i fours = _mm_madd_epi16(twos, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours),
                                          _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
    uint64_t both;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&both), eights);
    const auto number = static_cast<int64_t>((both & 0xFFFFFFFF) * 100000000 + (both >> 32));
    scaled = minus != 0 ? -number : number;
    return true;
#else
    (void)value;
    (void)scaled;
    (void)decimals;
    return false;
#endif
  }

 private:
#if defined(__SSE2__)
  static unsigned bits(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
  __m128i inside_ = _mm_setzero_si128();  // 0xFF at the value's bytes
  unsigned mask_ = 0;                     // a bit at each of them
#endif
  size_t width_ = 0;
};

// An exact decimal sum: no rounding and no wrap, whatever the lengths. While
// the sum fits, it is a 64-bit integer scaled by its decimals; past that it
// is a magnitude in base-10^9 limbs with a sign.
class ExactSum {
 public:
  // Adds the number that `value` holds (read up to its first NUL). An empty
  // value and one that is not a number add nothing. Inline, as a report adds
  // a value for every record. A `window` (usable, for the value's width)
  // reads what it can first.
  [[gnu::always_inline]] SumValue add_value(std::string_view value,
                                            const NumberWindow* window = nullptr) {
    return read_value(
        value, window,
        [this](int64_t scaled, int decimals) {
          add_scaled(scaled, decimals);
          return SumValue::number;
        },
        [this](std::string_view number, size_t point, bool negative) {
          return add_long_number(number, point, negative);
        });
  }

  // Values added one after another while nothing else reads the sum: its
  // 64-bit form is held in the Run (which a loop keeps in registers), and a
  // number of the sum's decimals is added there; any other number puts the
  // form back and is added to the sum. finish() puts the form back for good.
  class Run {
   public:
    explicit Run(ExactSum& sum)
        : sum_(sum), small_(sum.small_), decimals_(sum.decimals_), held_(!sum.big_) {}
    [[gnu::always_inline]] SumValue add(std::string_view value,
                                        const NumberWindow* window = nullptr) {
      return read_value(
          value, window,
          [this](int64_t scaled, int decimals) {
            int64_t sum;
            if (held_ && decimals == decimals_ && !__builtin_add_overflow(small_, scaled, &sum)) {
              small_ = sum;
              return SumValue::number;
            }
            return through_sum([&] {
              sum_.add_scaled(scaled, decimals);
              return SumValue::number;
            });
          },
          [this](std::string_view number, size_t point, bool negative) {
            return through_sum([&] { return sum_.add_long_number(number, point, negative); });
          });
    }
    // The value of a field that `window` fits (NumberWindow::fits), for a
    // loop over many: the window's common case inline, in few registers;
    // any other value, or one that does not add to the 64-bit form at
    // once, out of line (read again by the bytes).
    [[gnu::always_inline]] SumValue add_through(const char* value, size_t size,
                                                const NumberWindow& window) {
      int64_t scaled;
      int decimals;
      int64_t sum;
      if (window.read(value, scaled, decimals) && held_ && decimals == decimals_ &&
          !__builtin_add_overflow(small_, scaled, &sum)) {
        small_ = sum;
        return SumValue::number;
      }
      return add_otherwise(value, size);
    }
    void finish() {
      if (held_) sum_.small_ = small_;
    }

   private:
    [[gnu::noinline]] SumValue add_otherwise(const char* value, size_t size) {
      return add(std::string_view(value, size));
    }
    template <class Step>
    SumValue through_sum(const Step& step) {
      finish();
      const SumValue kind = step();
      small_ = sum_.small_;
      decimals_ = sum_.decimals_;
      held_ = !sum_.big_;
      return kind;
    }

    ExactSum& sum_;
    int64_t small_;
    int decimals_;
    bool held_;
  };

  // A number of up to this many digits fits an int64_t (10^18 < 2^63).
  static constexpr size_t k_small_digits = 18;
  // Adds another sum, with its decimals.
  void add(const ExactSum& other);
  void clear();

  // The text: "-" when below zero, the integer digits ("0" when there are
  // none), then "." and the decimals when there are any.
  void append_text(std::string& out) const;
  std::string text() const;
  // The length of text(), without forming it while the sum is small.
  long text_length() const;
  // While the sum is small, its text() written at `to`, which has room for
  // k_small_text_room bytes; returns the bytes written, or 0 for a sum in
  // the long form (whose text only append_text forms).
  static constexpr size_t k_small_text_room = 48;
  size_t write_small_text(char* to) const;

 private:
  using Limbs = std::vector<uint32_t>;  // base 10^9, least significant first

  // Reads the number that `value` holds (read up to its first NUL), in one
  // pass over its bytes: leading blanks, the sign, the digits and the point,
  // then nothing but blanks up to the end of the value or its first NUL.
  // A number of up to k_small_digits digits goes to `small` (its digits as
  // a signed integer, and its decimals), a longer one to `long_number` (its
  // text without the sign, where its point is, and the sign); what they
  // return is the result. A `window` (usable, for the value's width) reads
  // what it can first.
  template <class Small, class Long>
  [[gnu::always_inline]] static SumValue read_value(std::string_view value,
                                                    const NumberWindow* window, const Small& small,
                                                    const Long& long_number) {
    if (window != nullptr) {
      int64_t scaled;
      int decimals;
      if (window->read(value.data(), scaled, decimals)) return small(scaled, decimals);
    }
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p < end && *p == ' ') ++p;
    if (p == end || *p == '\0') return SumValue::empty;
    bool negative = false;
    if (*p == '+' || *p == '-') {
      negative = *p == '-';
      ++p;
    }
    const char* const begin = p;
    uint64_t scaled = 0;
    p = gather_digits(p, end, scaled);
    const char* point = nullptr;
    if (p < end && *p == '.') {
      point = p;
      p = gather_digits(p + 1, end, scaled);
    }
    const char* const number_end = p;
    while (p < end && *p == ' ') ++p;
    const size_t digits = static_cast<size_t>(number_end - begin) - (point ? 1 : 0);
    if ((p < end && *p != '\0') || digits == 0) return SumValue::not_a_number;
    if (digits > k_small_digits) {
      return long_number(std::string_view(begin, static_cast<size_t>(number_end - begin)),
                         point ? static_cast<size_t>(point - begin) : std::string_view::npos,
                         negative);
    }
    const auto signed_value = static_cast<int64_t>(scaled);
    return small(negative ? -signed_value : signed_value,
                 point ? static_cast<int>(number_end - point - 1) : 0);
  }
  // Adds `scaled` / 10^decimals: at once when the decimals are the sum's
  // and the sum stays in 64 bits, else through add_rescaled.
  void add_scaled(int64_t scaled, int decimals) {
    int64_t sum;
    if (!big_ && decimals == decimals_ && !__builtin_add_overflow(small_, scaled, &sum)) {
      small_ = sum;
      return;
    }
    add_rescaled(scaled, decimals);
  }
  void add_rescaled(int64_t scaled, int decimals);
  // Gathers the digits from `p` on into `scaled` (wrapping past 19 digits,
  // when the caller no longer uses it); returns where they end. (Eight
  // bytes at a time, as integer steps, measured slower for values of a few
  // digits.)
  static const char* gather_digits(const char* p, const char* end, uint64_t& scaled) {
    for (unsigned d; p < end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) {
      scaled = scaled * 10 + d;
    }
    return p;
  }
  void add_big(bool negative, Limbs magnitude, int decimals);
  SumValue add_long_number(std::string_view number, size_t point, bool negative);
  void make_big();
  void scale_big_to(int decimals);

  bool big_ = false;
  int decimals_ = 0;
  int64_t small_ = 0;      // the sum times 10^decimals_, while !big_
  bool negative_ = false;  // while big_: the sign and the magnitude times 10^decimals_
  Limbs magnitude_;
};

// The --sum names looked up among `fields`: each upper-cased and cut to 12
// characters names the first field whose name begins with it. A name that
// matches no field is left out and listed in `unmatched` as looked up.
struct SumFieldLookup {
  std::vector<int> fields;  // field indices, in the order named; a field may repeat
  std::vector<std::string> unmatched;
};
SumFieldLookup look_up_sum_fields(const std::vector<FieldDef>& fields,
                                  const std::vector<std::string>& names);
