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

#include "db/database.h"

// What a value added to a sum turned out to be.
enum class SumValue { empty, number, not_a_number };

// An exact decimal sum: no rounding and no wrap, whatever the lengths. While
// the sum fits, it is a 64-bit integer scaled by its decimals; past that it
// is a magnitude in base-10^9 limbs with a sign.
class ExactSum {
 public:
  // Adds the number that `value` holds (read up to its first NUL). An empty
  // value and one that is not a number add nothing.
  SumValue add_value(std::string_view value);
  // Adds another sum, with its decimals.
  void add(const ExactSum& other);
  void clear();

  // The text: "-" when below zero, the integer digits ("0" when there are
  // none), then "." and the decimals when there are any.
  void append_text(std::string& out) const;
  std::string text() const;
  // The length of text(), without forming it while the sum is small.
  long text_length() const;

 private:
  using Limbs = std::vector<uint32_t>;  // base 10^9, least significant first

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
