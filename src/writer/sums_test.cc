// Tests of the exact sums: which values are numbers, the text of a total,
// totals past 64 bits and back, and the lookup of the summed fields' names.

#include "writer/sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Adds the values in the order given and drops what add_value says of each, so an empty value or
// one that is not a number shows only by leaving the total as it was. The order matters to the
// callers: it decides at which value the sum leaves 64 bits.
std::string sum_of(const std::vector<std::string>& values) {
  ExactSum sum;
  for (const std::string& v : values) sum.add_value(v);
  return sum.text();
}

// The text that write_small_text writes, or "(long form)".
std::string small_text(const ExactSum& sum) {
  char room[ExactSum::k_small_text_room];
  const size_t n = sum.write_small_text(room);
  return n == 0 ? "(long form)" : std::string(room, n);
}

TEST(SumsTest, WhatIsANumber) {
  struct Case {
    std::string value;
    SumValue kind;
    const char* text;  // of a sum of this value alone
  };
  const Case cases[] = {
      {"12", SumValue::number, "12"},
      {"   12", SumValue::number, "12"},
      {"12   ", SumValue::number, "12"},
      {"+12", SumValue::number, "12"},
      {"-3.5", SumValue::number, "-3.5"},
      {".5", SumValue::number, "0.5"},
      {"-.5", SumValue::number, "-0.5"},
      {"7.", SumValue::number, "7"},
      {"007.250", SumValue::number, "7.250"},
      {"0.00", SumValue::number, "0.00"},
      {"-0", SumValue::number, "0"},
      {"-0.000", SumValue::number, "0.000"},
      {std::string("42\0junk", 7), SumValue::number, "42"},
      {std::string("  4\0", 4), SumValue::number, "4"},
      {std::string("1 \0x", 4), SumValue::number, "1"},
      {"", SumValue::empty, "0"},
      {"     ", SumValue::empty, "0"},
      {std::string("\0 12", 4), SumValue::empty, "0"},
      {"$5", SumValue::not_a_number, "0"},
      {"1,234", SumValue::not_a_number, "0"},
      {"n/a", SumValue::not_a_number, "0"},
      {"1.2.3", SumValue::not_a_number, "0"},
      {".", SumValue::not_a_number, "0"},
      {"-", SumValue::not_a_number, "0"},
      {"+-1", SumValue::not_a_number, "0"},
      {"1 2", SumValue::not_a_number, "0"},
      {"- 5", SumValue::not_a_number, "0"},
      {"+", SumValue::not_a_number, "0"},
      {"1-", SumValue::not_a_number, "0"},
      {"1e5", SumValue::not_a_number, "0"},
      {"\t12", SumValue::not_a_number, "0"},
      // Bytes next to the digits, inside an eight-byte step of the reading.
      {"12345678x", SumValue::not_a_number, "0"},
      {"1234:678", SumValue::not_a_number, "0"},
      {"1234/678", SumValue::not_a_number, "0"},
      {"123456\2717", SumValue::not_a_number, "0"},  // \271: 0xB9, a 9 with its high bit
      {"\xb0\xb1\xb2\xb3\xb4\xb5\xb6\xb7", SumValue::not_a_number, "0"},
      {"1234567890123456", SumValue::number, "1234567890123456"},
      {"12345678.12345678", SumValue::number, "12345678.12345678"},
      {"  -00000000000000.5  ", SumValue::number, "-0.5"},
      {std::string("12345678\0 9", 11), SumValue::number, "12345678"},
      {"12345678901234567890123", SumValue::number, "12345678901234567890123"},
      {"-0.000000000000000000001", SumValue::number, "-0.000000000000000000001"},
      {".1234567890123456789", SumValue::number, "0.1234567890123456789"},
      {"000000000000000000000000007", SumValue::number, "7"},
  };
  for (const Case& c : cases) {
    ExactSum sum;
    EXPECT_EQ(sum.add_value(c.value), c.kind) << '"' << c.value << '"';
    EXPECT_EQ(sum.text(), c.text) << '"' << c.value << '"';
    EXPECT_EQ(sum.text_length(), static_cast<long>(sum.text().size())) << '"' << c.value << '"';
    if (small_text(sum) != "(long form)") {
      EXPECT_EQ(small_text(sum), c.text) << '"' << c.value << '"';
    }
  }
}

TEST(SumsTest, Totals) {
  struct Case {
    const char* label;
    std::vector<std::string> values;
    const char* total;
  };
  // The cases near the limit sit exactly on it. Nine times 999999999999999999 is
  // 8999999999999999991, and 223372036854775817 more makes 9223372036854775808: below zero that is
  // the lowest int64_t, above zero it is one too many. In "rescaling overflows",
  // 999999999999999999 fits until the 0.5 asks for one decimal and so ten times the number. In
  // "borrow across limbs", taking 1 from 10^27 has to borrow through three limbs of nine digits.
  const Case cases[] = {
      {"nothing", {}, "0"},
      {"integers", {"12", "30", "-2"}, "40"},
      {"most decimals count", {"1.5", "2.25", "3"}, "6.75"},
      {"decimals kept when zero", {"1.50", "1.5", "-3"}, "0.00"},
      {"below zero", {"1.5", "-2"}, "-0.5"},
      {"empty and not numbers add nothing", {"4", "", "n/a", "1,234", "  6 "}, "10"},
      {"decimals of a non-number do not count", {"1", "1.25x"}, "1"},
      {"passes 2^64 in 20 digits",
       {"99999999999999999999", "99999999999999999999", "2"},
       "200000000000000000000"},
      {"int64 reached exactly",
       {"-999999999999999999", "-999999999999999999", "-999999999999999999", "-999999999999999999",
        "-999999999999999999", "-999999999999999999", "-999999999999999999", "-999999999999999999",
        "-999999999999999999", "-223372036854775817"},
       "-9223372036854775808"},
      {"one past int64",
       {"999999999999999999", "999999999999999999", "999999999999999999", "999999999999999999",
        "999999999999999999", "999999999999999999", "999999999999999999", "999999999999999999",
        "999999999999999999", "223372036854775817"},
       "9223372036854775808"},
      {"rescaling overflows", {"999999999999999999", "0.5"}, "999999999999999999.5"},
      {"rescaling overflows the value", {"0.000000000001", "999999999"}, "999999999.000000000001"},
      {"back to small numbers", {"100000000000000000000", "-100000000000000000000", "1.5"}, "1.5"},
      {"sign flips in the long form",
       {"100000000000000000000", "-300000000000000000000.5"},
       "-200000000000000000000.5"},
      {"long form to zero", {"-123456789012345678901.10", "123456789012345678901.1"}, "0.00"},
      {"borrow across limbs",
       {"1000000000000000000000000000", "-1"},
       "999999999999999999999999999"},
      {"carry across limbs",
       {"999999999999999999999999999", "0.001"},
       "999999999999999999999999999.001"},
  };
  for (const Case& c : cases) EXPECT_EQ(sum_of(c.values), c.total) << c.label;
}

// The reference totals are 128-bit integers (a GCC and Clang extension).
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// The decimal text of a total held as an integer scaled by 10^decimals.
std::string reference_text(Int128 scaled, int decimals) {
  const bool negative = scaled < 0;
  // The cast comes before the minus: unsigned negation wraps and is defined for the lowest value
  // too, whose magnitude has no signed counterpart.
  UInt128 magnitude = negative ? -static_cast<UInt128>(scaled) : static_cast<UInt128>(scaled);
  std::string digits;
  // Digits come out lowest first, so each goes to the front. The body runs once even for zero,
  // which gives "0" and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (decimals > 0) {
    // Zeros are put in front until one digit is left before the point: 5 with 2 decimals becomes
    // "005", then "0.05".
    if (digits.size() <= static_cast<size_t>(decimals))
      digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
  }
  return (negative && scaled != 0 ? "-" : "") + digits;
}

TEST(SumsTest, TextsAtPowersOfTen) {
  // Where a total gains a digit: 10^k - 1 and 10^k, at every k a 64-bit sum
  // holds, whole and with decimals, both signs. The text's length is
  // counted without forming it, and the text is written two digits a step.
  for (int k = 0; k <= 18; ++k) {
    const std::string power = "1" + std::string(static_cast<size_t>(k), '0');
    const std::string below = k == 0 ? "0" : std::string(static_cast<size_t>(k), '9');
    for (const std::string& digits : {below, power}) {
      for (const std::string& value : {digits, "-" + digits, digits + ".5", "0.0" + digits,
                                       "-" + digits.substr(0, digits.size() - 1) + ".07"}) {
        ExactSum sum;
        sum.add_value(value);
        const std::string text = sum.text();
        EXPECT_EQ(sum.text_length(), static_cast<long>(text.size())) << value;
        if (small_text(sum) != "(long form)") {
          EXPECT_EQ(small_text(sum), text) << value;
        }
      }
    }
  }
  ExactSum lowest;  // -2^63, whose magnitude has no int64_t, of 18-digit values
  for (int i = 0; i < 9; ++i) lowest.add_value("-999999999999999999");
  lowest.add_value("-223372036854775817");
  EXPECT_EQ(lowest.text(), "-9223372036854775808");
  EXPECT_EQ(lowest.text_length(), 20);
  EXPECT_EQ(small_text(lowest), "-9223372036854775808");
}

TEST(SumsTest, RandomValuesAgainstIntegers) {
  // Random values of 1 to 18 digits, 0 to 3 decimals, with blanks around
  // them (so the digits fall anywhere in the 8-byte steps of the reading),
  // summed against the same numbers added up as 128-bit integers; and the
  // same sums in the long form (forced by a huge number added first and
  // taken off at the end).
  std::mt19937_64 random(17);
  for (int round = 0; round < 500; ++round) {
    const int count = 1 + static_cast<int>(random() % 40);
    std::vector<std::string> values;
    std::vector<std::pair<Int128, int>> numbers;
    int most_decimals = 0;
    for (int i = 0; i < count; ++i) {
      const int digits = 1 + static_cast<int>(random() % 18);
      int64_t magnitude = static_cast<int64_t>(random() % 1000000000000000000ULL);
      for (int d = digits; d < 18; ++d) magnitude /= 10;
      const int decimals = static_cast<int>(random() % 4);
      const bool negative = random() % 2;
      std::string text = std::to_string(magnitude);
      if (decimals > 0) {
        if (text.size() < static_cast<size_t>(decimals))
          text.insert(0, static_cast<size_t>(decimals) - text.size(), '0');
        text.insert(text.size() - static_cast<size_t>(decimals), ".");
        if (text[0] == '.' && random() % 2) text.insert(0, "0");
      } else if (random() % 4 == 0) {
        text += '.';
      }
      if (negative)
        text.insert(0, "-");
      else if (random() % 4 == 0)
        text.insert(0, "+");
      text = std::string(random() % 10, ' ') + text + std::string(random() % 10, ' ');
      values.push_back(text);
      numbers.push_back({negative ? -magnitude : magnitude, decimals});
      most_decimals = std::max(most_decimals, decimals);
    }
    Int128 total = 0;
    for (const auto& [number, decimals] : numbers) {
      Int128 scaled = number;
      for (int d = decimals; d < most_decimals; ++d) scaled *= 10;
      total += scaled;
    }
    ExactSum small;
    ExactSum forced;
    forced.add_value("1000000000000000000000000");
    for (const std::string& v : values) {
      ASSERT_EQ(small.add_value(v), SumValue::number) << '"' << v << '"';
      forced.add_value(v);
    }
    forced.add_value("-1000000000000000000000000");
    const std::string expected = reference_text(total, most_decimals);
    ASSERT_EQ(small.text(), expected) << "round " << round;
    if (small_text(small) != "(long form)") {
      ASSERT_EQ(small_text(small), expected) << "round " << round;
    }
    ASSERT_EQ(forced.text(), expected) << "round " << round;
    ASSERT_EQ(small_text(forced), "(long form)") << "round " << round;
    ASSERT_EQ(small.text_length(), static_cast<long>(expected.size()));
    ASSERT_EQ(forced.text_length(), static_cast<long>(expected.size()));
  }
}

// A value's reading spelled out, byte by byte: what it is, and the text of a
// sum of it alone.
std::pair<SumValue, std::string> plain_reading(std::string_view value) {
  value = value.substr(0, value.find('\0'));
  const size_t begin = value.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {SumValue::empty, "0"};
  std::string_view number = value.substr(begin, value.find_last_not_of(' ') + 1 - begin);
  const bool negative = number[0] == '-';
  if (number[0] == '-' || number[0] == '+') number.remove_prefix(1);
  Int128 scaled = 0;
  int digits = 0;
  int decimals = -1;
  for (char c : number) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      scaled = scaled * 10 + (c - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else {
      return {SumValue::not_a_number, "0"};
    }
  }
  if (digits == 0) return {SumValue::not_a_number, "0"};
  return {SumValue::number, reference_text(negative ? -scaled : scaled, std::max(decimals, 0))};
}

TEST(SumsTest, RandomBytesReadAsSpelledOut) {
  // Values of 0 to 20 bytes drawn mostly from the bytes a number is made
  // of, so that most are near misses: each is read as the plain reading
  // above reads it, and the numbers among them add up to the same total.
  const std::string alphabet = std::string("0123456789     ..+-") + '\0' + "x\xb9/:";
  std::mt19937_64 random(29);
  ExactSum total;
  Int128 expected_total = 0;  // scaled by 10^3: no value below has more decimals
  for (int round = 0; round < 20000; ++round) {
    std::string value(random() % 21, ' ');
    for (char& c : value) c = alphabet[random() % alphabet.size()];
    if (random() % 2) {  // keep one point at most, so that more are numbers
      const size_t point = value.find('.');
      for (size_t i = point == std::string::npos ? value.size() : point + 1; i < value.size();
           ++i) {
        if (value[i] == '.') value[i] = '5';
      }
    }
    ExactSum sum;
    const auto [kind, text] = plain_reading(value);
    ASSERT_EQ(sum.add_value(value), kind) << '"' << value << '"';
    ASSERT_EQ(sum.text(), text) << '"' << value << '"';
    const size_t point = text.find('.');
    if (kind == SumValue::number && (point == std::string::npos || text.size() - point <= 4)) {
      total.add_value(value);
      std::string digits = text.substr(0, point);
      digits += (point == std::string::npos ? "" : text.substr(point + 1)) + "000";
      digits.resize(digits.size() - (point == std::string::npos ? 0 : text.size() - point - 1));
      Int128 scaled = 0;
      for (char c : digits) {
        if (c != '-') scaled = scaled * 10 + (c - '0');
      }
      expected_total += text[0] == '-' ? -scaled : scaled;
    }
  }
  ExactSum scaled_total;  // the total at three decimals, to compare the texts
  scaled_total.add_value("0.000");
  scaled_total.add(total);
  EXPECT_EQ(scaled_total.text(), reference_text(expected_total, 3));
}

TEST(SumsTest, WindowReadsRightAlignedNumbersAsTheBytesDo) {
  // Values of 1 to 16 bytes at the end of the sixteen bytes or more that
  // are read with them, after bytes that would pass for a number: the
  // window reads exactly the numbers whose last byte is the value's last and
  // that hold no NUL and no "+", each as the plain reading reads it, through add_value
  // and through a Run; every other value is left to the byte-by-byte reading,
  // which gives the same result.
  for (const auto& [start, width] :
       std::vector<std::pair<size_t, size_t>>{{5, 10}, {0, 17}, {20, 0}, {30, 17}}) {
    EXPECT_FALSE(NumberWindow::fits(start, width)) << start << " " << width;
  }
  if (!NumberWindow::fits(6, 10)) GTEST_SKIP() << "no window on this processor";
  EXPECT_TRUE(NumberWindow::fits(0, 16) && NumberWindow::fits(15, 1));
  const std::string alphabet = std::string("0123456789      ..+-") + '\0' + "x\xb9/:";
  const std::vector<std::string> chosen = {"7",
                                           " 7",
                                           "-7",
                                           "+.5",
                                           "7.",
                                           ".",
                                           "-",
                                           "- 5",
                                           "5-",
                                           "1.2.3",
                                           "  12.50",
                                           "12 ",
                                           "1\x00",
                                           "0000000000000000",
                                           "  -0",
                                           "-.",
                                           "+1234567.89",
                                           "9999999999999999",
                                           "-999999999999.99",
                                           "1 2",
                                           "+-1"};
  std::mt19937_64 random(37);
  for (int round = 0; round < 40000; ++round) {
    std::string value;
    if (static_cast<size_t>(round) < chosen.size()) {
      value = chosen[static_cast<size_t>(round)];
    } else {
      value.assign(1 + random() % 16, ' ');
      for (char& c : value) c = alphabet[random() % alphabet.size()];
      if (random() % 2) {  // blanks, then digits up to the end: most are numbers
        const size_t digits_from = random() % value.size();
        for (size_t i = digits_from; i < value.size(); ++i) {
          if (value[i] < '0' || value[i] > '9') value[i] = static_cast<char>('0' + random() % 10);
        }
        if (random() % 2) value[random() % value.size()] = '.';
      }
    }
    const size_t before = 16 - value.size() + random() % 3;
    std::string bytes(before, '1');
    for (char& c : bytes) c = "12.-+ 9"[random() % 7];
    bytes += value;
    const NumberWindow window(value.size());
    ASSERT_TRUE(NumberWindow::fits(before, value.size()));
    const auto [kind, text] = plain_reading(value);
    const bool right_aligned = kind == SumValue::number && value.back() != ' ' &&
                               value.find_first_of(std::string("+\0", 2)) == std::string::npos;
    int64_t scaled = 0;
    int decimals = 0;
    ASSERT_EQ(window.read(bytes.data() + before, scaled, decimals), right_aligned)
        << '"' << value << '"';
    ExactSum sum;
    ASSERT_EQ(sum.add_value(std::string_view(bytes).substr(before), &window), kind)
        << '"' << value << '"';
    ASSERT_EQ(sum.text(), text) << '"' << value << '"';
    ExactSum by_run;
    ExactSum::Run run(by_run);
    ASSERT_EQ(run.add(std::string_view(bytes).substr(before), &window), kind);
    run.finish();
    ASSERT_EQ(by_run.text(), text) << '"' << value << '"';
    // The loop's form, after a value of other decimals (the sum's form then
    // rescaled by the value read through the bytes) and on a sum it holds.
    ExactSum through;
    ExactSum::Run loop(through);
    loop.add("0.001");
    ASSERT_EQ(loop.add_through(bytes.data() + before, value.size(), window), kind);
    ASSERT_EQ(loop.add_through(bytes.data() + before, value.size(), window), kind);
    loop.finish();
    ExactSum expected;
    expected.add_value("0.001");
    expected.add_value(value);
    expected.add_value(value);
    ASSERT_EQ(through.text(), expected.text()) << '"' << value << '"';
  }
}

TEST(SumsTest, RunAddsAsAddValueDoes) {
  // Values added through a Run, which holds the 64-bit form until finish(),
  // give what add_value gives, value by value and in the total: sequences
  // that change decimals, overflow 64 bits, hold long numbers and values
  // that are no numbers, with the Run finished and begun again between.
  std::mt19937_64 random(31);
  const auto value_of = [&random]() -> std::string {
    switch (random() % 6) {
      case 0:
        return "  " + std::to_string(random() % 100000) + "." + std::to_string(random() % 100);
      case 1: return std::to_string(random() % 1000) + std::string(random() % 3 ? "" : ".5");
      case 2:
        return "-" + std::to_string(random() % 9'000'000'000'000'000'000ull);  // near the limit
      case 3: return std::string(19 + random() % 8, static_cast<char>('1' + random() % 9));
      case 4: return random() % 2 ? "n/a" : "";
      default: return "9223372036854775807";
    }
  };
  for (int sequence = 0; sequence < 300; ++sequence) {
    ExactSum by_value;
    ExactSum by_run;
    std::string values;
    for (int part = 0; part < 3; ++part) {
      ExactSum::Run run(by_run);
      for (int i = 0; i < 20; ++i) {
        const std::string value = value_of();
        values += value + "|";
        ASSERT_EQ(run.add(value), by_value.add_value(value)) << values;
      }
      run.finish();
      ASSERT_EQ(by_run.text(), by_value.text()) << values;
    }
  }
}

TEST(SumsTest, SumsAddUp) {
  // A group's sum is added into the group around it.
  ExactSum inner;
  inner.add_value("1.5");
  inner.add_value("2");
  ExactSum outer;
  outer.add_value("3");
  // The decimals come along with the sum: 3 has none, 3.5 has one, and the total shows one.
  outer.add(inner);
  EXPECT_EQ(outer.text(), "6.5");

  ExactSum big;
  big.add_value("99999999999999999999");
  outer.add(big);
  EXPECT_EQ(outer.text(), "100000000000000000005.5");
  // The other way round: a long sum without decimals takes in a small one with one decimal, so its
  // magnitude must be scaled first. 99999999999999999999 + 3.5 gives 100000000000000000002.5.
  big.add(inner);
  EXPECT_EQ(big.text(), "100000000000000000002.5");

  ExactSum negative_min;  // INT64_MIN, still in the small form
  for (int i = 0; i < 9; ++i) negative_min.add_value("-999999999999999999");
  negative_min.add_value("-223372036854775817");
  EXPECT_EQ(negative_min.text(), "-9223372036854775808");
  // The magnitude of INT64_MIN, 2^63, does not fit in int64_t, so the addition must not negate it
  // as a signed number.
  big.add(negative_min);
  EXPECT_EQ(big.text(), "90776627963145224194.5");

  // Clearing must drop the decimals and the long form as well: with one decimal left over, the
  // text would be "0.0".
  big.clear();
  EXPECT_EQ(big.text(), "0");
  big.add_value("2");
  EXPECT_EQ(big.text(), "2");
}

TEST(SumsTest, FieldLookup) {
  const std::vector<FieldDef> fields = {
      {"PRICE", 0, 8}, {"PRICETAG", 8, 8}, {"QUANTITYSOLD", 16, 6}, {"A/B", 22, 4}};
  const SumFieldLookup lookup = look_up_sum_fields(
      fields,
      {"price", "PRICET", "pr", "", "quantitysold_extra", "a/", "AMOUNT", "price", "PRICETAGGED"});
  // "pr" begins both PRICE and PRICETAG and takes the first, 0. The empty name shows up in neither
  // list, and the second "price" gives its index again.
  EXPECT_EQ(lookup.fields, (std::vector<int>{0, 1, 0, 2, 3, 0}));
  // PRICETAGGED is short enough not to be cut, but it is longer than PRICETAG: the field must
  // begin with the name, not the name with the field.
  EXPECT_EQ(lookup.unmatched, (std::vector<std::string>{"AMOUNT", "PRICETAGGED"}));

  // A name of more than 12 characters is looked up, and reported, cut.
  const SumFieldLookup cut = look_up_sum_fields(fields, {"totalsoftheyear"});
  EXPECT_TRUE(cut.fields.empty());
  EXPECT_EQ(cut.unmatched, (std::vector<std::string>{"TOTALSOFTHEY"}));
}

}  // namespace
