// Damaged index and data files under a report run: an index cut inside an
// entry's keys, inside a record number or before its trailer; record numbers
// past the end of the data file; a data file cut inside a record or shorter
// than one; a data file that is a directory. Each run ends with the report
// (what can be read of it) or with the read error and status 1, never a
// signal, and what was written before an error stays in the output.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "fault_support.h"
#include "named_case.h"

namespace {

using fault::grand_total;
using fault::group;
using fault::k_sales_title;

// The entries of sales_database() (3 fields: 6 key bytes and a 2-byte record
// number each) and its trailer.
const std::string k_adams = "AdBoA1" + std::string("\x01\x00", 2);
const std::string k_baker = "BaChB2" + std::string("\x02\x00", 2);
const std::string k_trailer = std::string("\\\x00\xff\x00\x00\x00\x00\x00", 8);

std::string entry(const std::string& keys, int record_number) {
  return keys + static_cast<char>(record_number & 0xFF) + static_cast<char>(record_number >> 8);
}

const std::string k_read_index_error = "Error reading index file: Unknown error\n";
const std::string k_read_data_error = "Error reading database data file: Unknown error\n";

struct DamageCase : e2e::NamedCase<DamageCase> {
  std::vector<std::string> fields;  // the report fields (words after SALES)
  std::string criteria;             // standard input
  std::function<void(const TempDir&)> damage;
  ExitStatus status;
  std::string output;
  std::string errors;  // the terminal after the criteria prompt line
};

class DamagedFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, ReportWhatCanBeReadOrEndWithTheReadError) {
  const DamageCase& c = GetParam();
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  c.damage(dir);
  std::vector<std::string> args = {"SALES"};
  args.insert(args.end(), c.fields.begin(), c.fields.end());
  RunOptions o = e2e::in_dir(dir, args);
  o.input_from = InputFrom::text;
  o.input = c.criteria;
  PtyRun run(o);
  EXPECT_EQ(run.wait_exit(), c.status);
  EXPECT_EQ(run.output(), c.output);
  EXPECT_EQ(visible(run.screen()), visible(fault::report_start(c.fields) + c.errors));
}

std::function<void(const TempDir&)> index_of(std::string bytes) {
  return [bytes](const TempDir& dir) { write_file(dir.file("SALES.INX"), bytes); };
}

std::function<void(const TempDir&)> data_of(std::function<std::string(std::string)> cut) {
  return [cut](const TempDir& dir) {
    write_file(dir.file("SALES.DTA"), cut(data_bytes(e2e::sales_database())));
  };
}

const std::string k_both_names = fault::sales_names_report();

INSTANTIATE_TEST_SUITE_P(
    Index, DamagedFiles,
    testing::Values(
        // The end of the index file ends the report as the trailer does.
        DamageCase{"NoTrailer", {"NAME"}, "", index_of(k_adams + k_baker), ExitStatus::code(0),
                   k_both_names, ""},
        // The trailer cut to its first 3 bytes: the key read gives fewer
        // bytes than asked for, and the first of them is the backslash.
        DamageCase{"TrailerCutShort", {"NAME"}, "",
                   index_of(k_adams + k_baker + k_trailer.substr(0, 3)), ExitStatus::code(0),
                   k_both_names, ""},
        // Three key bytes of the second entry are read (the rest of the key
        // buffer keeps the first entry's), then its record number is missing.
        DamageCase{"CutInsideTheKeys", {"NAME"}, "", index_of(k_adams + "BaC"), ExitStatus::code(1),
                   k_sales_title, k_read_index_error},
        // The same cut entry fails the key test ("Ba" against "Ad"), so its
        // record number is not needed: the next read finds the end.
        DamageCase{"CutInsideTheKeysOfASkippedEntry", {"NAME"}, "NAME=\"Ad\"\n",
                   index_of(k_adams + "BaC"), ExitStatus::code(0),
                   k_sales_title + group(1, "NAME", "Adams     ") + grand_total(1), ""},
        // CODE's key characters of the cut entry are still the first
        // entry's A1, so the entry may match CODE="A1" and its record number
        // is needed.
        DamageCase{"CutKeysKeepTheBytesOfTheEntryBefore", {"NAME"}, "CODE=\"A1\"\n",
                   index_of(k_adams + "BaC"), ExitStatus::code(1), k_sales_title,
                   k_read_index_error},
        // Fewer bytes than one entry: the count is -1 (two digits wide), the
        // keys read are an entry whose record number is missing.
        DamageCase{"ShorterThanOneEntry", {"NAME"}, "", index_of("AdBoA"), ExitStatus::code(1), "",
                   k_read_index_error},
        DamageCase{"Empty", {"NAME"}, "", index_of(""), ExitStatus::code(0), grand_total(0, 2), ""},
        // One byte of the record number: the low byte is 2, the high byte
        // that of the number read before (1: high byte 0), so record 2.
        DamageCase{"RecordNumberCutToOneByte", {"NAME"}, "", index_of(k_adams + "BaChB2\x02"),
                   ExitStatus::code(0), k_both_names, ""},
        // The number read before is that of the deleted entry, 256: the one
        // byte gives 0x0102, record 258, past the end of the data file.
        DamageCase{"OneByteKeepsTheHighByteReadBefore", {"NAME"}, "",
                   index_of(k_adams + entry("/dBoA1", 256) + "BaChB2\x02"), ExitStatus::code(1),
                   k_sales_title, k_read_data_error}),
    e2e::case_name);

INSTANTIATE_TEST_SUITE_P(
    RecordNumbers, DamagedFiles,
    testing::Values(
        DamageCase{"OnePastTheEnd", {"NAME"}, "",
                   index_of(k_adams + entry("BaChB2", 3) + k_trailer),
                   ExitStatus::code(1), k_sales_title, k_read_data_error},
        // 0 - 1 is 65535 in 16 bits: far past the end.
        DamageCase{"Zero", {"NAME"}, "", index_of(entry("AdBoA1", 0) + k_adams + k_trailer),
                   ExitStatus::code(1), "", k_read_data_error},
        DamageCase{"Largest", {"NAME"}, "", index_of(k_adams + entry("BaChB2", 65535) + k_trailer),
                   ExitStatus::code(1), k_sales_title, k_read_data_error}),
    e2e::case_name);

INSTANTIATE_TEST_SUITE_P(
    Data, DamagedFiles,
    testing::Values(
        DamageCase{"IsADirectory", {"NAME"}, "",
                   [](const TempDir& dir) {
                     unlink(dir.file("SALES.DTA").c_str());
                     mkdir(dir.file("SALES.DTA").c_str(), 0700);
                   },
                   ExitStatus::code(1), "", "Error reading database data file: Is a directory\n"},
        // The second record is cut after 20 bytes: they fill the front of the
        // record buffer, CODE (bytes 30-34) keeps the first record's A1, and
        // both records make one group.
        DamageCase{"LastRecordCutShort", {"CODE"}, "",
                   data_of([](std::string d) { return d.substr(0, 36 + 20); }), ExitStatus::code(0),
                   k_sales_title + group(2, "CODE", "A1   ") + grand_total(2), ""},
        // Twelve bytes, less than one record: NAME whole, CITY "Bo" and then
        // the NULs of the fresh buffer, which end its text. The second
        // record is past the end.
        DamageCase{"ShorterThanOneRecord", {"CITY"}, "",
                   data_of([](std::string d) { return d.substr(0, 12); }), ExitStatus::code(1),
                   k_sales_title, k_read_data_error}),
    e2e::case_name);

// A data file shorter than one record under a one-record index: the short
// read is the record and the report goes on to its end.
TEST(DamagedFiles, DataShorterThanOneRecordIsReadAsFarAsItGoes) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  write_file(dir.file("SALES.INX"), k_adams + k_trailer);
  write_file(dir.file("SALES.DTA"), "Adams     Bo");
  PtyRun run(e2e::in_dir(dir, {"SALES", "CITY", "NAME"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(0));
  // Two plain levels: CITY (outer, with a rule and a blank line, indented two
  // blanks) and NAME (inner). The rule is as wide as the line below it:
  // 2 + 15 + "CITY=Bo" 7 = 24.
  EXPECT_EQ(run.output(), k_sales_title + group(1, "NAME", "Adams     " " & CITY=Bo") + "--" +
                              std::string(22, '-') + "\n" + "  " + group(1, "CITY", "Bo") + "\n" +
                              grand_total(1));
  EXPECT_EQ(run.screen(), fault::report_start({"CITY", "NAME"}));
}

// The related database's files under the same faults: the related record of
// a key is looked up (its index and then its data file read) when the first
// heading line of that key has been written.
struct RelatedCase : e2e::NamedCase<RelatedCase> {
  std::function<void(const TempDir&)> damage;
  std::string output;
  std::string error;
};

class DamagedRelatedFiles : public testing::TestWithParam<RelatedCase> {};

TEST_P(DamagedRelatedFiles, EndTheRunWithTheRelatedDatabasesName) {
  TempDir dir;
  write_database(dir.path(), e2e::sales_database());
  FixtureDatabase rel;
  rel.name = "REL";
  rel.fields = {{"NAME", 10}, {"STATE", 2}};
  rel.records = {{"Adams", "MA"}};
  write_database(dir.path(), rel);
  GetParam().damage(dir);
  PtyRun run(e2e::in_dir(dir, {"SALES", "/1", "NAME", "@REL", "@STATE"}));
  EXPECT_EQ(run.wait_exit(), ExitStatus::code(1));
  EXPECT_EQ(run.output(), GetParam().output);
  EXPECT_EQ(run.screen(),
            fault::report_start({"NAME"}, "relational field #1 is STATE\n") + GetParam().error);
}

void make_directory(const TempDir& dir, const char* name) {
  unlink(dir.file(name).c_str());
  mkdir(dir.file(name).c_str(), 0700);
}

// The first heading line, "Report for database SALES, NAME = Adams" (39
// characters) centred in 79.
const std::string k_adams_heading =
    std::string(20, ' ') + "Report for database SALES, NAME = Adams\n\n";

INSTANTIATE_TEST_SUITE_P(
    Related, DamagedRelatedFiles,
    testing::Values(
        RelatedCase{"IndexIsADirectory", [](const TempDir& d) { make_directory(d, "REL.INX"); },
                    k_adams_heading,
                    "REL:Error reading relational database index file: Is a directory\n"},
        RelatedCase{"DataIsADirectory", [](const TempDir& d) { make_directory(d, "REL.DTA"); },
                    k_adams_heading,
                    "REL:Error reading relational database data file: Is a directory\n"},
        RelatedCase{"RecordNumberPastTheEnd",
                    [](const TempDir& d) {
                      const std::string trailer("\\\0\xff\0\0\0", 6);
                      write_file(d.file("REL.INX"), entry("AdMA", 7) + trailer);
                    },
                    k_adams_heading,
                    "REL:Error reading relational database data file: Unknown error\n"}),
    e2e::case_name);

}  // namespace
