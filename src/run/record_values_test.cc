// The scan's value extraction: fields copied out of records word by word,
// cut at a NUL as the plain copy cuts them, and the comparisons that find
// the breaks and the records that change nothing.

#include "run/record_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// equal_bytes takes 16 and 8 bytes at a time with an overlapping last word:
// a difference must be seen at every place of every length.
TEST(RecordValues, EqualBytesSeesEveryDifference) {
  for (size_t length = 0; length <= 40; ++length) {
    const std::string a(length, 'x');
    EXPECT_TRUE(equal_bytes(a.data(), a.data(), length)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string b = a;
      b[at] = 'y';
      EXPECT_FALSE(equal_bytes(a.data(), b.data(), length)) << "at " << at << " of " << length;
    }
  }
}

// A report over fields of the lengths given, side by side in records of
// their total length plus one byte; the first `compared` fields are levels.
struct ValuesReport {
  ValuesReport(const std::vector<int>& lengths, int levels) : compared(levels) {
    int64_t start = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
      def.primary.fields.push_back({"F" + std::to_string(i), start, lengths[i]});
      start += lengths[i];
      ReportField field;
      field.field_index = static_cast<int>(i);
      def.fields.push_back(field);
      FieldValues v;
      v.current.assign(static_cast<size_t>(lengths[i]), '\0');
      v.last = v.current;
      values.push_back(v);
    }
    record_size = static_cast<size_t>(start + 1);
  }

  int compared;
  ReportDefinition def;
  std::vector<FieldValues> values;
  size_t record_size = 0;
};

// Each field's value is its bytes up to the first NUL, NUL-filled, whatever
// the length (the byte loop below 8, words from 8 on) and wherever the NUL.
TEST(RecordValues, ValuesAreCutAtTheFirstNul) {
  const std::vector<int> lengths = {3, 7, 8, 9, 17};
  ValuesReport r(lengths, 0);
  RecordValues values(r.def, r.values, r.compared, r.record_size);
  for (int field = 0; field < static_cast<int>(lengths.size()); ++field) {
    const auto length = static_cast<size_t>(lengths[static_cast<size_t>(field)]);
    for (size_t nul = 0; nul <= length; ++nul) {
      std::string record;
      for (int len : lengths) {
        record += std::string(static_cast<size_t>(len), static_cast<char>('a' + record.size() % 26));
      }
      record += '\r';
      const auto start =
          static_cast<size_t>(r.def.primary.fields[static_cast<size_t>(field)].start);
      if (nul < length) record[start + nul] = '\0';
      values.take(record.data());
      std::string expected = record.substr(start, nul);
      expected.resize(length, '\0');
      EXPECT_EQ(r.values[static_cast<size_t>(field)].current, expected)
          << "field of " << length << " bytes, NUL at " << nul;
    }
  }
}

// take() gives the first level that differs from its LAST (letter case
// ignored); a record whose fields hold the bytes of the record before is
// as_before, and one that differs only in a field that is no level is not.
TEST(RecordValues, FirstChangedLevelAndUnchangedRecords) {
  ValuesReport r({2, 10, 4}, 2);
  RecordValues values(r.def, r.values, r.compared, r.record_size);
  auto record = [](const std::string& a, const std::string& b, const std::string& c) {
    return a + b + c + "\r";
  };
  auto take = [&](const std::string& rec) {
    const int first = values.take(rec.data());
    for (int level = 0; level < r.compared; ++level) {
      FieldValues& v = r.values[static_cast<size_t>(level)];
      if (values.last_differs(level)) v.last = v.current;
    }
    return first;
  };
  const std::string first = record("MA", "Boston    ", "0001");
  EXPECT_EQ(take(first), 0);
  EXPECT_TRUE(values.as_before(first.data()));
  EXPECT_EQ(take(first), 2);
  EXPECT_EQ(take(record("MA", "BOSTON    ", "0001")), 2) << "case ignored";
  EXPECT_EQ(r.values[1].last, "BOSTON    ") << "LAST takes the bytes";
  EXPECT_EQ(take(record("MA", "Salem     ", "0001")), 1);
  const std::string other = record("MA", "Salem     ", "0002");
  EXPECT_FALSE(values.as_before(other.data()));
  EXPECT_EQ(take(other), 2) << "a field that is no level closes nothing";
  EXPECT_EQ(r.values[2].current, "0002");
  EXPECT_EQ(take(record("NH", "Salem     ", "0002")), 0);
}

}  // namespace
