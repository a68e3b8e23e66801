// Tests of the two selection tests: tables of index-entry and record cases,
// and the position criteria over a range of entries.

#include "select/evaluate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_console.h"

namespace {

// A record: NAME (10 bytes), CITY (8 bytes), carriage return.
const std::vector<FieldDef> k_fields = {{"NAME", 0, 10}, {"CITY", 10, 8}};

// Both resize calls pad or cut, so CITY starts at byte 10 and the carriage return is byte 18
// whatever the lengths passed: record("SMITH", "") is SMITH, 13 blanks and the return.
std::string record(const std::string& name, const std::string& city) {
  std::string r = name;
  r.resize(10, ' ');
  r += city;
  r.resize(18, ' ');
  return r + "\r";
}

// Each string becomes one alternative, so separate strings are OR-ed while criteria joined by &
// inside one string must all hold. Parsing uses k_fields, which is why NAME and CITY resolve to
// fields 0 and 1 in both tables. No strings give an empty list, which matches everything.
SelectionList list_of(const std::vector<std::string>& lines) {
  FakeConsole quiet;
  SelectionList list;
  for (const std::string& line : lines) {
    Alternative alternative;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and so
    // need a void one. After a failed parse the alternative is still appended, and one without
    // criteria would match every entry.
    EXPECT_TRUE(parse_criteria_line(line, k_fields, alternative)) << line;
    list.alternatives.push_back(alternative);
  }
  return list;
}

// One row of either table. `data` is a std::string so that it can carry embedded NULs, provided
// the row constructs it with an explicit length.
struct Case {
  const char* label;
  std::vector<std::string> lines;
  std::string data;  // keys for the index test, the record for the record test
  bool case_sensitive;
  int32_t position;
  bool expected;
};

// Keys hold two bytes per field: in "JOBO", JO belongs to NAME and BO, from offset 2, to CITY. A
// tie passes under <, = and != alike, since the characters beyond the keys may still decide either
// way.
TEST(IndexEntryMatches, TableOfEntries) {
  // For NAME<"B" the keys "ad" fold to A, which is below B, but unfolded a is 97 against 66 and
  // fails. "\xC4\xC4" is split from "BO" because B would otherwise be read as another hex digit.
  const std::vector<Case> cases = {
      {"empty list", {}, "JOBO", false, 1, true},
      {"SMITH against SM ties", {"NAME=\"SMITH\""}, "SMBO", false, 1, true},
      {"SMITH against JO", {"NAME=\"SMITH\""}, "JOBO", false, 1, false},
      {"SMITH against sm folded", {"NAME=\"SMITH\""}, "smBO", false, 1, true},
      {"SMITH against sm with /U", {"NAME=\"SMITH\""}, "smBO", true, 1, false},
      {"one character compares one key", {"NAME=\"S\""}, "SZBO", false, 1, true},
      {"two characters compare both", {"NAME=\"SM\""}, "SZBO", false, 1, false},
      {"tie holds whatever the mask", {"NAME<\"SMITH\""}, "SMBO", false, 1, true},
      {"greater-or-equal below", {"NAME>=\"SMITH\""}, "JOBO", false, 1, false},
      {"!= on a tie", {"NAME!=\"SMITH\""}, "SMBO", false, 1, true},
      {"!= on smaller keys", {"NAME!=\"SMITH\""}, "JOBO", false, 1, true},
      {"!= on larger keys", {"NAME!=\"SMITH\""}, "ZZBO", false, 1, true},
      {"< B accepts ad folded", {"NAME<\"B\""}, "adBO", false, 1, true},
      {"< B rejects ad with /U", {"NAME<\"B\""}, "adBO", true, 1, false},
      {"second field's keys", {"CITY=\"BOSTON\""}, "JOBO", false, 1, true},
      {"second field differs", {"CITY=\"BOSTON\""}, "JOCH", false, 1, false},
      {"bytes are unsigned", {"NAME>\"Z\""}, "\xC4\xC4" "BO", false, 1, true},
      {"NUL key is smaller", {"NAME<\"A\""}, std::string("\0\0BO", 4), false, 1, true},
      {"keys cut short read as NUL", {"CITY<\"A\""}, "SM", false, 1, true},
      {"either alternative", {"NAME=\"SMITH\"", "CITY=\"BOSTON\""}, "JOBO", false, 1, true},
      {"neither alternative", {"NAME=\"SMITH\"", "CITY=\"BOSTON\""}, "JOCH", false, 1, false},
      {"all criteria of a line", {"NAME=\"SMITH\"&CITY=\"BOSTON\""}, "SMCH", false, 1, false},
      {"#>40000 at 40000", {"#>40000"}, "JOBO", false, 40000, false},
      {"#>40000 at 40001", {"#>40000"}, "JOBO", false, 40001, true},
  };
  for (const Case& c : cases) {
    // Set before list_of runs, so a criteria line that fails to parse is also reported under the
    // row's label.
    SCOPED_TRACE(c.label);
    SelectionList list = list_of(c.lines);
    EXPECT_EQ(index_entry_matches(c.data, list, c.case_sensitive, c.position), c.expected);
  }
}

// Here the whole value is compared, so equality means that the record's text begins with it.
// Unlike a tie on keys, this equality is final: NAME!="SMITH" passes the index test on SM but
// rejects SMITHSON here.
TEST(RecordMatches, TableOfRecords) {
  // The explicit length 10 keeps the bytes after the NUL and fills NAME exactly, leaving BOSTON at
  // byte 10. Against SMITH the third byte decides, NUL below I, so < holds and = does not.
  const std::string smithson_nul = std::string("SM\0THSON  ", 10) + "BOSTON  \r";
  const std::vector<Case> cases = {
      {"empty list", {}, record("JONES", "CHICAGO"), false, 1, true},
      {"SMITH begins SMITHSON", {"NAME=\"SMITH\""}, record("SMITHSON", "BOSTON"), false, 1, true},
      {"SMITH against SMYTHE", {"NAME=\"SMITH\""}, record("SMYTHE", "BOSTON"), false, 1, false},
      {"whole field with its blanks", {"NAME=\"SMITH     \""}, record("SMITH", ""), false, 1, true},
      {"smith folded", {"NAME=\"smith\""}, record("SMITH", ""), false, 1, true},
      {"smith with /U", {"NAME=\"smith\""}, record("SMITH", ""), true, 1, false},
      {"< B accepts adams folded", {"NAME<\"B\""}, record("adams", ""), false, 1, true},
      {"< B rejects adams with /U", {"NAME<\"B\""}, record("adams", ""), true, 1, false},
      {"only a-z fold: { is not [", {"NAME=\"{\""}, record("[", ""), false, 1, false},
      {"only a-z fold: code 132 is not 142", {"NAME=\"\x84\""}, record("\x8E", ""), false, 1,
       false},
      {"bytes are unsigned", {"NAME>\"Z\""}, record("\xC4", ""), false, 1, true},
      {"!= rejects at record level", {"NAME!=\"SMITH\""}, record("SMITHSON", ""), false, 1, false},
      {"!= accepts another name", {"NAME!=\"SMITH\""}, record("SMYTHE", ""), false, 1, true},
      {"NUL in the record is smaller", {"NAME<\"SMITH\""}, smithson_nul, false, 1, true},
      {"NUL in the record ends equality", {"NAME=\"SMITH\""}, smithson_nul, false, 1, false},
      {"second field", {"CITY>=\"BOSTON\""}, record("X", "CHICAGO"), false, 1, true},
      {"record cut short reads as NUL", {"CITY<\"A\""}, "SMITH", false, 1, true},
      {"first alternative", {"NAME=\"SMITH\"", "CITY=\"BOSTON\""}, record("SMITH", "CHICAGO"),
       false, 1, true},
      {"second alternative", {"NAME=\"SMITH\"", "CITY=\"BOSTON\""}, record("JONES", "BOSTON"),
       false, 1, true},
      {"both alternatives", {"NAME=\"SMITH\"", "CITY=\"BOSTON\""}, record("SMITH", "BOSTON"),
       false, 1, true},
      {"no alternative", {"NAME=\"SMITH\"", "CITY=\"BOSTON\""}, record("JONES", "CHICAGO"),
       false, 1, false},
      {"field and position", {"NAME=\"SMITH\"&#<3"}, record("SMITH", ""), false, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SelectionList list = list_of(c.lines);
    EXPECT_EQ(record_matches(k_fields, c.data, list, c.case_sensitive, c.position), c.expected);
  }
}

// Both bounds are strict and sit in one alternative, so 21 is the first position accepted and 99
// the last. Position criteria ignore the keys and the record, hence the arbitrary contents, and
// both tests must agree at every position.
TEST(PositionCriteria, RangeSelectsExactlyTheEntriesBetween) {
  SelectionList list = list_of({"#>20&#<100"});
  const std::string rec = record("ANY", "ANY");
  for (int32_t position = 1; position <= 150; ++position) {
    bool inside = position >= 21 && position <= 99;
    EXPECT_EQ(index_entry_matches("ANAN", list, false, position), inside) << position;
    EXPECT_EQ(record_matches(k_fields, rec, list, false, position), inside) << position;
  }
}

// Read as unsigned, -1 would be the largest 32-bit number and neither 0 nor INT32_MAX would exceed
// it. Empty keys suffice because a position criterion returns before they are looked at.
TEST(PositionCriteria, ComparedAsSigned32Bit) {
  SelectionList list = list_of({"#>-1"});
  EXPECT_TRUE(index_entry_matches("", list, false, 0));
  EXPECT_FALSE(index_entry_matches("", list, false, INT32_MIN));
  EXPECT_TRUE(index_entry_matches("", list, false, INT32_MAX));
}

}  // namespace
