// The database word as file-name completion gives it: which endings are taken
// off, and when the word is the database's own name.

#include "db/database_word.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

TEST(DatabaseWord, EndingsAreTakenOffUnlessTheWordIsADatabase) {
  TempDir dir;
  write_file(dir.file("SALES.HDR"), "NAME\r\n10\r\n");
  write_file(dir.file("X.HDR.HDR"), "NAME\r\n10\r\n");
  const struct {
    const char* typed;
    const char* base;
  } cases[] = {
      {"SALES", "SALES"},        {"SALES.HDR", "SALES"},   {"sales.inx", "sales"},
      {"Sales.Dta", "Sales"},    {"SALES.", "SALES"},      {"SALES..", "SALES."},
      {"SALES.HDR.HDR", "SALES.HDR"},                      {"SALES.TXT", "SALES.TXT"},
      {"SALES.HD", "SALES.HD"},  {"X.HDR", "X.HDR"},       {"x.hdr", "x.hdr"},
      {"X.HDR.HDR", "X.HDR"},    {"NOSUCH.HDR", "NOSUCH"}, {"NOSUCH", "NOSUCH"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(database_base_name(dir.file(c.typed)), dir.file(c.base)) << c.typed;
  }
  // Nothing but an ending is not a name with an ending.
  for (const char* typed : {".HDR", ".inx", ".", ""}) EXPECT_EQ(database_base_name(typed), typed);
}

}  // namespace
