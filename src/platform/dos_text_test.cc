// The DOS character rules at their edges: only a-z fold, and only the six C
// white-space characters count as white space (no byte of 128-255 does).

#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DosText, CaseFoldTouchesOnlyAToZ) {
  EXPECT_EQ(upper_ascii("az`{@[AZ09~\x85\xE1\xFF"), "AZ`{@[AZ09~\x85\xE1\xFF");
  EXPECT_TRUE(equal_folded("Name#", "nAME#"));
  EXPECT_FALSE(equal_folded("NAME", "NAM"));
  EXPECT_FALSE(equal_folded("\xE1", "\xC1"));  // no fold outside ASCII
}

TEST(DosText, WhiteSpace) {
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) EXPECT_TRUE(is_dos_space(c)) << int(c);
  for (char c : {'\b', '\x0E', '\0', '\xA0', '\xFF', 'x'}) EXPECT_FALSE(is_dos_space(c)) << int(c);
}

}  // namespace
